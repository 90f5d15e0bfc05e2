// Delta writes of the configuration document against a baseline, and their merge back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "test_cfg_support.h"

using namespace cfgtest;

namespace {

// Runs a table of small record changes through the delta writer and compares the exact text that
// comes out. A case copies a common baseline, changes the copy and writes it against the baseline.
// Where the case allows it, the text is then read into a second copy of the baseline, which must
// end up equal to the changed record. A separate test checks that a long delta sent in chunks is
// cut so that a chunk can be understood without the one before it.
struct DeltaCase {
    // Also becomes the name of the test, so two cases must still differ once characters other than
    // letters and digits have turned into underscores.
    const char* name;
    // Given to both the write and the read back; it decides which keys exist, so the same change
    // can give text for 300 and nothing for 200.
    u16 kind;
    bool tokenRing;
    std::function<void(CFG_RECORD&)> change;
    const char* expected; // '\n' for CR LF; each section of a file preceded by an empty line
    bool mergesBack;      // reading the delta into the baseline gives the record
};

// The expected text fixes the order of sections and keys as well as their values. An empty text
// means that not even a section header may be written.
const DeltaCase kDeltaCases[] = {
    {"unchanged", 200, false, [](CFG_RECORD&) {}, "", true},
    {"name letter case alone is sent", 200, false,
     [](CFG_RECORD& r) { CfgSetText(r.systemName, sizeof r.systemName, "k490"); }, "\n[System]\nName=k490\n", true},
    {"system keys in delta order", 200, false,
     [](CFG_RECORD& r) {
         // The fields are set in the reverse of the expected key order, which shows that the order
         // comes from the writer and not from the changes.
         r.gmtOffset = -60;
         r.remoteBoot = 1;
         CfgSetText(r.systemName, sizeof r.systemName, "Edge");
     },
     "\n[System]\nName=Edge\nRemoteBoot=1\nGMTOffset=-60\n", true},
    {"bindery default", 200, false, [](CFG_RECORD& r) { r.binderyDefault = 1; },
     "\n[Security]\nDefaultType=bindery\n", false /* the text is read as written */},
    {"admin password case", 200, false,
     [](CFG_RECORD& r) { CfgSetText(r.adminPassword, sizeof r.adminPassword, "ABC"); }, "\n[Security]\nAdminPass=ABC\n",
     true},
    {"bindery server", 200, false,
     [](CFG_RECORD& r) { CfgSetText(r.defaultBinderyServer, sizeof r.defaultBinderyServer, "FS2"); },
     "\n[Security]\nDefaultBinderyServer=FS2\n", true},
    {"community name case alone is sent", 200, false,
     [](CFG_RECORD& r) { CfgSetText(r.community[0].name, sizeof r.community[0].name, "Public"); },
     "\n[SNMP]\nCommunityName=Public\n", true},
    {"community access of row 3", 200, false, [](CFG_RECORD& r) { r.community[2].access = 0; },
     "\n[SNMP]\nCommunityAccess3=none\n", true},
    {"sys texts and trusted host", 200, false,
     [](CFG_RECORD& r) {
         CfgSetText(r.sysLocation, sizeof r.sysLocation, "Lab");
         r.trustedHostType = 2;
     },
     "\n[SNMP]\nsysLocation=Lab\nTrustedHostAddrType=IPX\n", true},
    {"trap host socket is not compared", 200, false,
     [](CFG_RECORD& r) {
         // Type 2 is written as IPX. Byte 3 is the low byte of the big-endian network number,
         // hence 0x00000009; the socket is printed as 0x9010 although the case does not touch it.
         r.trapHostType = 2;
         r.trapHostAddress[3] = 9;
     },
     "\n[SNMP]\nTrapHostAddrType=IPX\nTrapHostAddr=0x00000009:000000000000:0x9010\n", true},
    {"one port's rate", 200, false, [](CFG_RECORD& r) { r.port[3].rate = 6; }, "\n[Serial3]\nRate=115200\n", true},
    {"every block's modem", 200, false,
     [](CFG_RECORD& r) {
         // Block 0 is written as [Serial*] and blocks 1 to 8 under their own numbers. The ports
         // are listed even though they equal the wildcard, because a delta compares a block with
         // the same block of the baseline.
         for (auto& p : r.port) {
             CfgSetText(p.modemName, sizeof p.modemName, "Fast");
         }
     },
     "\n[Serial*]\nModemName=Fast\n\n[Serial1]\nModemName=Fast\n\n[Serial2]\nModemName=Fast\n\n[Serial3]\nModemName=Fast\n"
     "\n[Serial4]\nModemName=Fast\n\n[Serial5]\nModemName=Fast\n\n[Serial6]\nModemName=Fast\n\n[Serial7]\nModemName=Fast\n"
     "\n[Serial8]\nModemName=Fast\n",
     true},
    {"modem name case is not sent", 200, false,
     [](CFG_RECORD& r) { CfgSetText(r.port[1].modemName, sizeof r.port[1].modemName, "<no modem selected>"); }, "",
     false},
    {"port name case is sent", 200, false,
     [](CFG_RECORD& r) { CfgSetText(r.port[8].name, sizeof r.port[8].name, "DIALIN"); }, "\n[Serial8]\nName=DIALIN\n",
     true},
    {"port address", 200, false, [](CFG_RECORD& r) { r.port[2].remoteAddress[0] = 10; },
     "\n[Serial2:IP]\nRemoteAddress=10.0.0.0\n", true},
    {"NetBEUI bridging off", 200, false, [](CFG_RECORD& r) { r.netBeuiBridging = 0; },
     "\n[Bridge]\nLLCSAPTypes=0x00,0x02,0x04,0x05,0x08,0xE4,0xF4,0xF5\n", true},
    {"bridging off altogether", 200, false,
     [](CFG_RECORD& r) {
         // With both flags off the section shrinks to Enabled=0 and the SAP list is left out,
         // unlike the case above where one flag stays on.
         r.netBeuiBridging = 0;
         r.otherBridging = 0;
     },
     "\n[Bridge]\nEnabled=0\n", false /* the normalisation clears both flags anyway */},
    {"frame 802.3 network", 200, false, [](CFG_RECORD& r) { r.ipxFrame[0].network = 0xAB; },
     "\n[Ethernet:IPX_8023]\nNetwork=0x000000AB\n", true},
    {"Ethernet II on Token Ring is never written", 200, true, [](CFG_RECORD& r) { r.ipxFrame[1].enabled = 1; }, "",
     false},
    {"Token-Ring SNAP frame", 200, true, [](CFG_RECORD& r) { r.ipxFrame[2].locked = 1; },
     "\n[Token_Ring:IPX_SNAP]\nLocked=1\n", true},
    {"Token-Ring LAN address", 200, true, [](CFG_RECORD& r) { r.lanAddress[0] = 1; },
     "\n[Token_Ring:IP]\nAddress=1.0.0.0\n", true},
    {"kind-300 keys in a kind-200 delta are not written", 200, false,
     [](CFG_RECORD& r) {
         // These three fields have keys in kind 300 alone. The change is lost in the text, so the
         // merge cannot restore it.
         r.port[1].ipUsage = 1;
         r.lanToLanTimeout = 3;
         r.appleTalkEnabled = 1;
     },
     "", false},
    {"kind 300: usage bit and init string", 300, false,
     [](CFG_RECORD& r) {
         // The usage field is a set of bits, and the bit of value 4 is written as LantoLan=1. The
         // init string holds a blank and is therefore quoted.
         r.port[4].ipxUsage = 4;
         CfgSetText(r.port[4].initString, sizeof r.port[4].initString, "AT Z");
     },
     "\n[Serial4]\nInitString=\"AT Z\"\n\n[Serial4:IPX]\nLantoLan=1\n", true},
    {"kind 300: LAN-to-LAN and SecurID", 300, false,
     [](CFG_RECORD& r) {
         r.lanToLanAnswer = 1;
         r.securIdMasterPort = 65535;
     },
     "\n[LantoLan]\nAnswer=1\n\n[SecurID]\nMasterPort=65535\n", true},
    {"kind 300: zone case is sent", 300, false,
     [](CFG_RECORD& r) { CfgSetText(r.homeZone, sizeof r.homeZone, "Main Zone"); },
     "\n[AppleTalk]\nHomeZone=\"Main Zone\"\n", true},
    {"kind 300: relocked range is sent again", 300, false,
     [](CFG_RECORD& r) {
         // One flag brings out three keys. The range 100-120 is the same in both records, yet it
         // must be sent again once the record is no longer an end node.
         r.endNode = 0; // the baseline is an end node
     },
     "\n[Ethernet:ETALK2]\nNet=100-120\n\n[DialIn:AT]\nEndNodeFwd=0\n\n[AppleTalk]\nEndNode=0\n", true},
    {"kind 300: range change", 300, false, [](CFG_RECORD& r) { r.netRangeEnd = 130; },
     "\n[Ethernet:ETALK2]\nNet=100-130\n", true},
    {"kind 300: Token-Ring record has no AppleTalk sections", 300, true,
     [](CFG_RECORD& r) {
         r.appleTalkEnabled = 0;
         r.port[1].atUsage = 1;
     },
     "", false},
};

class CfgDelta : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(CfgDelta, WritesOnlyWhatDiffers)
{
    const DeltaCase& c = GetParam();
    CfgRecord base = DefaultRecord(c.tokenRing);
    // the baseline as last received: an AppleTalk end node with a locked range
    base.data.appleTalkEnabled = 1;
    base.data.endNode = 1;
    base.data.netLocked = 1;
    base.data.netRangeStart = 100;
    base.data.netRangeEnd = 120;
    CfgSetText(base.data.homeZone, sizeof base.data.homeZone, "main zone");
    // Done before the copy is taken, so whatever it sets in the baseline is in the record too and
    // cannot show up as a difference.
    CfgPrepareWrite(&base.data);
    CfgRecord record = base;
    c.change(record.data);
    // Starts as a failure value, so a write that stores no result does not pass.
    u32 result = 1;
    std::string text = Write(record, &base, c.kind, &result);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(text, Crlf(c.expected));

