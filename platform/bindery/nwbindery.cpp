// nwbindery: makes, seeds and lists the bindery store that "nwnetapi.dll" serves. Every
// command is checked whole before the store is touched, and runs as one transaction.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/bindery/nwnetapi.h"
#include "platform/bindery/store.h"

using namespace ktw::nw;

namespace {

// One byte of a segment stays free, so even the longest number is followed by a zero byte in the
// zero-filled segment that SetDialBack writes. CheckOperands spells this limit out as 127 in its
// message, so the two must change together.
constexpr std::size_t kMaxDialBack = kSegmentSize - 1;

// Bad arguments: nothing is opened. A refusal by the store: nothing is written.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Kept apart from UsageError because main answers the two differently: this one ends with exit
// code 1 and no usage text, UsageError with 2 and the usage text. In a seed, Main also adds the
// line's position to this one.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command;
using Runner = void (*)(Store&, const Command&);

// Parse finds the entry whose words open the command line and uses it to sort the remaining words
// into options and operands. The usage text is built from the same entries.
struct Spec {
    const char* words;   // the command's own words
    const char* operands; // for the usage text
    // Operands are counted after the options and their values have been taken out.
    std::size_t minArgs;
    std::size_t maxArgs;
    std::set<std::string> flags;  // options without a value
    std::set<std::string> values; // options with a value
    Runner run;                   // null for init, seed and list, which main runs itself
};

// A parsed command. The spec pointer refers to an element of the constant table kSpecs, so a
// Command can be copied and moved freely.
struct Command {
    const Spec* spec = nullptr;
    std::vector<std::string> args;
    // A flag is stored with an empty value, so test for it with Has and not by its value. An
    // option given twice keeps its last value.
    std::map<std::string, std::string> options;
    std::string where; // "FILE:LINE: " for a seed line
    bool Has(const char* option) const { return options.count(option) != 0; }
};

// ---- The commands on an open store ----

Server NeedServer(Store& s, const std::string& name)
{
    std::optional<Server> server = s.FindServer(name);
    if (!server)
        throw CommandError("no file server " + name);
    return *server;
}

// The result ends in a blank because callers put the name straight behind it. Any type other than
// NW_OT_GROUP reads as a user.
std::string Kind(std::uint16_t type) { return type == NW_OT_GROUP ? "group " : "user "; }

// The type takes part in the lookup: a name that exists just as a group does not pass for a user.
Object NeedObject(Store& s, const Server& server, const std::string& name, std::uint16_t type)
{
    std::optional<Object> o = s.FindObject(server.id, name, type);
    if (!o)
        throw CommandError("no " + Kind(type) + name + " on " + server.name);
    return *o;
}

// A property that is missing and one that exists but is no set are refused with the same message,
// so callers can go straight on to member calls.
Property NeedSet(Store& s, const Object& object, const char* name)
{
    std::optional<Property> p = s.FindProperty(object.id, name);
    if (!p || !p->IsSet())
        throw CommandError(object.name + " has no set " + name);
    return *p;
}

void AddServer(Store& s, const Command& c)
{
    if (s.FindServer(c.args[0]))
        throw CommandError("file server " + c.args[0] + " exists already");
    s.AddServer(c.args[0]);
}

// The sets an object of each kind is made with.
struct MadeSet {
    const char* name;
    std::uint8_t security;
};
// ChangeMember and AddUser look these sets up by the same literal names. A name changed here alone
// would make their lookups fail for newly made objects.
const MadeSet kUserSets[] = {{"GROUPS_I'M_IN", kObjectSecurity}, {"SECURITY_EQUALS", kSecurityEqualsSecurity}};
const MadeSet kGroupSets[] = {{"GROUP_MEMBERS", kObjectSecurity}};

// N is deduced from the table passed in, so users and groups can have different numbers of sets.
// The sets are created without members; the caller adds those using the returned object id.
template <std::size_t N>
std::int64_t MakeObject(Store& s, const Server& server, const std::string& name, std::uint16_t type,
                        const MadeSet (&sets)[N])
{
    if (s.FindObject(server.id, name, type))
        throw CommandError(Kind(type) + name + " exists already on " + server.name);
    const std::int64_t id = s.CreateObject(server.id, name, type, 0, kObjectSecurity);
    for (const MadeSet& set : sets)
        s.CreateProperty(id, set.name, NW_PF_SET, set.security);
    return id;
}

void AddUser(Store& s, const Command& c)
{
    const Server server = NeedServer(s, c.args[0]);
    const std::int64_t user = MakeObject(s, server, c.args[1], NW_OT_USER, kUserSets);
    // Presence decides, not content: --password with an empty word still sets a password, while
    // leaving the option out makes no SetPassword call.
    if (auto pw = c.options.find("--password"); pw != c.options.end())
        s.SetPassword(user, pw->second);
    // The property can be used without a check because MakeObject has just created it from
    // kUserSets. SUPERVISOR must exist on the same server; if it doesn't, the throw comes after
    // the user was made, and Main's uncommitted transaction is what keeps that user out of the
    // store.
    if (c.Has("--supervisor-equal"))
        s.AddMember(s.FindProperty(user, "SECURITY_EQUALS")->id, NeedObject(s, server, "SUPERVISOR", NW_OT_USER).id);
}

void AddGroup(Store& s, const Command& c)
{
    MakeObject(s, NeedServer(s, c.args[0]), c.args[1], NW_OT_GROUP, kGroupSets);
}

// A membership is kept in three sets: the group's members, and the user's groups and equals.
void ChangeMember(Store& s, const Command& c, bool add)
{
    const Server server = NeedServer(s, c.args[0]);
    const Object group = NeedObject(s, server, c.args[1], NW_OT_GROUP);
    const Object user = NeedObject(s, server, c.args[2], NW_OT_USER);
    // The rows hold references to the locals group and user, so the table must not outlive this
    // call.
    const struct {
        const Object& owner;
        const char* set;
        const Object& member;
    } sets[] = {
        {group, "GROUP_MEMBERS", user},
        {user, "GROUPS_I'M_IN", group},
        {user, "SECURITY_EQUALS", group},
    };
    int changed = 0;
    for (const auto& e : sets) {
        const Property p = NeedSet(s, e.owner, e.set);
        // Sets already in the wanted state are passed over, so a membership recorded in part gets
        // completed. If GROUP_MEMBERS lists the user but the other two sets lack the group, an add
        // changes two sets and succeeds. The command is refused just when all three were right
        // beforehand.
        if (s.IsMember(p.id, e.member.id) == add)
            continue;
        if (add)
            s.AddMember(p.id, e.member.id);
        else
            s.RemoveMember(p.id, e.member.id);
        ++changed;
    }
    if (changed == 0)
        throw CommandError(user.name + (add ? " is a member of " : " is no member of ") + group.name + " already");
}

void AddMember(Store& s, const Command& c) { ChangeMember(s, c, true); }
void RemoveMember(Store& s, const Command& c) { ChangeMember(s, c, false); }

void SetDialBack(Store& s, const Command& c)
{
    const Server server = NeedServer(s, c.args[0]);
    const Object user = NeedObject(s, server, c.args[1], NW_OT_USER);
    std::optional<Property> p = s.FindProperty(user.id, "KORVA_DIALBACK");
    // A set holds member objects, not text, so it is neither overwritten nor deleted here.
    if (p && p->IsSet())
        throw CommandError(user.name + "'s KORVA_DIALBACK is a set property");
    // Without NUMBER the command removes the property, and having nothing to remove is an error.
    if (c.args.size() < 3) {
        if (!p)
            throw CommandError(user.name + " has no dial-back number");
        s.DeleteProperty(p->id);
        return;
    }
    // An existing property keeps its id and gets a new value; a new one is made without NW_PF_SET,
    // which is what lets the check above accept it next time.
    const std::int64_t id = p ? p->id : s.CreateProperty(user.id, "KORVA_DIALBACK", 0, kObjectSecurity);
    // The braces zero the whole segment, so a shorter number leaves nothing undefined behind it.
    // CheckOperands has already limited the length, which is why the copy needs no bound of its
    // own.
    Segment value{};
    std::memcpy(value.data(), c.args[2].data(), c.args[2].size());
    s.WriteSegment(id, 1, value, true);
}

void SetStation(Store& s, const Command& c)
{
    const Server server = NeedServer(s, c.args[0]);
    // Stays empty when no USER operand is given; a given user must exist on this very server.
    std::optional<std::int64_t> user;
    if (c.args.size() > 1)
        user = NeedObject(s, server, c.args[1], NW_OT_USER).id;
    const std::vector<StationRow> rows = s.Station();
    bool listed = false;
    for (const StationRow& r : rows)
        listed = listed || r.server.id == server.id;
    // The limit applies to a server not yet in the list. With all kMaxConnections places taken, a
    // server already attached can still get another user or become preferred.
    if (!listed && rows.size() >= kMaxConnections)
        throw CommandError("the workstation is attached to " + std::to_string(kMaxConnections) +
                           " file servers already");
    s.SetStation(server.id, user, c.Has("--preferred"));
}

void AddFault(Store& s, const Command& c)
{
    FaultRow f;
    f.function = c.args[0];
    // The conversions here go unchecked because CheckOperands has run the same text through
    // Number, also with base 0. An option left out keeps the default of FaultRow.
    f.result = static_cast<int>(std::strtol(c.args[1].c_str(), nullptr, 0));
    if (auto it = c.options.find("--skip"); it != c.options.end())
        f.skip = std::strtoll(it->second.c_str(), nullptr, 0);
    if (auto it = c.options.find("--count"); it != c.options.end())
        f.count = std::strtoll(it->second.c_str(), nullptr, 0);
    s.AddFault(f);
}

// Parse takes the first entry that matches, so an entry whose words begin with all the words of an
// earlier one would never be reached. CheckOperands, ParseScript and Main compare these words
// literally; a renamed command must be changed there too.
const Spec kSpecs[] = {
    {"init", "", 0, 0, {}, {}, nullptr},
    {"server add", "NAME", 1, 1, {}, {}, AddServer},
    {"user add", "SERVER NAME [--password PW] [--supervisor-equal]", 2, 2, {"--supervisor-equal"}, {"--password"},
     AddUser},
    {"group add", "SERVER NAME", 2, 2, {}, {}, AddGroup},
    {"member add", "SERVER GROUP USER", 3, 3, {}, {}, AddMember},
    {"member remove", "SERVER GROUP USER", 3, 3, {}, {}, RemoveMember},
    {"dialback", "SERVER USER [NUMBER]", 2, 3, {}, {}, SetDialBack},
    {"station", "SERVER [USER] [--preferred]", 1, 2, {"--preferred"}, {}, SetStation},
    {"fault", "FUNCTION RESULT [--skip N] [--count M]", 2, 2, {}, {"--skip", "--count"}, AddFault},
    {"seed", "FILE", 1, 1, {}, {}, nullptr},
    {"list", "[SERVER]", 0, 1, {}, {}, nullptr},
};

std::string Usage()
{
    std::string u = "usage: nwbindery [--db FILE] COMMAND\ncommands:\n";
    for (const Spec& s : kSpecs)
        u += std::string("  ") + s.words + (*s.operands ? " " : "") + s.operands + "\n";
    return u;
}

// ---- Checking a command's words ----

bool StartsWith(const std::vector<std::string>& words, std::string_view command, std::size_t& used)
{
    // Compares whole words and counts them in used, which tells Parse where the operands start; it
    // has meaning just when the result is true. For "member add", pos 0 to 6 gives "member" and 7
    // to 10 gives "add"; pos then becomes 11, the loop ends and used is 2.
    used = 0;
    std::size_t pos = 0;
    while (pos < command.size()) {
        // The last word has no blank after it, so find gives npos, which min cuts to the end of
        // the command.
        const std::size_t end = std::min(command.find(' ', pos), command.size());
        if (used >= words.size() || words[used] != command.substr(pos, end - pos))
            return false;
        ++used;
        pos = end + 1;
    }
    return true;
}

std::int64_t Number(const std::string& text, const char* what, std::int64_t low, std::int64_t high)
{
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal: "0x10" is 16 and "010"
    // is 8.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // Empty text needs its own test, since strtoll would return 0 with end at the closing NUL. In
    // "12x" end stops at the x, which refuses it.
    if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
        throw UsageError(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ": " + text);
    return v;
}

// Replaces the name by its upper-case form, so the commands look up and create names in one
// spelling however they were typed.
void CheckName(std::string& name, const char* what)
{
    if (!IsValidName(name, kMaxObjectName))
        throw UsageError(std::string(what) + " must be 1 to 47 characters without blanks, control characters, "
                                             "'*' or '?': \"" +
                         name + "\"");
    name = UpperName(name);
}

// The operands of each command, checked as far as the store is not needed.
void CheckOperands(Command& c)
{
    const std::string words = c.spec->words;
    auto& a = c.args;
    if (words == "server add") {
        CheckName(a[0], "a file server's name");
    } else if (words == "user add" || words == "group add" || words == "dialback" || words == "station") {
        CheckName(a[0], "a file server's name");
        if (a.size() > 1)
            CheckName(a[1], words == "group add" ? "a group's name" : "a user's name");
        if (words == "dialback" && a.size() > 2 && (a[2].empty() || a[2].size() > kMaxDialBack))
            throw UsageError("a dial-back number must be 1 to 127 characters");
    } else if (words.rfind("member ", 0) == 0) {
        CheckName(a[0], "a file server's name");
        CheckName(a[1], "a group's name");
        CheckName(a[2], "a user's name");
    } else if (words == "list" && !a.empty()) {
        CheckName(a[0], "a file server's name");
    } else if (words == "fault") {
        bool known = false;
        for (const char* f : kNwNetApiFunctions)
            if (UpperName(f) == UpperName(a[0])) {
                // The table's own spelling replaces what was typed, so AddFault stores the exact
                // function name whatever the case of the operand.
                a[0] = f;
                known = true;
            }
        if (!known)
            throw UsageError("no bindery function " + a[0]);
        Number(a[1], "RESULT", 0, 0xFFFF);
        if (c.Has("--skip"))
            Number(c.options["--skip"], "--skip", 0, 1'000'000'000);
        if (c.Has("--count"))
            Number(c.options["--count"], "--count", 1, 1'000'000'000);
    }
}

Command Parse(const std::vector<std::string>& words)
{
    Command c;
    std::size_t used = 0;
    for (const Spec& s : kSpecs)
        if (StartsWith(words, s.words, used)) {
            c.spec = &s;
            break;
        }
    if (!c.spec)
        throw UsageError(words.empty() ? "no command" : "unknown command: " + words[0]);
    // Options and operands may come in any order after the command's words. The word after a value
    // option is taken as it is, even if it starts with "--"; elsewhere such a word is an unknown
    // option, never an operand.
    for (std::size_t i = used; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (c.spec->flags.count(w)) {
            c.options[w] = "";
        } else if (c.spec->values.count(w)) {
            if (i + 1 >= words.size())
                throw UsageError(w + " needs a value");
            c.options[w] = words[++i];
        } else if (w.rfind("--", 0) == 0) {
            throw UsageError(std::string(c.spec->words) + " takes no option " + w);
        } else {
            c.args.push_back(w);
        }
    }
    // This count must be checked before CheckOperands, which indexes the required operands without
    // looking at the size.
    if (c.args.size() < c.spec->minArgs || c.args.size() > c.spec->maxArgs)
        throw UsageError(std::string("usage: nwbindery ") + c.spec->words + " " + c.spec->operands);
    CheckOperands(c);
    return c;
}

// A seed line's words: blanks separate them, double quotes hold a word with blanks.
std::vector<std::string> SplitLine(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        // A carriage return counts as a blank because the file is read in binary mode, where lines
        // ending in CR LF keep their CR.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string w;
        // A quote is special just at the start of a word, and there is no escape for one inside.
        // The text a"b c" gives the two words a"b and c", while "" gives an empty word.
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                throw UsageError("a quote is not closed");
            w = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                w.push_back(line[i++]);
        }
        words.push_back(w);
    }
    return words;
}

std::vector<Command> ParseScript(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw UsageError("cannot read " + file + ": " + std::strerror(errno));
    std::vector<Command> script;
    std::string line;
    // The count advances in the loop header, so skipped blank and comment lines are included and
    // the reported number matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        try {
            Command c = Parse(SplitLine(line));
            const std::string words = c.spec->words;
            // Refusing seed and list here, and init anywhere but first, keeps commands with a null
            // runner out of the loop in Main. Comment lines may stand before init, as they add
            // nothing to the script.
            if (words == "seed" || words == "list" || (words == "init" && !script.empty()))
                throw UsageError(words == "init" ? "init must be the first command" : words + " is no seed command");
            c.where = file + ":" + std::to_string(number) + ": ";
            script.push_back(std::move(c));
        } catch (const UsageError& e) {
            throw UsageError(file + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    // getline stops at the end of the file and on a read error alike; without this test a script
    // cut short by an error would be run as if complete.
    if (in.bad())
        throw UsageError("cannot read " + file);
    return script;
}

std::unique_ptr<Store> OpenExisting(const std::string& path)
{
    auto store = std::make_unique<Store>();
    std::string why;
    switch (store->Open(path, &why)) {
    case Store::Opened::Store:
        return store;
    case Store::Opened::Missing:
        throw CommandError("no bindery store at " + path + " (nwbindery init makes one)");
    case Store::Opened::Unusable:
        break;
    }
    throw CommandError(path + ": the bindery store is unusable: " + why);
}

int Main(std::vector<std::string> words)
{
    std::string path;
    // --db is recognised as the very first word alone; after the command it is refused like any
    // unknown option.
    if (!words.empty() && words[0] == "--db") {
        if (words.size() < 2 || words[1].empty())
            throw UsageError("--db needs a file");
        path = words[1];
        words.erase(words.begin(), words.begin() + 2);
    } else {
        path = StorePath();
    }
    const Command command = Parse(words);
    const std::string verb = command.spec->words;

    if (verb == "init") {
        Store().Create(path);
        return 0;
    }
    if (verb == "list") {
        std::unique_ptr<Store> store = OpenExisting(path);
        Store::Transaction t(*store, false);
        std::optional<Server> server;
        if (!command.args.empty())
            server = NeedServer(*store, command.args[0]);
        for (const std::string& line : store->List(server))
            std::printf("%s\n", line.c_str());
        return 0;
    }

    // A single command runs as a script of one with an empty position, so it shares the
    // transaction and error handling of a seed.
    std::vector<Command> script;
    if (verb == "seed")
        script = ParseScript(command.args[0]);
    else
        script.push_back(command);

    std::unique_ptr<Store> store;
    bool created = false;
    // init has no runner, so it is carried out here and taken off the script. A script without any
    // command goes the other way and needs an existing store.
    if (!script.empty() && std::string(script.front().spec->words) == "init") {
        store = std::make_unique<Store>();
        store->Create(path);
        // Set after Create has returned: if Create throws, the file at path is not unlinked.
        created = true;
        script.erase(script.begin());
    } else {
        store = OpenExisting(path);
    }
    try {
        // Declared inside the try block, so unwinding destroys the transaction before the handler
        // below releases the store it refers to.
        Store::Transaction t(*store, true);
        for (const Command& c : script) {
            try {
                c.spec->run(*store, c);
            } catch (const CommandError& e) {
                throw CommandError(c.where + e.what());
            }
        }
        t.Commit();
    } catch (...) {
        if (created) { // a seed that fails leaves no store behind
            // The store is released before its file is removed. A store that existed before is
            // left in place, with the transaction uncommitted.
            store.reset();
            ::unlink(path.c_str());
        }
        throw;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Main(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        // UsageError has to be caught ahead of std::exception, its base, or bad arguments would
        // end with code 1 and without the usage text.
        std::fprintf(stderr, "nwbindery: %s\n%s", e.what(), Usage().c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nwbindery: %s\n", e.what());
        return 1;
    }
}
