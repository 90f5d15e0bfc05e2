// List sections: zone names, zone filters, NBP filters and aliases in configurations and
// user lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msglib/core/mlmem.h"
#include "msglib/text/listsect.h"
#include "text_test_util.h"

using namespace texttest;

namespace {

// A script step that hands out one record with result 0. The vector is moved in, so a temporary
// passes without a copy. A nonzero first marks the step at which the writer must delete the old
// section before it adds text.
Script::Out Item(std::vector<u8> r, u16 first = 0) { return {std::move(r), first, 0, 0}; }

// Enough context for the readers and formatters, which need no task or sink here. The kind has to
// agree with the flag: TextKindQuoting is true for 300 and false for 200.
TEXT_TRANSFER Mode(bool quoting)
{
    TEXT_TRANSFER tx;
    tx.quoting = quoting;
    tx.documentKind = quoting ? 300 : 200;
    return tx;
}

// One configuration line and what its reader must do with it. The tag is compared just for
// accepted lines, so rejected rows carry 0.
struct ReaderCase {
    const char* header;
    const char* key;
    const char* value;
    u32 result;
    u16 tag;
};

// Chooses the reader by a piece of the header, so [ZoneNames] and [UserZoneNames] reach the same
// function. The full header goes along because the two lists must be delivered under different
// tags.
u32 Dispatch(TEXT_TRANSFER& tx, const ReaderCase& c)
{
    std::string h = c.header;
    if (h.find("NBP") != std::string::npos) {
        return CfgReadNbpFilters(tx, c.key, c.value, c.header);
    }
    if (h.find("ZoneFilters") != std::string::npos) {
        return CfgReadZoneFilters(tx, c.key, c.value, c.header);
    }
    if (h.find("ZoneNames") != std::string::npos) {
        return CfgReadZoneNames(tx, c.key, c.value, c.header);
    }
    // Whatever matched none of the three pieces ends here, so a mistyped header in a new row would
    // be tested as an alias.
    return CfgReadAliases(tx, c.key, c.value, c.header);
}

} // namespace

