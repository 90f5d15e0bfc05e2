// Traps sent by simulated routers over IPX become list lines, or are dropped.
#include "logger_fixture.h"
#include "program_helpers.h"

using namespace loggertest;

namespace {

class TrapLines : public LoggerSimTest {
protected:
    static void SetUpTestSuite()
    {
        StartSim({R"({"name": "R1", "type": "K490-002", "sap_interval": 0})",
                  R"({"name": "R2", "type": "K490-001", "sap_interval": 0})"});
    }
    void SetUp() override
    {
        WriteIni("[Logged Devices]\r\n" + NodeKey(Router("R1")) + "=R1\r\n");
        ASSERT_TRUE(Start());
    }
    // Sends traps from a router to the logger; spec is the simulator's JSON without "to".
    void Trap(const std::string& router, const std::string& spec = "")
    {
        std::string json = "{\"to\": \"" + TrapAddress() + "\"" + (spec.empty() ? "" : ", " + spec) + "}";
        Sim().Command("trap " + router + " " + json);
    }
};

TEST_F(TrapLines, FixtureTrapFromALoggedDeviceGivesTheLineAndItsSavedForm)
{
    // The bytes net-snmp's snmptrap wrote, sent as they are from R1.
    const std::string hex = FixtureTrapHex(KTW_SOURCE_DIR);
    Sim().Command("send R1 9010 " + TrapAddress() + " " + hex);
    ASSERT_EQ(PumpUntilLines(1), 1);
    EXPECT_EQ(Line(0), "11/14/23\t10:13 PM\tR1\tERROR\tPort 1 connected");

    std::string saved = config.File("saved.txt");
    SendMessage(g_logger.trapList, LB_SETSEL, TRUE, 0);
    driver.ExpectSave(ktw::DosPathFromHost(saved));
    driver.Command(g_logger.mainWindow, IDM_SAVEAS);
    EXPECT_EQ(ReadFile(saved),
              "11/14/23\t10:13 PM\tR1\tERROR\tPort 1 connected\t17\t5\t2\t1700000000\t4294967295\tSerial1\talice\r\n");
}

TEST_F(TrapLines, LinesNameTheDeviceAndThePriorityAndCutTheTexts)
{
    struct Case {
        const char* router;
        std::string spec;
        std::string line; // with "<node R2>" for the node of R2
    };
    const std::string message200(200, 'm'), port12(12, 'p'), user40(40, 'u');
    const Case cases[] = {
        {"R2", "", "11/14/23\t10:13 PM\t<node R2>\tERROR\tPort 1 connected"},
        {"R1", R"("columns": [1, 0, 2, 0, 0, "a", "b", "c"])", "01/01/70\t12:00 AM\tR1\tUNK\ta"},
        {"R1", R"("columns": [1, 1, 2, 0, 0, "a", "b", "c"])", "01/01/70\t12:00 AM\tR1\tOFF\ta"},
        {"R1", R"("columns": [1, 9, 2, 0, 0, "a", "b", "c"])", "01/01/70\t12:00 AM\tR1\tDEBUG\ta"},
        {"R1", R"("columns": [1, 10, 2, 0, 0, "a", "b", "c"])", "01/01/70\t12:00 AM\tR1\tUNK\ta"},
        {"R1", R"("columns": [1, 5, 2, 0, 0, ")" + message200 + R"(", "b", "c"])",
         "01/01/70\t12:00 AM\tR1\tERROR\t" + std::string(127, 'm')},
        {"R1", R"("bindings": 7)", "Invalid trap received from \"R1\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        Trap(c.router, c.spec);
        ASSERT_EQ(PumpUntilLines(++n), n) << c.spec;
        std::string want = c.line;
        auto at = want.find("<node R2>");
        if (at != std::string::npos) {
            want.replace(at, 9, NodeKey(Router("R2")));
        }
        EXPECT_EQ(Line(n - 1), want) << c.spec;
    }
    // The invalid trap's record is zeroed.
    EXPECT_EQ(LineText(n - 1), "Invalid trap received from \"R1\"\t0\t0\t0\t0\t0\t\t");

    // Port and user texts are cut to their fields; bindings 1-5 that are not integers give 0.
    Trap("R1", R"("columns": ["x", 5, 2, 7, 8, "m", ")" + port12 + R"(", ")" + user40 + R"("], )"
               R"("kinds": ["octets", "integer", "integer", "gauge", "counter", "octets", "octets", "octets"])");
    ASSERT_EQ(PumpUntilLines(n + 1), n + 1);
    EXPECT_EQ(LineText(n), "01/01/70\t12:00 AM\tR1\tERROR\tm\t0\t5\t2\t7\t8\t" + std::string(9, 'p') + "\t" +
                               std::string(32, 'u'));
}

TEST_F(TrapLines, ALoggedNameWithControlCharactersShowsMarksInItsColumn)
{
    // A name kept before its control characters were marked: the line's columns stay its own.
    WriteIni("[Logged Devices]\r\n" + NodeKey(Router("R1")) + "=R1\tDOWN\x1b" "X\r\n");
    ForgetLoggedNames();
    Trap("R1");
    ASSERT_EQ(PumpUntilLines(1), 1);
    EXPECT_EQ(Line(0), "11/14/23\t10:13 PM\tR1?DOWN?X\tERROR\tPort 1 connected");
    Trap("R1", R"("bindings": 7)");
    ASSERT_EQ(PumpUntilLines(2), 2);
    EXPECT_EQ(Line(1), "Invalid trap received from \"R1?DOWN?X\"");
}

TEST_F(TrapLines, AnInvalidTrapStillRaisesAnAlarmWithPriorityAndClassZero)
{
    LoggerSettings.alarm = 1; // all priorities and classes
    ktw::ResetMessageBeeps();
    Trap("R1", R"("bindings": 7)");
    ASSERT_EQ(PumpUntilLines(1), 1);
    EXPECT_EQ(ktw::MessageBeepCount(), 1u);
    EXPECT_GT(SendMessage(g_logger.trapList, LB_GETSEL, 0, 0), 0);
    LoggerSettings.priorityFilter = PRIORITY_INFORMATION; // priority 0 is not 7 or more
    Trap("R1", R"("bindings": 7)");
    ASSERT_EQ(PumpUntilLines(2), 2);
    EXPECT_EQ(ktw::MessageBeepCount(), 1u);
}

TEST_F(TrapLines, TrapsThatAreNotActivityTrapsAreDroppedSilently)
{
    const char* specs[] = {
        R"("pdu": "response")",
        R"("generic": 0)",
        R"("specific": 2)",
        R"("enterprise": "1.3.6.1.4.1.9999.1")",
        R"("enterprise": "1.3.6.1.4.1")",
        R"("garbage": 60)",
    };
    for (const char* s : specs) {
        Trap("R1", s);
    }
    Trap("R1"); // a good one after them
    ASSERT_EQ(PumpUntilLines(1), 1);
    PumpFor(100);
    EXPECT_EQ(Lines(), 1);
    EXPECT_EQ(driver.Transcript().size(), 0u);
}

TEST_F(TrapLines, WhileLoggingIsOffTrapsNeverReachTheList)
{
    driver.Command(g_logger.mainWindow, IDM_STOPLOGGING);
    Trap("R1", R"("count": 10)");
    PumpFor(300);
    EXPECT_EQ(Lines(), 0);
    EXPECT_EQ(QueuedTrapCount(), 0u);
    EXPECT_EQ(ktw::ipx::GetCounts(g_logger.ipxTask).postedEcbs, 8u); // every listen posted again
    driver.Command(g_logger.mainWindow, IDM_STARTLOGGING);
    EXPECT_TRUE(g_logger.logging);
    Trap("R1");

    EXPECT_EQ(PumpUntilLines(1), 1);
    PumpFor(100);
    EXPECT_EQ(Lines(), 1);
}

TEST_F(TrapLines, ABurstWhileTheWindowProcedureIsBusyLosesNothing)
{
    // Sixty traps arrive before any is handled: the listens are posted again at once.
    Trap("R1", R"("count": 60)");
    ktwtest::WaitUntil([] { return QueuedTrapCount() >= 60; }, ktwtest::kWaitLimit, [] { IPXRelinquishControl(); });
    EXPECT_EQ(QueuedTrapCount(), 60u);
    EXPECT_EQ(PumpUntilLines(60), 60);
}

} // namespace
