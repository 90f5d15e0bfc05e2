// The DDEML client and its "Progman" server: commands into menu files and desktop
// entries that desktop-file-validate accepts; refused connections, missing
// acknowledgements and a server that never answers (on the test clock).
#include "platform/setupsys/ddeml.h"
#include "platform/setupsys/progman.h"

#include "platform/ui/core/testdriver.h"
#include "platform/win/dospath.h"
#include "tests/platform/win/tempdir.h"
#include "tests/run_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using ktwtest::RunCommand;
using ktwtest::TempConfig;

// The client below only makes synchronous transactions, whose answers come back as return values,
// so this callback has nothing to do and returns null for every call.
HDDEDATA Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) { return nullptr; }

class ProgmanTest : public ::testing::Test {
protected:
    // The XDG variables point into tmp, so the menu files the tests look for turn up under data/
    // and config/ there and not in the user's own menus. Drive C is mapped to tmp's folder c,
    // which makes "c:\my dir\k490mf.exe" in a command the same file as c/my dir/k490mf.exe written
    // here.
    ProgmanTest()
    {
        tmp.Save("HOME", tmp.File("home"));
        tmp.Save("XDG_DATA_HOME", tmp.File("data"));
        tmp.Save("XDG_CONFIG_HOME", tmp.File("config"));
        ktw::SetDriveFolder('C', tmp.File("c"));
        tmp.Write("c/my dir/k490mf.exe", "program");
        ::chmod(tmp.File("c/my dir/k490mf.exe").c_str(), 0755);
        tmp.Write("c/my dir/readme.wri", "notes");
        ktw::ResetProgman();
    }
    // The server's state and the drive folders belong to the process and not to this fixture, so
    // they are cleared here as well, or the next test would inherit them.
    ~ProgmanTest() override
    {
        ktw::ResetProgman();
        ktw::ClearDriveFolders();
    }