// Numbered keys are matched without regard to case, so ZN2 is number 2. Number 0 has an error of
// its own, ML_ERR_ZONE_FILTERS, while a wrong prefix such as zx1 or an empty name gives
// ML_ERR_INVALID_DATA.
TEST(ListSectionRead, EntriesAndTheirRules)
{
    // In a zone list * must stand alone, so 1+* is refused. An empty piece is refused at the start
    // (+1) but tolerated in the middle (1++2). A zone filter in a user list must leave its port
    // empty, as in ",a,1". A user NBP filter needs exactly one of its two ports: both given and
    // both empty fail.
    const ReaderCase cases[] = {
        {"[ZoneNames]", "zn1", "Engineering", 0, TAG_ZONE_NAME},
        {"[UserZoneNames]", "ZN2", "\"Sales Floor\"", 0, TAG_USER_ZONE_NAME},
        {"[ZoneNames]", "zn0", "Zero", ML_ERR_ZONE_FILTERS, 0},
        {"[ZoneNames]", "zx1", "Bad", ML_ERR_INVALID_DATA, 0},
        {"[ZoneNames]", "zn1", "", ML_ERR_INVALID_DATA, 0},
        {"[ZoneFilters]", "zf1", "Serial1:AT,a,1+3+5", 0, TAG_ZONE_FILTER},
        {"[ZoneFilters]", "zf2", "Serial1:AT,I,*", 0, TAG_ZONE_FILTER},
        {"[ZoneFilters]", "zf3", "Serial1:AT,a,1+*", ML_ERR_INVALID_DATA, 0},
        {"[ZoneFilters]", "zf3", "Serial1:AT,a,+1", ML_ERR_INVALID_DATA, 0},
        {"[ZoneFilters]", "zf3", "Serial1:AT,a,1++2", 0, TAG_ZONE_FILTER},
        {"[ZoneFilters]", "zf3", "Serial1:AT,x,1", ML_ERR_INVALID_DATA, 0},
        {"[ZoneFilters]", "zf3", "Serial1:AT,a", ML_ERR_INVALID_DATA, 0},
        {"[ZoneFilters]", "zf3", "Serial1:AT", ML_ERR_INVALID_DATA, 0},
        {"[ZoneFilters]", "nbp3", "Serial1:AT,a,1", ML_ERR_INVALID_DATA, 0},
        {"[UserZoneFilters]", "zf4", ",a,1", 0, TAG_USER_ZONE_FILTER},
        {"[UserZoneFilters]", "zf4", "Serial1:AT,a,1", ML_ERR_INVALID_DATA, 0},
        {"[NBPFilters]", "nbp1", "Serial1:AT,Serial2:AT,s,=,=", 0, TAG_NBP_FILTER},
        {"[NBPFilters]", "nbp1", "Serial1:AT,Serial2:AT,s,=,", ML_ERR_INVALID_DATA, 0},
        {"[NBPFilters]", "nbp1", "Serial1:AT,Serial2:AT,s,=", ML_ERR_INVALID_DATA, 0},
        {"[NBPFilters]", "nbp1", "Serial1:AT,Serial2:AT,q,=,=", ML_ERR_INVALID_DATA, 0},
        {"[NBPFilters]", "nb1", "Serial1:AT,Serial2:AT,s,=,=", ML_ERR_INVALID_DATA, 0},
        {"[UserNBPFilters]", "nbp2", "Serial1:AT,,H,LaserWriter,=", 0, TAG_USER_NBP_FILTER},
        {"[UserNBPFilters]", "nbp2", "Serial1:AT,Serial2:AT,h,=,=", ML_ERR_INVALID_DATA, 0},
        {"[UserNBPFilters]", "nbp2", ",,h,=,=", ML_ERR_INVALID_DATA, 0},
        {"[AppleTalk Aliases]", "Printer", "\"Laser 1\"", 0, TAG_ALIAS},
    };
    for (const ReaderCase& c : cases) {
        // Script and context are new for each row, so the callback count starts at zero and no row
        // depends on the one before.
        ScopedScript s;
        TEXT_TRANSFER tx = Mode(true);
        tx.itemCallback = ScriptCallback;
        EXPECT_EQ(Dispatch(tx, c), c.result) << c.header << " " << c.key << "=" << c.value;
        if (c.result == 0) {
            // This has to be an ASSERT: seen[0] must not be read when nothing arrived.
            ASSERT_EQ(s.script.seen.size(), 1u) << c.value;
            EXPECT_EQ(s.script.seen[0].tag, c.tag) << c.value;
        } else {
            // A refused line must not reach the callback at all, so the reader has to finish its
            // checks before it delivers.
            EXPECT_TRUE(s.script.seen.empty()) << c.value;
        }
    }
    EXPECT_EQ(MLLiveBlocks(), 0);
}

TEST(ListSectionRead, FieldsOfTheRecords)
{
    ScopedScript s;
    TEXT_TRANSFER tx = Mode(true);
    tx.itemCallback = ScriptCallback;
    // Quotes keep the comma of "Mail, Server" inside one field; without them the line would split
    // into six fields instead of five.
    ASSERT_EQ(CfgReadNbpFilters(tx, "nbp7", "\"Serial1:AT\",*,s,\"Mail, Server\",\"Main Office\"", "[NBPFilters]"), 0u);
    // The alias name is stored as the key is given. Decoding escapes in it once more would turn
    // back\slash into backslash.
    ASSERT_EQ(CfgReadAliases(tx, "back\\slash", "\"two words\"", "[AppleTalk Aliases]"), 0u);
    auto nbp = reinterpret_cast<const NBP_FILTER_RECORD*>(s.script.seen[0].record.data());
    EXPECT_EQ(nbp->number, 7);
    EXPECT_STREQ(nbp->firstPort, "Serial1:AT");
    EXPECT_STREQ(nbp->secondPort, "*");
    EXPECT_EQ(nbp->show, 1);
    EXPECT_STREQ(nbp->nbpType, "Mail, Server");
    EXPECT_STREQ(nbp->nbpName, "Main Office");
    auto alias = reinterpret_cast<const ALIAS_RECORD*>(s.script.seen[1].record.data());
    EXPECT_STREQ(alias->aliasName, "back\\slash");
    EXPECT_STREQ(alias->aliasText, "two words");
}

