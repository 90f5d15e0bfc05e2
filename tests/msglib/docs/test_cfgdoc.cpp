// The configuration text document: golden whole writes, round trips, section ids.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_cfg_support.h"

using namespace cfgtest;

namespace {

TEST(CfgDocGolden, DefaultRecordWholeWriteKind200)
{
    CfgRecord r = DefaultRecord();
    // Starting at 1 lets the zero check below prove that the write stored its own result.
    u32 result = 1;
    std::string text = Write(r, nullptr, 200, &result);
    EXPECT_EQ(result, 0u);
    // The fixture is read in binary mode, so this compares every byte, line ends included.
    EXPECT_EQ(text, ReadFixture("default-200.txt"));
}

TEST(CfgDocGolden, DefaultRecordWholeWriteKind300)
{
    CfgRecord r = DefaultRecord();
    u32 result = 1;
    std::string text = Write(r, nullptr, 300, &result);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(text, ReadFixture("default-300.txt"));
}

// Starts from a record filled with other values, so a field the reader failed to set would show up
// as a difference from the defaults.
TEST(CfgDocGolden, GoldenReadsBackToTheDefaultRecord)
{
    for (u16 kind : {200, 300}) {
        CfgRecord expected = DefaultRecord();
        CfgRecord r;
        CfgFillDefaults(&r.data, "other", true); // every field the document carries is overwritten
        // The fill above marked the record as Token-Ring. CfgSectionId consults that flag, and
        // with 1 it returns 0 for headers such as [SERIAL8:AT], so it has to be cleared before the
        // read.
        r.data.tokenRing = 0;
        r.data.ipxFrame[CFG_FRAME_8022].enabled = 1;
        ASSERT_EQ(Read(ReadFixture(kind == 200 ? "default-200.txt" : "default-300.txt"), kind, r), 0u);
        // normalisations: the document kind, the port count and the port numbers
        expected.data.documentKind = kind;
        expected.data.portCount = 8;
        for (auto& p : expected.data.port) {
            p.portNumber = 0;
        }
        CfgSetText(expected.data.defaultTypeText, sizeof expected.data.defaultTypeText, "internal");
        // The comparison covers the raw bytes of the whole record. On failure each entry is
        // offset:read/expected, so "12:1/0" means that byte 12 was read as 1 where 0 was expected.
        EXPECT_EQ(Differences(r.data, expected.data), "") << kind;
        EXPECT_TRUE(r.kept.empty());
    }
}

TEST(CfgDocSections, HeaderIds)
{
    // An id of 0 means the header is not recognised for that kind and LAN type. Port sections add
    // the port number to a base: [serial3:ip] is 2000 + 3 = 2003 and [SERIAL8:AT] is 4000 + 8 =
    // 4008, while [Serial*] is the bare 1000. Only ports 1 to 8 exist, letter case is ignored, and
    // a trailing space spoils the match.
    struct Case {
        const char* header;
        u16 kind;
        u16 tokenRing;
        u16 id;
    } cases[] = {
        {"[System]", 200, 0, 1},
        {"[system]", 200, 0, 1},
        {"[serial3:ip]", 200, 0, 2003},
        {"[Serial*]", 200, 0, 1000},
        {"[SERIAL8:AT]", 300, 0, 4008},
        {"[SERIAL8:AT]", 300, 1, 0},
        {"[SERIAL9]", 200, 0, 0},
        {"[SERIAL0]", 200, 0, 0},
        {"[SERIAL1:IPX]", 200, 0, 0},
        {"[SERIAL1:IPX]", 300, 0, 3001},
        {"[NetBEUI]", 200, 0, 0},
        {"[NetBEUI]", 300, 1, 18},
        {"[AppleTalk]", 300, 0, 11},
        {"[AppleTalk]", 300, 1, 0},
        {"[ZoneNames]", 300, 0, 16},
        {"[AppleTalk Aliases]", 300, 0, 14},
        {"[AppleTalkAliases]", 300, 0, 14}, // as the quoting mode reads it
        {"[Token_Ring:IP]", 200, 0, 49},
        {"[System]", 4, 0, 0},
        {"[System] ", 200, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, because a lookup can change tokenRing, as the check after
        // the loop shows.
        CFG_RECORD r{};
        r.documentKind = c.kind;
        r.tokenRing = c.tokenRing;
        EXPECT_EQ(CfgSectionId(&r, c.header), c.id) << c.header << " kind " << c.kind;
    }
    CFG_RECORD r{};
    r.documentKind = 200;
    // Looking up a Token-Ring IPX header has a side effect: besides returning the id it switches
    // an Ethernet record to Token-Ring.
    EXPECT_EQ(CfgSectionId(&r, "[token_ring:ipx_snap]"), 45);
    // The unary plus hands the macro a promoted copy of the field instead of a reference to it.
    EXPECT_EQ(+r.tokenRing, 1);
}

// A record with something in every field the document carries.
CfgRecord BusyRecord()
{
    CfgRecord r = DefaultRecord();
    CFG_RECORD& d = r.data;
    CfgSetText(d.systemName, sizeof d.systemName, "Router One");
    d.remoteBoot = 1;
    // A negative value, so the sign has to survive the text form.
    d.gmtOffset = -5;
    d.tcpIpEnabled = 0;
    const u8 ip[4] = {10, 1, 2, 3};
    std::memcpy(d.lanAddress, ip, 4);
    std::memcpy(d.defaultRoute, ip, 4);
    d.noUdpChecksums = 1;
    d.dialInIpxNetwork = 0x1234ABCD;
    d.dialInIpxLocked = 2;
    d.binderyDefault = 1;
    CfgSetText(d.defaultTypeText, sizeof d.defaultTypeText, "bindery");
    CfgSetText(d.defaultBinderyServer, sizeof d.defaultBinderyServer, "FS1");
    // Quotes and a backslash inside the value force the kind 300 writer to escape and the reader
    // to undo it.
    CfgSetText(d.sysName, sizeof d.sysName, "edge \"north\" \\ node");
    // A byte above 0x7F and a bar inside the value. The space after \xe9 also ends the hex escape,
    // which would otherwise take in following hex digits.
    CfgSetText(d.sysContact, sizeof d.sysContact, "caf\xe9 | desk");
    d.trapHostType = 2;
    // Network, node and socket in wire order: 4, 6 and 2 bytes. Type 2 goes with this 12-byte
    // form, type 1 below with a 4-byte IP address.
    const u8 ipx[12] = {0, 0, 0, 0x42, 1, 2, 3, 4, 5, 6, 0x90, 0x10};
    std::memcpy(d.trapHostAddress, ipx, 12);
    d.trustedHostType = 1;
    std::memcpy(d.trustedHostAddress, ip, 4);
    CfgSetText(d.community[4].name, sizeof d.community[4].name, "private");
    d.community[4].access = 3;
    d.ipxFrame[1].enabled = 1;
    d.ipxFrame[1].network = 0xFEED;
    d.ipxFrame[2].locked = 1;
    CfgSetText(d.adminPassword, sizeof d.adminPassword, "AbCdEfGhIjKlMnOpQrStUvWxYz");
    d.externalRing = 26;
    d.bridgeNumber = 3;
    d.otherBridging = 0;
    d.dialOutEnabled = 1;
    d.dialOutTimeout = 30;
    CFG_PORT_BLOCK& p3 = d.port[3];
    CfgSetText(p3.name, sizeof p3.name, "Modem Three");
    p3.rate = 6;
    p3.flow = 3;
    p3.remoteAddress[0] = 192;
    p3.remoteAddress[3] = 7;
    d.port[5].enabled = 0;
    CfgSetText(d.port[0].answerInit, sizeof d.port[0].answerInit, "ATS0=1");
    for (auto& p : d.port) {
        CfgSetText(p.answerInit, sizeof p.answerInit, "ATS0=1");
    }
    // kind-300 fields
    d.lanToLanOriginate = 1;
    d.lanToLanTimeout = 12;
    d.securIdEnabled = 1;
    d.securIdMasterPort = 5500;
    d.appleTalkEnabled = 1;
    CfgSetText(d.homeZone, sizeof d.homeZone, "Home, Zone");
    d.netRangeStart = 100;
    d.netRangeEnd = 120;
    d.netLocked = 1;
    // Above 32767, so a reader that treated the number as signed 16-bit would not return it.
    d.dialInAtNetwork = 40000;
    d.macIpEnabled = 1;
    CfgSetText(d.zorlpPassword, sizeof d.zorlpPassword, "Zz9");
    CfgSetText(d.dialOutAtPassword, sizeof d.dialOutAtPassword, "pw");
    CfgSetText(d.macIpZone, sizeof d.macIpZone, "Mac Zone");
    d.port[2].ipUsage = 2;
    d.port[2].ipxUsage = 5;
    d.port[2].atUsage = 1;
    d.port[2].araV1 = 1;
    CfgSetText(d.port[2].initString, sizeof d.port[2].initString, "AT&F");
    CfgSetText(d.port[2].dialPrefix, sizeof d.port[2].dialPrefix, "9,");
    return r;
}

// Only the fields a kind carries survive its round trip; the rest keeps the reader's start.
void ClearKind300Fields(CFG_RECORD& d)
{
    CFG_RECORD def{};
    CfgFillDefaults(&def, nullptr, false);
    // Copies a run of neighbouring fields in one go, from appleTalkEnabled up to but not including
    // defaultTypeText. This depends on the field order of CFG_RECORD: a field moved into the run
    // is reset too and drops out of the kind 200 comparison.
    std::memcpy(&d.appleTalkEnabled, &def.appleTalkEnabled,
                offsetof(CFG_RECORD, defaultTypeText) - offsetof(CFG_RECORD, appleTalkEnabled));
    // The second run goes to the end of the record, so a field appended there counts as kind 300
    // only.
    std::memcpy(&d.securIdEnabled, &def.securIdEnabled, sizeof d - offsetof(CFG_RECORD, securIdEnabled));
    d.netBeuiBridging = d.netBeuiBridging; // carried by [Bridge] LLCSAPTypes in both kinds
    // Per-port fields are cleared singly. The zeros have to match what CfgFillDefaults leaves,
    // since the record read back still holds its defaults here.
    for (auto& p : d.port) {
        std::memset(p.initString, 0, sizeof p.initString);
        std::memset(p.dialPrefix, 0, sizeof p.dialPrefix);
        p.lanToLanOriginate = p.lanToLanAnswer = 0;
        p.ipUsage = p.ipxUsage = p.atUsage = 0;
        p.araV1 = 0;
    }
}

TEST(CfgDocRoundTrip, WholeWriteReadsBackKind300)
{
    CfgRecord r = BusyRecord();
    std::string text = Write(r, nullptr, 300);
    CfgRecord back = DefaultRecord();
    ASSERT_EQ(Read(text, 300, back), 0u) << text;
    // Has to be copied after the write, which takes the record by reference and may adjust it.
    CfgRecord expected = r; // prepared by the write
    // kind 300 carries the communities as list entries, not the record's rows
    std::memcpy(expected.data.community, back.data.community, sizeof back.data.community);
    // Copying the rows above hides any difference in them, so this pins the outcome: "private"
    // from row 4 does not come back into the row.
    EXPECT_EQ(+back.data.community[4].name[0], '\0');
    expected.data.documentKind = 300;
    expected.data.portCount = 8;
    for (auto& p : expected.data.port) {
        p.portNumber = 0;
    }
    EXPECT_EQ(Differences(back.data, expected.data), "") << text;
    // The expected record was taken after the write, so text damaged by the writer would still
    // compare equal. The literals here catch that.
    EXPECT_EQ(std::string(back.data.sysName), "edge \"north\" \\ node");
    EXPECT_EQ(std::string(back.data.port[3].name), "Modem Three");
}

TEST(CfgDocRoundTrip, WholeWriteReadsBackKind200)
{
    CfgRecord r = BusyRecord();
    std::string text = Write(r, nullptr, 200);
    CfgRecord back = DefaultRecord();
    ASSERT_EQ(Read(text, 200, back), 0u);
    CfgRecord expected = r;
    // The communities are not excused as they are for kind 300, so row 4 with its name and access
    // 3 must come back through the text.
    ClearKind300Fields(expected.data);
    expected.data.documentKind = 200;
    expected.data.portCount = 8;
    for (auto& p : expected.data.port) {
        p.portNumber = 0;
    }
    // the default type text is read back as written
    EXPECT_EQ(Differences(back.data, expected.data), "") << text;
}

TEST(CfgDocRoundTrip, TokenRingRecordSelectsItsSections)
{
    CfgRecord r = DefaultRecord(true);
    std::string text = Write(r, nullptr, 300);
    EXPECT_NE(text.find("[Token_Ring:IPX_SNAP]"), std::string::npos);
    EXPECT_NE(text.find("[Token_Ring:IPX_8022]"), std::string::npos);
    EXPECT_NE(text.find("[Token_Ring:IP]"), std::string::npos);
    for (const char* absent : {"[Ethernet:", "[Serial*:AT]", "[MacIP]", "[DialIn:AT]", "[LantoLan:AT]",
                               "[AppleTalk]", "[DialOut:AT]"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
    // Starts as an Ethernet record, so the flag checked below can only come from the headers in
    // the text.
    CfgRecord back = DefaultRecord();
    ASSERT_EQ(Read(text, 300, back), 0u);
    EXPECT_EQ(+back.data.tokenRing, 1);
    EXPECT_EQ(+back.data.ipxFrame[CFG_FRAME_8022].enabled, 1);
}

// A document that mixes the Ethernet (or AppleTalk) sections with a Token-Ring IPX header is
// a Token-Ring router's, wherever the header stands: the same record from both orders, and
// the first save is already the document every later save writes.
TEST(CfgDocRoundTrip, MixedLanSectionsGiveOneRecordAndAFixedFirstSave)
{
    struct Case {
        u16 kind;
        const char* tokenRingHeader;
        const char* section; // gated off on a Token-Ring router
        const char* line;
    } cases[] = {
        {300, "[Token_Ring:IPX_SNAP]", "[Ethernet:IP]", "m=1"},
        {300, "[Token_Ring:IPX_SNAP]", "[Ethernet:IP]", "Address=10.0.0.1"},
        {200, "[Token_Ring:IPX_8022]", "[Ethernet:IP]", "m=1"},
        {200, "[Token_Ring:IPX_8022]", "[Ethernet:IP]", "Address=10.0.0.1"},
        {200, "[Token_Ring:IPX_SNAP]", "[Ethernet:IPX_ETHERII]", "Network=0x42"},
        {300, "[Token_Ring:IPX_8022]", "[AppleTalk]", "Enabled=1"},
    };
    for (const Case& c : cases) {
        const std::string body = std::string(c.section) + "\r\n" + c.line + "\r\n";
        const std::string header = std::string(c.tokenRingHeader) + "\r\n";
        std::vector<CfgRecord> records;
        // With the body first, the gated section is met while the record still counts as Ethernet;
        // with the header first, it is already Token-Ring.
        for (const std::string& doc : {body + header, header + body}) {
            const std::string what = std::to_string(c.kind) + " " + doc;
            CfgRecord first = DefaultRecord();
            ASSERT_EQ(Read(doc, c.kind, first), 0u) << what;
            EXPECT_EQ(+first.data.tokenRing, 1) << what;
            std::string once = Write(first, nullptr, c.kind);
            CfgRecord second = DefaultRecord();
            ASSERT_EQ(Read(once, c.kind, second), 0u) << what;
            // Reading the first save and writing it again must give identical text, so nothing is
            // added, lost or reordered by later saves.
            EXPECT_EQ(Write(second, nullptr, c.kind), once) << what;
            EXPECT_EQ(once.find("[Ethernet:"), std::string::npos) << what;
            // Stored after its write, so the comparison below sees both records as the writer left
            // them.
            records.push_back(first);
        }
        EXPECT_EQ(Differences(records[0].data, records[1].data), "") << c.kind << " " << c.line;
        EXPECT_EQ(records[0].kept, records[1].kept) << c.kind << " " << c.line;
        EXPECT_EQ(+records[0].data.lanAddress[0], 0) << c.line;
    }
}

} // namespace
