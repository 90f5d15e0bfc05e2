// System changes: the INI file, AUTOEXEC.BAT with its backups, the file type and the
// Program Manager group.
#include "setup_fixture.h"

#include "platform/setupsys/dosrt.h"

namespace setuptest {
namespace {

// The tests call the system change steps directly, without SetupMain and its dialogs. Prepare sets
// up the state that the steps read, and the directory has to be made here because no copying has
// created it, while the INI file and the backups are written into it.
class SysTest : public SetupTest {
protected:
    SysTest()
    {
        Prepare();
        fs::create_directories(tmp.File("c/vornk490"));
    }
    std::string Autoexec() const { return tmp.Read("c/autoexec.bat"); }
};

TEST_F(SysTest, TheIniFileIsWrittenByteForByte)
{
    EXPECT_EQ(WriteDeviceIni(), 1);
    // The whole file is compared, which fixes the order of sections and keys, the CR LF line ends,
    // the empty line between the sections and the single byte 0xC5 in two of the names.
    EXPECT_EQ(tmp.Read("c/vornk490/vornk490.ini"),
              "[Devices]\r\n"
              "File Server=0x0004\r\n"
              "VornK490-001=0x056B\r\n"
              "VornK490-002=0x056A\r\n"
              "VornK490-011=0x0751\r\n"
              "VornK490-012=0x0752\r\n"
              "\r\n"
              "[Device Filter Types]\r\n"
              "AFP Server=\r\n"
              "Swiftgate=\r\n"
              "Tidewell\xC5=\r\n"
              "LaserWriter=\r\n"
              "Cablo\xC5=\r\n");
}

TEST_F(SysTest, AutoexecEditsByCase)
{
    // The line is 604 characters long, "rem " and 600 more, to show that a long line is neither
    // cut nor split when the file is rewritten.
    const std::string longLine = "rem " + std::string(600, 'x');
    // The cases together give the rules of the edit. The directory is compared without regard to
    // case, and a path line that already has it keeps its spelling, while an extended one becomes
    // lower case as a whole. The variable replaces an old setting where that stands, or else goes
    // right after the path line. A file that needs neither change keeps even its trailing blanks.
    struct Case {
        const char* what;
        std::string before;
        std::string after; // empty: not rewritten
    } cases[] = {
        { "path extended, lower-cased, variable after it", "PATH=c:\\dos;c:\\windows\r\necho on\r\n",
          "path=c:\\dos;c:\\windows;c:\\vornk490\r\nset VornK490=c:\\vornk490\r\necho on\r\n" },
        { "directory already on the path in other case", "SET PATH=C:\\VORNK490;C:\\DOS\r\n",
          "SET PATH=C:\\VORNK490;C:\\DOS\r\nset VornK490=c:\\vornk490\r\n" },
        { "old variable replaced", "set vornk490=c:\\old\r\nPATH c:\\vornk490\r\n",
          "set VornK490=c:\\vornk490\r\nPATH c:\\vornk490\r\n" },
        { "variable naming the directory in any case: not rewritten, blanks kept",
          "path=c:\\vornk490  \r\nSET VORNK490 = C:\\VornK490\r\n", "" },
        { "no path line", "@echo off\r\nwin\r\n",
          "@echo off\r\nwin\r\nset PATH=%PATH%;c:\\vornk490\r\nset VornK490=c:\\vornk490\r\n" },
        { "trailing blanks dropped everywhere", "echo a  \t\r\npath=x \r\n",
          "echo a\r\npath=x;c:\\vornk490\r\nset VornK490=c:\\vornk490\r\n" },
        { "only the later of two path lines", "path=a\r\npath=b\r\nrem\r\n",
          "path=a\r\npath=b;c:\\vornk490\r\nset VornK490=c:\\vornk490\r\nrem\r\n" },
        { "path line last", "rem\r\nPATH=C:\\DOS", "rem\r\npath=c:\\dos;c:\\vornk490\r\nset VornK490=c:\\vornk490\r\n" },
        { "a 600-character line stays whole", longLine + "\r\npath=c:\\vornk490\r\n",
          longLine + "\r\npath=c:\\vornk490\r\nset VornK490=c:\\vornk490\r\n" },
        { "input ends at Ctrl-Z", "path=c:\\vornk490\r\n\x1A" "garbage\r\n",
          "path=c:\\vornk490\r\nset VornK490=c:\\vornk490\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmp.Write("c/autoexec.bat", c.before);
        // Backup names count upwards while earlier ones exist. Without this removal the second
        // case would be saved as autoexec.001, and the last check would read the text of the first
        // case.
        fs::remove(tmp.File("c/vornk490/autoexec.000"));
        // The return value tells whether the file was rewritten, so an empty "after" stands for
        // false here and for unchanged text in the next check.
        EXPECT_EQ(EditAutoexec(nullptr), !c.after.empty());
        EXPECT_EQ(Autoexec(), c.after.empty() ? c.before : c.after);
        // The backup is expected in the case without a rewrite too, so it is made before it is
        // known whether anything changes.
        EXPECT_EQ(tmp.Read("c/vornk490/autoexec.000"), c.before) << "the backup";
    }
}

TEST_F(SysTest, BackupsRunFrom000To049ThenTheLastIsOverwritten)
{
    // The loop makes 51 backups for 50 names. Run 49 is the first to fill autoexec.049 and run 50
    // replaces it, so the older numbers keep their text and "rem run 49" is lost.
    for (int run = 0; run <= 50; ++run) {
        tmp.Write("c/autoexec.bat", "rem run " + std::to_string(run) + "\r\n");
        EXPECT_TRUE(BackUpAutoexec("c:\\autoexec.bat"));
    }
    EXPECT_EQ(tmp.Read("c/vornk490/autoexec.000"), "rem run 0\r\n");
    EXPECT_EQ(tmp.Read("c/vornk490/autoexec.048"), "rem run 48\r\n");
    EXPECT_EQ(tmp.Read("c/vornk490/autoexec.049"), "rem run 50\r\n");
    EXPECT_FALSE(fs::exists(tmp.File("c/vornk490/autoexec.050")));
}

TEST_F(SysTest, NoAutoexecNoBackupAndAReadOnlyOneIsReported)
{
    // A missing autoexec.bat is left missing: the edit returns false without creating the file or
    // a backup.
    EXPECT_FALSE(EditAutoexec(nullptr));
    EXPECT_FALSE(fs::exists(tmp.File("c/autoexec.bat")));
    EXPECT_FALSE(fs::exists(tmp.File("c/vornk490/autoexec.000")));

    tmp.Write("c/autoexec.bat", "path=c:\\dos\r\n");
    _dos_setfileattr("c:\\autoexec.bat", _A_RDONLY);
    driver.ExpectBox("Unable to modify c:\\autoexec.bat.", IDOK, kSetupTitle);
    // The result is false as it is when nothing had to change. The box is what tells the user of
    // the failure.
    EXPECT_FALSE(EditAutoexec(nullptr));
    EXPECT_EQ(Autoexec(), "path=c:\\dos\r\n");
    EXPECT_EQ(driver.Transcript().at(0).request.icon, "Stop");
    EXPECT_EQ(ktw::MessageBeepLog(), (std::vector<UINT> { MB_ICONSTOP }));
}

// The targets of the three group items are put in place under c:\k490, since these tests do not
// install anything.
class GroupTest : public SysTest {
protected:
    GroupTest()
    {
        tmp.Write("c/k490/k490mf.exe", "console");
        tmp.Write("c/k490/k490al.exe", "logger");
        tmp.Write("c/k490/readme.wri", "notes");
        for (const char* p : { "c/k490/k490mf.exe", "c/k490/k490al.exe" }) {
            fs::permissions(tmp.File(p), fs::perms::owner_exec, fs::perm_options::add);
        }
        // CreateProgramGroup takes the directory of its item paths from this field, so it is set
        // before the call. It replaces the c:\vornk490 that the other system tests use.
        g_setup.installDir = "c:\\k490";
    }
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        // The transcript grows until ResetProgman, so a test that creates the group more than once
        // has to reset it before counting commands.
        for (const auto& c : ktw::ProgmanTranscript()) {
            out.push_back(c.text);
        }
        return out;
    }
    std::string Menu() const
    {
        return tmp.Read("config/menus/applications-merged/" + ktw::GroupFileId("Vorn K490 Program Group") + ".menu");
    }
    const char* kNoProgman = "Unable to communicate with Program Manger.  Could not create program group and icons.";
};

TEST_F(GroupTest, TheEightCommandsMakeAGroupOfThreeItemsThatValidate)
{
    // The group is made twice, as by a repeated installation. The reset leaves just the commands
    // of the second run in Sent(), and the menu must still list three items and not six.
    for (int run = 0; run < 2; ++run) {
        ktw::ResetProgman();
        EXPECT_EQ(CreateProgramGroup(nullptr), 1);
    }
    EXPECT_EQ(Sent(), (std::vector<std::string> {
                          "[CreateGroup (Vorn K490 Program Group)]",
                          "[ShowGroup (Vorn K490 Program Group, 1)]",
                          "[ReplaceItem (Vorn K490 Management Facility)]",
                          "[AddItem (c:\\k490\\k490mf.exe, Vorn K490 Management Facility)]",
                          "[ReplaceItem (Management Facility Release Notes)]",
                          "[AddItem (c:\\k490\\readme.wri, Management Facility Release Notes)]",
                          "[ReplaceItem (Vorn K490 Activity Logger)]",
                          "[AddItem (c:\\k490\\k490al.exe, Vorn K490 Activity Logger)]",
                      }));
    EXPECT_TRUE(driver.Transcript().empty()) << Transcript();
    std::string menu = Menu();
    std::size_t items = 0;
    // Each search starts one character after the last hit, so the same entry is not counted again.
    for (std::size_t p = menu.find("<Filename>"); p != std::string::npos; p = menu.find("<Filename>", p + 1)) {
        ++items;
    }
    EXPECT_EQ(items, 3u) << menu;

    std::vector<std::string> files { tmp.File("data/desktop-directories/" + ktw::GroupFileId("Vorn K490 Program Group") +
                                              ".directory") };
    struct Item {
        const char* name;
        const char* exec;
    } expected[] = {
        { "Vorn K490 Management Facility", "Exec=\"%s/k490mf.exe\"" },
        { "Management Facility Release Notes", "Exec=xdg-open \"%s/readme.wri\"" },
        { "Vorn K490 Activity Logger", "Exec=\"%s/k490al.exe\"" },
    };
    for (const Item& item : expected) {
        std::string path = tmp.File("data/applications/" + ktw::ItemFileId("Vorn K490 Program Group", item.name));
        files.push_back(path);
        std::string exec = item.exec;
        // The two characters "%s" give way to the real path of c:\k490 in the test directory.
        // Programs are started directly, while the release notes are opened through xdg-open.
        exec.replace(exec.find("%s"), 2, tmp.File("c/k490"));
        // tmp.Read takes a path relative to the test directory, so the absolute one is converted.
        // The line end is part of the search, so anything after the closing quote would fail it.
        EXPECT_NE(tmp.Read(fs::relative(path, tmp.Path()).string()).find(exec + "\n"), std::string::npos) << path;
    }
    for (const std::string& f : files) {
        int status = 0;
        // The group and item files are given to desktop-file-validate, which must be installed
        // where the tests run. Both its exit status and its output are checked.
        std::string out = ktwtest::RunCommand("desktop-file-validate '" + f + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << f << ": " << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << f << ": " << out;
    }
}

TEST_F(GroupTest, AnItemPathWithBlanksIsQuoted)
{
    tmp.Write("c/my k490/k490mf.exe", "console");
    g_setup.installDir = "c:\\my k490";
    EXPECT_EQ(CreateProgramGroup(nullptr), 1);
    // Index 3 is the first AddItem, after CreateGroup, ShowGroup and ReplaceItem. The size check
    // stops the test before it would read past the end of a shorter list.
    ASSERT_GE(Sent().size(), 4u);
    EXPECT_EQ(Sent()[3], "[AddItem (\"c:\\my k490\\k490mf.exe\", Vorn K490 Management Facility)]");
    EXPECT_NE(tmp.Read("data/applications/" +
                       ktw::ItemFileId("Vorn K490 Program Group", "Vorn K490 Management Facility"))
                  .find("/my k490/k490mf.exe"),
              std::string::npos);
}

TEST_F(GroupTest, ProgramManagerFailuresShowOneBoxAndSendNoMore)
{
    struct Case {
        const char* what;
        ktw::ProgmanBehaviour behaviour;
        // The number includes the command that failed: with command 2 not acknowledged, two are on
        // record and the remaining six are not sent.
        std::size_t sent;
    } cases[] = {
        { "refused connection", { true, 0, false }, 0 },
        { "command 2 not acknowledged", { false, 2, false }, 2 },
        { "no answer", { false, 0, true }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ktw::ResetProgman();
        ktw::ResetMessageBeeps();
        ktw::SetProgmanBehaviour(c.behaviour);
        // The driver's transcript runs on through the cases, unlike the two logs reset above, so
        // one box for this case means one more than the count taken here.
        std::size_t boxes = driver.Transcript().size();
        driver.ExpectBox(kNoProgman, IDOK, kSetupTitle);
        DWORD start = GetTickCount();
        // The result is 1 after a failure as well. Only the box and the number of commands sent
        // tell the cases apart from a group that was made.
        EXPECT_EQ(CreateProgramGroup(nullptr), 1);
        EXPECT_EQ(Sent().size(), c.sent);
        ASSERT_EQ(driver.Transcript().size(), boxes + 1);
        EXPECT_TRUE(driver.Transcript().back().request.style & MB_TASKMODAL);
        EXPECT_EQ(ktw::MessageBeepLog(), (std::vector<UINT> { MB_ICONSTOP }));
        if (c.behaviour.noAnswer) {
            // An answer that does not come is waited for at least 10000 ms, so this case makes the
            // test slow.
            EXPECT_GE(GetTickCount() - start, 10000u);
        }
    }
}

TEST_F(GroupTest, TheFileTypeKeysAreWrittenInOrderAndAFailureIsSilent)
{
    EXPECT_TRUE(RegisterConnectionFileType());
    struct Key {
        const char* key;
        const char* value;
    } keys[] = {
        { "Vexil", "Vexil Connection File" },
        { ".qv", "Vexil" },
        { "Vexil\\shell\\open\\command", "pellix.exe %1" },
    };
    for (const Key& k : keys) {
        char value[64] = {};
        // RegQueryValue overwrites the size with the length of the value, so it is set afresh for
        // every key.
        LONG size = sizeof value;
        EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, k.key, value, &size), ERROR_SUCCESS) << k.key;
        EXPECT_STREQ(value, k.value);
    }
    std::string db = tmp.Read("registration.db");
    // The tab ends the key name, so the first search finds "Vexil" itself and not
    // "Vexil\shell\open\command".
    EXPECT_LT(db.find("Vexil\t"), db.find(".qv\t")) << db;

    // A database that cannot be written: the chain stops, no box, the group is still made.
    fs::remove(tmp.File("registration.db"));
    // A directory under the file's name makes the write fail for every user, even one whom a
    // read-only file would not stop.
    fs::create_directory(tmp.File("registration.db"));
    EXPECT_FALSE(RegisterConnectionFileType());
    EXPECT_EQ(CreateProgramGroup(nullptr), 1);
    EXPECT_TRUE(driver.Transcript().empty()) << Transcript();
    EXPECT_EQ(Sent().size(), 8u);
}

} // namespace
} // namespace setuptest
