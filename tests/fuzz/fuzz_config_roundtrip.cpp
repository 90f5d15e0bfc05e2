// libFuzzer target: the configuration document's round trip. The first byte picks the
// document kind and the router's medium, the rest is the document. What the reader accepts,
// the writer must write; once the first saves have settled it, writing what is read back
// gives the same bytes and reading them the same record, list entries and retained text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "msglib/documents.h"
#include "msglib/password.h"
#include "tests/msglib/docs/test_transfer_util.h"

namespace {

// Says which promise broke, with the two texts, before the fuzzer is stopped.
[[noreturn]] void Broken(const char* what, const std::string& once, const std::string& twice)
{
    std::fprintf(stderr, "%s\n--- first save\n", what);
    std::fwrite(once.data(), 1, once.size(), stderr);
    std::fprintf(stderr, "\n--- later save\n");
    std::fwrite(twice.data(), 1, twice.size(), stderr);
    std::fprintf(stderr, "\n");
    __builtin_trap();
}

using transfertest::Items;
using transfertest::ItemCallback;

// The record without what depends on the block that holds its retained text.
bool SameRecord(const CfgRecord& a, const CfgRecord& b)
{
    CFG_RECORD x = a.data;
    CFG_RECORD y = b.data;
    x.keptSize = y.keptSize = 0;
    return std::memcmp(&x, &y, sizeof x) == 0 && a.kept == b.kept;
}

// Reads text into a record made from base, collecting its list entries in items.
u32 Read(const std::string& text, u16 kind, const CfgRecord& base, CfgRecord& record, Items& items)
{
    record = base;
    items.seen.clear();
    return CfgReadDocument(text.data(), text.size(), kind, &record, ItemCallback);
}

// Writes the record as a local file does, handing out the entries the read collected.
u32 Write(CfgRecord& record, u16 kind, Items& items, std::string& text)
{
    items.Replay();
    MemoryTextSink file(true);
    u32 r = CfgWriteDocument(&record, nullptr, kind, &file, 4096, ItemCallback);
    text = file.text;
    return r;
}

// Passwords are scrambled with a fixed seed, so that two saves can be compared byte for byte.
u16 FixedSeed() { return 0x1234; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const u16 kind = (data[0] & 1) ? 300 : 200;
    const bool tokenRing = (data[0] & 2) != 0;
    MLSetSeedSource(FixedSeed);
    Items items;
    transfertest::g_items = &items;
    CfgRecord base;
    CfgFillDefaults(&base.data, nullptr, tokenRing);

    CfgRecord first;
    if (Read(std::string(reinterpret_cast<const char*>(data + 1), size - 1), kind, base, first, items) != 0) {
        return 0; // refused: nothing to write
    }
    // The first saves may settle what the document left open or contradicts (defaults,
    // spellings, sections the LAN type makes void); from the second save on a read and a
    // save change nothing.
    std::string once;
    if (u32 r = Write(first, kind, items, once); r != 0) {
        Broken(("accepted but not written: " + std::to_string(r)).c_str(), once, "");
    }
    CfgRecord second;
    if (u32 r = Read(once, kind, base, second, items); r != 0) {
        Broken(("the first save does not read back: " + std::to_string(r)).c_str(), once, "");
    }
    std::string twice;
    if (u32 r = Write(second, kind, items, twice); r != 0) {
        Broken(("the first save read back is not written: " + std::to_string(r)).c_str(), once, twice);
    }
    CfgRecord third;
    if (u32 r = Read(twice, kind, base, third, items); r != 0) {
        Broken(("the second save does not read back: " + std::to_string(r)).c_str(), once, twice);
    }
    auto entries = items.seen;
    std::string thrice;
    if (Write(third, kind, items, thrice) != 0 || thrice != twice) {
        Broken("a third save changes the text", twice, thrice);
    }
    CfgRecord fourth;
    if (Read(thrice, kind, base, fourth, items) != 0 || !SameRecord(third, fourth) || items.seen != entries) {
        Broken("the third save reads back otherwise", twice, thrice);
    }
    transfertest::g_items = nullptr;
    return 0;
}
