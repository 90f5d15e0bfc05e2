// The nwbindery tool: what each command puts in the store, as `list` shows it against lines
// written by hand; bad arguments and refused commands leave the store as it was; the sample
// store that ./run seeds.
#include <algorithm>
#include <set>

#include "fixture.h"

namespace {

using ktwtest::BinderyTest;
using ktwtest::Lines;
using ktwtest::RunTool;
using ktwtest::ToolResult;
using Words = std::vector<std::string>;

// Puts the store's path in front of the command. The words come in by value, so the insertion
// works on a copy and the tables below stay as written. With no words the tool still gets a valid
// --db option, which is how the "no command" case gets past the option.
ToolResult Tool(const std::string& db, Words words)
{
    words.insert(words.begin(), {"--db", db});
    return RunTool(words);
}

// Runs one growing scenario. Every step works on the store the steps before it left, so moving or
// dropping a step changes what the later ones must show. A command counts as correct when the full
// listing differs from the previous one by just the lines named for it.
TEST_F(BinderyTest, EachCommandChangesWhatListShows)
{
    ASSERT_EQ(Tool(db, {"init"}).exit, 0);
    // A store that has only been made lists no line at all, so the expected set can start empty.
    EXPECT_EQ(List(), Words{});
    const std::string server = " flag 0x00 security 0x40";
    // The steps give names in mixed case while the expected lines are in capitals: "fs1" has to
    // become FS1. The second server brings three lines, not one, since FS1 gets an object for FS2,
    // FS2 gets one for FS1, and FS2 gets its own.
    const struct {
        Words command;
        // Lines that must be new after the command. Their order here is free, because they go into
        // a sorted set.
        Words added;
        // Lines that must be gone after the command. A line named in neither list has to stay as
        // it was: clearing the preferred mark of BOSS, for example, is written as one line removed
        // and another added.
        Words removed;
    } steps[] = {
        {{"server", "add", "fs1"}, {"FS1 object 4 FS1" + server}, {}},
        {{"server", "add", "FS2"},
         {"FS1 object 4 FS2" + server, "FS2 object 4 FS1" + server, "FS2 object 4 FS2" + server},
         {}},
        {{"user", "add", "FS1", "Supervisor", "--password", "pw"},
         {"FS1 object 1 SUPERVISOR flag 0x00 security 0x31", "FS1 password 1 SUPERVISOR",
          "FS1 property 1 SUPERVISOR GROUPS_I'M_IN set flags 0x02 security 0x31",
          "FS1 property 1 SUPERVISOR SECURITY_EQUALS set flags 0x02 security 0x32"},
         {}},
        {{"user", "add", "fs1", "boss", "--supervisor-equal"},
         {"FS1 object 1 BOSS flag 0x00 security 0x31", "FS1 property 1 BOSS GROUPS_I'M_IN set flags 0x02 security 0x31",
          "FS1 property 1 BOSS SECURITY_EQUALS set flags 0x02 security 0x32",
          "FS1 member 1 BOSS SECURITY_EQUALS 1 SUPERVISOR"},
         {}},
        {{"group", "add", "FS1", "K490_DIALIN"},
         {"FS1 object 2 K490_DIALIN flag 0x00 security 0x31",
          "FS1 property 2 K490_DIALIN GROUP_MEMBERS set flags 0x02 security 0x31"},
         {}},
        {{"member", "add", "FS1", "k490_dialin", "BOSS"},
         {"FS1 member 2 K490_DIALIN GROUP_MEMBERS 1 BOSS", "FS1 member 1 BOSS GROUPS_I'M_IN 2 K490_DIALIN",
          "FS1 member 1 BOSS SECURITY_EQUALS 2 K490_DIALIN"},
         {}},
        {{"dialback", "FS1", "BOSS", "555 1234"},
         {"FS1 property 1 BOSS KORVA_DIALBACK item flags 0x00 security 0x31", "FS1 dialback BOSS 555 1234"},
         {}},
        {{"dialback", "FS1", "BOSS", "9,555"}, {"FS1 dialback BOSS 9,555"}, {"FS1 dialback BOSS 555 1234"}},
        // Leaving a group keeps the dial-back number.
        {{"member", "remove", "FS1", "K490_DIALIN", "BOSS"},
         {},
         {"FS1 member 2 K490_DIALIN GROUP_MEMBERS 1 BOSS", "FS1 member 1 BOSS GROUPS_I'M_IN 2 K490_DIALIN",
          "FS1 member 1 BOSS SECURITY_EQUALS 2 K490_DIALIN"}},
        {{"dialback", "FS1", "BOSS"},
         {},
         {"FS1 property 1 BOSS KORVA_DIALBACK item flags 0x00 security 0x31", "FS1 dialback BOSS 9,555"}},
        {{"station", "FS1", "BOSS", "--preferred"}, {"FS1 station BOSS preferred"}, {}},
        {{"station", "FS2", "--preferred"},
         {"FS2 station preferred", "FS1 station BOSS"},
         {"FS1 station BOSS preferred"}},
        {{"station", "FS1"}, {"FS1 station"}, {"FS1 station BOSS"}},
        {{"fault", "addbinderyobjecttoset", "233", "--skip", "1", "--count", "2"},
         {"fault AddBinderyObjectToSet 233 skip 1 count 2"},
         {}},
        {{"fault", "GetConnectionNumber", "0x10"}, {"fault GetConnectionNumber 16 skip 0 count 1"}, {}},
    };
    // The listing the store should give at this moment, carried from step to step. The set keeps
    // the lines in string order, and the comparison below depends on List() giving that same
    // order.
    std::set<std::string> expected;
    for (const auto& step : steps) {
        // Names the step in a failure message. It reads two words, so a command in the table needs
        // at least two.
        SCOPED_TRACE(step.command[0] + " " + step.command[1]);
        const ToolResult r = Tool(db, step.command);
        // Stops the test at the first command that fails, because later steps would then be
        // compared with a store they were not written for.
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, "");
        // erase gives 1 only if the line was expected until now, so a misspelt line in the table
        // fails here and is not passed over. For the second dialback step the line with 555 1234
        // goes out and the one with 9,555 comes in, while the property line, named in neither
        // list, stays.
        for (const std::string& line : step.removed)
            ASSERT_EQ(expected.erase(line), 1u) << line;
        expected.insert(step.added.begin(), step.added.end());
        // Compares the whole listing and not just the new lines, so a side effect on another user,
        // group or server shows up as well.
        EXPECT_EQ(List(), Words(expected.begin(), expected.end()));
    }
    // With a server's name the listing is cut down to that server, and the name may be in small
    // letters. FS2 is still preferred here because the later station command for FS1 came without
    // --preferred.
    EXPECT_EQ(List("fs2"), (Words{"FS2 object 4 FS1" + server, "FS2 object 4 FS2" + server, "FS2 station preferred"}));
}

