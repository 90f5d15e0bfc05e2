// The "Progman" DDE server: Program Manager commands parsed and turned into directory
// entries, menu files and desktop entries of the freedesktop menu.
#include "platform/setupsys/progman.h"

#include "platform/win/dospath.h"
#include "platform/win/system.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Runs Program Manager command text: ProgmanExecute parses it into Command records and hands each
// to a function from kHandlers, which writes the group's .directory and .menu files and the items'
// .desktop files. CreateGroup or ShowGroup must come first, since AddItem and ReplaceItem work on
// g_currentGroup. The files on disk are the only record of groups and items; MenuItems reads the
// list back from the menu file before each change. g_behaviour can make calls fail on purpose, and
// g_transcript keeps what was sent.
ktw::ProgmanBehaviour g_behaviour;
std::vector<ktw::ProgmanCommand> g_transcript;
// Counts every execute, refused ones included, and is raised before it is compared, so the first
// call is number 1.
int g_executes = 0;
// Empty until a group is created or shown. The group's files may vanish later, so AddItem checks
// them again.
std::string g_currentGroup;

struct Command {
    std::string name;
    std::vector<std::string> args;
};

void SkipBlanks(const std::string& s, std::size_t& i)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
        ++i;
    }
}

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return s.substr(b, e - b);
}

// "[Name (a, "b, c", d)]..." into commands; false when the text is not well formed.
bool Parse(const std::string& s, std::vector<Command>& out)
{
    std::size_t i = 0;
    SkipBlanks(s, i);
    // Commands are appended as they are read, so after a false return out may still hold the
    // earlier ones.
    while (i < s.size()) {
        if (s[i] != '[') {
            return false;
        }
        ++i;
        SkipBlanks(s, i);
        Command c;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
            c.name += s[i++];
        }
        if (c.name.empty()) {
            return false;
        }
        SkipBlanks(s, i);
        if (i < s.size() && s[i] == '(') {
            ++i;
            std::string arg;
            // Set once the argument has had a quoted part; its blanks are then kept, while blanks
            // after the closing quote are dropped.
            bool quoted = false;
            for (;;) {
                if (i >= s.size()) {
                    return false;
                }
                char ch = s[i++];
                if (ch == '"') {
                    if (Trim(arg).empty()) {
                        arg.clear(); // blanks before the quote
                    }
                    // Everything up to the next quote is taken literally, commas and brackets
                    // included. There is no escape for a quote inside.
                    std::size_t close = s.find('"', i);
                    if (close == std::string::npos) {
                        return false;
                    }
                    arg += s.substr(i, close - i);
                    i = close + 1;
                    quoted = true;
                } else if (ch == ',' || ch == ')') {
                    // For ( "b, c" , d ) this stores "b, c" untouched and then "d" trimmed.
                    c.args.push_back(quoted ? arg : Trim(arg));
                    arg.clear();
                    quoted = false;
                    if (ch == ')') {
                        break;
                    }
                } else if (!(quoted && std::isspace(static_cast<unsigned char>(ch)))) {
                    arg += ch;
                }
            }
            // Empty brackets produce one empty argument, which is turned into none so that "()"
            // equals no brackets at all.
            if (c.args.size() == 1 && c.args[0].empty()) {
                c.args.clear();
            }
        }
        SkipBlanks(s, i);
        if (i >= s.size() || s[i] != ']') {
            return false;
        }
        ++i;
        SkipBlanks(s, i);
        out.push_back(std::move(c));
    }
    // Text with no command, such as blanks alone, counts as malformed.
    return !out.empty();
}

// Makes a file name part: letters and digits in lower case, each run of other characters as one
// dash, none at the ends. "Main Tools (2)" becomes "main-tools-2"; a name with nothing usable
// becomes "item". The same name must always give the same slug, as that is how ReplaceItem finds
// what AddItem wrote.
std::string Slug(const std::string& s)
{
    std::string out;
    for (unsigned char ch : s) {
        if (std::isalnum(ch) && ch < 0x80) {
            out += static_cast<char>(std::tolower(ch));
        } else if (!out.empty() && out.back() != '-') {
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '-') {
        out.pop_back();
    }
    return out.empty() ? std::string("item") : out;
}

// Texts of the system are CP1252; desktop files are UTF-8.
std::string Utf8(const std::string& s)
{
    static const unsigned short k80[32] = { 0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                            0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178 };
    std::string out;
    for (unsigned char ch : s) {
        // Only 0x80 to 0x9F need the table; other bytes equal their code points. 0x80 becomes
        // U+20AC and is written as E2 82 AC, while 0xE9 takes two bytes, C3 A9.
        unsigned cp = ch >= 0x80 && ch < 0xA0 ? k80[ch - 0x80] : ch;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// A value of a desktop entry: newlines, tabs and backslashes escaped.
std::string EntryValue(const std::string& s)
{
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += ch;
        }
    }
    return out;
}

// One argument of Exec in double quotes, with the characters that quoting requires
// escaped and '%' doubled (it starts field codes).
std::string ExecArgument(const std::string& arg)
{
    // The text 50% $x becomes "50%% \$x". AddItem passes the result through EntryValue as well,
    // which doubles the backslashes; readers undo the two layers in the opposite order.
    std::string out = "\"";
    for (char ch : arg) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') {
            out += '\\';
        }
        out += ch == '%' ? std::string("%%") : std::string(1, ch);
    }
    return out + "\"";
}

