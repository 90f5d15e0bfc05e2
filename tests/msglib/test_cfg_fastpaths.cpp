// The configuration codec's direct paths against the general ones on the same inputs: lines
// of known texts written straight into the chunk, and keys matched against measured keywords.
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
#include "text_test_util.h"

using namespace texttest;

namespace {

// One call to the writer. The header is the section the line belongs to, brackets included.
struct Line {
    std::string header; // empty: none
    std::string key;
    std::string value;
};

// Everything a run leaves that a caller or the receiving side could notice. Comparing chunks as
// well as the joined text catches a writer that sends the right bytes but splits them differently.
struct Output {
    std::vector<u32> results;
    std::string text;
    std::vector<std::string> chunks;
    std::vector<std::string> commands;
    std::string currentHeader;
};

// Runs the same lines through one of the two writers with a task, sink and transfer of its own, so
// no state passes between the runs being compared.
Output WriteLines(const std::vector<Line>& lines, u16 chunkSize, bool toFile, unsigned failAt, bool known)
{
    FakeTask t(200, chunkSize);
    MemoryTextSink sink(toFile);
    sink.failAt = failAt;
    Output out;
    {
        Transfer x(t, &sink);
        for (const Line& l : lines) {
            const char* header = l.header.empty() ? nullptr : l.header.c_str();
            // The known path gets the measured lengths of key, value and header, while the general
            // one gets only terminated strings. Both receive a null header for a line without one,
            // and the known path then gets length 0.
            u32 r = known ? CfgWriteKeyLine(x.tx, l.key.c_str(), static_cast<u32>(l.key.size()), l.value.data(),
                                            static_cast<u32>(l.value.size()), header,
                                            static_cast<u32>(l.header.size()), TEXT_OBJECT_CONFIG)
                          : CfgWriteLine(x.tx, l.key.c_str(), l.value.c_str(), header, TEXT_OBJECT_CONFIG);
            // The loop goes on after a failed write, so the two writers must also agree on what
            // they return and send once the transfer has gone wrong.
            out.results.push_back(r);
        }
        // Lines may still be waiting in the chunk. The flush result is recorded too, so 40 lines
        // give 41 results.
        out.results.push_back(CfgFlushChunk(x.tx, TEXT_OBJECT_CONFIG));
        // currentHeader belongs to the transfer and must be copied before x goes out of scope. The
        // sink outlives it and is read afterwards.
        out.currentHeader = x.tx.currentHeader;
    }
    out.text = sink.text;
    out.chunks = sink.chunks;
    out.commands = sink.commands;
    return out;
}

// A fixed pseudo-random sequence of lines: short and long headers (past the header limit too),
// keys and values from empty to longer than any chunk.
std::vector<Line> Lines(unsigned seed, std::size_t count)
{
    unsigned s = seed;
    // A linear congruential generator whose unsigned arithmetic wraps by definition. The upper
    // bits are used because the low bits of such a generator repeat after short periods.
    auto next = [&s](unsigned n) {
        s = s * 1103515245u + 12345u;
        return (s >> 16) % n;
    };
    // The lengths crowd around 255 and 256, and 510 and 700 exceed many of the chunk sizes tried.
    static const std::size_t kLengths[] = {0, 1, 3, 9, 17, 40, 120, 250, 255, 256, 300, 510, 700};
    std::vector<Line> lines;
    for (std::size_t i = 0; i < count; ++i) {
        Line l;
        // About one line in four carries a header. The brackets add two to the length drawn, so
        // 255 makes a header of 257 characters.
        if (next(4) == 0) {
            std::size_t n = kLengths[next(sizeof kLengths / sizeof kLengths[0])];
            l.header = "[" + std::string(n, static_cast<char>('A' + next(26))) + "]";
        }
        // The length runs from 1 to 1 + 2 * 39 = 79, so a key is never empty here, unlike a value.
        l.key = std::string(1 + next(3) * next(40), static_cast<char>('a' + next(26)));
        l.value = std::string(kLengths[next(sizeof kLengths / sizeof kLengths[0])], static_cast<char>('0' + next(10)));
        lines.push_back(l);
    }
    return lines;
}

} // namespace