// A store with enough in it for each kind of refusal: names that are taken, a membership to repeat
// and a preferred station.
class ToolRefusal : public BinderyTest {
protected:
    void SetUp() override
    {
        // The gaps matter as much as the entries. SALES has no members, ANN has no dial-back
        // number, and FS2 has no SUPERVISOR. Filling one of them in would turn a refusal below
        // into a success.
        Seed("init\nserver add FS1\nserver add FS2\nuser add FS1 SUPERVISOR\nuser add FS1 JOE\nuser add FS1 ANN\n"
             "group add FS1 K490_DIALIN\ngroup add FS1 SALES\nmember add FS1 K490_DIALIN JOE\n"
             "dialback FS1 JOE 5551234\nstation FS1 SUPERVISOR --preferred\n");
    }
};

// Runs all cases against one and the same store. This works because a refused command must change
// nothing, so no case can disturb the next.
TEST_F(ToolRefusal, BadArgumentsAndRefusedCommandsLeaveTheStoreUntouched)
{
    // The third line lacks the user's name. The two lines before it are valid, so the test also
    // shows that nothing of them is kept.
    temp.Write("bad-syntax.txt", "server add FS3\nuser add FS3 AL\nuser add FS3\n");
    temp.Write("bad-late.txt", "server add FS3\n# a comment\n\nuser add FS3 AL\nmember add FS3 NOGROUP AL\n");
    temp.Write("with-list.txt", "server add FS3\nlist\n");
    temp.Write("with-init.txt", "init\nserver add FS3\n");
    temp.Write("open-quote.txt", "dialback FS1 JOE \"555\n");
    // One character over the limit of 47 for a name. The dial-back number below is likewise one
    // over its limit of 127.
    const std::string tooLong(48, 'N');
    const std::string longNumber(128, '5');
    // In this table exit code 2 goes with words or seed files that are wrong in themselves, and 1
    // with well-formed commands that the contents of the store rule out. So "server add" without a
    // name gives 2, and adding FS1 a second time gives 1.
    const struct {
        Words words;
        int exit;
        // A piece of the error text, searched for anywhere in it, so it may leave out the path or
        // the rest of a usage line.
        const char* message;
    } cases[] = {
        {{}, 2, "no command"},
        {{"frobnicate"}, 2, "unknown command: frobnicate"},
        {{"server"}, 2, "unknown command: server"},
        {{"server", "add"}, 2, "usage: nwbindery server add NAME"},
        {{"server", "add", "FS9", "extra"}, 2, "usage: nwbindery server add NAME"},
        {{"server", "add", "fs1"}, 1, "file server FS1 exists already"},
        {{"server", "add", tooLong}, 2, "1 to 47 characters"},
        {{"server", "add", "BAD*"}, 2, "1 to 47 characters"},
        {{"user", "add", "FS9", "AL"}, 1, "no file server FS9"},
        {{"user", "add", "FS1", "AL", "--password"}, 2, "--password needs a value"},
        {{"user", "add", "FS1", "AL", "--bogus"}, 2, "user add takes no option --bogus"},
        {{"user", "add", "FS1", "joe"}, 1, "user JOE exists already on FS1"},
        // The user would be made before its equal is looked for: the whole command goes.
        {{"user", "add", "FS2", "AL", "--supervisor-equal"}, 1, "no user SUPERVISOR on FS2"},
        {{"group", "add", "FS1", "SALES"}, 1, "group SALES exists already on FS1"},
        {{"member", "add", "FS1", "K490_DIALIN", "JOE"}, 1, "JOE is a member of K490_DIALIN already"},
        {{"member", "remove", "FS1", "SALES", "JOE"}, 1, "JOE is no member of SALES already"},
        {{"member", "add", "FS1", "NOGROUP", "JOE"}, 1, "no group NOGROUP on FS1"},
        {{"member", "add", "FS1", "SALES", "NOBODY"}, 1, "no user NOBODY on FS1"},
        {{"member", "add", "FS1", "SALES"}, 2, "usage: nwbindery member add SERVER GROUP USER"},
        {{"dialback", "FS1", "ANN"}, 1, "ANN has no dial-back number"},
        {{"dialback", "FS1", "JOE", longNumber}, 2, "1 to 127 characters"},
        {{"dialback", "FS1", "SALES", "5"}, 1, "no user SALES on FS1"},
        {{"station", "FS9"}, 1, "no file server FS9"},
        {{"station", "FS1", "NOBODY"}, 1, "no user NOBODY on FS1"},
        {{"station", "FS1", "JOE", "--preferred", "extra"}, 2, "usage: nwbindery station"},
        {{"fault", "NoSuchFunction", "1"}, 2, "no bindery function NoSuchFunction"},
        {{"fault", "ScanBinderyObject", "abc"}, 2, "RESULT must be a number from 0 to 65535"},
        {{"fault", "ScanBinderyObject", "70000"}, 2, "RESULT must be a number"},
        {{"fault", "ScanBinderyObject", "1", "--skip", "-1"}, 2, "--skip must be a number"},
        {{"fault", "ScanBinderyObject", "1", "--count", "0"}, 2, "--count must be a number"},
        {{"list", "FS9"}, 1, "no file server FS9"},
        {{"init"}, 1, "the file exists already"},
        {{"seed", temp.File("nowhere.txt")}, 2, "cannot read"},
        {{"seed", temp.File("bad-syntax.txt")}, 2, "bad-syntax.txt:3: usage: nwbindery user add"},
        {{"seed", temp.File("bad-late.txt")}, 1, "bad-late.txt:5: no group NOGROUP on FS3"},
        {{"seed", temp.File("with-list.txt")}, 2, "with-list.txt:2: list is no seed command"},
        {{"seed", temp.File("with-init.txt")}, 1, "the file exists already"},
        {{"seed", temp.File("open-quote.txt")}, 2, "open-quote.txt:1: a quote is not closed"},
    };
    // Read once before the loop, so a change made by a case is reported at that case.
    const std::string before = temp.Read("bindery.db");
    const Words listed = List();
    for (const auto& c : cases) {
        std::string words;
        // Cuts each word to 20 characters, which keeps the 128 digit number from flooding the
        // failure message.
        for (const std::string& w : c.words)
            words += w.substr(0, 20) + " ";
        SCOPED_TRACE(words);
        const ToolResult r = Tool(db, c.words);
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Compares the raw bytes of the file. This is stricter than a listing, since it also
        // notices a store that was written again with the same visible contents.
        EXPECT_EQ(temp.Read("bindery.db"), before);
    }
    EXPECT_EQ(List(), listed);
    // Calls RunTool directly, because Tool() would supply the file name whose absence is tested.
    const ToolResult noFile = RunTool({"--db"});
    EXPECT_EQ(noFile.exit, 2);
    EXPECT_NE(noFile.err.find("--db needs a file"), std::string::npos);
}

