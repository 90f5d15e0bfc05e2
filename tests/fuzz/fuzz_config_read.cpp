// libFuzzer target of the configuration document reader: the first byte picks the document
// kind and the router's medium, the rest is the document. The document is read with key lines
// read where they stand and with the general readers alone, which must agree; what was read
// is written whole to a file and read again, and written as a delta upload.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "msglib/docs/cfgdoc.h"
#include "msglib/docs/cfgdoctables.h"

namespace {

u32 TakeEverything(u32, void*) { return 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const u16 kind = (data[0] & 1) ? 300 : 200;
    const bool tokenRing = (data[0] & 2) != 0;
    const ML_RECORD_CALLBACK callback = (data[0] & 4) ? TakeEverything : nullptr;
    CfgRecord base;
    CfgFillDefaults(&base.data, nullptr, tokenRing);
    CfgRecord record = base;
    u32 read = CfgReadDocument(reinterpret_cast<const char*>(data + 1), size - 1, kind, &record, callback);
    {
        CfgRecord general = base;
        cfgdoc::g_lineReaderInPlace = false;
        u32 generalRead = CfgReadDocument(reinterpret_cast<const char*>(data + 1), size - 1, kind, &general, callback);
        cfgdoc::g_lineReaderInPlace = true;
        if (generalRead != read || std::memcmp(&general.data, &record.data, sizeof record.data) != 0 ||
            !(general.kept == record.kept)) {
            __builtin_trap();
        }
    }
    MemoryTextSink file(true);
    if (CfgWriteDocument(&record, nullptr, kind, &file, 4096, nullptr) == 0) {
        CfgRecord again = base;
        CfgReadDocument(file.text.data(), file.text.size(), kind, &again, callback);
    }
    MemoryTextSink upload(false);
    CfgWriteDocument(&record, &base, kind, &upload, 512, nullptr);
    return 0;
}