// Zone filters have a variable length, so the record is allocated for 20 zones and enlarged while
// the list is parsed. 45 zones need two enlargements.
TEST(ListSectionRead, ZoneFilterOfManyZonesGrowsInStepsOf20)
{
    ScopedScript s;
    TEXT_TRANSFER tx = Mode(true);
    tx.itemCallback = ScriptCallback;
    std::string zones;
    for (int i = 1; i <= 45; ++i) {
        // The plus goes in front of every number but the first, because a list that starts with a
        // plus is refused.
        zones += (i > 1 ? "+" : "") + std::to_string(i);
    }
    ASSERT_EQ(CfgReadZoneFilters(tx, "zf1", ("*,a," + zones).c_str(), "[ZoneFilters]"), 0u);
    auto zf = reinterpret_cast<const ZONE_FILTER_RECORD*>(s.script.seen[0].record.data());
    ASSERT_EQ(Value(zf->zoneCount), 45);
    u16 last;
    // The zone numbers follow 85 bytes of fixed fields, so the 45th lies at 85 + 88 = 173. That
    // offset is odd, hence memcpy instead of a u16 pointer.
    std::memcpy(&last, s.script.seen[0].record.data() + 85 + 2 * 44, 2);
    EXPECT_EQ(last, 45);
    // The parser's own block: 20, 40, 60.
    u16 capacity = ZONE_FILTER_STEP;
    // The block must really have room for the capacity passed along with it. The parser may
    // replace the block, which is why it takes the address of r and why r, as it stands
    // afterwards, is the pointer to free.
    auto* r = static_cast<ZONE_FILTER_RECORD*>(MLAllocFixed(static_cast<u16>(ZoneFilterSize(capacity))));
    ASSERT_EQ(CfgParseZoneFilterList(tx, "zf1", ("*,a," + zones).c_str(), &r, &capacity), 0u);
    EXPECT_EQ(capacity, 60);
    MLFree(r);
    // A block that cannot grow ends the entry.
    MLTestFailAllocation(2);
    // The record itself is the first allocation and the step from 20 to 40 zones the second, so
    // this fails in the middle of the list.
    EXPECT_EQ(CfgReadZoneFilters(tx, "zf1", ("*,a," + zones).c_str(), "[ZoneFilters]"), ML_ERR_NO_MEMORY);
    MLTestFailAllocation(1);
    // One zone needs no growth, so here it is the record's own allocation that fails.
    EXPECT_EQ(CfgReadZoneFilters(tx, "zf1", "*,a,1", "[ZoneFilters]"), ML_ERR_NO_MEMORY);
    MLTestFailAllocation(0);
    // A failed enlargement must also release the smaller block that was already filled.
    EXPECT_EQ(MLLiveBlocks(), 0);
}

// With no callback set, a good entry has no receiver and still returns 0, while zn0 fails as
// usual. The result of a reader therefore says whether the text is valid, not whether it was
// delivered.
TEST(ListSectionRead, WithoutCallbackEntriesAreStillChecked)
{
    TEXT_TRANSFER tx = Mode(true);
    EXPECT_EQ(CfgReadZoneNames(tx, "zn0", "x", "[ZoneNames]"), ML_ERR_ZONE_FILTERS);
    EXPECT_EQ(CfgReadZoneNames(tx, "zn1", "x", "[ZoneNames]"), 0u);
    EXPECT_EQ(CfgReadAliases(tx, "a", "b", "[AppleTalk Aliases]"), 0u);
}