    // One execute over a fresh conversation: the answer, or -1 when no conversation.
    int Execute(const std::string& command, DWORD* result = nullptr)
    {
        DWORD inst = 0;
        EXPECT_EQ(DdeInitialize(&inst, Callback, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
        HSZ progman = DdeCreateStringHandle(inst, "Progman", CP_WINANSI);
        HCONV conv = DdeConnect(inst, progman, progman, nullptr);
        int answer = -1;
        if (conv) {
            // The size counts the closing null as well, so an empty command still sends one byte.
            HDDEDATA data = DdeCreateDataHandle(inst, command.c_str(), static_cast<DWORD>(command.size() + 1), 0,
                                                nullptr, CF_TEXT, 0);
            DWORD r = 0;
            // A length of -1 tells DDEML that the first argument is a data handle and not a
            // pointer to bytes. The time-out of 10000 ms makes the call synchronous; an execute
            // has no item name and no clipboard format, hence the null and the 0.
            answer = DdeClientTransaction(data, static_cast<DWORD>(-1), conv, nullptr, 0, XTYP_EXECUTE, 10000, &r)
                         ? 1
                         : 0;
            // The result is handed over after a failed transaction too. It starts at 0, so the
            // caller never reads an unset value.
            if (result) {
                *result = r;
            }
            DdeDisconnect(conv);
        }
        DdeFreeStringHandle(inst, progman);
        DdeUninitialize(inst);
        return answer;
    }

    // The group name is fixed, so this finds only items added to "Vorn K490 Program Group". An
    // item that has been taken out reads as an empty string.
    std::string Entry(const std::string& item) const
    {
        return tmp.Read("data/applications/" + ktw::ItemFileId("Vorn K490 Program Group", item));
    }
    // Standard error is merged into the output, so a complaint on either stream is caught and
    // shown. Both the exit status and the word "error" are checked; a mere warning with status 0
    // passes. The path sits in single quotes for the shell and so must not contain one.
    void Validate(const std::string& path) const
    {
        int status = 0;
        std::string out = RunCommand("desktop-file-validate '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << path << ": " << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << path << ": " << out;
    }

    TempConfig tmp;
};

TEST_F(ProgmanTest, AGroupAndItsItemsBecomeMenuEntriesThatValidate)
{
    DWORD ack = 0;
    EXPECT_EQ(Execute("[CreateGroup (Vorn K490 Program Group)]", &ack), 1);
    EXPECT_EQ(ack, static_cast<DWORD>(DDE_FACK));
    // The spelling differs on purpose across these four commands: letter case and the space before
    // the bracket make no difference to the server.
    EXPECT_EQ(Execute("[showgroup(Vorn K490 Program Group, 1)]"), 1);
    EXPECT_EQ(Execute("[AddItem (\"c:\\my dir\\k490mf.exe\", Vorn K490 Management Facility)]"), 1);
    EXPECT_EQ(Execute("[ADDITEM (\"c:\\my dir\\readme.wri\", Management Facility Release Notes)]"), 1);

    std::string program = Entry("Vorn K490 Management Facility");
    std::string host = tmp.File("c/my dir");
    // The folder name holds a space, so the program path must be quoted in Exec, while Path takes
    // the rest of the line and stays unquoted.
    EXPECT_NE(program.find("Exec=\"" + host + "/k490mf.exe\"\n"), std::string::npos) << program;
    EXPECT_NE(program.find("Path=" + host + "\n"), std::string::npos) << program;
    std::string notes = Entry("Management Facility Release Notes");
    // A document cannot be run itself, so its entry hands the quoted path to xdg-open.
    EXPECT_NE(notes.find("Exec=xdg-open \"" + host + "/readme.wri\"\n"), std::string::npos) << notes;

    std::string group = ktw::GroupFileId("Vorn K490 Program Group");
    Validate(tmp.File("data/desktop-directories/" + group + ".directory"));
    for (const char* item : { "Vorn K490 Management Facility", "Management Facility Release Notes" }) {
        Validate(tmp.File("data/applications/" + ktw::ItemFileId("Vorn K490 Program Group", item)));
    }
    std::string menu = tmp.Read("config/menus/applications-merged/" + group + ".menu");
    EXPECT_NE(menu.find("<Filename>" + ktw::ItemFileId("Vorn K490 Program Group", "Vorn K490 Management Facility")),
              std::string::npos)
        << menu;
}

TEST_F(ProgmanTest, ReplaceItemIsAcknowledgedOnlyForAnItemTheGroupHas)
{
    EXPECT_EQ(Execute("[CreateGroup (Vorn K490 Program Group)]"), 1);
    // The group exists but has no such item yet, so the same command that succeeds below is
    // refused here.
    EXPECT_EQ(Execute("[ReplaceItem (Vorn K490 Management Facility)]"), 0);
    EXPECT_EQ(Execute("[AddItem (c:\\my dir\\k490mf.exe, Vorn K490 Management Facility)]"), 1);
    // Item names match without regard to case. An acknowledged ReplaceItem takes the old item out,
    // which is why its entry reads as empty afterwards until an AddItem follows.
    EXPECT_EQ(Execute("[ReplaceItem (vorn k490 management facility)]"), 1);
    EXPECT_EQ(Entry("Vorn K490 Management Facility"), "");
}

TEST_F(ProgmanTest, BadCommandsAreNotAcknowledged)
{
    // The expected answer is 0 and not -1: the conversation opens each time, and it is the command
    // that is turned down.
    for (const char* bad : { "", "CreateGroup (x)", "[CreateGroup (x)", "[NoSuchCommand (x)]", "[AddItem (c:\\a.exe)]",
                             "[CreateGroup (\"unclosed)]", "[ShowGroup (Missing Group, 1)]" }) {
        EXPECT_EQ(Execute(bad), 0) << bad;
    }
    // A failing command stops the ones after it in the same execute.
    EXPECT_EQ(Execute("[ShowGroup (Missing, 1)][CreateGroup (Later)]"), 0);
    EXPECT_FALSE(std::filesystem::exists(tmp.File("data/desktop-directories/" + ktw::GroupFileId("Later") + ".directory")));
}

TEST_F(ProgmanTest, TheTestSwitchesRefuseNackAndStaySilent)
{
    ktw::SetProgmanBehaviour({ true, 0, false });
    EXPECT_EQ(Execute("[CreateGroup (G)]"), -1);

    // The 2 picks out the second execute, so the answers run 1, 0, 1. The count goes on across
    // conversations, since each Execute opens its own, and the connection refused above is not
    // part of it.
    ktw::SetProgmanBehaviour({ false, 2, false });
    EXPECT_EQ(Execute("[CreateGroup (G)]"), 1);
    EXPECT_EQ(Execute("[ShowGroup (G, 1)]"), 0);
    EXPECT_EQ(Execute("[ShowGroup (G, 1)]"), 1);

    // No answer: the client waits out its time-out on the test clock.
    ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
    ktw::SetProgmanBehaviour({ false, 0, true });
    DWORD start = GetTickCount();
    EXPECT_EQ(Execute("[ShowGroup (G, 1)]"), 0);
    // This is the time-out that Execute passes. The unsigned subtraction gives the right distance
    // even if the tick count wraps in between.
    EXPECT_GE(GetTickCount() - start, 10000u);
}

} // namespace