TEST(CfgFastPaths, KnownLinesWriteWhatTheGeneralWriterWrites)
{
    // The sizes run from 0, through chunks smaller than most lines, to 4096, which holds several
    // lines at once, so lines meet the chunk's end at many different places.
    static const u16 kChunks[] = {0, 8, 16, 24, 32, 48, 64, 100, 257, 300, 512, 1024, 4096};
    for (u16 chunk : kChunks) {
        for (bool toFile : {true, false}) {
            for (unsigned seed = 1; seed <= 12; ++seed) {
                // Built once per seed and shared by both writers, so a difference in the output
                // can only come from the writers.
                std::vector<Line> lines = Lines(seed, 40);
                for (unsigned failAt : {0u, 1u, 3u}) {
                    SCOPED_TRACE("chunk " + std::to_string(chunk) + (toFile ? " file" : " upload") + " seed " +
                                 std::to_string(seed) + " failAt " + std::to_string(failAt));
                    Output general = WriteLines(lines, chunk, toFile, failAt, false);
                    Output known = WriteLines(lines, chunk, toFile, failAt, true);
                    // ASSERT stops at the first combination that differs, and the trace above
                    // names the chunk, target, seed and failure point needed to repeat it.
                    ASSERT_EQ(known.results, general.results);
                    ASSERT_EQ(known.text, general.text);
                    ASSERT_EQ(known.chunks, general.chunks);
                    ASSERT_EQ(known.commands, general.commands);
                    ASSERT_EQ(known.currentHeader, general.currentHeader);
                }
            }
        }
    }
    // Checked after all tasks and transfers are gone, so a block leaked by either writer, on the
    // failing runs too, is counted.
    EXPECT_EQ(MLLiveBlocks(), 0);
}

TEST(CfgFastPaths, KeysMatchTheirKeywordsAsKeyEqualSays)
{
    // Row keywords of three sections, each with key forms that CfgKeyEqual takes or refuses.
    struct Case {
        u16 section;
        const char* header;
        const char* keyword;
        std::size_t offset; // the field the key sets
        const char* value;
    };
    // Each value has to change the first byte of its field from the default record, because only
    // that byte is compared below. For Serial3 the offset skips three port blocks and then adds
    // the field's place within the block.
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
                // The cast matters because tolower is undefined for negative values other than
                // EOF, which a signed char could produce.
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            return l;
        }();
        // Forms of the keyword with changed case, with blanks before, inside and after it, cut
        // short, and with extra letters. For "Rate" they include "Ra te", "Rat", "Ratex", "xRate"
        // and "ate". No verdict is listed with them, since CfgKeyEqual decides each one.
        const std::vector<std::string> keys = {
            kw, lower, " " + kw, "\t" + kw, kw + " ", kw + "\t", kw + "  ", kw + " \t", "  " + kw,
            kw.substr(0, 2) + " " + kw.substr(2), kw.substr(0, 2) + "  " + kw.substr(2),
            kw.substr(0, 1) + "\t" + kw.substr(1) + " ", kw.substr(0, kw.size() - 1), kw + "x", kw + " x",
            "x" + kw, "", " ", kw.substr(0, 1), kw.substr(1), lower + " ",
            [&] {
                // Puts a blank after every letter, so "Rate" becomes "R a t e ".
                std::string spaced;
                for (char ch : kw) {
                    spaced += std::string(1, ch) + " ";
                }
                return spaced;
            }(),
        };
        for (const std::string& key : keys) {
            SCOPED_TRACE(std::string(c.keyword) + " / '" + key + "'");
            // CfgKeyEqual returns 0 for a match, like strcmp. Its answer is the reference the
            // dispatcher is held to.
            const bool expected = CfgKeyEqual(key.c_str(), c.keyword) == 0;
            CfgRecord record = cfgtest::DefaultRecord();
            CfgRecord before = record;
            FakeTask t(200);
            {
                Transfer x(t, nullptr);
                // The result must be 0 for a refused key as well: an unknown line is retained and
                // is not an error.
                EXPECT_EQ(CfgDispatchKey(x.tx, &record, c.section, key.c_str(), c.value, c.header), 0u);
            }
            const auto* now = reinterpret_cast<const u8*>(&record.data) + c.offset;
            const auto* was = reinterpret_cast<const u8*>(&before.data) + c.offset;
            // The field must change exactly when the key matches, so both a missed match and a
            // false one fail.
            EXPECT_EQ(std::memcmp(now, was, 1) != 0, expected);
            // The other half of the same rule: a matched line is not retained, and an unmatched
            // one must be.
            EXPECT_EQ(record.kept.empty(), expected);
        }
    }
}

