// Port records (atoms 36, 37) and the first-generation configuration image (atoms 12, 14)
// against the router simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msglib/records_info.h"
#include "sim_rig.h"

namespace {

using namespace opsrig;

// Reads port rows and configuration images from three simulated routers, writes images back, and
// compares the records, the SNMP requests and the codes given to the callback. The Get helper
// builds each read, while writes are built by hand with the image as the second buffer. Callbacks
// log their codes in g_codes, which SetUp clears, and their answers decide whether a read goes on.
// Received hands over the requests recorded so far and starts afresh, so a bare call to it
// discards the traffic of earlier steps.
std::vector<u32> g_codes;
u32 Note(u32 code, void*)
{
    g_codes.push_back(code);
    return 0;
}

class Ports : public SimRig {
protected:
    static void SetUpTestSuite()
    {
        // The order here gives the router numbers used by Get and Received: Q1 is 0, Q2 is 1 and
        // Q3 is 2. The simulator calls take the name instead, so the two must be kept in step.
        Start({R"({"name": "Q1", "type": "K490-012", "sap_interval": 0})",
               R"({"name": "Q2", "type": "0x01CD", "sap_interval": 0})",
               R"({"name": "Q3", "type": "0x01CB", "sap_interval": 0})"});
    }
    void SetUp() override
    {
        SimRig::SetUp();
        g_codes.clear();
    }
    // Without a callback the outcome shows in the buffer and the returned code alone. The router
    // is a number in the order of SetUpTestSuite.
    u32 Get(u8 atom, void* buffer, std::size_t router, ML_RECORD_CALLBACK cb = nullptr)
    {
        ML_REQUEST r = Request(ML_REQ_GET, atom, buffer, router);
        r.recordCallback = cb;
        return MLRequest(&r);
    }
};

TEST_F(Ports, PortRowsFillTheRecordsOfThePortsTheRouterHas)
{
    sim->Set("Q1", R"({"tables": {"protocols": [{"index": 1, "1": 3, "2": 2, "3": 1, "4": 5}],)"
                   R"( "port_lines": [{"index": 1, "name": "A", "state": 4, "flags": 33}, {"index": 2, "name": "B", "state": 1},)"
                   R"( {"index": 5, "name": "C", "state": 3}],)"
                   R"( "sessions": [{"index": 1, "user": "alice", "connect": 2, "idle": 7, "column5": 99},)"
                   R"( {"index": 12, "user": "far"}]}})");
    PortRecord rows[PORT_RECORD_COUNT];
    // The filler makes untouched memory visible: a port without a row must still come out with an
    // empty name and zero speed, not with 0x55 bytes.
    std::memset(rows, 0x55, sizeof rows);
    ASSERT_EQ(Get(ATOM_PORT_ROWS, rows, 0), 0u);
    auto seen = Received();
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0].pdu, "get");
    EXPECT_EQ(seen[0].oids, Names({E("E.1.10.1.1.{1-4}.1")}));
    EXPECT_EQ(seen[1].oids, Names({E("E.1.12.1.1.{2-8}.0")}));
    EXPECT_EQ(seen[2].oids, Names({E("E.1.12.1.1.{2-8}.1")}));
    // Request 0 reads the protocol row. The port table takes requests 1 to 4, starting after
    // indexes 0, 1, 2 and 5, the last of which finds no further row. The session walk therefore
    // begins at request 5.
    EXPECT_EQ(seen[5].oids, Names({E("E.1.14.1.1.{2,4,3}.0")}));
    for (int i = 0; i < PORT_RECORD_COUNT; ++i) {
        EXPECT_EQ(+rows[i].functions, 0x11u) << i; // dial-in and Telnet services of protocol row 1
        // A table index maps to the record one below it, so the rows 1, 2 and 5 fill records 0, 1
        // and 4.
        bool filled = i == 0 || i == 1 || i == 4;
        EXPECT_EQ(+rows[i].modemKind, filled ? 3 : 1) << i;
    }
    EXPECT_STREQ(rows[0].portName, "A");
    EXPECT_EQ(+rows[0].state, 3u);   // a packet session: dialled in
    EXPECT_EQ(+rows[1].state, 5u);   // disabled
    EXPECT_EQ(+rows[4].state, 0u);   // idle
    // The flags are translated into another bit layout and not copied: 33, which is 0x21, becomes
    // 0x88.
    EXPECT_EQ(+rows[0].signals, 0x88u);
    EXPECT_STREQ(rows[0].userName, "alice");
    // The router counts in minutes and the record in seconds, so 7 becomes 420 and 2 becomes 120.
    EXPECT_EQ(+rows[0].idleSeconds, 420u);
    EXPECT_EQ(+rows[0].connectSeconds, 120u);
    EXPECT_EQ(+rows[2].portName[0], 0);
    EXPECT_EQ(+rows[2].speed, 0u);
}

