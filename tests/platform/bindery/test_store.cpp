// The store behind the library: where it is, a missing one, a file of another kind, the
// owner-only file, the password digests (checked with openssl), names that look like SQL, and
// the fault rows that make a function fail.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "fixture.h"

namespace {

using ktwtest::BinderyTest;
using ktwtest::RunCommand;
using ktwtest::RunTool;
using ktwtest::ShellQuote;

// Checks what lies beneath the library's calls by looking at the store from outside: its file mode
// and bytes, its rows through the sqlite3 shell, and the descriptors the process holds. Most tests
// prepare a store with a script or the tool, then compare the library's answers. Where the path or
// the whole file changes, the library is unloaded first. This script gives FS1 four users, the
// group SALES without members and a dial-back number for JOE, with the station logged in as
// SUPERVISOR; the counts below rest on it.
const char* const kOneServer = "init\nserver add FS1\nuser add FS1 SUPERVISOR\nuser add FS1 JOE\nuser add FS1 ANN\n"
                               "user add FS1 BOB\ngroup add FS1 SALES\ndialback FS1 JOE 5551234\n"
                               "station FS1 SUPERVISOR --preferred\n";

// Needs the sqlite3 shell on the path. Errors are joined to the output, so for a statement that
// gives no rows an empty result means success.
std::string Sql(const std::string& db, const std::string& sql)
{
    return RunCommand("sqlite3 -batch " + ShellQuote(db) + " " + ShellQuote(sql) + " 2>&1");
}

// The descriptors of this process open on file.
int OpenDescriptors(const std::string& file)
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A link that cannot be read gives an empty path and is not counted. The comparison is by
        // path text, so file has to be the full path with no symbolic links in it.
        if (std::filesystem::read_symlink(e.path(), ec) == file)
            ++n;
    }
    return n;
}

TEST_F(BinderyTest, FreeingTheLibraryClosesTheStore)
{
    Seed(kOneServer);
    // Seeding leaves no descriptor behind, so the one counted after the first call belongs to the
    // library, which keeps the store open between calls.
    EXPECT_EQ(OpenDescriptors(db), 0);
    EXPECT_EQ(Lib().GetConnectionNumber(), 1);
    EXPECT_EQ(OpenDescriptors(db), 1);
    Unload();
    EXPECT_EQ(OpenDescriptors(db), 0);
}