// The key search may start anywhere in a table because no key can match two of its rows:
// row keywords hold no blanks, and no two rows of a table have keywords equal without case.
TEST(CfgFastPaths, NoKeyMatchesTwoRowsOfATable)
{
    using namespace cfgdoc;
    // Sections and families are different types, so their rows and counts are gathered into one
    // list and checked by the same loop. A section added to the codec has to be named below to be
    // covered.
    std::vector<std::pair<const Row*, u8>> tables;
    for (const Section* s : {&kSystemSection, &kTcpIpSection, &kNetwareSection, &kFrameSection, &kDialInIpxSection,
                             &kSecuritySection, &kSnmpSection, &kLogSection, &kLanIpSection, &kSourceRouteSection,
                             &kBridgeSection, &kDialInSection, &kDialOutSection, &kLanToLanSection, &kNetBeuiSection,
                             &kSecurIdSection, &kAppleTalkSection, &kEtalk2Section, &kMacIpSection, &kDialInAtSection,
                             &kLanToLanAtSection, &kDialOutAtSection, &kShellSection}) {
        tables.emplace_back(s->rows, s->count);
    }
    for (const Family& f : kFamilies) {
        tables.emplace_back(f.rows, f.count);
    }
    for (const auto& [rows, count] : tables) {
        for (u8 i = 0; i < count; ++i) {
            const char* a = CfgKeyword(rows[i].kw);
            EXPECT_EQ(std::strpbrk(a, " \t"), nullptr) << a;
            // Starting at i + 1 compares each pair once and never a row with itself.
            for (u8 j = static_cast<u8>(i + 1); j < count; ++j) {
                EXPECT_NE(CfgKeyEqual(a, CfgKeyword(rows[j].kw)), 0) << a;
            }
        }
    }
}

namespace {

// What a read gives: its result, the record's bytes, the retained text and the items the
// per-record callback was handed.
struct ReadOutcome {
    u32 result = 0;
    std::string record;
    std::string kept;
    std::vector<std::string> items;
    bool operator==(const ReadOutcome&) const = default;
};

// RecordItems has no parameter for the test's own data, so it finds its list here. ReadWith sets
// the pointer for the length of one read, which means reads cannot overlap.
std::vector<std::string>* g_items = nullptr;

// A null record is answered with the end of the list and adds nothing. Otherwise the tag is noted,
// with the contents for zones and communities.
u32 RecordItems(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    if (!item->record) {
        return ML_END_OF_LIST;
    }
    std::string seen = std::to_string(item->dataTag) + ":";
    if (item->dataTag == TAG_ZONE) {
        seen += static_cast<const char*>(item->record);
    } else if (item->dataTag == TAG_COMMUNITY_NAME || item->dataTag == TAG_COMMUNITY_ACCESS) {
        // The whole entry is copied, including bytes after the terminators, so differences in
        // padding count as well.
        seen += std::string(static_cast<const char*>(item->record), sizeof(COMMUNITY_ENTRY));
    }
    g_items->push_back(seen);
    return 0;
}

// Selects the reader through a global switch and sets it back to in-place before returning, so
// later tests are not left on the general readers. The document is passed with its size because
// some contain zero bytes.
ReadOutcome ReadWith(bool inPlace, const std::string& doc, u16 kind)
{
    ReadOutcome out;
    cfgdoc::g_lineReaderInPlace = inPlace;
    g_items = &out.items;
    CfgRecord record = cfgtest::DefaultRecord();
    out.result = CfgReadDocument(doc.data(), doc.size(), kind, &record, RecordItems);
    cfgdoc::g_lineReaderInPlace = true;
    g_items = nullptr;
    // Copies the record's raw bytes so they outlive the local record.
    out.record.assign(reinterpret_cast<const char*>(&record.data), sizeof record.data);
    if (record.kept.keptText()) {
        out.kept.assign(record.kept.keptText(), record.kept.keptLength());
    }
    return out;
}

// A busy record written whole: every port in a section of its own.
std::string BusyDocument(u16 kind)
{
    CfgRecord r = cfgtest::DefaultRecord();
    // Port 0 keeps its defaults. The others differ in name and last address byte, while rate and
    // flow cycle through 0 to 6 and 0 to 3.
    for (unsigned n = 1; n < CFG_PORT_BLOCKS; ++n) {
        CFG_PORT_BLOCK& p = r.data.port[n];
        CfgSetText(p.name, sizeof p.name, ("Port " + std::to_string(n)).c_str());
        CfgSetText(p.modemName, sizeof p.modemName, "Generic modem");
        p.rate = static_cast<u8>(n % 7);
        p.flow = static_cast<u8>(n % 4);
        p.remoteAddress[0] = 10;
        p.remoteAddress[3] = static_cast<u8>(n);
    }
    return cfgtest::Write(r, nullptr, kind);
}

} // namespace

