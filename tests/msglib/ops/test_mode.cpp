// Operating mode against the simulator: the variant by device, restarts that answer first, go
// silent and advertise on the new mode's socket, refusals and modes that are refused unsent.
#include "ops_fixture.h"
#include "tests/support/wait.h"

namespace {

using namespace opstest;

// Wraps the mode requests for routers chosen by name. The routers are shared by the tests, so a
// test that changes a mode or a setting has to put it back.
class Mode : public Ops {
protected:
    u32 Get(const std::string& router, u32* mode)
    {
        ML_ADDRESS a = Address(router);
        ML_REQUEST r = Request(ML_REQ_GET, ATOM_OPMODE, &a, mode);
        return MLRequest(&r);
    }
    u32 Set(const std::string& router, u32 mode)
    {
        ML_ADDRESS a = Address(router);
        u32 m = mode;
        ML_REQUEST r = Request(ML_REQ_SET, ATOM_OPMODE, &a, &m, &m);
        return MLRequest(&r);
    }
    // Waits (on the simulator, a process of its own) for the advertisement that ends a restart.
    std::string AwaitAdvertisement(const std::string& router)
    {
        // Stays empty if no advertisement comes in time, so a caller can tell a finished restart
        // from a missing one.
        std::string data;
        ktwtest::WaitUntil([&] {
            for (const auto& e : sim->Record(router, "sap")) {
                // Only packets the router sent count; the record also holds those it received.
                if (e.direction == "tx") {
                    data = e.field("data");
                    return true;
                }
            }
            return false;
        });
        return data;
    }
    // Puts a router back in its running mode after a test changed it.
    void Back(const std::string& router, const char* json)
    {
        // The restart has to be over first, or its own change of mode could come after the one
        // written here.
        AwaitAdvertisement(router);
        sim->Set(router, json);
    }
};

TEST_F(Mode, GetAsksEachKindOfRouterItsOwnWay)
{
    struct Case {
        const char* router;
        const char* service;
        u32 mode;
    } cases[] = {{"R2", "native", 0x44}, {"RP", "native", 0x44}, {"R1", "snmp", 4}, {"RN", "native", 4}};
    for (const Case& c : cases) {
        u32 mode = 99;
        EXPECT_EQ(Get(c.router, &mode), 0u) << c.router;
        EXPECT_EQ(mode, c.mode) << c.router;
        auto got = Received(c.router, c.service);
        // Exactly one request means the right way was chosen at once, without trying another
        // first.
        ASSERT_EQ(got.size(), 1u) << c.router;
        if (std::string(c.service) == "native") {
            EXPECT_EQ(got[0].field("data"), "24");
        } else {
            EXPECT_EQ(got[0].field("oids"), E("E.1.3.1.1.0"));
        }
    }
}

TEST_F(Mode, DownloadModesReadBackThroughTheNativeIndex)
{
    for (u32 mode : {1u, 2u, 8u, 16u, 32u, 0x44u}) {
        // The state takes decimal numbers, so 0x44 is written as 68.
        sim->Set("RP", "{\"state\": {\"mode\": " + std::to_string(mode) + "}}");
        u32 got = 0;
        EXPECT_EQ(Get("RP", &got), 0u);
        EXPECT_EQ(got, mode);
    }
}

TEST_F(Mode, ASecondGenerationRestartIsOneDeviceCommandThatAnswersThenGoesSilent)
{
    // The silence must last long enough for the Get that is meant to time out to fall inside it.
    sim->Set("R2", R"({"state": {"restart_silence": 0.5}})");
    EXPECT_EQ(Set("R2", 4), 0u);
    auto sets = Requests("R2", "set");
    ASSERT_EQ(sets.size(), 1u);
    // All five objects travel in one set, in this order, with the object ending in 2.1.0 last.
    EXPECT_EQ(sets[0], Es({"E.2.1.2.6.0", "E.2.1.2.7.0", "E.2.1.2.9.0", "E.2.1.2.8.0", "E.2.1.2.1.0"}));
    auto rec = sim->Record("R2", "snmp");
    std::string vals;
    for (const auto& e : rec) {
        if (e.direction == "rx" && e.field("pdu") == "set") {
            vals = e.field("vals");
        }
    }
    EXPECT_EQ(vals, "integer:5,octets:726F6F74,integer:2,octets:"
                    "766961204D657373616765204C69627261727920536574204F7065726174696E67204D6F6465,timeticks:1");
    // While it restarts it answers nothing.
    u32 mode = 0;
    ML_ADDRESS a = Address("R2");
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_OPMODE, &a, &mode);
    r.retries = 1;
    EXPECT_EQ(MLRequest(&r), ML_ERR_TIMEOUT);
    // An empty string would mean that the router never came back.
    EXPECT_NE(AwaitAdvertisement("R2"), "");
    EXPECT_EQ(Get("R2", &mode), 0u);
    // The change asked for mode 4, yet this router reports its running mode as 0x44.
    EXPECT_EQ(mode, 0x44u);
    sim->Set("R2", R"({"state": {"restart_silence": 0.3}})");
}