TEST_F(Ports, ModemTableRowsAndTheirTexts)
{
    sim->Set("Q1", R"({"tables": {"port_lines": [{"index": 1, "modem_kind": 2}, {"index": 2, "modem_kind": 2}],)"
                   R"( "modems": [{"index": 2, "port": 2, "value": 7, "name": ")" + std::string(70, 'M') +
                       R"(", "text4": ")" + std::string(25, 'x') + R"(", "text5": "B", "text6": "C"}]}})");
    // The records are deliberately passed in without initial values. Port 1 has no modem row, so
    // its empty modem name below must be written by the read.
    PortRecord rows[PORT_RECORD_COUNT];
    ASSERT_EQ(Get(ATOM_MODEM_TABLE, rows, 0), 0u);
    EXPECT_EQ(+rows[0].modemKind, 2); // an internal modem by the port table's column 9
    // Texts that are too long are cut to leave room for the terminator: 70 characters become 63
    // and 25 become 19.
    EXPECT_EQ(std::string(rows[1].internalModemName), std::string(63, 'M'));
    EXPECT_EQ(std::string(rows[1].modemText20a), std::string(19, 'x'));
    EXPECT_EQ(+rows[1].modemTableValue, 7);
    EXPECT_STREQ(rows[1].modemText64, "C");
    EXPECT_EQ(+rows[0].internalModemName[0], 0);
    auto seen = Received();
    EXPECT_EQ(seen[1].oids, Names({E("E.1.12.1.1.{2-9}.0")}));
    // The last request continues after index 2, the one modem row there is, and finds the end of
    // the table.
    EXPECT_EQ(seen.back().oids, Names({E("E.1.16.1.1.{1-6}.2")}));
}

TEST_F(Ports, ImageScalarsByServerTypeThenThePortColumns)
{
    for (std::size_t router : {1, 2}) {
        ConfigurationImage image{};
        ASSERT_EQ(Get(ATOM_LEGACY_CONFIG, &image, router), ML_END_OF_LIST);
        auto seen = Received(router);
        ASSERT_GE(seen.size(), 2u);
        // The scalars go out in one request, and this order is part of the check. Q2 has two more
        // at the end, which Q3 is not asked for.
        std::vector<std::string> scalars = Names({E("E.2.2.1.2.0"), E("E.2.2.2.1.1.1.1"), E("E.2.2.4.1.0"),
                                                  E("E.2.2.3.1.0"), E("E.1.5.3.0"), E("E.2.2.5.1.0"),
                                                  E("E.1.3.2.{1,2,3}.0"), E("E.1.3.5.0"), E("E.1.3.6.0"),
                                                  E("E.2.2.1.3.0"), E("E.2.2.1.4.0"), E("E.1.5.4.0"), E("E.1.5.5.0"),
                                                  E("E.1.3.7.0"), E("E.1.3.3.2.0"), E("E.1.3.3.1.0")});
        if (router == 1) {
            scalars.push_back(E("E.2.2.2.1.1.2.1"));
            scalars.push_back(E("E.4.7.1.1.1.1"));
        }
        EXPECT_EQ(seen[0].oids, scalars) << router;
        EXPECT_EQ(seen[1].pdu, "getnext");
        // Index 0 lies before the first port, so the first step of the walk returns port 1.
        EXPECT_EQ(seen[1].oids, Names({E("E.2.2.1.1.1.{1,4,5,6,7,8,9,10,11,12,13}.0")}));
        EXPECT_EQ(+image.portRecordCount, 4u);
        EXPECT_STREQ(image.ports[2].portName, "Port 3");
        // The division drops the remainder: 12345 / 100 gives 123.
        EXPECT_EQ(+image.ports[0].idleSeconds, 123u); // 12345 hundredths
        // Q3 was not asked for this object, so the field keeps the zero the image was created
        // with.
        EXPECT_EQ(+image.setting471111, router == 1 ? 471111u : 0u);
        EXPECT_STREQ(image.text155, "Main office");
    }
}