std::string Xml(const std::string& s)
{
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string DirectoryPath(const std::string& group)
{
    return ktw::DesktopDataHome() + "/desktop-directories/" + ktw::GroupFileId(group) + ".directory";
}

std::string MenuPath(const std::string& group)
{
    // Menu files in applications-merged are merged into the desktop's main menu, so that menu's
    // own file need not be edited.
    return ktw::DesktopConfigHome() + "/menus/applications-merged/" + ktw::GroupFileId(group) + ".menu";
}

std::string ItemPath(const std::string& group, const std::string& item)
{
    return ktw::DesktopDataHome() + "/applications/" + ktw::ItemFileId(group, item);
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, the write below fails and
    // reports it.
    fs::create_directories(fs::path(path).parent_path(), ec);
    return ktw::WriteFileAtomic(path, bytes);
}

// The desktop entries a group's menu file lists.
std::vector<std::string> MenuItems(const std::string& group)
{
    // A plain text search that relies on the form WriteMenu produces. Names are not unescaped,
    // which works because ids from ItemFileId hold only letters, digits, dashes and a dot, and Xml
    // leaves those alone. A missing file gives an empty list.
    std::vector<std::string> items;
    std::string text;
    if (!ktw::ReadWholeFile(MenuPath(group), text)) {
        return items;
    }
    const std::string open = "<Filename>", close = "</Filename>";
    for (std::size_t p = text.find(open); p != std::string::npos; p = text.find(open, p)) {
        p += open.size();
        std::size_t e = text.find(close, p);
        if (e == std::string::npos) {
            break;
        }
        items.push_back(text.substr(p, e - p));
    }
    return items;
}

bool WriteMenu(const std::string& group, const std::vector<std::string>& items)
{
    // The file is always rewritten whole. The outer menu carries the name Applications so that
    // merging puts the group inside it as a submenu.
    std::string m = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                    "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n";
    m += "    <Name>" + Xml(Utf8(group)) + "</Name>\n";
    m += "    <Directory>" + ktw::GroupFileId(group) + ".directory</Directory>\n    <Include>\n";
    for (const std::string& item : items) {
        m += "      <Filename>" + Xml(item) + "</Filename>\n";
    }
    m += "    </Include>\n  </Menu>\n</Menu>\n";
    return WriteFile(MenuPath(group), m);
}

bool GroupExists(const std::string& group)
{
    std::error_code ec;
    // Both files are needed; a half-made group counts as missing, so CreateGroup can complete it.
    return fs::exists(DirectoryPath(group), ec) && fs::exists(MenuPath(group), ec);
}

bool CreateGroup(const std::vector<std::string>& args)
{
    if (args.empty() || args[0].empty()) {
        return false;
    }
    const std::string& group = args[0];
    // An existing group is only selected, its files untouched. When just the directory file is
    // missing, passing MenuItems on keeps the items already listed.
    if (!GroupExists(group)) {
        std::string d = "[Desktop Entry]\nType=Directory\nName=" + EntryValue(Utf8(group)) + "\n";
        if (!WriteFile(DirectoryPath(group), d) || !WriteMenu(group, MenuItems(group))) {
            return false;
        }
    }
    g_currentGroup = group;
    return true;
}

bool ShowGroup(const std::vector<std::string>& args)
{
    if (args.empty() || !GroupExists(args[0])) {
        return false;
    }
    g_currentGroup = args[0];
    return true;
}

bool IsProgram(const std::string& host)
{
    // Needs a regular file with its owner's execute bit; links are followed.
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// Uses argument 0 as the command line, 1 as the item's name and 6 as its working folder; the
// others are ignored. The entry file is written before the menu lists it, so a failed write adds
// no dangling item.
bool AddItem(const std::vector<std::string>& args)
{
    if (g_currentGroup.empty() || args.empty() || Trim(args[0]).empty() || !GroupExists(g_currentGroup)) {
        return false;
    }
    // The command line: the whole argument when it names a file, else its first word.
    std::string line = Trim(args[0]);
    std::string file = line, rest;
    std::error_code ec;
    // If "C:\APP\READ ME.TXT" exists, the blank belongs to the name. Otherwise "C:\APP\EDIT.EXE
    // A.TXT" splits into the file and the rest "A.TXT".
    if (!fs::exists(ktw::HostPath(line), ec)) {
        std::size_t blank = line.find(' ');
        if (blank != std::string::npos) {
            file = line.substr(0, blank);
            rest = Trim(line.substr(blank + 1));
        }
    }
    // Made absolute because the desktop starts the entry later, from a folder of its own.
    std::string host = fs::absolute(ktw::HostPath(file), ec).lexically_normal().string();
    // Without a name the file's stem serves: EDIT.EXE gives "EDIT".
    std::string name = args.size() > 1 && !args[1].empty() ? args[1] : fs::path(host).stem().string();
    std::string folder = fs::path(host).parent_path().string();
    if (args.size() > 6 && !args[6].empty()) {
        folder = fs::absolute(ktw::HostPath(args[6]), ec).lexically_normal().string();
    }
    // Documents cannot be run themselves, so xdg-open starts the program registered for them.
    std::string exec = IsProgram(host) ? ExecArgument(host) : "xdg-open " + ExecArgument(host);
    if (!rest.empty()) {
        exec += " " + ExecArgument(rest);
    }
    std::string e = "[Desktop Entry]\nType=Application\nName=" + EntryValue(Utf8(name)) + "\nExec=" +
                     EntryValue(exec) + "\nPath=" + EntryValue(folder) + "\n";
    std::string id = ktw::ItemFileId(g_currentGroup, name);
    if (!WriteFile(ItemPath(g_currentGroup, name), e)) {
        return false;
    }
    std::vector<std::string> items = MenuItems(g_currentGroup);
    // An item already listed only has its entry file rewritten; this keeps the menu free of
    // duplicates and its order unchanged.
    for (const std::string& item : items) {
        if (item == id) {
            return true;
        }
    }
    items.push_back(id);
    return WriteMenu(g_currentGroup, items);
}

// Takes the named item out and puts nothing in its place; a later AddItem supplies the new one, at
// the end of the list. An item counts as present when the menu lists it, whether or not its file
// exists.
bool ReplaceItem(const std::vector<std::string>& args)
{
    if (g_currentGroup.empty() || args.empty()) {
        return false;
    }
    std::string id = ktw::ItemFileId(g_currentGroup, args[0]);
    std::vector<std::string> items = MenuItems(g_currentGroup), kept;
    for (const std::string& item : items) {
        if (item != id) {
            kept.push_back(item);
        }
    }
    if (kept.size() == items.size()) {
        return false; // no such item
    }
    std::error_code ec;
    // A failed removal is ignored, since dropping the item from the menu below is what decides the
    // result.
    fs::remove(ItemPath(g_currentGroup, args[0]), ec);
    return WriteMenu(g_currentGroup, kept);
}

// Binds a command name to its function. A further command needs only a line in kHandlers and a
// function that answers false on bad arguments.
struct Handler {
    const char* name;
    bool (*run)(const std::vector<std::string>&);
};
const Handler kHandlers[] = {
    { "CreateGroup", CreateGroup },
    { "ShowGroup", ShowGroup },
    { "AddItem", AddItem },
    { "ReplaceItem", ReplaceItem },
};

std::string Home()
{
    const char* h = std::getenv("HOME");
    return h && *h ? h : ".";
}

std::string XdgFolder(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    // The XDG rules accept only absolute paths here, so a relative or empty value falls back to
    // the folder under the home folder.
    if (v && *v == '/') {
        return v;
    }
    return Home() + fallback;
}

} // namespace

namespace ktw {

// Leaves the execute count as it is, so noAckFor counts from the start or the last ResetProgman,
// not from this call.
void SetProgmanBehaviour(const ProgmanBehaviour& behaviour) { g_behaviour = behaviour; }

// Refers to the live list: a later ProgmanExecute may move its elements, and ResetProgman empties
// it.
const std::vector<ProgmanCommand>& ProgmanTranscript() { return g_transcript; }

// Clears the state in memory only; groups and items on disk remain.
void ResetProgman()
{
    g_behaviour = ProgmanBehaviour {};
    g_transcript.clear();
    g_executes = 0;
    g_currentGroup.clear();
}

bool ProgmanExecute(const std::string& commands)
{
    ++g_executes;
    // Recorded as unacknowledged before anything can fail, so refused and malformed texts appear
    // in the transcript too.
    g_transcript.push_back(ProgmanCommand { commands, false });
    if (g_behaviour.noAckFor == g_executes) {
        return false;
    }
    std::vector<Command> parsed;
    // The whole text is parsed before any command runs, so a mistake in the last command leaves
    // the disk untouched.
    if (!Parse(commands, parsed)) {
        return false;
    }
    for (const Command& c : parsed) {
        const Handler* h = nullptr;
        for (const Handler& candidate : kHandlers) {
            if (strcasecmp(candidate.name, c.name.c_str()) == 0) {
                h = &candidate;
            }
        }
        // The first unknown or failing command ends the run. What earlier commands wrote stays,
        // and so does the group they selected.
        if (!h || !h->run(c.args)) {
            return false;
        }
    }
    g_transcript.back().acknowledged = true;
    return true;
}

std::string DesktopDataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string DesktopConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string GroupFileId(const std::string& group) { return "ktw-" + Slug(group); }

std::string ItemFileId(const std::string& group, const std::string& item)
{
    // Group "Main Tools" with item "Read Me" gives "ktw-main-tools-read-me.desktop". The group's
    // part keeps equal item names in different groups apart.
    return GroupFileId(group) + "-" + Slug(item) + ".desktop";
}

namespace detail {
bool ProgmanRefusesConnection() { return g_behaviour.refuseConnection; }
bool ProgmanAnswers() { return !g_behaviour.noAnswer; }
} // namespace detail

} // namespace ktw