// Without a store a command must fail and leave no file behind. Each case depends on the one
// before it having done so, since they share the same path.
TEST_F(BinderyTest, ToolCommandsOnAMissingStoreMakeNothing)
{
    temp.Write("no-init.txt", "server add FS1\n");
    temp.Write("fails.txt", "init\nserver add FS1\nuser add FS2 JOE\n");
    const struct {
        Words words;
        const char* message;
    } cases[] = {
        {{"list"}, "no bindery store at"},
        {{"server", "add", "FS1"}, "nwbindery init makes one"},
        {{"seed", temp.File("no-init.txt")}, "no bindery store at"},
        // A seed that makes the store and then fails takes the new file away again.
        {{"seed", temp.File("fails.txt")}, "fails.txt:3: no file server FS2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const ToolResult r = Tool(db, c.words);
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(db));
        // The file beside the store counts as a leftover too, so cleaning up the main file alone
        // is not enough.
        EXPECT_FALSE(std::filesystem::exists(db + "-journal"));
    }
    // A file of another kind is named as unusable and kept.
    temp.Write("bindery.db", "not a database");
    const ToolResult r = Tool(db, {"server", "add", "FS1"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("the bindery store is unusable"), std::string::npos) << r.err;
    // The contents must survive: a wrong path given to the tool may not cost the user the file
    // found there.
    EXPECT_EQ(temp.Read("bindery.db"), "not a database");
}

// Makes nine servers but attaches the station to the first eight, so S9 exists and the limit is
// the one reason left for refusing it.
TEST_F(BinderyTest, TheToolAttachesTheStationToAtMostEightServers)
{
    std::string script = "init\n";
    for (int i = 1; i <= 9; ++i)
        script += "server add S" + std::to_string(i) + "\n";
    for (int i = 1; i <= 8; ++i)
        script += "station S" + std::to_string(i) + "\n";
    Seed(script);
    const ToolResult r = Tool(db, {"station", "S9"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("attached to 8 file servers already"), std::string::npos) << r.err;
    // A server listed already is changed, not added.
    EXPECT_EQ(Tool(db, {"station", "S3", "--preferred"}).exit, 0);
    // S3 is third both by name and by order of attachment. The number 3 shows that making it
    // preferred kept its place and did not move it to the end of the list.
    EXPECT_EQ(Lib().GetConnectionNumber(), 3);
}

TEST_F(BinderyTest, TheSampleStoreIsWhatRunStartsOn)
{
    // No store has been made at this point, and a seed without init is refused on a missing store,
    // so the sample file has to begin by making one.
    const ToolResult r = Tool(db, {"seed", std::string(KTW_SOURCE_DIR) + "/data/bindery-sample.txt"});
    ASSERT_EQ(r.exit, 0) << r.err;
    const Words fs1 = List("FS1");
    for (const char* line : {
             "FS1 object 4 FS1 flag 0x00 security 0x40",
             "FS1 object 4 FS2 flag 0x00 security 0x40",
             "FS1 object 1 SUPERVISOR flag 0x00 security 0x31",
             "FS1 password 1 SUPERVISOR",
             "FS1 object 2 K490_DIALIN flag 0x00 security 0x31",
             "FS1 object 2 K490_DIALOUT flag 0x00 security 0x31",
             "FS1 member 2 K490_DIALIN GROUP_MEMBERS 1 JOE",
             "FS1 member 2 K490_DIALOUT GROUP_MEMBERS 1 BOB",
             "FS1 dialback JOE 5551234",
             "FS1 station SUPERVISOR preferred",
         }) {
        // Looks for single lines and does not compare the whole listing, so the sample may gain
        // users and groups without breaking this test.
        EXPECT_NE(std::find(fs1.begin(), fs1.end(), line), fs1.end()) << line;
    }
    // FS2 has no partner groups yet.
    for (const std::string& line : List("FS2"))
        EXPECT_EQ(line.find("K490_"), std::string::npos) << line;
    // The library over it: attached to FS1 as the supervisor, both groups there.
    auto& lib = Lib();
    // Nobody has logged in through the library here: the user comes from the preferred station
    // line of the store.
    EXPECT_EQ(lib.LoggedIn(), "SUPERVISOR");
    // The servers are compared exactly, the groups below by search: a further server in the sample
    // fails this test, a further group does not.
    EXPECT_EQ(lib.Scan("*", NW_OT_FILE_SERVER), (Words{"FS1", "FS2"}));
    const Words groups = lib.Scan("*", NW_OT_GROUP);
    EXPECT_NE(std::find(groups.begin(), groups.end(), "K490_DIALIN"), groups.end());
    EXPECT_NE(std::find(groups.begin(), groups.end(), "K490_DIALOUT"), groups.end());
    EXPECT_EQ(lib.LoginToFileServer("SUPERVISOR", NW_OT_USER, "netware"), 0);
}

} // namespace
