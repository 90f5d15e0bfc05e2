// Hostile configuration documents: every one gives its stated result, nothing is written
// outside the record, and what was read survives a write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msglib/core/mlmem.h"
#include "test_cfg_support.h"

using namespace cfgtest;

namespace {

// Feeds malformed and oversized documents to the reader and checks the result, the bounds of the
// text fields and the count of live memory blocks. What was read is then written in both kinds and
// to both forms of sink, and the text of a successful write is read once more. Two further tests
// make an allocation or the sink fail at successive points and expect the failure as the result.
// This callback accepts whatever item it is given, stores nothing and returns 0, so the reader
// goes on.
u32 Swallow(u32, void*) { return 0; }

struct Hostile {
    const char* name;
    // A std::string and not a char pointer, because one document holds NUL bytes and its length
    // must be kept.
    std::string doc;
    u16 kind;
    // Garbled numbers, addresses and overlong lines are expected to give 0; an error is stated for
    // the bad community rows and for list entries that cannot be understood.
    u32 result;
};

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// The document with NUL bytes gives its length as 40, since the string would otherwise stop at the
// first NUL; 40 bytes end just behind the = of InternalPrio. The two documents beyond 32 KB hold
// 60 pieces of 1013 and 904 bytes, about 60,800 and 54,200 in all.
const Hostile kHostile[] = {
    {"empty", "", 200, 0},
    {"only blanks and line ends", "  \r\n\n\r\t\r\n", 200, 0},
    {"keys before any header", "Name=x\r\nEnabled=1\r\n", 200, 0},
    {"header without bracket", "[System\r\nName=x\r\n", 200, 0},
    {"port nine", "[SERIAL9]\r\nName=x\r\n[SERIAL99999:IP]\r\nRemoteAddress=1.2.3.4\r\n", 200, 0},
    {"a line of 100000 bytes", "[System]\r\nName=" + std::string(100000, 'n') + "\r\n", 200, 0},
    {"a header of 5000 bytes", "[" + std::string(5000, 'h') + "]\r\nk=v\r\n", 300, 0},
    {"a key of 5000 bytes", "[System]\r\n" + std::string(5000, 'k') + "=v\r\n", 200, 0},
    {"an overlong sysName", "[SNMP]\r\nsysName=" + std::string(3000, 's') + "\r\n", 300, 0},
    {"an overlong port name and modem", "[SERIAL*]\r\nName=" + std::string(600, 'p') + "\r\nModemName=" +
                                            std::string(600, 'm') + "\r\n",
     200, 0},
    {"bad numbers", "[DialIn]\r\nTimeout=99999999999999999999\r\n[DialIn:IPX]\r\nNetwork=0xFFFFFFFFFFFF\r\n"
                    "Locked=-7\r\n[Bridge]\r\nExternalRing=0x\r\nBridgeNumber=--3\r\n",
     200, 0},
    {"bad addresses", "[TCP/IP]\r\nDefaultRoute=999.1.1.1\r\nTimeServer=1.2.3.4.5.6.7.8.9.0\r\n[SNMP]\r\n"
                      "TrapHostAddrType=IPX\r\nTrapHostAddr=0x:zz:yy\r\nTrustedHostAddr=....\r\n",
     200, 0},
    {"trap address of 4000 digits", "[SNMP]\r\nTrapHostAddr=0" + std::string(4000, '9') + "\r\n", 200, 0},
    {"community row beyond the fifth", "[SNMP]\r\nCommunityName6=x\r\n", 200, ML_ERR_INVALID_DATA},
    {"community row negative", "[SNMP]\r\nCommunityAccess-2=configure\r\n", 200, ML_ERR_INVALID_DATA},
    {"community row huge", "[SNMP]\r\nCommunityName99999999999999999999=x\r\n", 200, ML_ERR_INVALID_DATA},
    {"kind-300 community row negative", "[SNMP]\r\nCommunityName-1=x\r\n", 300, ML_ERR_INVALID_DATA},
    {"community name of 500 bytes", "[SNMP]\r\nCommunityName2=" + std::string(500, 'c') + "\r\n", 200, 0},
    {"SAP list of 20000 commas", "[Bridge]\r\nEnabled=1\r\nLLCSAPTypes=" + Repeat(",", 20000) + "0xF0\r\n", 200, 0},
    {"unterminated quote", "[System]\r\nName=\"abc\r\n[TCP/IP]\r\nEnabled=0\r\n", 300, 0},
    {"backslash at the end", "[System]\r\nName=abc\\", 300, 0},
    {"continuation at the end", "[System]\r\nName=abc |", 300, 0},
    {"continuation over many lines", "[Ethernet:ETALK2]\r\nZone=a, |\r\n" + Repeat("b, |\r\n", 3000) + "c\r\n", 300, 0},
    {"zone names of 200 bytes", "[Ethernet:ETALK2]\r\nZone=" + Repeat(std::string(200, 'z') + ",", 50) + "\r\n", 300, 0},
    {"NUL bytes inside", std::string("[System]\r\nNa\0me=x\r\n[Log]\0\r\nInternalPrio=\0\r\n", 40), 200, 0},
    {"bytes above 0x7F", "[System]\r\nName=\xff\xfe\x80\r\n[\xff]\r\n\xff=\xff\r\n", 300, 0},
    {"octal escapes", "[SNMP]\r\nsysName=\\777\\400\\0\\\r\n", 300, 0},
    {"invalid list entries", "[ZoneNames]\r\nzn0=x\r\n", 300, ML_ERR_ZONE_FILTERS},
    {"zone filter without a word", "[ZoneFilters]\r\nzz1=x\r\n", 300, ML_ERR_INVALID_DATA},
    {"NBP filter with four fields", "[NBPFilters]\r\nnbp1=a,b,s,t\r\n", 300, ML_ERR_INVALID_DATA},
    {"zone filter of 500 zones", "[ZoneFilters]\r\nzf1=*,a," + Repeat("7+", 500) + "9\r\n", 300, 0},
    {"retained text beyond 32 KB", Repeat("[Unknown]\r\n" + std::string(1000, 'u') + "\r\n", 60), 200, 0},
    {"unknown keys beyond 32 KB", "[System]\r\n" + Repeat(std::string(900, 'k') + "=v\r\n", 60), 200, 0},
};

class CfgHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(CfgHostile, ReadsWithTheStatedResultAndWritesBack)
{
    const Hostile& h = GetParam();
    // Counted outside the inner block, so that the records and sinks have been destroyed when the
    // count is compared at the end.
    long before = MLLiveBlocks();
    {
        CfgRecord r = DefaultRecord();
        EXPECT_EQ(CfgReadDocument(h.doc.data(), h.doc.size(), h.kind, &r, Swallow), h.result);
        // Holds for the documents with more than 54,000 bytes of unknown text too, so the excess
        // must be dropped without an error.
        EXPECT_LT(r.kept.keptLength(), 32768);
        // The length is stored in the record as well as in the kept text, and the two must agree
        // after a read. The unary plus passes a copy of the field, as EXPECT_EQ takes its
        // arguments by reference.
        EXPECT_EQ(+r.data.keptLength, r.kept.keptLength());
        // every text field stays terminated within its width
        EXPECT_LT(std::strlen(r.data.systemName), sizeof r.data.systemName);
        EXPECT_LT(std::strlen(r.data.sysName), sizeof r.data.sysName);
        for (const auto& p : r.data.port) {
            EXPECT_LT(std::strlen(p.name), 48u);
            EXPECT_LT(std::strlen(p.modemName), sizeof p.modemName);
        }
        for (const auto& c : r.data.community) {
            EXPECT_LT(std::strlen(c.name), sizeof c.name);
        }
        // Both kinds are written whatever kind was read, so fields filled by one kind also meet
        // the writer of the other.
        for (u16 kind : {200, 300}) {
            for (bool toFile : {true, false}) {
                MemoryTextSink sink(toFile);
                u32 w = CfgWriteDocument(&r, nullptr, kind, &sink, 512, nullptr);
                // A record made from bad input may be refused as invalid data, but another result
                // would point to trouble inside the writer.
                EXPECT_TRUE(w == 0 || w == ML_ERR_INVALID_DATA) << w;
                if (w == 0) {
                    CfgRecord back = DefaultRecord();
                    // The result is left unchecked; the point is that the reader gets through its
                    // own writer's text, this time without a callback.
                    CfgReadDocument(sink.text.data(), sink.text.size(), kind, &back, nullptr);
                }
            }
        }
    }
    EXPECT_EQ(MLLiveBlocks(), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CfgHostile, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p) {
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return n;
                         });

TEST(CfgHostileMemory, AllocationFailuresEndCleanly)
{
    // The two added sections give the reader text to keep and a list entry to pass to the
    // callback, so failures can reach those paths too.
    const std::string doc = ReadFixture("default-300.txt") + "[Unknown]\r\nx=1\r\n[ZoneFilters]\r\nzf1=*,a,1+2\r\n";
    // Moves the failure from the first allocation to the eleventh. Once n is larger than the
    // number of allocations a call makes, nothing fails, which is why 0 is accepted below as well.
    for (unsigned n = 1; n < 12; ++n) {
        long before = MLLiveBlocks();
        {
            CfgRecord r = DefaultRecord();
            MLTestFailAllocation(n);
            u32 read = CfgReadDocument(doc.data(), doc.size(), 300, &r, Swallow);
            // Switches off a failure that has not struck yet, so that it cannot hit the sink
            // created next.
            MLTestFailAllocation(0);
            EXPECT_TRUE(read == 0 || read == ML_ERR_NO_MEMORY) << n << " " << read;
            MemoryTextSink sink(false);
            MLTestFailAllocation(n);
            // The record is written even when the read broke off, so a partly filled record must
            // still be in a state that the writer can handle.
            u32 write = CfgWriteDocument(&r, nullptr, 300, &sink, 64, nullptr);
            MLTestFailAllocation(0);
            EXPECT_TRUE(write == 0 || write == ML_ERR_NO_MEMORY) << n << " " << write;
        }
        // Checked after the record and sink are gone; a difference means that a failure path left
        // a block behind.
        EXPECT_EQ(MLLiveBlocks(), before) << n;
    }
}

TEST(CfgHostileSink, AFailingSinkEndsTheWriteWithItsResult)
{
    // The write must reach the sink at least seven times, or the later rounds would end with 0 and
    // fail. Chunks of 256 bytes keep the number of calls high enough.
    for (unsigned failAt = 1; failAt < 8; ++failAt) {
        CfgRecord r = DefaultRecord();
        MemoryTextSink sink(false);
        sink.failAt = failAt;
        EXPECT_EQ(CfgWriteDocument(&r, nullptr, 300, &sink, 256, nullptr), ML_ERR_OVERRUN) << failAt;
    }
}

} // namespace
