// Helpers shared by the configuration document tests.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "msglib/docs/cfgdoc.h"
#include "tests/msglib/fixture_dir.h"

namespace cfgtest {

inline std::string ReadFixture(const std::string& name)
{
    std::ifstream in(kMsglibFixtures + "/cfg/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline CfgRecord DefaultRecord(bool tokenRing = false)
{
    CfgRecord r;
    CfgFillDefaults(&r.data, nullptr, tokenRing);
    return r;
}

// Writes a record whole (baseline null) or as a delta, to a file-like sink.
inline std::string Write(CfgRecord& record, const CfgRecord* baseline, u16 kind, u32* result = nullptr,
                         ML_RECORD_CALLBACK callback = nullptr, bool asFile = true, u16 chunk = 4096,
                         std::vector<std::string>* chunks = nullptr)
{
    MemoryTextSink sink(asFile);
    u32 r = CfgWriteDocument(&record, baseline, kind, &sink, chunk, callback);
    if (result) {
        *result = r;
    }
    if (chunks) {
        *chunks = sink.chunks;
    }
    return sink.text;
}

inline u32 Read(const std::string& text, u16 kind, CfgRecord& record, ML_RECORD_CALLBACK callback = nullptr)
{
    return CfgReadDocument(text.data(), text.size(), kind, &record, callback);
}

// Offsets at which two records differ, for failure messages.
inline std::string Differences(const CFG_RECORD& a, const CFG_RECORD& b)
{
    std::string out;
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (std::size_t i = 0; i < sizeof a; ++i) {
        if (x[i] != y[i]) {
            out += std::to_string(i) + ":" + std::to_string(x[i]) + "/" + std::to_string(y[i]) + " ";
        }
    }
    return out;
}

// CR LF line ends for text written in the tests with '\n'.
inline std::string Crlf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace cfgtest