TEST_F(BinderyTest, AFaultRowAnswersItsResultAfterSkipForCountCalls)
{
    // Gives back a call to be made later, so that a table row can hold a series of them. Only the
    // pointer user is copied; the literals passed in live long enough.
    auto add = [this](const char* user) {
        return [this, user] {
            return Lib().AddBinderyObjectToSet("SALES", NW_OT_GROUP, "GROUP_MEMBERS", user, NW_OT_USER);
        };
    };
    auto number = [this] { return static_cast<int>(Lib().GetConnectionNumber()); };
    auto scanned = [this] { return static_cast<int>(Lib().Scan("*", NW_OT_USER).size()); };
    auto login = [this] { return Lib().LoginToFileServer("ANN", NW_OT_USER, ""); };
    // ReadText gives an error as text, so a failure shows as -1 and not as the code from the fault
    // row.
    auto read = [this] {
        return Lib().ReadText("JOE", NW_OT_USER, "KORVA_DIALBACK") == "5551234" ? 0 : -1;
    };
    // JOE is not in SALES, so a call that no fault row answers gives NW_NO_SUCH_MEMBER.
    auto inSet = [this] {
        return Lib().IsBinderyObjectInSet("SALES", NW_OT_GROUP, "GROUP_MEMBERS", "JOE", NW_OT_USER);
    };
    // Without --skip a row starts at the first call, and without --count it covers one call. In
    // the first case JOE is skipped, ANN and BOB get 0xFE, and the fourth call is real again.
    // Function names match without regard to case, as readpropertyvalue shows. In the last case
    // the second row also counts the call that the first row answered, so with two skipped it
    // answers the third.
    const struct {
        const char* faults;
        std::vector<std::function<int()>> calls;
        std::vector<int> results;
    } cases[] = {
        // A faulted call changes nothing: ANN's second add is her first.
        {"fault AddBinderyObjectToSet 0xFE --skip 1 --count 2\n",
         {add("JOE"), add("ANN"), add("BOB"), add("ANN")},
         {0, 0xFE, 0xFE, 0}},
        {"fault GetConnectionNumber 0\n", {number, number, number}, {0, 1, 1}},
        // The third call of a scan fails, so the first scan ends after two users.
        {"fault ScanBinderyObject 255 --skip 2\n", {scanned, scanned}, {2, 4}},
        {"fault LoginToFileServer 0xFF --count 2\n", {login, login, login}, {0xFF, 0xFF, 0}},
        {"fault readpropertyvalue 236\n", {read, read}, {-1, 0}},
        // Each row counts the calls by itself.
        {"fault IsBinderyObjectInSet 1\nfault IsBinderyObjectInSet 2 --skip 2\n",
         {inSet, inSet, inSet, inSet},
         {1, NW_NO_SUCH_MEMBER, 2, NW_NO_SUCH_MEMBER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        // Each case needs a new store: members added and fault rows left by the case before would
        // change the results.
        Reseed(std::string(kOneServer) + c.faults);
        std::vector<int> results;
        for (const auto& call : c.calls)
            results.push_back(call());
        EXPECT_EQ(results, c.results);
    }
}

TEST_F(BinderyTest, AMissingStoreIsAStationAttachedToNothing)
{
    // Nothing was seeded, so the library meets a path with no file.
    auto& lib = Lib();
    EXPECT_EQ(lib.Scan("*", NW_OT_FILE_SERVER), std::vector<std::string>{});
    EXPECT_EQ(lib.GetConnectionNumber(), 0);
    std::uint16_t id = 77;
    // Attaching looks for the server by name and finds none, while the calls below need a
    // connection that was not made, hence the two different codes.
    EXPECT_EQ(lib.AttachToFileServer("FS1", &id), NW_NO_SUCH_OBJECT);
    EXPECT_EQ(lib.GetConnectionID("FS1", &id), NW_NOT_ATTACHED);
    EXPECT_EQ(lib.CreateBinderyObject("NEW", NW_OT_GROUP, 0, 0x31), NW_NOT_ATTACHED);
    EXPECT_EQ(lib.LoggedIn(), "error " + std::to_string(NW_NOT_ATTACHED));
    // Nothing was made: the folder holds only the library's copy.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(temp.Path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files.size(), 1u);
    // rfind with position 0 looks only at the start of the name, so the rest of it may vary.
    EXPECT_EQ(files[0].rfind("nwnetapi-", 0), 0u);
}

TEST_F(BinderyTest, TheDefaultStoreIsInTheConfigurationFolder)
{
    const std::string root = temp.Path();
    // Each row drops the setting that won before: KTW_CONFIG_DIR goes first, then XDG_CONFIG_HOME,
    // then HOME. The first names the folder itself; k490 is added to the second and .config/k490
    // to the third.
    const struct {
        const char* config;
        const char* xdg;
        const char* home;
        std::string store;
    } cases[] = {
        {"cfg", "xdg", "home", root + "/cfg/bindery.db"},
        {nullptr, "xdg", "home", root + "/xdg/k490/bindery.db"},
        {nullptr, nullptr, "home", root + "/home/.config/k490/bindery.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        // Unloaded before the variables change, so that the next Lib() starts with the new ones.
        Unload();
        temp.Save("KTW_BINDERY_DB", nullptr);
        temp.Save("KTW_CONFIG_DIR", c.config ? (root + "/" + c.config).c_str() : nullptr);
        temp.Save("XDG_CONFIG_HOME", c.xdg ? (root + "/" + c.xdg).c_str() : nullptr);
        temp.Save("HOME", c.home ? (root + "/" + c.home).c_str() : nullptr);
        // A missing store makes no folder.
        EXPECT_EQ(Lib().GetConnectionNumber(), 0);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(c.store).parent_path()));
        // No --db is given: the tool has to arrive at the same default path as the library, or the
        // reload below would not find the station.
        for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
                 {"init"}, {"server", "add", "FS1"}, {"station", "FS1", "--preferred"}}) {
            ASSERT_EQ(RunTool(words).exit, 0);
        }
        EXPECT_TRUE(std::filesystem::exists(c.store));
        EXPECT_EQ(Reload().GetConnectionNumber(), 1);
    }
}