TEST(ListSectionFormat, EntryLines)
{
    TEXT_TRANSFER q = Mode(true);
    char key[16];
    char value[1024];
    // The vector starts out zeroed, so the port name is terminated and unset fields are 0.
    std::vector<u8> zfBytes(ZoneFilterSize(3));
    auto* zf = reinterpret_cast<ZONE_FILTER_RECORD*>(zfBytes.data());
    zf->number = 4;
    std::strcpy(zf->portName, "Serial2:AT");
    zf->accessible = 1;
    zf->zoneCount = 3;
    u16 zones[3] = {1, 3, 5};
    std::memcpy(zfBytes.data() + 85, zones, 6);
    ASSERT_EQ(CfgFormatZoneFilter(q, zf, key, value, sizeof value), 0);
    EXPECT_STREQ(key, "zf4");
    EXPECT_STREQ(value, "Serial2:AT,a,1+3+5");
    // The text has 18 characters and needs 19 bytes with its terminator, so 16 bytes give 1
    // instead of a shortened line.
    EXPECT_EQ(CfgFormatZoneFilter(q, zf, key, value, 16), 1);
    // A count of 0 means all zones and is written as *, the form the reader accepts back.
    zf->zoneCount = 0;
    zf->accessible = 0;
    ASSERT_EQ(CfgFormatZoneFilter(q, zf, key, value, sizeof value), 0);
    EXPECT_STREQ(value, "Serial2:AT,i,*");

    // The zeroed record leaves secondPort empty and show at 0, which gives the empty field between
    // two commas and the letter h.
    NBP_FILTER_RECORD nbp{};
    nbp.number = 12;
    std::strcpy(nbp.firstPort, "Port, with comma");
    std::strcpy(nbp.nbpType, "Mail, Server");
    std::strcpy(nbp.nbpName, "=");
    ASSERT_EQ(CfgFormatNbpFilter(q, &nbp, key, value, sizeof value), 0);
    EXPECT_STREQ(key, "nbp12");
    EXPECT_STREQ(value, "\"Port, with comma\",,h,\"Mail, Server\",=");
    // The worst case of quotes and escapes still stays within what the caller gives.
    std::memset(nbp.firstPort, '\xE9', 79);
    std::memset(nbp.secondPort, '"', 79);
    std::memset(nbp.nbpType, '\\', 32);
    std::memset(nbp.nbpName, ' ', 32);
    // Each \xE9 becomes four characters and each quote or backslash two: 316 + 158 + 64, plus 32
    // blanks, separators and quotes, is near 580. That is too much for 256 bytes and fits in 1024.
    EXPECT_EQ(CfgFormatNbpFilter(q, &nbp, key, value, 256), 1);
    ASSERT_EQ(CfgFormatNbpFilter(q, &nbp, key, value, sizeof value), 0);
    EXPECT_LT(std::strlen(value), sizeof value);

    ZONE_NAME_RECORD zn{};
    zn.number = 2;
    std::strcpy(zn.zoneName, "Sales Floor");
    ASSERT_EQ(CfgFormatZoneNames(q, &zn, key, value, sizeof value), 0);
    EXPECT_STREQ(value, "\"Sales Floor\"");
}

TEST(ListSectionWrite, WritersAskUntilEndAndDeleteBeforeTheFirstEntry)
{
    ScopedScript s;
    ZONE_NAME_RECORD a{1, "One"};
    ZONE_NAME_RECORD b{2, "Two Words"};
    // Four steps: an entry that asks for deletion, an empty record, a second entry and the end.
    // The empty record must produce no line and must not stop the writer.
    s.script.out = {Item(Bytes(a), 1), {{}, 0, 0, 0}, Script::Out{Bytes(b)}, {{}, 0, 0, ML_END_OF_LIST}};
    FakeTask t(4, 4096, ScriptCallback);
    MemoryTextSink sink(false);
    Transfer x(t, &sink);
    ASSERT_EQ(CfgWriteLine(x.tx, "FormatVersion", "4", "[Version]", 2), 0u); // text collected before
    ASSERT_EQ(CfgWriteZoneNames(x.tx, TAG_USER_ZONE_NAME), 0u);
    // The zone lines are still in the buffer when the writer returns; without this flush the sink
    // would hold just the first chunk.
    ASSERT_EQ(CfgFlushChunk(x.tx, 2), 0u);
    ASSERT_EQ(sink.commands.size(), 3u);
    EXPECT_EQ(sink.commands[0], "STOR");                     // what came before reaches the device first
    EXPECT_EQ(sink.commands[1], "KILL SECTION User Zone Names");
    ASSERT_EQ(sink.chunks.size(), 2u);
    EXPECT_EQ(sink.chunks[1], "[UserZoneNames]\r\nzn1=One\r\nzn2=\"Two Words\"\r\n");
}