TEST_F(Mode, EachRouterEntersADownloadModeByItsOwnRequestAndAdvertisesItsSocket)
{
    struct Case {
        const char* router;
        u32 mode;
        const char* service; // of the change
        std::string sent;    // data of a native change, or the SNMP set's value
        const char* socket;
        const char* back;
    } cases[] = {
        {"RN", 1, "native", "12", "0x829D", R"({"state": {"mode": 4}, "socket": "0x829D"})"},
        {"RN", 4, "native", "13", "0x829D", R"({"state": {"mode": 4}, "socket": "0x829D"})"},
        {"R1", 2, "snmp", "integer:2", "0x829D", R"({"state": {"mode": 4}, "socket": "0x4000"})"},
        {"RP", 8, "native", "1C", "0x829E", R"({"state": {"mode": 68}, "socket": "0x4001"})"},
    };
    for (const Case& c : cases) {
        // RN appears twice in the table. Without this, its second turn would find the
        // advertisement and the requests of the first.
        sim->ClearRecord(c.router);
        if (c.mode == 8) {
            sim->Set(c.router, R"({"state": {"mode": 1, "mode_28": 8}})"); // not running: native
        }
        EXPECT_EQ(Set(c.router, c.mode), 0u) << c.router << " " << c.mode;
        std::string sent;
        for (const auto& e : Received(c.router, c.service)) {
            // The loop keeps the last request, which is the change itself if anything was sent
            // before it.
            sent = std::string(c.service) == "native" ? e.field("data") : e.field("vals");
        }
        EXPECT_EQ(sent, c.sent) << c.router;
        AwaitAdvertisement(c.router);
        EXPECT_NE(sim->Command("describe " + std::string(c.router)).find(c.socket), std::string::npos);
        u32 mode = 0;
        ML_ADDRESS a = Address(c.router);
        ML_REQUEST r = Request(ML_REQ_GET, ATOM_OPMODE, &a, &mode);
        // The request refers to this address, so the new socket still takes effect although the
        // request is already built. Before it can be asked for its mode, a restarted router must
        // be addressed on the socket it now uses.
        a.socket = static_cast<u16>(std::stoul(c.socket, nullptr, 16)); // as the new advertisement names it
        if (c.mode != 4) {
            EXPECT_EQ(MLRequest(&r), 0u);
            EXPECT_EQ(mode, c.mode) << c.router;
        }
        Back(c.router, c.back);
    }
    sim->Set("RP", R"({"state": {"mode_28": 2}})");
}

TEST_F(Mode, ARefusedNativeChangeIsReportedAndAnUnknownModeIsNeverSent)
{
    // 18 is 0x12, the byte that RN is sent for mode 1 in the table above; the refusal here shows
    // that mode 16 uses it too.
    sim->Set("RN", R"({"state": {"refuse": [18]}})");
    EXPECT_EQ(Set("RN", 16), ML_ERR_BAP);
    sim->Set("RN", R"({"state": {"refuse": []}})");
    sim->ClearRecord("RN");
    // Near misses of valid modes: 3 combines 1 and 2, 0x40 is part of 0x44, and 0x10004 has 4 in
    // its low 16 bits, so the check must use the full value.
    for (u32 bad : {0u, 3u, 0x40u, 0x10004u}) {
        EXPECT_EQ(Set("RN", bad), ML_ERR_ILLEGAL_CALL) << bad;
    }
    EXPECT_TRUE(Received("RN", "native").empty());
}

TEST_F(Mode, AModeThatIsNoIntegerIsABadReply)
{
    // This is the object that a Get on R1 reads; with the wrong type the request must fail instead
    // of returning a number.
    sim->SetObject("R1", E("E.1.3.1.1.0"), "octets", "x");
    u32 mode = 0;
    EXPECT_EQ(Get("R1", &mode), ML_ERR_SNMP);
    sim->SetObject("R1", E("E.1.3.1.1.0"), "integer", "3", true);
}

} // namespace

namespace {

using namespace opstest;

std::vector<u32> g_steps;
u32 Steps(u32 code, void*)
{
    g_steps.push_back(code);
    return 0;
}

TEST_F(Mode, AnAsynchronousGetFinishesUnderTheScheduler)
{
    // The address and the mode are used after MLRequest returns, so both must live until polling
    // is over.
    ML_ADDRESS a = Address("R1");
    u32 mode = 0;
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_OPMODE, &a, &mode);
    r.async = 1;
    r.recordCallback = Steps;
    u32 first = MLRequest(&r);
    EXPECT_TRUE(first == ML_MORE_DATA || first == 0) << first; // 0 when the reply came at once
    // One task remains in the count when the request is finished, hence the test for more than
    // one. The limit on polls turns a request that never ends into a failed check instead of a
    // hang.
    for (int i = 0; i < 100000 && g_mlTasks.count > 1; ++i) {
        MLPoll(1);
    }
    EXPECT_EQ(mode, 4u);
    ASSERT_FALSE(g_steps.empty());
    EXPECT_EQ(g_steps.back(), ML_TASK_DONE);
}

} // namespace