// The nonzero answer to the very first call, the one for the scalars, ends the read before any
// port row is requested.
u32 StopAtFirst(u32 code, void*)
{
    g_codes.push_back(code);
    return 1;
}

TEST_F(Ports, ImageScalarsGoToTheCallbackAndAnAnswerOfOneEndsWithZero)
{
    ConfigurationImage image{};
    ASSERT_EQ(Get(ATOM_LEGACY_CONFIG, &image, 1, Note), ML_END_OF_LIST);
    // Six calls: one for the scalars, one for each of the four ports, and the closing 0x8022.
    EXPECT_EQ(g_codes, (std::vector<u32>{0x8023, 0x8023, 0x8023, 0x8023, 0x8023, 0x8022}));
    Received(1);
    g_codes.clear();
    EXPECT_EQ(Get(ATOM_LEGACY_CONFIG, &image, 1, StopAtFirst), 0u);
    EXPECT_EQ(g_codes, (std::vector<u32>{0x8023}));
    auto seen = Received(1);
    ASSERT_EQ(seen.size(), 1u); // no walk
    EXPECT_EQ(seen[0].pdu, "get");
}

// Answers 0 to the image's scalars and 1 to every row.
u32 StopAtRows(u32 code, void*)
{
    g_codes.push_back(code);
    // The answer depends on how many codes are already logged, so g_codes must be empty before a
    // read with scalars and hold one entry before a read without them.
    return g_codes.size() > 1 ? 1 : 0;
}

TEST_F(Ports, SynchronousRowsGoOnWhateverTheCallbackAnswers)
{
    ConfigurationImage image{};
    ASSERT_EQ(Get(ATOM_LEGACY_CONFIG, &image, 1, StopAtRows), ML_END_OF_LIST);
    EXPECT_EQ(g_codes, (std::vector<u32>{0x8023, 0x8023, 0x8023, 0x8023, 0x8023, 0x8022}));
    EXPECT_EQ(+image.portRecordCount, 4u);
    Received(1);
    g_codes = {0}; // atom 14 has no scalars: every answer is 1
    PortRecord rows[PORT_RECORD_COUNT]{};
    ASSERT_EQ(Get(ATOM_LEGACY_PORT_ROWS, rows, 1, StopAtRows), ML_END_OF_LIST);
    // The leading 0 is the seeded entry, not a call. Four rows and the end follow, although each
    // call was answered with 1.
    EXPECT_EQ(g_codes, (std::vector<u32>{0, 0x8023, 0x8023, 0x8023, 0x8023, 0x8022}));
    EXPECT_STREQ(rows[3].portName, "Port 4");
}

