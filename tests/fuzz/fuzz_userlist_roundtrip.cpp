// libFuzzer target: the user-list document's round trip. The first byte picks the document
// kind, the rest is the document. What the reader accepts, the writer must write; once the
// first saves have settled it, writing what is read back gives the same bytes and reading
// them the same record, users and retained text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "msglib/documents.h"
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

// Set when the writer hands a user back as one the document cannot hold.
bool g_refused = false;
u32 Answer(u32 result, void* item)
{
    if (result != 0) {
        g_refused = true;
        return 0;
    }
    return ItemCallback(result, item);
}

bool SameRecord(const USER_LIST_RECORD& a, const USER_LIST_RECORD& b)
{
    return a.formatVersion == b.formatVersion && a.daysPWExpire == b.daysPWExpire &&
           a.pwAttempts == b.pwAttempts && a.graceLogins == b.graceLogins &&
           a.araRoamingDelimiter == b.araRoamingDelimiter && a.kept == b.kept;
}

u32 Read(const std::string& text, u16 kind, USER_LIST_RECORD& record, Items& items)
{
    items.seen.clear();
    return UserReadDocument(text.data(), text.size(), kind, &record, ItemCallback);
}

// Writes as a local file does (kind 3 as an upload, which has no version line), in chunks.
u32 Write(const USER_LIST_RECORD& record, u16 kind, Items& items, std::string& text)
{
    items.Replay();
    items.firstUser = false;
    g_refused = false;
    MemoryTextSink sink(kind != 3);
    u32 r = UserWriteDocument(&record, nullptr, kind, &sink, 512, Answer);
    text = sink.text;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const u16 kind = static_cast<u16>(1 + data[0] % 4);
    Items items;
    transfertest::g_items = &items;
    USER_LIST_RECORD first;
    if (Read(std::string(reinterpret_cast<const char*>(data + 1), size - 1), kind, first, items) != 0) {
        return 0;
    }
    // The first saves may settle what the document left open or contradicts (defaults,
    // spellings, sections a later header makes void); from the second save on a read and a
    // save change nothing.
    std::string once;
    u32 written = Write(first, kind, items, once);
    if (written == ML_ERR_INVALID_DATA && g_refused) {
        return 0; // a user the document cannot hold (one without options, say), named to the caller
    }
    if (u32 r = written; r != 0) {
        Broken(("accepted but not written: " + std::to_string(r)).c_str(), once, "");
    }
    USER_LIST_RECORD second;
    if (u32 r = Read(once, kind, second, items); r != 0) {
        Broken(("the first save does not read back: " + std::to_string(r)).c_str(), once, "");
    }
    std::string twice;
    if (u32 r = Write(second, kind, items, twice); r != 0) {
        Broken(("the first save read back is not written: " + std::to_string(r)).c_str(), once, twice);
    }
    USER_LIST_RECORD third;
    if (u32 r = Read(twice, kind, third, items); r != 0) {
        Broken(("the second save does not read back: " + std::to_string(r)).c_str(), once, twice);
    }
    auto entries = items.seen;
    std::string thrice;
    if (Write(third, kind, items, thrice) != 0 || thrice != twice) {
        Broken("a third save changes the text", twice, thrice);
    }
    USER_LIST_RECORD fourth;
    if (Read(thrice, kind, fourth, items) != 0 || !SameRecord(third, fourth) || items.seen != entries) {
        Broken("the third save reads back otherwise", twice, thrice);
    }
    transfertest::g_items = nullptr;
    return 0;
}