TEST_F(BinderyTest, AFileOfAnotherKindAnswersEveryCallWithAFailure)
{
    // SQLite takes a file of no bytes as a valid empty database, so that row can be told from a
    // store only by its lack of tables. The text row is no database at all.
    const struct {
        const char* what;
        const char* sql; // made by the sqlite3 shell, else the text is the file
        const char* text;
    } cases[] = {
        {"text", nullptr, "not a database\n"},
        {"another schema version", "CREATE TABLE meta(version INTEGER); INSERT INTO meta VALUES (2);", nullptr},
        {"no meta table", "CREATE TABLE servers(name TEXT); INSERT INTO servers VALUES ('FS1');", nullptr},
        {"an empty file", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Unload();
        std::filesystem::remove(db);
        if (c.sql)
            ASSERT_EQ(Sql(db, c.sql), "");
        else
            temp.Write("bindery.db", c.text);
        const std::string before = temp.Read("bindery.db");
        // Capturing starts before the library is loaded again, so a message given while loading
        // would be caught as well.
        testing::internal::CaptureStderr();
        auto& lib = Lib();
        std::uint32_t id = 0xFFFFFFFF;
        // name and conn start with values that show whether a failing call clears them: x has to
        // become empty and 77 has to become 0.
        char name[48] = "x";
        EXPECT_EQ(lib.ScanBinderyObject("*", NW_OT_USER, &id, name, nullptr, nullptr, nullptr, nullptr),
                  NW_STORE_UNUSABLE);
        EXPECT_STREQ(name, "");
        std::uint16_t conn = 77;
        EXPECT_EQ(lib.AttachToFileServer("FS1", &conn), NW_STORE_UNUSABLE);
        EXPECT_EQ(conn, 0);
        EXPECT_EQ(lib.GetConnectionID("FS1", &conn), NW_STORE_UNUSABLE);
        // This function returns a number and not a code, so an unusable store looks the same as no
        // connection.
        EXPECT_EQ(lib.GetConnectionNumber(), 0);
        EXPECT_EQ(lib.LoginToFileServer("SUPERVISOR", NW_OT_USER, ""), NW_STORE_UNUSABLE);
        EXPECT_EQ(lib.CreateBinderyObject("NEW", NW_OT_GROUP, 0, 0x31), NW_STORE_UNUSABLE);
        EXPECT_EQ(lib.ReadText("JOE", NW_OT_USER, "KORVA_DIALBACK"), "error " + std::to_string(NW_STORE_UNUSABLE));
        const std::string err = testing::internal::GetCapturedStderr();
        // The whole series of failing calls may give one line in total, not one for each call.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(db), std::string::npos) << err;
        EXPECT_EQ(temp.Read("bindery.db"), before);
    }
}

TEST_F(BinderyTest, TheStoreIsCreatedOwnerOnly)
{
    // With a mask of 0 the system takes no mode bits away, so 0600 and 0700 below have to come
    // from the tool itself. The old mask is put back before the first ASSERT, which on failure
    // would leave the test and keep the open mask for the rest of the process.
    const mode_t old = ::umask(0);
    const std::string nested = temp.File("new/folder/bindery.db");
    const ktwtest::ToolResult r = RunTool({"--db", nested, "init"});
    const ktwtest::ToolResult r2 = RunTool({"--db", db, "init"});
    ::umask(old);
    ASSERT_EQ(r.exit, 0) << r.err;
    ASSERT_EQ(r2.exit, 0) << r2.err;
    struct stat st {};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    // st_mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(temp.File("new/folder").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Writes through the library keep it so.
    ASSERT_EQ(RunTool({"--db", db, "server", "add", "FS1"}).exit, 0);
    ASSERT_EQ(RunTool({"--db", db, "user", "add", "FS1", "SUPERVISOR"}).exit, 0);
    ASSERT_EQ(RunTool({"--db", db, "station", "FS1", "SUPERVISOR", "--preferred"}).exit, 0);
    ASSERT_EQ(Lib().CreateBinderyObject("NEW", NW_OT_GROUP, 0, 0x31), 0);
    ASSERT_EQ(::stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BinderyTest, APasswordIsKeptAsASaltedDigestNeverAsText)
{
    // The passwords differ only in case and count as the same one, so the differing digests
    // checked below come from the salts.
    Seed("init\nserver add FS1\nuser add FS1 JOE --password \"open Sesame\"\n"
         "user add FS1 ANN --password \"OPEN SESAME\"\nstation FS1 --preferred\n");
    // The shell puts | between columns, which the loop splits on: f holds name, salt, iterations
    // and digest in that order.
    const std::vector<std::string> rows = ktwtest::Lines(
        Sql(db, "SELECT o.name, hex(w.salt), w.iterations, hex(w.digest) FROM passwords w "
                "JOIN objects o ON o.id = w.object ORDER BY o.name"));
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> salts, digests;
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        std::vector<std::string> f;
        std::stringstream ss(row);
        for (std::string part; std::getline(ss, part, '|');)
            f.push_back(part);
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[1].size(), 32u); // 16 bytes of salt
        EXPECT_EQ(f[3].size(), 64u); // a SHA-256 digest
        // PBKDF2-HMAC-SHA256 of the upper-cased password, as openssl computes it.
        std::string kdf = RunCommand("openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:'OPEN SESAME' "
                                     "-kdfopt hexsalt:" +
                                     f[1] + " -kdfopt iter:" + f[2] + " PBKDF2");
        // openssl prints the bytes as AB:CD and ends the line; without colons and line end the
        // text has the same form as SQLite's upper-case hex().
        kdf.erase(std::remove_if(kdf.begin(), kdf.end(), [](char ch) { return ch == ':' || ch == '\n'; }),
                  kdf.end());
        EXPECT_EQ(kdf, f[3]);
        salts.push_back(f[1]);
        digests.push_back(f[3]);
    }
    EXPECT_NE(salts[0], salts[1]);
    EXPECT_NE(digests[0], digests[1]);
    // Both forms are looked for: the password as typed for JOE and the upper-case one that goes
    // into the digest.
    const std::string bytes = temp.Read("bindery.db");
    EXPECT_EQ(bytes.find("open Sesame"), std::string::npos);
    EXPECT_EQ(bytes.find("OPEN SESAME"), std::string::npos);
    EXPECT_EQ(Lib().LoginToFileServer("ANN", NW_OT_USER, "open sesame"), 0);
}

