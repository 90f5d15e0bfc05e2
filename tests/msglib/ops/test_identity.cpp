// Identity, versions, port counts, clock, control and general information against the
// simulator: the objects asked for, the records field by field, and the replies refused.
#include <string>
#include <vector>

#include "ops_fixture.h"

namespace {

using namespace opstest;

class Identity : public Ops {
protected:
    // Sends one get and returns its result. The request is not asynchronous, so the local address
    // and request block only have to last for this call, and the record can be checked straight
    // afterwards. The community replaces the "public" that Request fills in, which lets a test
    // pass a wrong one.
    u32 Read(const std::string& router, u8 atom, void* record, const void* community = "public")
    {
        ML_ADDRESS a = Address(router);
        ML_REQUEST r = Request(ML_REQ_GET, atom, &a, record);
        r.community = community;
        return MLRequest(&r);
    }
};

// Copies a record's raw bytes so that a whole block, unused fields included, can be compared at
// once.
std::vector<u8> Bytes(const void* p, std::size_t n)
{
    auto* b = static_cast<const u8*>(p);
    return std::vector<u8>(b, b + n);
}

TEST_F(Identity, IdentityReadsItsEightObjectsIntoTheRecord)
{
    IdentityRecord id{};
    EXPECT_EQ(Read("R2", ATOM_IDENTITY, &id), 0u);
    EXPECT_EQ(Requests("R2")[0], Es({"E.2.1.2.5.0", "E.2.1.2.4.0", "E.1.7.2.0", "E.1.7.4.0", "E.1.10.2.0",
                                     "E.1.10.3.0", "E.1.10.4.0", "E.1.10.5.0"}));
    EXPECT_EQ(id.bootProm, 1); // bit 23 set
    EXPECT_EQ(id.version.major, 3);
    EXPECT_EQ(id.version.minor, 12);
    EXPECT_EQ(Bytes(id.driverVersion, 6), (std::vector<u8>{1, 4, 0, 0x60, 2, 0}));
    // The length is given because the expected text has a NUL as its seventh character, which a
    // plain string literal would lose.
    EXPECT_EQ(std::string(id.driverId, 7), std::string("TR16  \0", 7));
    u32 counters[4];
    std::memcpy(counters, id.counters, sizeof counters); // packed, not aligned
    EXPECT_EQ(std::vector<u32>(counters, counters + 4), (std::vector<u32>{11, 12, 13, 14}));
}

TEST_F(Identity, ARefusedCommunityAtLoginIsTheAuthenticationFailure)
{
    IdentityRecord id{};
    EXPECT_EQ(Read("R2", ATOM_IDENTITY, &id, "wrong"), ML_ERR_SNMP_AUTH);
    EXPECT_EQ(id.bootProm, 0); // filled only on success
}

// R2 is asked for four objects and then one, R1 for three and then one. RN gets no SNMP request at
// all and is read through its native service.
TEST_F(Identity, VersionBlocksByDeviceKind)
{
    struct Case {
        const char* router;
        std::vector<std::vector<std::string>> requests;
        // The expected 24 bytes are four versions of five bytes each, followed by four more bytes.
        // For R2 the third version reads 3, 12, 0, '.', 0. A version the device does not supply is
        // all zero.
        std::vector<u8> block;
    } cases[] = {
        {"R2",
         {Es({"E.1.7.1.0", "E.1.7.2.0", "E.2.1.2.4.0", "E.1.7.3.0"}), Es({"E.1.7.5.0"})},
         {2, 1, 0, '.', 3, 1, 4, 0, 'b', 2, 3, 12, 0, '.', 0, 0, 0, 0, 0, 0, 3, 0, 7, 0}},
        {"R1",
         {Es({"E.1.3.2.1.0", "E.1.3.2.2.0", "E.1.3.2.3.0"}), Es({"E.1.7.5.0"})},
         {2, 1, 0, '.', 3, 0, 0, 0, 0, 0, 1, 4, 0, 'b', 2, 3, 0, 0, ' ', 0, 0, 0, 7, 0}},
        {"RN", {}, {2, 1, 0, '.', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        VersionBlock v;
        // Filled with a non-zero pattern so that the expected zeros prove the library wrote them.
        std::memset(&v, 0xEE, sizeof v);
        EXPECT_EQ(Read(c.router, ATOM_VERSION_INFO, &v), 0u) << c.router;
        EXPECT_EQ(Requests(c.router), c.requests) << c.router;
        EXPECT_EQ(Bytes(&v, sizeof v), c.block) << c.router;
    }
    EXPECT_EQ(Received("RN", "native").at(0).field("data"), "10");
}

TEST_F(Identity, ASecondGenerationVersionTwoPointZeroMakesOneRequest)
{
    // The first two bytes give version 2.0. The second request, for E.1.7.5.0, must then be left
    // out.
    sim->SetObject("RP", E("E.1.7.1.0"), "octets", "hex:0200008001");
    VersionBlock v{};
    EXPECT_EQ(Read("RP", ATOM_VERSION_INFO, &v), 0u);
    EXPECT_EQ(Requests("RP").size(), 1u);
    // The simulator serves the whole suite and SetUp clears only faults and records, so a changed
    // object has to be put back by hand. The checks above are EXPECTs, so this line is reached
    // even when they fail.
    sim->SetObject("RP", E("E.1.7.1.0"), "octets", "hex:0201008003");
}

// A reply whose first name is not the one asked for gives ML_ERR_BAD_VARIABLE, and one with too
// few bindings gives ML_ERR_SNMP. An error status of 2 from the router comes back as 0x8012.
TEST_F(Identity, RenamedFirstObjectsAndMissingBindingsAreRefused)
{
    struct Case {
        const char* router;
        u8 atom;
        const char* fault;
        u32 result;
    } cases[] = {
        {"R2", ATOM_VERSION_INFO, R"({"kind": "rename", "service": "snmp"})", ML_ERR_BAD_VARIABLE},
        {"R2", ATOM_DATE_TIME, R"({"kind": "rename", "service": "snmp"})", ML_ERR_BAD_VARIABLE},
        {"R1", ATOM_DATE_TIME, R"({"kind": "rename", "service": "snmp"})", ML_ERR_BAD_VARIABLE},
        {"R1", ATOM_DEVICE_SUMMARY, R"({"kind": "rename", "service": "snmp"})", ML_ERR_BAD_VARIABLE},
        {"R1", ATOM_PORT_TABLE, R"({"kind": "rename", "service": "snmp"})", ML_ERR_BAD_VARIABLE},
        {"R2", ATOM_IDENTITY, R"({"kind": "fewer_bindings", "service": "snmp"})", ML_ERR_SNMP},
        {"R2", ATOM_GENERAL_INFO, R"({"kind": "fewer_bindings", "service": "snmp"})", ML_ERR_SNMP},
        {"R2", ATOM_IDENTITY, R"({"kind": "error_status", "service": "snmp", "status": 2})", 0x8012},
    };
    for (const Case& c : cases) {
        // Several cases use the same router, so the previous case's fault must go before the next
        // is set.
        sim->ClearFaults(c.router);
        sim->Fault(c.router, c.fault);
        // One zeroed buffer, aligned to 8 bytes, serves for the different record types of the
        // atoms.
        alignas(8) u8 record[1024] = {};
        EXPECT_EQ(Read(c.router, c.atom, record), c.result) << c.router << " " << int(c.atom) << " " << c.fault;
    }
    // The fixture's TearDown does not compare the live blocks, so the test checks here that
    // refused replies leave none behind.
    EXPECT_EQ(MLLiveBlocks(), live);
}

TEST_F(Identity, PortCountsAndClocks)
{
    PortCountRecord counts{};
    EXPECT_EQ(Read("R2", ATOM_PORT_COUNT, &counts), 0u);
    // Only the last request is compared, so this does not depend on what was sent to the router
    // before it.
    EXPECT_EQ(Requests("R2").back(), Es({"E.1.12.3.0", "E.1.12.4.0"}));
    EXPECT_EQ(counts.count1, 8);
    EXPECT_EQ(counts.count2, 4);

    DeviceTimeRecord t{};
    EXPECT_EQ(Read("R2", ATOM_DATE_TIME, &t), 0u);
    EXPECT_EQ(Requests("R2").back(), Es({"E.1.9.3.0", "E.1.9.2.0", "E.1.9.1.0"}));
    EXPECT_EQ(t.deviceTime, 800000000u);
    EXPECT_EQ(t.gmtOffset, 3600);
    EXPECT_EQ(t.third, 55u);
    DeviceTimeRecord old{};
    EXPECT_EQ(Read("R1", ATOM_DATE_TIME, &old), 0u);
    EXPECT_EQ(Requests("R1").back(), Es({"E.1.3.4.1.0", "E.1.3.4.2.0"}));
    EXPECT_EQ(old.gmtOffset, 3600);
    // R1's clock has two objects and no third value, so the field stays 0.
    EXPECT_EQ(old.third, 0u);
}

// The set first reads E.1.9.1.0 from the device and then writes all three objects with the value
// it read. The device therefore keeps its 55, and the caller's 999 is not sent.
TEST_F(Identity, TheThreeObjectClockSetWritesBackTheDevicesThirdValue)
{
    ML_ADDRESS a = Address("R2");
    DeviceTimeRecord t{900000000, -7200, 999};
    ML_REQUEST r = Request(ML_REQ_SET, ATOM_DATE_TIME, &a, &t);
    EXPECT_EQ(MLRequest(&r), 0u);
    auto reqs = Requests("R2");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0], Es({"E.1.9.1.0"}));
    EXPECT_EQ(reqs[1], Es({"E.1.9.3.0", "E.1.9.2.0", "E.1.9.1.0"}));
    EXPECT_EQ(sim->Get("R2", E("E.1.9.3.0")), "integer 900000000");
    EXPECT_EQ(sim->Get("R2", E("E.1.9.2.0")), "integer -7200");
    EXPECT_EQ(sim->Get("R2", E("E.1.9.1.0")), "integer 55");
    EXPECT_EQ(t.third, 999u); // the caller's record is left as given

    ML_ADDRESS b = Address("R1");
    ML_REQUEST s = Request(ML_REQ_SET, ATOM_DATE_TIME, &b, &t);
    EXPECT_EQ(MLRequest(&s), 0u);
    // R1 takes the two-object form, and the filter picks out the set from whatever else was
    // received.
    EXPECT_EQ(Requests("R1", "set").at(0), Es({"E.1.3.4.1.0", "E.1.3.4.2.0"}));
}

// The selector decides which object is written. Selectors 9 and 0 have none and give
// ML_ERR_ILLEGAL_CALL.
TEST_F(Identity, ControlSettingsByTheirSelector)
{
    struct Case {
        ControlRecord record;
        u32 result;
        const char* object;
    } cases[] = {
        {{4, 2, 0}, 0, "E.1.11.16.0"},
        {{5, 2, 0}, 0, "E.1.5.8.0"},
        {{1, 1, 0x10003}, 0, "E.1.12.1.1.3.3"},
        {{9, 2, 0}, ML_ERR_ILLEGAL_CALL, nullptr},
        {{0, 2, 0}, ML_ERR_ILLEGAL_CALL, nullptr},
    };
    ML_ADDRESS a = Address("R2");
    for (const Case& c : cases) {
        // Clears the previous case's requests, so that the sets counted below belong to this case
        // alone.
        sim->ClearRecord("R2");
        ControlRecord rec = c.record;
        // A control set passes its record as the second buffer and has no result buffer.
        ML_REQUEST r = Request(ML_REQ_SET, ATOM_CONTROL, &a, nullptr, &rec);
        EXPECT_EQ(MLRequest(&r), c.result) << rec.selector;
        auto sets = Requests("R2", "set");
        if (c.object) {
            ASSERT_EQ(sets.size(), 1u);
            EXPECT_EQ(sets[0], Es({c.object}));
            EXPECT_EQ(sim->Get("R2", E(c.object)), "integer " + std::to_string(rec.value));
        } else {
            // An unknown selector must be refused before any set goes out to the router.
            EXPECT_TRUE(sets.empty());
        }
    }
}

TEST_F(Identity, ModelGroupsReadNineGeneralObjectsAndStopAtVersionOnePointZero)
{
    GeneralInfoRecord g{};
    EXPECT_EQ(Read("R3", ATOM_GENERAL_INFO_ALT, &g), 0u);
    EXPECT_EQ(Requests("R3").back(), Es({"1.3.6.1.2.1.1.3.0", "E.1.8.1.0", "E.1.8.2.0", "E.1.6.1.0", "E.1.8.5.0",
                                          "E.1.8.14.0", "E.1.5.9.0", "E.1.11.18.0", "E.1.5.10.0"}));
    EXPECT_EQ(g.value1510, 25u);
    // The nine-object read leaves out E.4.2.21.0 and E.4.2.20.0, so this field keeps its zero.
    EXPECT_EQ(g.value4221, 0);

    // Makes the router report version 1.0, for which a single version request is expected.
    sim->SetObject("R3", E("E.1.7.1.0"), "octets", "hex:0100008001");
    VersionBlock v{};
    EXPECT_EQ(Read("R3", ATOM_VERSION_INFO, &v), 0u);
    EXPECT_EQ(Requests("R3").size(), 2u); // the general read and one version request
    EXPECT_EQ(v.version[0].major, 1);
    EXPECT_EQ(v.extra2, 0);
}

// R2 is asked for four objects with the plain atom and for eleven with the alternative one. The
// nine-object form is the one R3 gets in the test above.
TEST_F(Identity, GeneralInformationReadsFourElevenOrNineObjects)
{
    GeneralInfoRecord g{};
    EXPECT_EQ(Read("R2", ATOM_GENERAL_INFO, &g), 0u);
    EXPECT_EQ(Requests("R2").back(), Es({"1.3.6.1.2.1.1.3.0", "E.1.8.1.0", "E.1.8.2.0", "E.1.6.1.0"}));
    EXPECT_EQ(g.totalMemory, 4194304u);
    EXPECT_EQ(g.freeMemory, 1048576u);
    EXPECT_EQ(g.logEntries, 5);
    // Belongs to E.1.8.5.0, which the short read does not ask for.
    EXPECT_EQ(g.value185, 0u);
    // SNMP counts sysUpTime in hundredths of a second, so an unconverted value would pass this
    // limit after ten seconds.
    EXPECT_LT(g.upTime, 1000u); // seconds since the simulator started

    GeneralInfoRecord h{};
    EXPECT_EQ(Read("R2", ATOM_GENERAL_INFO_ALT, &h), 0u);
    EXPECT_EQ(Requests("R2").back(),
              Es({"1.3.6.1.2.1.1.3.0", "E.1.8.1.0", "E.1.8.2.0", "E.1.6.1.0", "E.1.8.5.0", "E.1.8.14.0", "E.1.5.9.0",
                  "E.1.11.18.0", "E.1.5.10.0", "E.4.2.21.0", "E.4.2.20.0"}));
    // The digits in these field names are those of the object: value185 is E.1.8.5.0 and value4221
    // is E.4.2.21.0. Distinct values from 21 to 27 show up any two fields that are swapped.
    EXPECT_EQ(h.value185, 21u);
    EXPECT_EQ(h.value1814, 22u);
    EXPECT_EQ(h.value159, 23);
    EXPECT_EQ(h.value11118, 24u);
    EXPECT_EQ(h.value1510, 25u);
    EXPECT_EQ(h.value4221, 26);
    EXPECT_EQ(h.value4220, 27);
}

} // namespace