TEST(CfgFastPaths, LinesReadInPlaceReadAsTheGeneralReaders)
{
    // The texts mix lone CR and LF line ends, keys without "=", empty keys, quotes, backslashes,
    // continued lines and a last line without an end. The one with zero bytes needs its explicit
    // length, as a plain literal would stop at the first zero. Names of 509, 511 and 512
    // characters probe the lengths near 512.
    std::vector<std::string> docs = {
        cfgtest::ReadFixture("default-200.txt"),
        cfgtest::ReadFixture("default-300.txt"),
        BusyDocument(200),
        BusyDocument(300),
        // Lines the in-place reader takes and lines it must leave to the general readers.
        "[System]\r\nName=a=b=c\r\nGMTOffset\r\n=5\r\nRemoteBoot=1\rName =x\n\r\n[TCP/IP]\r\n Enabled=0\r\n",
        "[System]\r\nName=\"quoted\"\r\nName=back\\slash\r\nName=bar|\r\n next\r\nName=a b\r\n[Shell]\r\nx=y\r\n",
        "[Serial*]\r\nname=lower\r\nNAME=UPPER\r\nNa me=split\r\nName  =two blanks\r\nRate=19200\r\nRATE=19200\r\n",
        std::string("[System]\r\nName=nul\0after\r\nRemoteBoot=1\0\0\r\n[TCP/IP]\r\nEnabled=0", 52),
        "[SNMP]\r\nCommunityName3=x y\r\nCommunityAccess3=configure\r\nsysName=" + std::string(600, 's') + "\r\n",
        "[System]\r\n" + std::string(300, 'k') + "=v\r\nName=" + std::string(509, 'n') + "\r\nName=" +
            std::string(511, 'm') + "\r\nName=" + std::string(512, 'o') + "\r\n",
        "[Ethernet:ETALK2]\r\nZone=one, |\r\n two, |\r\nthree\r\nZone=a,b\r\n[ZoneNames]\r\nzn=x\r\n",
        "[Unknown]\r\nk=v\r\n[System]\r\nUnknownKey=1\r\nName=last",
    };
    // Variants of the busy document: line ends, blanks and letter case changed here and there.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // Odd seeds start from the 200 document and even ones from the 300.
        std::string d = BusyDocument(seed % 2 ? 200 : 300);
        unsigned x = seed;
        for (std::size_t i = 0; i < d.size(); ++i) {
            x = x * 1103515245u + 12345u;
            // Each of the four edits is drawn for about one position in 61 and applied only where
            // the character suits it, so most lines stay intact around the damaged ones.
            unsigned r = (x >> 16) % 61;
            if (r == 0 && d[i] == '\n') {
                d[i] = '\r';
            } else if (r == 1 && d[i] == '=') {
                d.insert(i, " ");
                // The insertion moved the "=" to i + 1. Stepping onto it lets the loop pass it;
                // otherwise the same "=" would be visited again and could gain more blanks.
                ++i;
            } else if (r == 2 && d[i] >= 'a' && d[i] <= 'z') {
                d[i] = static_cast<char>(d[i] - 'a' + 'A');
            } else if (r == 3 && d[i] == '\r') {
                // The tab lands between CR and LF, so the pair no longer stands together as one
                // line end.
                d.insert(i + 1, "\t");
            }
        }
        docs.push_back(d);
    }
    for (const std::string& doc : docs) {
        // Every text is read as both kinds, including the kind it was not written for, so keys
        // foreign to a kind are compared too.
        for (u16 kind : {u16(200), u16(300)}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ": " + doc.substr(0, 60));
            ReadOutcome general = ReadWith(false, doc, kind);
            ReadOutcome inPlace = ReadWith(true, doc, kind);
            EXPECT_EQ(inPlace.result, general.result);
            // The saved bytes are viewed as a record again so that a failure names the differences
            // instead of dumping raw memory.
            EXPECT_EQ(cfgtest::Differences(*reinterpret_cast<const CFG_RECORD*>(inPlace.record.data()),
                                           *reinterpret_cast<const CFG_RECORD*>(general.record.data())),
                      "");
            EXPECT_EQ(inPlace.kept, general.kept);
            // The order of the callbacks counts along with their contents, since the items are
            // compared as a sequence.
            EXPECT_EQ(inPlace.items, general.items);
        }
    }
}
