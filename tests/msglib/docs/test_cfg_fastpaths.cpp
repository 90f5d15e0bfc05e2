// The configuration codec's key matching: keys matched against measured keywords agree with
// CfgKeyEqual, and no key matches two rows of one table.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "msglib/core/mlmem.h"
#include "msglib/docs/cfgdoc.h"
#include "msglib/docs/cfgdoctables.h"
#include "test_cfg_support.h"
#include "tests/msglib/text/text_test_util.h"

using namespace texttest;

// Checks that keys sent through the table lookup are accepted exactly when CfgKeyEqual accepts
// them. The first test passes many spellings of a keyword to CfgDispatchKey and judges the outcome
// from two traces: whether the field changed and whether the key went into the kept text. The
// second test walks the row tables and compares their keywords in pairs, so that the lookup has a
// single possible answer.
TEST(CfgFastPaths, KeysMatchTheirKeywordsAsKeyEqualSays)
{
    // Row keywords of three sections, each with key forms that CfgKeyEqual takes or refuses.
    struct Case {
        u16 section;
        const char* header;
        const char* keyword;
        std::size_t offset; // the field the key sets
        // Must differ from the default in the first byte of the stored field, since that byte
        // alone is compared below.
        const char* value;
    };
    const Case cases[] = {
        {CFG_SEC_TCPIP, "[TCP/IP]", "Enabled", offsetof(CFG_RECORD, tcpIpEnabled), "0"},
        {CFG_SEC_SYSTEM, "[System]", "GMTOffset", offsetof(CFG_RECORD, gmtOffset), "7"},
        {CFG_SEC_SERIAL + 3, "[Serial3]", "ModemName",
         offsetof(CFG_RECORD, port) + 3 * sizeof(CFG_PORT_BLOCK) + offsetof(CFG_PORT_BLOCK, modemName), "Q"},
        {CFG_SEC_SERIAL + 3, "[Serial3]", "Rate",
         offsetof(CFG_RECORD, port) + 3 * sizeof(CFG_PORT_BLOCK) + offsetof(CFG_PORT_BLOCK, rate), "57600"},
    };
    for (const Case& c : cases) {
        const std::string kw = c.keyword;
        const std::string lower = [&] {
            std::string l = kw;
            for (char& ch : l) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            return l;
        }();
        // Spellings with other letter case, with blanks and tabs before, inside and after the
        // keyword, with letters missing or added, and with nothing at all. No expected answer is
        // listed here; it is asked of CfgKeyEqual below.
        const std::vector<std::string> keys = {
            kw, lower, " " + kw, "\t" + kw, kw + " ", kw + "\t", kw + "  ", kw + " \t", "  " + kw,
            kw.substr(0, 2) + " " + kw.substr(2), kw.substr(0, 2) + "  " + kw.substr(2),
            kw.substr(0, 1) + "\t" + kw.substr(1) + " ", kw.substr(0, kw.size() - 1), kw + "x", kw + " x",
            "x" + kw, "", " ", kw.substr(0, 1), kw.substr(1), lower + " ",
            [&] {
                // Puts a blank after each letter, so "Rate" becomes "R a t e ".
                std::string spaced;
                for (char ch : kw) {
                    spaced += std::string(1, ch) + " ";
                }
                return spaced;
            }(),
        };
        for (const std::string& key : keys) {
            SCOPED_TRACE(std::string(c.keyword) + " / '" + key + "'");
            // CfgKeyEqual gives 0 for a match, as strcmp does.
            const bool expected = CfgKeyEqual(key.c_str(), c.keyword) == 0;
            // A fresh record for each spelling, so that a field set or a key kept by an earlier
            // one cannot count.
            CfgRecord record = cfgtest::DefaultRecord();
            CfgRecord before = record;
            FakeTask t(200);
            {
                // The inner block ends the transfer before the record is examined.
                Transfer x(t, nullptr);
                // The result is 0 for refused spellings too: a key that matches no row is kept and
                // is no error.
                EXPECT_EQ(CfgDispatchKey(x.tx, &record, c.section, key.c_str(), c.value, c.header), 0u);
            }
            const auto* now = reinterpret_cast<const u8*>(&record.data) + c.offset;
            const auto* was = reinterpret_cast<const u8*>(&before.data) + c.offset;
            EXPECT_EQ(std::memcmp(now, was, 1) != 0, expected);
            // A key either sets its field or is kept, so the kept text is empty exactly when the
            // key matched.
            EXPECT_EQ(record.kept.empty(), expected);
        }
    }
}

// The key search may start anywhere in a table because no key can match two of its rows:
// row keywords hold no blanks, and no two rows of a table have keywords equal without case.
TEST(CfgFastPaths, NoKeyMatchesTwoRowsOfATable)
{
    using namespace cfgdoc;
    std::vector<std::pair<const Row*, u8>> tables;
    for (const Section* s : {&kSystemSection, &kTcpIpSection, &kNetwareSection, &kFrameSection, &kDialInIpxSection,
                             &kSecuritySection, &kSnmpSection, &kLogSection, &kLanIpSection, &kSourceRouteSection,
                             &kBridgeSection, &kDialInSection, &kDialOutSection, &kLanToLanSection, &kNetBeuiSection,
                             &kSecurIdSection, &kAppleTalkSection, &kEtalk2Section, &kMacIpSection, &kDialInAtSection,
                             &kLanToLanAtSection, &kDialOutAtSection, &kShellSection}) {
        tables.emplace_back(s->rows, s->count);
    }
    // The families hold their rows in tables of their own, outside the sections listed above.
    for (const Family& f : kFamilies) {
        tables.emplace_back(f.rows, f.count);
    }
    for (const auto& [rows, count] : tables) {
        for (u8 i = 0; i < count; ++i) {
            const char* a = CfgKeyword(rows[i].kw);
            EXPECT_EQ(std::strpbrk(a, " \t"), nullptr) << a;
            // Starting behind i compares each pair once and never a row with itself.
            for (u8 j = static_cast<u8>(i + 1); j < count; ++j) {
                EXPECT_NE(CfgKeyEqual(a, CfgKeyword(rows[j].kw)), 0) << a;
            }
        }
    }
}