TEST_F(Ports, ImageWrittenBackChangesNothingAndARefusalStopsTheRows)
{
    ConfigurationImage image{};
    ASSERT_EQ(Get(ATOM_LEGACY_CONFIG, &image, 1), ML_END_OF_LIST);
    const std::vector<std::string> objects = Names({E("E.2.2.1.2.0"), E("E.2.2.2.1.1.1.1"), E("E.2.2.1.3.0"),
                                                    E("E.1.5.5.0"), E("E.4.7.1.1.1.1"), E("E.2.2.1.1.1.{1,4,9}.2")});
    std::vector<std::string> before;
    for (const auto& o : objects) {
        before.push_back(sim->Get("Q2", o));
    }
    // Discards the requests of the read, so the counts below cover the write alone.
    Received(1);
    ML_REQUEST set = Request(ML_REQ_SET, ATOM_LEGACY_CONFIG, nullptr, 1);
    set.secondBuffer = &image;
    ASSERT_EQ(MLRequest(&set), 0u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(sim->Get("Q2", objects[i]), before[i]) << objects[i];
    }
    auto seen = Received(1);
    // One request carries the 12 writable scalars and one goes to each of the four ports.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].oids.size(), 12u);
    // Request 2 is the second port. A row is written with seven of the eleven columns that the
    // read fetches.
    EXPECT_EQ(seen[2].oids, Names({E("E.2.2.1.1.1.{1,4,6,7,8,9,10}.2")}));

    std::strcpy(image.name, "Renamed");
    image.ports[0].speed = 9600;
    image.ports[1].speed = 2400;
    sim->SetObject("Q2", E("E.2.2.1.1.1.9.2"), "integer", "19200"); // no longer writable: refused
    EXPECT_EQ(MLRequest(&set), 0x8012u);
    // Nothing is rolled back: the new name and the first port's speed were accepted before the
    // second port was refused, and they stay.
    EXPECT_EQ(sim->Get("Q2", E("E.2.2.1.2.0")), "octets hex:52656E616D6564");
    EXPECT_EQ(sim->Get("Q2", E("E.2.2.1.1.1.9.1")), "integer 9600");
    EXPECT_EQ(sim->Get("Q2", E("E.2.2.1.1.1.9.2")), "integer 19200");
    // The scalars, port 1 and the refused port 2. Ports 3 and 4 are not attempted.
    EXPECT_EQ(Received(1).size(), 3u);
}

TEST_F(Ports, TheImagesDigestGoesEmptyOnlyWhenAllSixteenBytesAreZero)
{
    ConfigurationImage image{};
    ASSERT_EQ(Get(ATOM_LEGACY_CONFIG, &image, 2), ML_END_OF_LIST);
    ML_REQUEST set = Request(ML_REQ_SET, ATOM_LEGACY_CONFIG, nullptr, 2);
    set.secondBuffer = &image;
    struct Case {
        u8 first, last;
        const char* stored;
    } cases[] = {
        {0, 0x7F, "octets hex:0000000000000000000000000000007F"},
        {0x41, 0, "octets hex:41000000000000000000000000000000"},
        {0, 0, "octets hex:"},
    };
    for (const Case& c : cases) {
        std::memset(image.passwordDigest, 0, sizeof image.passwordDigest);
        image.passwordDigest[0] = static_cast<char>(c.first);
        image.passwordDigest[15] = static_cast<char>(c.last);
        EXPECT_EQ(MLRequest(&set), 0u);
        EXPECT_EQ(sim->Get("Q3", E("E.1.5.3.0")), c.stored) << int(c.first);
    }
    Received(2);
}

TEST_F(Ports, OldPortRowsAndAnEmptyTable)
{
    PortRecord rows[PORT_RECORD_COUNT]{};
    ASSERT_EQ(Get(ATOM_LEGACY_PORT_ROWS, rows, 2, Note), ML_END_OF_LIST);
    EXPECT_EQ(Received(2)[0].oids, Names({E("E.2.2.1.1.1.{1,4,5,6,7,8,9,10,11,12,13}.0")}));
    EXPECT_STREQ(rows[3].portName, "Port 4");
    // This atom has no scalars, so the first call is already a row: four rows and the end make
    // five calls.
    EXPECT_EQ(g_codes, (std::vector<u32>{0x8023, 0x8023, 0x8023, 0x8023, 0x8022}));
    sim->Set("Q3", R"({"tables": {"legacy_ports": []}})");
    g_codes.clear();
    ASSERT_EQ(Get(ATOM_LEGACY_PORT_ROWS, rows, 2, Note), ML_END_OF_LIST);
    // An empty table still produces the closing call, and the result is the same as after a full
    // walk.
    EXPECT_EQ(g_codes, (std::vector<u32>{0x8022}));
}

} // namespace