// The section header waits for the first entry. With an empty script the buffer stays at 0 and the
// sink sees no command, so a section already on the device is left alone.
TEST(ListSectionWrite, EmptyListWritesNothingAndDeletesNothing)
{
    for (int which = 0; which < 4; ++which) {
        ScopedScript s;
        FakeTask t(300, 4096, ScriptCallback);
        MemoryTextSink sink(false);
        Transfer x(t, &sink);
        u32 r = which == 0 ? CfgWriteZoneNames(x.tx, TAG_ZONE_NAME)
              : which == 1 ? CfgWriteZoneFilters(x.tx, TAG_ZONE_FILTER)
              : which == 2 ? CfgWriteNbpFilters(x.tx, TAG_NBP_FILTER)
                           : CfgWriteAliases(x.tx);
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(x.tx.fill, 0);
        EXPECT_TRUE(sink.commands.empty());
    }
    // No callback: nothing at all.
    FakeTask t(300, 4096);
    MemoryTextSink sink(false);
    Transfer x(t, &sink);
    EXPECT_EQ(CfgWriteNbpFilters(x.tx, TAG_NBP_FILTER), 0u);
}

TEST(ListSectionWrite, RoundTripOfEveryListInBothForms)
{
    ZONE_NAME_RECORD zn{3, "Back\\Office \"B\""};
    // 25 zones are more than the first step of 20, so reading the entry back has to enlarge the
    // record once.
    std::vector<u8> zf(ZoneFilterSize(25));
    auto* f = reinterpret_cast<ZONE_FILTER_RECORD*>(zf.data());
    f->number = 9;
    std::strcpy(f->portName, "Serial4:AT");
    f->accessible = 1;
    f->zoneCount = 25;
    for (u16 i = 0; i < 25; ++i) {
        std::memcpy(zf.data() + 85 + 2 * i, &i, 2);
    }
    NBP_FILTER_RECORD nbp{};
    nbp.number = 5;
    std::strcpy(nbp.firstPort, "Serial1:AT");
    std::strcpy(nbp.secondPort, "Ethernet:ETALK1");
    nbp.show = 1;
    // The values carry characters with a meaning of their own: | continues a line, = ends a key,
    // and quotes, backslash and \xE9 need escapes.
    std::strcpy(nbp.nbpType, "Laser|Writer");
    std::strcpy(nbp.nbpName, "caf\xE9");
    ALIAS_RECORD alias{};
    std::strcpy(alias.aliasName, "Print=Room");
    std::strcpy(alias.aliasText, "the \"big\" one");

    ScopedScript s;
    // The four writers draw from this one script in turn, so each list needs its own end step and
    // the order must match the calls below.
    s.script.out = {Item(Bytes(zn)), {{}, 0, 0, ML_END_OF_LIST}, Item(zf), {{}, 0, 0, ML_END_OF_LIST},
                    Item(Bytes(nbp)), {{}, 0, 0, ML_END_OF_LIST}, Item(Bytes(alias)), {{}, 0, 0, ML_END_OF_LIST}};
    // The zone filter line alone has 81 characters, more than the chunk size of 64, so the
    // long-line path is part of the round trip.
    FakeTask t(300, 64, ScriptCallback);
    MemoryTextSink sink(true);
    {
        Transfer x(t, &sink);
        ASSERT_EQ(CfgWriteZoneNames(x.tx, TAG_ZONE_NAME), 0u);
        ASSERT_EQ(CfgWriteZoneFilters(x.tx, TAG_ZONE_FILTER), 0u);
        ASSERT_EQ(CfgWriteNbpFilters(x.tx, TAG_NBP_FILTER), 0u);
        ASSERT_EQ(CfgWriteAliases(x.tx), 0u);
        ASSERT_EQ(CfgFlushChunk(x.tx, 1), 0u);
    }
    // Read it back through the driver with the sections' readers.
    struct Reader {
        // Ids start at 1 because 0 tells the driver that the section is unknown.
        static u16 Id(void*, const char* h)
        {
            const char* names[] = {"[ZoneNames]", "[ZoneFilters]", "[NBPFilters]", "[AppleTalk Aliases]"};
            for (u16 i = 0; i < 4; ++i) {
                if (CfgKeyEqual(h, names[i]) == 0) { // quoting mode drops the header's blank
                    return static_cast<u16>(i + 1);
                }
            }
            return 0;
        }
        static u32 Key(TEXT_TRANSFER& tx, void*, u16 id, const char* k, const char* v, const char* h)
        {
            switch (id) {
            case 1:
                return CfgReadZoneNames(tx, k, v, h);
            case 2:
                return CfgReadZoneFilters(tx, k, v, h);
            case 3:
                return CfgReadNbpFilters(tx, k, v, h);
            default:
                return CfgReadAliases(tx, k, v, h);
            }
        }
    };
    // From here on the callback records into this second script, apart from the one that fed the
    // writers.
    ScopedScript r;
    FakeTask rt(300, 0, ScriptCallback);
    rt.Load(sink.text);
    Transfer rx(rt, nullptr);
    TEXT_DOCUMENT_READER reader;
    reader.sectionId = Reader::Id;
    reader.dispatchKey = Reader::Key;
    ASSERT_EQ(TextParseDocument(rx.tx, reader), 0u) << sink.text;
    ASSERT_EQ(r.script.seen.size(), 4u) << sink.text;
    // Whole records are compared byte by byte, so the readers must also leave unused bytes zero,
    // as the records above have them.
    EXPECT_EQ(r.script.seen[0].record, Bytes(zn));
    EXPECT_EQ(r.script.seen[1].record, zf);
    EXPECT_EQ(r.script.seen[2].record, Bytes(nbp));
    EXPECT_EQ(r.script.seen[3].record, Bytes(alias));
}