TEST_F(BinderyTest, NamesThatLookLikeSqlAreKeptAsText)
{
    Seed(kOneServer);
    // The name has no space, * or ?, since those are refused in names, and it is upper case
    // already, so the scan gives it back unchanged.
    const char* name = "X');DELETE-FROM-OBJECTS;--";
    ASSERT_EQ(Lib().CreateBinderyObject(name, NW_OT_GROUP, 0, 0x31), 0);
    ASSERT_EQ(Lib().CreateProperty(name, NW_OT_GROUP, "A'B\"C", NW_PF_SET, 0x31), 0);
    ASSERT_EQ(Lib().AddBinderyObjectToSet(name, NW_OT_GROUP, "a'b\"c", "JOE", NW_OT_USER), 0);
    EXPECT_EQ(Lib().Scan("X'*", NW_OT_GROUP), std::vector<std::string>{name});
    // Type 1 is a user. The four from the seed are still there, so the DELETE inside the name did
    // not run.
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM objects WHERE type = 1"), "4\n");
    // Two quotes inside an SQL string stand for one, so the pattern is A'B followed by anything.
    EXPECT_EQ(Sql(db, "SELECT name FROM properties WHERE name LIKE 'A''B%'"), "A'B\"C\n");
    ASSERT_EQ(RunTool({"--db", db, "group", "add", "FS1", "O'BRIEN"}).exit, 0);
    EXPECT_EQ(Lib().Scan("O'*", NW_OT_GROUP), std::vector<std::string>{"O'BRIEN"});
}

} // namespace