    if (c.mergesBack) {
        // Starts from the baseline, as a receiver holding the old configuration would; keys
        // missing from the delta must keep their old values.
        CfgRecord merged = base;
        ASSERT_EQ(Read(text, c.kind, merged), 0u);
        CfgRecord expected = record;
        expected.data.documentKind = c.kind;
        expected.data.portCount = merged.data.portCount; // normalised from the sections present
        for (unsigned n = 0; n < CFG_PORT_BLOCKS; ++n) {
            // The port numbers are expected as 0 after the merge, whatever the changed record
            // held.
            expected.data.port[n].portNumber = 0;
        }
        EXPECT_EQ(Differences(merged.data, expected.data), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CfgDelta, ::testing::ValuesIn(kDeltaCases),
                         [](const ::testing::TestParamInfo<DeltaCase>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return n;
                         });

TEST(CfgDeltaUpload, EveryChunkNamesItsSection)
{
    CfgRecord base = DefaultRecord();
    CfgRecord record = base;
    for (unsigned n = 0; n < CFG_PORT_BLOCKS; ++n) {
        // The name has 30 characters, so a section takes at least 48 bytes: 11 for the header line
        // and 37 for the name line. Nine sections need 432 bytes, which cannot fit into three
        // chunks of 128.
        CfgSetText(record.data.port[n].name, sizeof record.data.port[n].name, "A fairly long port name 012345");
    }
    std::vector<std::string> chunks;
    u32 result = 1;
    Write(record, &base, 200, &result, nullptr, false, 128, &chunks);
    ASSERT_EQ(result, 0u);
    ASSERT_GT(chunks.size(), 2u);
    for (const std::string& chunk : chunks) {
        // A chunk opens with a header and not with the empty line that a file has before its
        // sections; keys at the start of a chunk would belong to no section.
        EXPECT_EQ(chunk[0], '[') << chunk;
        EXPECT_LE(chunk.size(), 128u);
    }
}

} // namespace