TEST(ListSectionWrite, FailuresOfCallbackAndSink)
{
    ZONE_NAME_RECORD a{1, "One"};
    {
        ScopedScript s;
        s.script.out = {Item(Bytes(a)), {{}, 0, 0, ML_ERR_CANCELLED}};
        FakeTask t(4, 4096, ScriptCallback);
        MemoryTextSink sink(true);
        Transfer x(t, &sink);
        EXPECT_EQ(CfgWriteZoneNames(x.tx, TAG_USER_ZONE_NAME), ML_ERR_CANCELLED);
        // The error does not take back what was collected: the blank line, header and first entry,
        // 2 + 17 + 9 = 28 bytes, stay in the buffer.
        EXPECT_EQ(x.tx.fill, std::strlen("\r\n[UserZoneNames]\r\nzn1=One\r\n"));
    }
    {
        ScopedScript s;
        // The first entry asks for deletion and nothing was collected before, so the delete
        // command is what the sink refuses. Its own error code must come back unchanged.
        s.script.out = {Item(Bytes(a), 1)};
        FakeTask t(4, 4096, ScriptCallback);
        MemoryTextSink sink(false);
        sink.failAt = 1;
        sink.failResult = ML_ERR_UNKNOWN_SECTION;
        Transfer x(t, &sink);
        EXPECT_EQ(CfgWriteZoneNames(x.tx, TAG_USER_ZONE_NAME), ML_ERR_UNKNOWN_SECTION);
    }
    {
        ScopedScript s;
        s.script.out = {Item(Bytes(a))};
        FakeTask t(4, 4096, ScriptCallback);
        MemoryTextSink sink(true);
        Transfer x(t, &sink);
        MLTestFailAllocation(1);
        // The zone filter writer allocates memory for its records, so it can run out before it has
        // written a line.
        EXPECT_EQ(CfgWriteZoneFilters(x.tx, TAG_USER_ZONE_FILTER), ML_ERR_NO_MEMORY);
        MLTestFailAllocation(0);
    }
    EXPECT_EQ(MLLiveBlocks(), 0);
}
