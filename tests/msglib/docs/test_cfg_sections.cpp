// The rules of single sections: serial families, bridging, security, SNMP, AppleTalk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msglib/text/listsect.h"
#include "test_cfg_support.h"

using namespace cfgtest;

namespace {

// Checks the rules of single sections by reading short documents into a default record and by
// searching the text written from it. Documents and expected parts are spelled with \n and turned
// into CR LF by Crlf. Kind-300 communities, zones and the AppleTalk lists travel through callbacks
// instead of record fields. The supply and collect functions for them share global variables, so a
// test has to reset those before its write or read.
CfgRecord ReadDoc(const std::string& doc, u16 kind, u32 expected = 0, ML_RECORD_CALLBACK cb = nullptr)
{
    CfgRecord r = DefaultRecord();
    EXPECT_EQ(Read(Crlf(doc), kind, r, cb), expected) << doc;
    return r;
}

// The part may stand anywhere in the text, so one that has to begin a line needs a leading \n.
bool Contains(const std::string& text, const std::string& part) { return text.find(Crlf(part)) != std::string::npos; }

TEST(CfgSerial, PortSectionWinsWhateverTheOrder)
{
    for (const char* doc : {"[SERIAL*]\nName=All\n[SERIAL2]\nName=Two\n", "[SERIAL2]\nName=Two\n[SERIAL*]\nName=All\n"}) {
        CfgRecord r = ReadDoc(doc, 200);
        for (unsigned n = 0; n < CFG_PORT_BLOCKS; ++n) {
            // The wildcard fills block 0 and the ports without a section of their own; it must not
            // overwrite port 2, even when it comes later in the document.
            EXPECT_STREQ(r.data.port[n].name, n == 2 ? "Two" : "All") << doc << n;
        }
        EXPECT_EQ(+r.data.portCount, 4);
    }
}

TEST(CfgSerial, RateAndFlowWords)
{
    struct {
        const char* value;
        u8 rate;
        u8 flow;
    } cases[] = {{"9600", 2, 2}, {"bogus", 2, 2}, {"2400", 0, 2}, {"115200", 6, 2}, {"HW", 2, 2},
                 {"sw", 2, 1}, {"None", 2, 0}, {"BOTH", 2, 3}};
    for (const auto& c : cases) {
        // One word is given to both keys, so a word known to one of them shows that the other
        // keeps its default of 2. The rate is stored as a table position: 2400 is 0, 9600 is 2 and
        // 115200 is 6.
        CfgRecord r = ReadDoc(std::string("[SERIAL1]\nRate=") + c.value + "\nFlow=" + c.value + "\n", 200);
        EXPECT_EQ(+r.data.port[1].rate, c.rate) << c.value;
        EXPECT_EQ(+r.data.port[1].flow, c.flow) << c.value;
    }
}

TEST(CfgSerial, OutOfTableWordsAreRefusedOnWrite)
{
    CfgRecord r = DefaultRecord();
    // One past 115200, which is 6, so there is no word to write for it.
    r.data.port[4].rate = 7;
    u32 result = 0;
    Write(r, nullptr, 200, &result);
    EXPECT_EQ(result, ML_ERR_INVALID_DATA);
    // A new record removes the bad rate, so the second refusal can come from the access value
    // alone.
    r = DefaultRecord();
    r.data.community[1].access = 9;
    Write(r, nullptr, 200, &result);
    EXPECT_EQ(result, ML_ERR_INVALID_DATA);
}

TEST(CfgSerial, Kind300KeysInKind200AreKeptAndUnknownWildcardKeysOnce)
{
    CfgRecord r = ReadDoc("[SERIAL1]\nInitString=ATZ\n[SERIAL*]\nFancy=1\n", 200);
    // The kind decides first: a kind-300 key in a kind-200 document goes into the kept text and
    // leaves its field untouched.
    EXPECT_EQ(+r.data.port[1].initString[0], '\0');
    EXPECT_EQ(std::string(r.kept.keptText(), r.kept.keptLength()),
              Crlf("[SERIAL1]\nInitString=ATZ\n\n[SERIAL*]\nFancy=1\n"));
    std::string text = Write(r, nullptr, 200);
    EXPECT_EQ(text.find("InitString"), text.rfind("InitString")); // once, from the kept text
    EXPECT_TRUE(Contains(text, "\n[SERIAL1]\nInitString=ATZ\n\n[SERIAL*]\nFancy=1\n"));
    // Nine bytes are "Fancy=1" and its CR LF, so the kept text stands at the very end of the
    // document.
    EXPECT_EQ(text.substr(text.size() - 9), Crlf("Fancy=1\n"));
}

TEST(CfgSerial, PortCountNormalisation)
{
    // The count follows the highest port section seen: port 3 gives 4, ports 5 and 6 give 8, and
    // no port section gives 8. A subsection such as [SERIAL3:IP] counts, and so does a port that
    // is switched off.
    EXPECT_EQ(ReadDoc("[System]\nName=x\n", 200).data.portCount, 8);
    EXPECT_EQ(ReadDoc("[SERIAL3:IP]\nRemoteAddress=1.2.3.4\n", 200).data.portCount, 4);
    EXPECT_EQ(ReadDoc("[SERIAL6]\nEnabled=0\n", 200).data.portCount, 8);
    EXPECT_EQ(ReadDoc("[SERIAL5:IPX]\nDialIn=1\n", 300).data.portCount, 8);
}

TEST(CfgSerial, UsageBitsOfAPortSectionSurviveTheWildcard)
{
    CfgRecord r = ReadDoc("[SERIAL3:IP]\nDialOut=1\n[SERIAL*:IP]\nDialOut=0\nDialIn=1\n", 300);
    for (unsigned n = 0; n < CFG_PORT_BLOCKS; ++n) {
        // The wildcard is merged bit by bit. DialIn is bit 1 and DialOut is bit 2, so port 3 keeps
        // its own DialOut, gains DialIn from the wildcard and ends at 3, while the other blocks
        // end at 1.
        EXPECT_EQ(+r.data.port[n].ipUsage, n == 3 ? 3 : 1) << n;
    }
    // kind 200 has no usage keys: they are kept
    CfgRecord k200 = ReadDoc("[SERIAL3:IP]\nDialOut=1\n", 200);
    EXPECT_EQ(+k200.data.port[3].ipUsage, 0);
    EXPECT_FALSE(k200.kept.empty());
}

TEST(CfgSerial, WholeWriteOfEqualBlocksHasWildcardSectionsOnly)
{
    CfgRecord r = DefaultRecord();
    std::string text = Write(r, nullptr, 300);
    // The search text has no closing bracket, so it would also find subsections such as
    // [Serial1:IP].
    EXPECT_EQ(text.find("[Serial1"), std::string::npos);
    // Once a port differs from the wildcard it gets a section of its own, holding just the keys
    // that differ: usage value 4 becomes LantoLan=1.
    r.data.port[7].atUsage = 4;
    r.data.port[7].araV1 = 1;
    text = Write(r, nullptr, 300);
    EXPECT_TRUE(Contains(text, "\n[Serial7:AT]\nLantoLan=1\nARAv1=1\n"));
}

TEST(CfgBridge, NormalisationAndSapList)
{
    CfgRecord r = ReadDoc("[Bridge]\nEnabled=0\nLLCSAPTypes=0xF0,0x04\n", 300);
    // Enabled=0 outweighs the SAP list, which names 0xF0 and 0x04 and would otherwise have
    // switched bridging on.
    EXPECT_EQ(+r.data.netBeuiBridging, 0);
    EXPECT_EQ(+r.data.otherBridging, 0);
    // The NetBEUI switch clears the NetBEUI flag although 0xF0 is in the list, while 0x04 still
    // leaves the other bridging on.
    r = ReadDoc("[NetBEUI]\nEnabled=0\n[Bridge]\nEnabled=1\nLLCSAPTypes=0xF0,0x04\n", 300);
    EXPECT_EQ(+r.data.netBeuiBridging, 0);
    EXPECT_EQ(+r.data.otherBridging, 1);
    // With 255 in the list neither flag is set, even though Enabled is 1.
    r = ReadDoc("[Bridge]\nEnabled=1\nLLCSAPTypes=0xF0,0x04,255\n", 200);
    EXPECT_EQ(+r.data.netBeuiBridging, 0);
    EXPECT_EQ(+r.data.otherBridging, 0);
    // Numbers may be decimal: 240 is 0xF0, which alone means NetBEUI and nothing else.
    r = ReadDoc("[Bridge]\nEnabled=1\nLLCSAPTypes=240\n", 200);
    EXPECT_EQ(+r.data.netBeuiBridging, 1);
    EXPECT_EQ(+r.data.otherBridging, 0);

    CfgRecord w = DefaultRecord();
    w.data.bridgeEnabled = 0; // derived again before the write
    w.data.otherBridging = 0;
    w.data.externalRing = 26;
    std::string text = Write(w, nullptr, 200);
    // Enabled is 1 despite the cleared field, because NetBEUI bridging is still on. Ring 26 is
    // written as 0x1A, and an unset ring as an empty value.
    EXPECT_TRUE(Contains(text, "[Bridge]\nEnabled=1\nExternalRing=0x1A\nInternalRing=\nBridgeNumber=0\nLLCSAPTypes=0xF0\n"));
}

TEST(CfgSecurity, DefaultType)
{
    CfgRecord r = ReadDoc("[Security]\nDefaultType=BinDery\n", 200);
    // Reading sets the flag and also stores the word with the letter case it came in. The writer
    // uses its own lower-case word while the flag is set.
    EXPECT_EQ(+r.data.binderyDefault, 1);
    EXPECT_STREQ(r.data.defaultTypeText, "BinDery");
    EXPECT_TRUE(Contains(Write(r, nullptr, 200), "DefaultType=bindery\n"));
    // the flag cleared since: the stale text is not written back
    r.data.binderyDefault = 0;
    EXPECT_TRUE(Contains(Write(r, nullptr, 200), "DefaultType=internal\n"));
    // another type read is kept while bindery is off
    r = ReadDoc("[Security]\nDefaultType=securid-and-more-than-thirty-two-chars\n", 200);
    EXPECT_EQ(+r.data.binderyDefault, 0);
    // The text is cut to its first 32 characters, which drops "-chars" from the end.
    EXPECT_STREQ(r.data.defaultTypeText, "securid-and-more-than-thirty-two");
    EXPECT_TRUE(Contains(Write(r, nullptr, 200), "DefaultType=securid-and-more-than-thirty-two\n"));
}

TEST(CfgGeneral, ValueForms)
{
    CfgRecord r = ReadDoc("[System]\nName=\nGMTOffset= -90\nRemoteBoot=yes\n[DialIn:IPX]\nLocked=2\nNetwork=0x1F\n"
                          "[DialIn]\nTimeout=40000\n[Netware]\nEnabled=true\n[TCP/IP]\nNoUDPChecksums=2\n",
                          200);
    // An empty value does not clear the name; the default stays.
    EXPECT_STREQ(r.data.systemName, "K490");
    // The blank between the = and the number is skipped.
    EXPECT_EQ(+r.data.gmtOffset, -90);
    EXPECT_EQ(+r.data.remoteBoot, 1);
    EXPECT_EQ(+r.data.dialInIpxLocked, 2);
    EXPECT_EQ(+r.data.dialInIpxNetwork, 0x1Fu);
    EXPECT_EQ(+r.data.dialInTimeout, 40000);
    EXPECT_EQ(+r.data.netWareEnabled, 1);
    EXPECT_EQ(+r.data.noUdpChecksums, 0); // "2" is not a true word
    std::string text = Write(r, nullptr, 200);
    // A lock value of 2 is kept as a number and not reduced to 1, and the network is padded to
    // eight hex digits.
    EXPECT_TRUE(Contains(text, "[DialIn:IPX]\nNetwork=0x0000001F\nLocked=2\n"));
    // The timeout is written as a signed 16-bit number: 40000 - 65536 = -25536.
    EXPECT_TRUE(Contains(text, "[DialIn]\nEnabled=1\nTimeout=-25536\n"));
    // Here too the number itself comes out, although reading "2" above did not set the flag.
    r.data.noUdpChecksums = 7;
    EXPECT_TRUE(Contains(Write(r, nullptr, 200), "NoUDPChecksums=7\n"));
}

TEST(CfgGeneral, TokenRingHeaderGatesTheEthernetSections)
{
    CfgRecord r = ReadDoc("[Ethernet:IP]\nAddress=1.1.1.1\n[Token_Ring:IPX_SNAP]\nEnabled=1\n[Ethernet:IP]\nNetMask=255.0.0.0\n"
                          "[Token_Ring:IP]\nBroadcast=9.9.9.9\n[AppleTalk]\nEnabled=1\n",
                          300);
    EXPECT_EQ(+r.data.tokenRing, 1);
    EXPECT_EQ(+r.data.lanAddress[0], 0); // dropped before the Token-Ring header as after it
    EXPECT_EQ(+r.data.lanNetMask[0], 0);
    EXPECT_EQ(+r.data.lanBroadcast[0], 9);
    EXPECT_EQ(+r.data.ipxFrame[CFG_FRAME_SNAP].enabled, 1);
    EXPECT_EQ(+r.data.appleTalkEnabled, 0);
    // On Token Ring the AppleTalk section is kept as unknown text, while the two Ethernet sections
    // leave no trace in the kept text.
    EXPECT_EQ(std::string(r.kept.keptText(), r.kept.keptLength()), Crlf("[AppleTalk]\nEnabled=1\n"));
}

TEST(CfgGeneral, UnknownSectionsOfKind200AndShellAreKeptVerbatim)
{
    CfgRecord r = ReadDoc("[Shell]\nPrompt=>\n[NetBEUI]\n; comment\nEnabled=1\n[System]\nWeird=1\n", 200);
    std::string kept(r.kept.keptText(), r.kept.keptLength());
    // The kept text is rebuilt from headers and keys: the comment line is gone and an empty line
    // stands between sections. [NetBEUI] is here because kind 200 does not know it.
    EXPECT_EQ(kept, Crlf("[Shell]\nPrompt=>\n\n[NetBEUI]\nEnabled=1\n\n[System]\nWeird=1\n"));
    EXPECT_EQ(+r.data.keptLength, r.kept.keptLength());
    std::string text = Write(r, nullptr, 200);
    EXPECT_TRUE(Contains(text, "[DialOut]\nEnabled=0\nTimeout=5\n\n[Shell]\nPrompt=>\n\n[NetBEUI]\nEnabled=1\n"));
    // the record copy owns its own retained text
    CfgRecord copy = r;
    // Clearing the original shows whether the copy still depends on it.
    r.kept.clear();
    EXPECT_EQ(std::string(copy.kept.keptText(), copy.kept.keptLength()), kept);
}

TEST(CfgSnmp, TrapHostAndHostTypes)
{
    CfgRecord r = ReadDoc("[SNMP]\nTrapHostAddrType=IPX\nTrapHostAddr=0x00000042:020304050607:0x0\n"
                          "TrustedHostAddrType=ipx\n",
                          200);
    EXPECT_EQ(+r.data.trapHostType, 2);
    // The address bytes are the network in 0 to 3, high byte first, the node in 4 to 9 and the
    // socket in 10 and 11. Network 0x42 therefore lands in byte 3.
    EXPECT_EQ(+r.data.trapHostAddress[3], 0x42);
    // The socket was given as 0x0 and is replaced by 0x9010, which is also what the write below
    // prints.
    EXPECT_EQ(+r.data.trapHostAddress[10], 0x90);
    EXPECT_EQ(+r.data.trapHostAddress[11], 0x10);
    EXPECT_EQ(+r.data.trustedHostType, 2);
    std::string text = Write(r, nullptr, 200);
    EXPECT_TRUE(Contains(text, "TrapHostAddr=0x00000042:020304050607:0x9010\nTrustedHostAddrType=IPX\n"));
    r = ReadDoc("[SNMP]\nTrapHostAddr=10.0.0.1\n", 200);
    EXPECT_EQ(+r.data.trapHostAddress[0], 10);
    // With type 0 the address is written empty, although its bytes still hold 10.0.0.1.
    r.data.trapHostType = 0;
    EXPECT_TRUE(Contains(Write(r, nullptr, 200), "TrapHostAddrType=None\nTrapHostAddr=\n"));
}

TEST(CfgSnmp, Kind200CommunityRows)
{
    CfgRecord r = ReadDoc("[SNMP]\nCommunityName1=one\nCommunityName2=two\nCommunityName=zero\nCommunityName5=five\n"
                          "CommunityAccess5=Config\nCommunityFoo=x\n",
                          200);
    // CommunityName and CommunityName1 both mean the first row, so the later key wins and "one" is
    // lost. Numbered keys count from 1: CommunityName5 goes to index 4.
    EXPECT_STREQ(r.data.community[0].name, "zero");
    EXPECT_STREQ(r.data.community[1].name, "two");
    EXPECT_STREQ(r.data.community[4].name, "five");
    // The shortened word Config is accepted as 3, which the writer spells out as configure.
    EXPECT_EQ(+r.data.community[4].access, 3);
    EXPECT_TRUE(r.kept.empty()); // community keys are never kept
    EXPECT_TRUE(Contains(Write(r, nullptr, 200), "CommunityName5=five\nCommunityAccess5=configure\n"));
    // a row beyond the fifth is refused, never stored
    for (const char* key : {"CommunityName6", "CommunityAccess-1", "CommunityName99999999999"}) {
        CfgRecord bad = ReadDoc(std::string("[SNMP]\n") + key + "=x\n", 200, ML_ERR_INVALID_DATA);
        CfgRecord def = DefaultRecord();
        // The whole array is compared, so a refused row number must not have touched a
        // neighbouring row either.
        EXPECT_EQ(std::memcmp(bad.data.community, def.data.community, sizeof def.data.community), 0);
    }
}

// Filled by CollectCommunities, one element per call and in step with g_tags; the test empties
// both before it reads.
std::vector<COMMUNITY_ENTRY> g_entries;
std::vector<u16> g_tags;
u32 CollectCommunities(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    g_tags.push_back(item->dataTag);
    // Copies the entry, so the test does not depend on the pointer once the callback has returned.
    g_entries.push_back(*static_cast<COMMUNITY_ENTRY*>(item->record));
    return 0;
}

TEST(CfgSnmp, Kind300CommunityEntries)
{
    g_entries.clear();
    g_tags.clear();
    CfgRecord r = ReadDoc("[SNMP]\nCommunityName3=\"secret one\"\nCommunityAccess3=RO\n", 300, 0, CollectCommunities);
    // The callback is called once per key and not once per row, so the name and the access of row
    // 3 arrive as two entries with different tags.
    ASSERT_EQ(g_entries.size(), 2u);
    EXPECT_EQ(g_tags[0], TAG_COMMUNITY_NAME);
    // The row is the number as written in the key, without the shift by one that the kind-200
    // table has.
    EXPECT_EQ(+g_entries[0].row, 3);
    EXPECT_STREQ(g_entries[0].name, "secret one");
    EXPECT_EQ(g_tags[1], TAG_COMMUNITY_ACCESS);
    EXPECT_EQ(+g_entries[1].access, 1);
    CfgRecord def = DefaultRecord();
    // In kind 300 the community table of the record stays as it was; the entries exist in the
    // callback alone.
    EXPECT_EQ(std::memcmp(r.data.community, def.data.community, sizeof def.data.community), 0);
    // without a callback the keys are lost, not kept
    r = ReadDoc("[SNMP]\nCommunityName3=x\n", 300);
    EXPECT_TRUE(r.kept.empty());
}

// Position in g_supply of the next entry to hand out; it must be set back to 0 before a write, or
// the list looks finished at once.
unsigned g_next;
// Row 0 is written as the key without a number, row 4 as CommunityName4. Access 1 and 2 become
// read-only and clear-statistics.
COMMUNITY_ENTRY g_supply[2] = {{0, "public", 1}, {4, "two words", 2}};
u32 SupplyCommunities(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    // The writer asks for other lists through the same callback. Ending those at once leaves them
    // out of the text without failing the write.
    if (item->dataTag != TAG_COMMUNITY_NEXT) {
        return ML_END_OF_LIST;
    }
    if (g_next >= 2) {
        return ML_END_OF_LIST;
    }
    item->record = &g_supply[g_next++];
    return 0;
}

TEST(CfgSnmp, Kind300CommunityWriterAsksTheCallback)
{
    g_next = 0;
    CfgRecord r = DefaultRecord();
    // The baseline equals the record, so the text can come from nothing but the callback.
    CfgRecord base = r;
    std::string text = Write(r, &base, 300, nullptr, SupplyCommunities);
    EXPECT_EQ(text, Crlf("\n[SNMP]\nCommunityName=public\nCommunityAccess=read-only\nCommunityName4=\"two words\"\n"
                         "CommunityAccess4=clear-statistics\n"));
}

// --- AppleTalk zones ----------------------------------------------------------------------

std::vector<std::string> g_zones;
// Zone names in the order in which the reader delivered them; cleared by the tests before reading.
std::vector<std::string> g_read;
bool g_firstFlag;
unsigned g_zoneNext;
u32 SupplyZones(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    // Also covers the end of the list, since the writer goes on asking until it is told that there
    // are no more.
    if (item->dataTag != TAG_ZONE || g_zoneNext >= g_zones.size()) {
        return ML_END_OF_LIST;
    }
    // The flag accompanies the first zone alone. On an upload it makes the writer put an empty
    // Zone= in front, so that the list replaces the old one.
    item->first = (g_zoneNext == 0 && g_firstFlag) ? 1 : 0;
    // Hands out a pointer into g_zones, so that vector must not change while the write is running.
    item->record = const_cast<char*>(g_zones[g_zoneNext++].c_str());
    return 0;
}
u32 CollectZones(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    // Items with other tags are passed over with a 0, which lets the read continue.
    if (item->dataTag == TAG_ZONE) {
        g_read.emplace_back(static_cast<const char*>(item->record));
    }
    return 0;
}

std::string WriteZones(const std::vector<std::string>& zones, bool first, bool toFile, u16 chunk,
                       std::vector<std::string>* chunks = nullptr)
{
    g_zones = zones;
    g_zoneNext = 0;
    g_firstFlag = first;
    CfgRecord r = DefaultRecord();
    // A default record against itself gives an empty delta, which leaves the zones as the only
    // text.
    CfgRecord base = r;
    u32 result = 1;
    std::string text = Write(r, &base, 300, &result, SupplyZones, toFile, chunk, chunks);
    EXPECT_EQ(result, 0u);
    return text;
}

TEST(CfgZones, ThreeZonesContinueOneValue)
{
    std::string text = WriteZones({"Alpha", "Beta", "Gamma"}, true, true, 4096);
    // The zones form one value over three lines, with a | marking a line that continues. The first
    // flag is set, but a file gets no empty Zone= in front.
    EXPECT_EQ(text, Crlf("\n[Ethernet:ETALK2]\nZone=Alpha, |\nBeta, |\nGamma\n"));
    g_read.clear();
    CfgRecord r;
    ASSERT_EQ(Read(text, 300, r, CollectZones), 0u);
    EXPECT_EQ(g_read, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST(CfgZones, ReplacementOnUploadStartsWithAnEmptyZone)
{
    std::vector<std::string> chunks;
    WriteZones({"Alpha", "Beta"}, true, false, 512, &chunks);
    ASSERT_EQ(chunks.size(), 1u);
    // An upload, unlike a file, starts with an empty Zone= and has no empty line before the
    // header.
    EXPECT_EQ(chunks[0], Crlf("[Ethernet:ETALK2]\nZone=\nZone=Alpha, |\nBeta\n"));
}

TEST(CfgZones, CommasAndBlanksAreQuoted)
{
    std::string text = WriteZones({"Sales, East", "R&D", "[odd]"}, false, true, 4096);
    // The quotes keep the comma inside the name from ending it, and keep a bracketed name from
    // standing at the start of a line as a header would. R&D needs none.
    EXPECT_EQ(text, Crlf("\n[Ethernet:ETALK2]\nZone=\"Sales, East\", |\nR&D, |\n\"[odd]\"\n"));
    g_read.clear();
    CfgRecord r;
    ASSERT_EQ(Read(text, 300, r, CollectZones), 0u);
    EXPECT_EQ(g_read, (std::vector<std::string>{"Sales, East", "R&D", "[odd]"}));
}

TEST(CfgZones, ALongListIsNeverCutAndNoLineCrossesAChunk)
{
    std::vector<std::string> zones;
    for (int i = 0; i < 200; ++i) {
        // The names have 27 to 29 characters, so 200 of them are at least 5400 bytes and cannot
        // fit into ten chunks of 512.
        zones.push_back("Zone number " + std::to_string(i) + " of the campus");
    }
    std::vector<std::string> chunks;
    WriteZones(zones, true, false, 512, &chunks);
    ASSERT_GT(chunks.size(), 10u);
    // each chunk parses on its own, as the device stores it, and together they give every zone
    g_read.clear();
    for (const std::string& chunk : chunks) {
        EXPECT_LE(chunk.size(), 512u);
        EXPECT_EQ(chunk.rfind(Crlf("[Ethernet:ETALK2]\n"), 0), 0u) << chunk;
        // Five bytes are the comma, the blank, the bar and the CR LF. A chunk must not end with
        // them, because the next one opens with a header and not with the rest of the value.
        EXPECT_NE(chunk.substr(chunk.size() - 5), Crlf(", |\n")) << chunk;
        CfgRecord r;
        ASSERT_EQ(Read(chunk, 300, r, CollectZones), 0u);
    }
    // The empty Zone= that opens the first chunk must not arrive as a zone name, or the two lists
    // would differ here.
    EXPECT_EQ(g_read, zones);
}

TEST(CfgZones, OverlongNameIsRefused)
{
    // A name of 33 characters makes the write fail; it is not cut to fit.
    g_zones = {std::string(33, 'z')};
    g_zoneNext = 0;
    g_firstFlag = false;
    CfgRecord r = DefaultRecord();
    u32 result = 0;
    Write(r, nullptr, 300, &result, SupplyZones);
    EXPECT_EQ(result, ML_ERR_INVALID_DATA);
}

TEST(CfgAppleTalk, RangeAndSections)
{
    CfgRecord r = ReadDoc("[Ethernet:ETALK2]\nNet=7\n[DialIn:AT]\nNet=65000\nZone=\"Far away\"\n", 300);
    EXPECT_EQ(+r.data.netRangeStart, 7);
    // A single number sets the start and leaves the end at 0; the end has to be set below before
    // the writer prints a range.
    EXPECT_EQ(+r.data.netRangeEnd, 0);
    EXPECT_EQ(+r.data.dialInAtNetwork, 65000);
    EXPECT_STREQ(r.data.dialInAtZone, "Far away");
    r.data.netRangeStart = 100;
    r.data.netRangeEnd = 120;
    EXPECT_TRUE(Contains(Write(r, nullptr, 300), "[Ethernet:ETALK2]\nNet=100-120\n"));
    // no [DialOut:AT] section without a password
    EXPECT_FALSE(Contains(Write(r, nullptr, 300), "[DialOut:AT]"));
}

} // namespace

namespace {

TEST(CfgSecurity, StandaloneWriterFlushesOneSection)
{
    ML_TASK task{};
    task.variant = 300;
    // Has to agree with the size of the buffer set as the request below.
    task.chunkSize = 512;
    u8 chunk[512];
    // The transfer works with this buffer, so it must live until TextSinkEnd.
    task.request = chunk;
    MemoryTextSink sink(false);
    TEXT_TRANSFER& tx = TextCurrentTransfer();
    // CfgWriteSecurity writes into a transfer that is already open, so the caller has to begin it
    // before and end it afterwards.
    ASSERT_EQ(TextSinkBegin(tx, &task, &sink, true), 0u);
    EXPECT_EQ(CfgWriteSecurity(tx, "a b"), 0u);
    // The chunks are counted after this call, when the last and only one has been handed to the
    // sink.
    TextSinkEnd(tx);
    ASSERT_EQ(sink.chunks.size(), 1u);
    EXPECT_EQ(sink.chunks[0], Crlf("[Security]\nAdminPass=\"a b\"\n"));
    CfgNormalise(nullptr, 1); // nothing happens
}

} // namespace

namespace {

// One entry of every list, each asked for once.
ALIAS_RECORD g_alias = {"Printer room", "Laser, 2nd floor"};
ZONE_NAME_RECORD g_zoneName = {3, "Sales"};
// The 1 behind the two port names is written as the letter s.
NBP_FILTER_RECORD g_nbp = {1, "Ethernet:ETALK2", "Serial1:AT", 1, "LaserWriter", "=", 0};
// A zone filter ends in a list of varying length, so the record is built in raw bytes with room
// for two zone numbers and aligned for use as a structure.
alignas(8) u8 g_zoneFilter[ZoneFilterSize(2)];
// One flag per tag, set when its entry has been handed out, so the second request for a list ends
// it. The test clears the flags first.
bool g_given[16];
u32 SupplyLists(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    // The size check has to come first, as the tag is used as an index into g_given.
    if (item->dataTag >= 16 || g_given[item->dataTag]) {
        return ML_END_OF_LIST;
    }
    g_given[item->dataTag] = true;
    switch (item->dataTag) {
    case TAG_ALIAS: item->record = &g_alias; return 0;
    case TAG_ZONE_NAME: item->record = &g_zoneName; return 0;
    case TAG_NBP_FILTER: item->record = &g_nbp; return 0;
    case TAG_ZONE_FILTER: {
        ZONE_FILTER_RECORD f{};
        f.number = 2;
        std::strcpy(f.portName, "Serial2:AT");
        f.accessible = 1;
        f.zoneCount = 2;
        // Copies the fixed part up to the zone numbers; the two numbers follow separately, right
        // behind it. They come out as 3+5, and accessible as the letter a.
        std::memcpy(g_zoneFilter, &f, offsetof(ZONE_FILTER_RECORD, zoneNumbers));
        const u16 zones[2] = {3, 5};
        std::memcpy(g_zoneFilter + offsetof(ZONE_FILTER_RECORD, zoneNumbers), zones, sizeof zones);
        item->record = g_zoneFilter;
        return 0;
    }
    default: return ML_END_OF_LIST;
    }
}
std::vector<u16> g_tagsRead;
u32 CollectTags(u32, void* p)
{
    g_tagsRead.push_back(static_cast<VARIABLE_CONFIG_ITEM*>(p)->dataTag);
    return 0;
}

TEST(CfgLists, ListSectionsStandBetweenMacIpAndDialInAt)
{
    std::memset(g_given, 0, sizeof g_given);
    CfgRecord r = DefaultRecord();
    CfgRecord base = r;
    std::string text = Write(r, &base, 300, nullptr, SupplyLists);
    // The order of the sections is the writer's own and does not follow the order of the cases in
    // SupplyLists.
    EXPECT_EQ(text, Crlf("\n[AppleTalk Aliases]\n\"Printer room\"=\"Laser, 2nd floor\"\n"
                         "\n[NBPFilters]\nnbp1=Ethernet:ETALK2,Serial1:AT,s,LaserWriter,=\n"
                         "\n[ZoneNames]\nzn3=Sales\n"
                         "\n[ZoneFilters]\nzf2=Serial2:AT,a,3+5\n"));
    g_tagsRead.clear();
    CfgRecord back = DefaultRecord();
    ASSERT_EQ(Read(text, 300, back, CollectTags), 0u);
    EXPECT_EQ(g_tagsRead, (std::vector<u16>{TAG_ALIAS, TAG_NBP_FILTER, TAG_ZONE_NAME, TAG_ZONE_FILTER}));
    // a list reader's failure ends the parse with its result
    EXPECT_EQ(Read(Crlf("[ZoneNames]\nzn0=Bad\n[System]\nName=after\n"), 300, back, CollectTags), ML_ERR_ZONE_FILTERS);
    // The bad zone name entry stops the parse, so the [System] section behind it must not have
    // been read.
    EXPECT_STRNE(back.data.systemName, "after");
}

} // namespace
