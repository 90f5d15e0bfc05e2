/*
 * Keeps dialogs, menus, accelerators, strings, icons and bitmaps in memory, grouped by module
 * handle, and looks them up by number or name. Resources come in through the Add functions or from
 * a line-based text: the text is split into tokens, parsed into a staging module and merged into
 * the real one only when all of it was good. Names from both ways in pass through the same key
 * function, so either kind of entry is found by the same lookup. Lookups with an unknown handle
 * fall back to the program's own module. The tables are shared globals without a lock.
 */
#include "platform/ui/core/resources.h"

#include "platform/ui/core/controls.h"
#include "platform/ui/core/internal.h"
#include "platform/win/cp1252.h"
#include "platform/win/system.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace {

// Resource names: "#<id>" for numbers, the upper-case text for names.
std::string Key(LPCSTR name)
{
    // A numeric resource carries its number in the pointer itself and must not be read as text.
    // The number 101 becomes "#101".
    if (IS_INTRESOURCE(name)) {
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    }
    std::string k = name;
    // The text "#0101" is another spelling of the number 101 and ends up under the same key,
    // "#101".
    if (k.size() > 1 && k[0] == '#') {
        return "#" + std::to_string(std::strtoul(k.c_str() + 1, nullptr, 10));
    }
    for (char& c : k) {
        c = static_cast<char>(ktw::UpperCase1252(static_cast<unsigned char>(c)));
    }
    return k;
}

std::string KeyOfWord(const std::string& word)
{
    // In the text format a word made of digits alone is a number: 101 becomes "#101", while Key on
    // its own would keep it as the name "101". Other words go through Key unchanged, so about
    // becomes "ABOUT".
    bool number = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    return number ? Key(MAKEINTRESOURCE(static_cast<UINT>(std::stoul(word)))) : Key(word.c_str());
}

// The resources of one module. Strings are found by number, everything else by the text that Key
// makes. A bitmap given as an image is in bitmapImages and has an entry in bitmaps as well.
struct Module {
    std::string name;
    std::map<UINT, std::string> strings;
    std::map<std::string, ktw::DialogTemplate> dialogs;
    std::map<std::string, std::vector<ktw::MenuItemTemplate>> menus;
    std::map<std::string, std::vector<ACCEL>> accels;
    std::map<std::string, std::string> icons;
    std::map<std::string, std::string> bitmaps;
    std::map<std::string, ktw::BitmapImage> bitmapImages;
};

// The handles are plain numbers used as map keys and never point at anything. The modules sit
// behind unique_ptr, so a Module stays at its address while others are added.
std::map<std::uintptr_t, std::unique_ptr<Module>> g_modules;
std::uintptr_t g_nextModule = 0x400000;
// The program's module, also meant by a null handle. It lies below the first value of
// g_nextModule, so CreateModule cannot hand it out.
const std::uintptr_t kProgram = 0x100000;

// For writing: makes the module when it is not there yet. A handle that FindMod used to send to
// the program gets a module of its own this way, and lookups with it then stop falling back.
Module& Mod(HINSTANCE inst)
{
    std::uintptr_t h = inst ? reinterpret_cast<std::uintptr_t>(inst) : kProgram;
    auto& m = g_modules[h];
    if (!m) {
        m = std::make_unique<Module>();
    }
    return *m;
}

// For reading: it never creates a module, and gives null when neither the handle nor the program
// has one.
Module* FindMod(HINSTANCE inst)
{
    std::uintptr_t h = inst ? reinterpret_cast<std::uintptr_t>(inst) : kProgram;
    auto it = g_modules.find(h);
    if (it == g_modules.end()) {
        // Unknown instance handles (such as one a program got from its start-up) mean the program.
        it = g_modules.find(kProgram);
    }
    return it == g_modules.end() ? nullptr : it->second.get();
}

// ------------------------------------------------------------ the text format

struct Token {
    std::string text;
    // Lets a quoted word such as "end" be plain text and not a keyword; Parser::Is depends on it.
    bool quoted = false;
};

// Splits one line into bare words and quoted texts. A quote also ends a bare word, so ab"cd" gives
// two tokens. On failure error holds the reason without a line number, which Parser::Fail adds.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error)
{
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            Token t;
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char ch = line[i++];
                if (ch == '"') {
                    closed = true;
                    break;
                }
                // A backslash as the last character of the line has nothing to escape. It is kept
                // as it is, and the line then fails as unterminated.
                if (ch != '\\' || i >= line.size()) {
                    t.text.push_back(ch);
                    continue;
                }
                char e = line[i++];
                switch (e) {
                case 'n': t.text.push_back('\n'); break;
                case 't': t.text.push_back('\t'); break;
                case 'r': t.text.push_back('\r'); break;
                case '0': t.text.push_back('\0'); break;
                case 'x': {
                    auto hex = [](char h) {
                        return std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                            : (h >= 'a' && h <= 'f')                       ? h - 'a' + 10
                            : (h >= 'A' && h <= 'F')                       ? h - 'A' + 10
                                                                           : -1;
                    };
                    // Exactly two hex digits are taken. \x41 gives 4 * 16 + 1 = 65, the letter A,
                    // and in \x414 the last 4 is an ordinary character again.
                    if (i + 1 >= line.size() + 0 || hex(line[i]) < 0 || hex(line[i + 1]) < 0) {
                        error = "bad \\x escape";
                        return false;
                    }
                    t.text.push_back(static_cast<char>(hex(line[i]) * 16 + hex(line[i + 1])));
                    i += 2;
                    break;
                }
                // Any other escaped character stands for itself, which is how a quote or a
                // backslash gets into a text.
                default: t.text.push_back(e); break;
                }
            }
            if (!closed) {
                error = "unterminated text";
                return false;
            }
            out.push_back(std::move(t));
            continue;
        }
        std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') {
            ++i;
        }
        out.push_back(Token { line.substr(b, i - b), false });
    }
    return true;
}

// Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and 10 is 10, with a sign allowed. The whole
// text has to be used up, so 12a is refused. v may have been changed even when the answer is
// false.
bool Number(const std::string& s, long& v)
{
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0';
}

bool Styles(const std::string& s, DWORD& v, std::string& error)
{
    // Starts from nothing, so the result replaces a default the caller had in v.
    v = 0;
    std::size_t pos = 0;
    // The comparison includes the end, so an empty text or one ending in a bar yields an empty
    // part, which is then refused as an unknown style.
    while (pos <= s.size()) {
        std::size_t bar = s.find('|', pos);
        if (bar == std::string::npos) {
            bar = s.size();
        }
        std::string part = s.substr(pos, bar - pos);
        DWORD one = 0;
        long n = 0;
        bool negate = !part.empty() && part[0] == '~';
        if (negate) {
            part.erase(0, 1);
        }
        if (Number(part, n)) {
            one = static_cast<DWORD>(n);
        } else if (!ktw::StyleValue(part, one)) {
            error = "unknown style " + part;
            return false;
        }
        // Parts apply from left to right, and ~ clears only bits set before it.
        // WS_CAPTION|~WS_BORDER is 0xC00000 without 0x800000, which leaves 0x400000.
        v = negate ? (v & ~one) : (v | one);
        pos = bar + 1;
    }
    return true;
}

// Reads a key such as Ctrl+Shift+F5: the loop takes off ctrl and shift and adds FCONTROL and
// FSHIFT to FVIRTKEY, and the F5 left over becomes VK_F1 + 4. Case does not matter.
bool KeyName(const std::string& spec, ACCEL& a, std::string& error)
{
    a.fVirt = FVIRTKEY;
    std::string rest = spec;
    while (true) {
        std::size_t plus = rest.find('+');
        // A plus at the very end does not separate anything. It stays in the key's name, so Ctrl+
        // with no key after it fails below as unknown.
        if (plus == std::string::npos || plus + 1 == rest.size()) {
            break;
        }
        std::string mod = rest.substr(0, plus);
        for (char& c : mod) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (mod == "ctrl") {
            a.fVirt |= FCONTROL;
        } else if (mod == "shift") {
            a.fVirt |= FSHIFT;
        } else if (mod == "alt") {
            a.fVirt |= FALT;
        } else {
            error = "unknown modifier " + mod;
            return false;
        }
        rest = rest.substr(plus + 1);
    }
    std::string k = rest;
    for (char& c : k) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static const std::map<std::string, WORD> names {
        { "insert", VK_INSERT }, { "delete", VK_DELETE }, { "del", VK_DELETE }, { "backspace", VK_BACK },
        { "back", VK_BACK }, { "tab", VK_TAB }, { "enter", VK_RETURN }, { "return", VK_RETURN },
        { "escape", VK_ESCAPE }, { "esc", VK_ESCAPE }, { "space", VK_SPACE }, { "up", VK_UP }, { "down", VK_DOWN },
        { "left", VK_LEFT }, { "right", VK_RIGHT }, { "home", VK_HOME }, { "end", VK_END }, { "pageup", VK_PRIOR },
        { "pagedown", VK_NEXT },
    };
    // The virtual key code of a letter or digit is its upper-case character, so these need no
    // entry in the table.
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) {
        a.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(k[0])));
        return true;
    }
    if (k.size() >= 2 && k[0] == 'f') {
        long n = 0;
        // F13 and above are not accepted here, fall through to the table and fail as unknown keys.
        if (Number(k.substr(1), n) && n >= 1 && n <= 12) {
            a.key = static_cast<WORD>(VK_F1 + n - 1);
            return true;
        }
    }
    auto it = names.find(k);
    if (it == names.end()) {
        error = "unknown key " + rest;
        return false;
    }
    a.key = it->second;
    return true;
}

// Parses one resource text with one token of state, the position in lines. Everything read goes
// into staged, so a text that fails halfway leaves the real modules untouched. An instance serves
// for a single Run, since lines and staged are not cleared.
struct Parser {
    std::vector<std::string> lines;
    // Index of the next line to read, and so also the number, counted from 1, of the line read
    // last. Fail reports it as such.
    std::size_t n = 0;
    std::string error;
    Module staged;

    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(const std::string& why)
    {
        error = "line " + std::to_string(n) + ": " + why;
        return false;
    }

    // False means a line that could not be split. True with an empty t means the end of the text,
    // as blank and comment lines are skipped and a line that gets through has at least one token.
    // Callers have to tell the two apart.
    bool Next(std::vector<Token>& t)
    {
        while (n < lines.size()) {
            const std::string& line = lines[n++];
            std::size_t b = line.find_first_not_of(" \t\r");
            // A # starts a comment only as the first character of a line; further on it belongs to
            // a word, as in a name like #101.
            if (b == std::string::npos || line[b] == '#') {
                continue;
            }
            std::string why;
            if (!Tokenize(line, t, why)) {
                return Fail(why);
            }
            return true;
        }
        t.clear();
        return true;
    }

    // Keywords match in any case, but only unquoted.
    static bool Is(const Token& t, const char* word) { return !t.quoted && ktw::EqualNoCase1252(t.text, word); }

    bool Rect(const std::vector<Token>& t, std::size_t at, short* v)
    {
        for (int k = 0; k < 4; ++k) {
            long x = 0;
            // The bound is checked before the token is read, so a short line gives an error
            // message and no access past the end.
            if (at + static_cast<std::size_t>(k) >= t.size() || !Number(t[at + static_cast<std::size_t>(k)].text, x)) {
                return Fail("four numbers expected for the rectangle");
            }
            v[k] = static_cast<short>(x);
        }
        return true;
    }

    // The head line holds the name, the rectangle in tokens 2 to 5 and options from token 6 on.
    // The control lines follow up to end. The dialog is stored only once end was reached, and a
    // later one of the same name replaces it.
    bool Dialog(const std::vector<Token>& head)
    {
        if (head.size() < 6) {
            return Fail("dialog NAME x y cx cy ... expected");
        }
        ktw::DialogTemplate d;
        short r[4];
        if (!Rect(head, 2, r)) {
            return false;
        }
        d.x = r[0];
        d.y = r[1];
        d.cx = r[2];
        d.cy = r[3];
        // Used when the head gives no style option; Styles starts from 0, so a given one replaces
        // all of this.
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        for (std::size_t i = 6; i < head.size(); ++i) {
            std::string why;
            // An option is recognised only when its value follows on the same line. A last word
            // without its value therefore ends in the unexpected branch.
            if (Is(head[i], "caption") && i + 1 < head.size()) {
                d.caption = head[++i].text;
            } else if (Is(head[i], "style") && i + 1 < head.size()) {
                if (!Styles(head[++i].text, d.style, why)) {
                    return Fail(why);
                }
            } else if (Is(head[i], "exstyle") && i + 1 < head.size()) {
                if (!Styles(head[++i].text, d.exStyle, why)) {
                    return Fail(why);
                }
            } else if (Is(head[i], "class") && i + 1 < head.size()) {
                d.className = head[++i].text;
            } else if (Is(head[i], "menu") && i + 1 < head.size()) {
                d.menuName = head[++i].text;
            } else if (Is(head[i], "font") && i + 2 < head.size()) {
                long pt = 0;
                if (!Number(head[++i].text, pt)) {
                    return Fail("font size expected");
                }
                d.pointSize = static_cast<int>(pt);
                d.faceName = head[++i].text;
                // Since a style option overwrites d.style, it has to come before font for this bit
                // to last.
                d.style |= DS_SETFONT;
            } else {
                return Fail("unexpected " + head[i].text);
            }
        }
        std::vector<Token> t;
        while (true) {
            if (!Next(t)) {
                return false;
            }
            if (t.empty()) {
                return Fail("end of dialog missing");
            }
            if (Is(t[0], "end")) {
                break;
            }
            // Eight tokens are the least: control, id, class, text and the four numbers of the
            // rectangle. Options start at token 8.
            if (!Is(t[0], "control") || t.size() < 8) {
                return Fail("control ID CLASS \"text\" x y cx cy ... expected");
            }
            ktw::DialogItemTemplate item;
            long id = 0;
            if (!Number(t[1].text, id)) {
                return Fail("control id expected");
            }
            item.id = static_cast<int>(id);
            item.className = t[2].text;
            item.text = t[3].text;
            if (!Rect(t, 4, r)) {
                return false;
            }
            item.x = r[0];
            item.y = r[1];
            item.cx = r[2];
            item.cy = r[3];
            item.style = WS_CHILD | WS_VISIBLE;
            for (std::size_t i = 8; i < t.size(); ++i) {
                std::string why;
                DWORD s = 0;
                if (Is(t[i], "style") && i + 1 < t.size()) {
                    if (!Styles(t[++i].text, s, why)) {
                        return Fail(why);
                    }
                    // Added to the child and visible bits, unlike the dialog's style. A
                    // ~WS_VISIBLE inside the option clears the bit only in s, so hiding a control
                    // takes the hidden word.
                    item.style |= s;
                } else if (Is(t[i], "exstyle") && i + 1 < t.size()) {
                    if (!Styles(t[++i].text, item.exStyle, why)) {
                        return Fail(why);
                    }
                } else if (Is(t[i], "hidden")) {
                    item.style &= ~WS_VISIBLE;
                } else {
                    return Fail("unexpected " + t[i].text);
                }
            }
            d.items.push_back(std::move(item));
        }
        staged.dialogs[KeyOfWord(head[1].text)] = std::move(d);
        return true;
    }

    // Reads items up to the matching end. Each popup calls this again for its own list, so a menu
    // with one popup closes with two end lines, first the popup's, then the menu's.
    bool MenuItems(std::vector<ktw::MenuItemTemplate>& items)
    {
        std::vector<Token> t;
        while (true) {
            if (!Next(t)) {
                return false;
            }
            if (t.empty()) {
                return Fail("end of menu missing");
            }
            if (Is(t[0], "end")) {
                return true;
            }
            ktw::MenuItemTemplate m;
            // Index of the first flag word: 2 after popup TEXT, 3 after item ID TEXT.
            std::size_t flagsAt = 0;
            if (Is(t[0], "separator")) {
                m.flags = MF_SEPARATOR;
                items.push_back(m);
                continue;
            }
            if (Is(t[0], "popup") && t.size() >= 2) {
                m.flags = MF_POPUP;
                m.text = t[1].text;
                flagsAt = 2;
            } else if (Is(t[0], "item") && t.size() >= 3) {
                long id = 0;
                if (!Number(t[1].text, id)) {
                    return Fail("menu item id expected");
                }
                m.id = static_cast<UINT>(id);
                m.text = t[2].text;
                flagsAt = 3;
            } else {
                return Fail("item, popup, separator or end expected");
            }
            for (std::size_t i = flagsAt; i < t.size(); ++i) {
                if (Is(t[i], "checked")) {
                    m.flags |= MF_CHECKED;
                } else if (Is(t[i], "grayed")) {
                    m.flags |= MF_GRAYED;
                } else if (Is(t[i], "disabled")) {
                    m.flags |= MF_DISABLED;
                } else {
                    return Fail("unexpected " + t[i].text);
                }
            }
            // The nested lines are read before the item is stored, because they follow the popup
            // line directly and m is moved into the list afterwards.
            if (m.flags & MF_POPUP) {
                if (!MenuItems(m.popup)) {
                    return false;
                }
            }
            items.push_back(std::move(m));
        }
    }

    bool Accelerators(const std::string& name)
    {
        std::vector<ACCEL> entries;
        std::vector<Token> t;
        while (true) {
            if (!Next(t)) {
                return false;
            }
            if (t.empty()) {
                return Fail("end of accelerators missing");
            }
            if (Is(t[0], "end")) {
                break;
            }
            long id = 0;
            ACCEL a {};
            std::string why;
            // The order matters for the message: only KeyName fills why, so an empty why means
            // that the shape of the line or the ID was wrong.
            if (!Is(t[0], "key") || t.size() != 3 || !KeyName(t[1].text, a, why) || !Number(t[2].text, id)) {
                return Fail(why.empty() ? "key KEY ID expected" : why);
            }
            a.cmd = static_cast<WORD>(id);
            entries.push_back(a);
        }
        staged.accels[KeyOfWord(name)] = std::move(entries);
        return true;
    }

    bool Run(const std::string& text)
    {
        std::size_t pos = 0;
        // Splits at line feeds only. A carriage return left at the end of a line counts as blank
        // in Next and Tokenize, so both kinds of line ending work, and the empty piece after a
        // final line feed is skipped.
        while (pos <= text.size()) {
            std::size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) {
                nl = text.size();
            }
            lines.push_back(text.substr(pos, nl - pos));
            pos = nl + 1;
        }
        std::vector<Token> t;
        while (true) {
            if (!Next(t)) {
                return false;
            }
            if (t.empty()) {
                return true;
            }
            if (Is(t[0], "string")) {
                long id = 0;
                // The text has to be quoted even when it is one word.
                if (t.size() != 3 || !Number(t[1].text, id) || !t[2].quoted) {
                    return Fail("string ID \"text\" expected");
                }
                staged.strings[static_cast<UINT>(id)] = t[2].text;
            } else if (Is(t[0], "icon") || Is(t[0], "bitmap")) {
                if (t.size() < 2 || t.size() > 3) {
                    return Fail("icon NAME [\"file\"] expected");
                }
                auto& table = Is(t[0], "icon") ? staged.icons : staged.bitmaps;
                // An icon or bitmap may be declared without a file. It is then stored with an
                // empty name and still counts as found.
                table[KeyOfWord(t[1].text)] = t.size() == 3 ? t[2].text : "";
            } else if (Is(t[0], "dialog")) {
                if (!Dialog(t)) {
                    return false;
                }
            } else if (Is(t[0], "menu")) {
                if (t.size() != 2) {
                    return Fail("menu NAME expected");
                }
                std::vector<ktw::MenuItemTemplate> items;
                if (!MenuItems(items)) {
                    return false;
                }
                staged.menus[KeyOfWord(t[1].text)] = std::move(items);
            } else if (Is(t[0], "accelerators")) {
                if (t.size() != 2 || !Accelerators(t[1].text)) {
                    // An error from inside the block already names its line and reason, and a
                    // second Fail would overwrite it. It is empty only when the head line itself
                    // was wrong.
                    return error.empty() ? Fail("accelerators NAME expected") : false;
                }
            } else {
                return Fail("unknown statement " + t[0].text);
            }
        }
    }
};

// Entries of the same key are replaced and others in the target stay, so several texts can be
// loaded into one module one after the other. The source is left with moved-from values.
template <typename Map>
void Merge(Map& into, Map& from)
{
    for (auto& [k, v] : from) {
        into[k] = std::move(v);
    }
}

} // namespace

namespace ktw::detail {
// Ends the life of every pointer the Find functions have returned. g_nextModule keeps counting, so
// a handle from before is not given out again.
void ResetResources() { g_modules.clear(); }
} // namespace ktw::detail

int LoadString(HINSTANCE inst, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        return 0;
    }
    std::string text;
    // A missing string still leaves an empty, terminated text in the buffer.
    if (!ktw::FindString(inst, id, text)) {
        buffer[0] = '\0';
        return 0;
    }
    // One byte is kept for the terminating zero, and the result does not count it. With size 5,
    // Printer is cut to Prin and 4 is returned.
    int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

namespace ktw {

HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(kProgram); }

HINSTANCE CreateModule(const std::string& name)
{
    std::uintptr_t h = g_nextModule;
    // Handles go 0x400000, 0x410000, 0x420000 and so on.
    g_nextModule += 0x10000;
    g_modules[h] = std::make_unique<Module>();
    g_modules[h]->name = name;
    return reinterpret_cast<HINSTANCE>(h);
}

bool LoadResourceText(HINSTANCE inst, const std::string& text, std::string* error)
{
    Parser p;
    if (!p.Run(text)) {
        if (error) {
            *error = p.error;
        }
        return false;
    }
    // Reached only after the whole text was parsed, so a failed load does not even create the
    // module.
    Module& m = Mod(inst);
    Merge(m.strings, p.staged.strings);
    Merge(m.dialogs, p.staged.dialogs);
    Merge(m.menus, p.staged.menus);
    Merge(m.accels, p.staged.accels);
    Merge(m.icons, p.staged.icons);
    Merge(m.bitmaps, p.staged.bitmaps);
    return true;
}

bool LoadResourceFile(HINSTANCE inst, const std::string& hostPath, std::string* error)
{
    std::string text;
    if (!ReadWholeFile(hostPath, text)) {
        if (error) {
            *error = "cannot read " + hostPath;
        }
        return false;
    }
    return LoadResourceText(inst, text, error);
}

// The Add functions skip the parser and create the module when needed. An entry already there
// under the same key is overwritten.
void AddString(HINSTANCE inst, UINT id, const std::string& text) { Mod(inst).strings[id] = text; }
void AddDialog(HINSTANCE inst, LPCSTR name, const DialogTemplate& tmpl) { Mod(inst).dialogs[Key(name)] = tmpl; }
void AddMenu(HINSTANCE inst, LPCSTR name, const std::vector<MenuItemTemplate>& items) { Mod(inst).menus[Key(name)] = items; }
void AddAccelerators(HINSTANCE inst, LPCSTR name, const std::vector<ACCEL>& entries) { Mod(inst).accels[Key(name)] = entries; }
void AddIcon(HINSTANCE inst, LPCSTR name, const std::string& file) { Mod(inst).icons[Key(name)] = file; }
void AddBitmap(HINSTANCE inst, LPCSTR name, const std::string& file) { Mod(inst).bitmaps[Key(name)] = file; }

// The pointer leads into the module's table and holds until ResetResources, as single entries are
// not erased. The fallback to the program is for the handle only: a known module that lacks the
// name gives null, and the program is not asked. The same goes for menus and accelerators.
const DialogTemplate* FindDialog(HINSTANCE inst, LPCSTR name)
{
    Module* m = FindMod(inst);
    if (!m || !name) {
        return nullptr;
    }
    auto it = m->dialogs.find(Key(name));
    return it == m->dialogs.end() ? nullptr : &it->second;
}

const std::vector<MenuItemTemplate>* FindMenu(HINSTANCE inst, LPCSTR name)
{
    Module* m = FindMod(inst);
    if (!m || !name) {
        return nullptr;
    }
    auto it = m->menus.find(Key(name));
    return it == m->menus.end() ? nullptr : &it->second;
}

const std::vector<ACCEL>* FindAccelerators(HINSTANCE inst, LPCSTR name)
{
    Module* m = FindMod(inst);
    if (!m || !name) {
        return nullptr;
    }
    auto it = m->accels.find(Key(name));
    return it == m->accels.end() ? nullptr : &it->second;
}

// Hands out a copy, and leaves text alone when it fails.
bool FindString(HINSTANCE inst, UINT id, std::string& text)
{
    Module* m = FindMod(inst);
    if (!m) {
        return false;
    }
    auto it = m->strings.find(id);
    if (it == m->strings.end()) {
        return false;
    }
    text = it->second;
    return true;
}

// True means the icon was declared; the file name may still be empty. file may be null when only
// that question matters.
bool FindIcon(HINSTANCE inst, LPCSTR name, std::string* file)
{
    Module* m = FindMod(inst);
    if (!m || !name) {
        return false;
    }
    auto it = m->icons.find(Key(name));
    if (it == m->icons.end()) {
        return false;
    }
    if (file) {
        *file = it->second;
    }
    return true;
}

bool FindBitmap(HINSTANCE inst, LPCSTR name, std::string* file)
{
    Module* m = FindMod(inst);
    if (!m || !name) {
        return false;
    }
    auto it = m->bitmaps.find(Key(name));
    if (it == m->bitmaps.end()) {
        return false;
    }
    if (file) {
        *file = it->second;
    }
    return true;
}

void AddBitmap(HINSTANCE inst, LPCSTR name, BitmapImage image)
{
    Module& m = Mod(inst);
    // Makes FindBitmap succeed for an image that has no file. try_emplace leaves a file name
    // already stored under this key as it is.
    m.bitmaps.try_emplace(Key(name));
    m.bitmapImages[Key(name)] = std::move(image);
}

// Finds only bitmaps that were added as an image. One known by its file name alone gives null
// here, though FindBitmap finds it.
const BitmapImage* FindBitmapImage(HINSTANCE inst, LPCSTR name)
{
    Module* m = FindMod(inst);
    if (!m || !name) {
        return nullptr;
    }
    auto it = m->bitmapImages.find(Key(name));
    return it == m->bitmapImages.end() ? nullptr : &it->second;
}

namespace {
constexpr char kImageBitmapProp[] = "KtwImageBitmap";
constexpr char kImageIndexProp[] = "KtwImageIndex";
} // namespace

void SetButtonImage(HWND button, UINT bitmapId, int index)
{
    SetProp(button, kImageBitmapProp, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(bitmapId)));
    // Stored plus one, because a property of 0 cannot be told from a missing one. Index 0 is kept
    // as 1, and ButtonImage takes the one off again.
    SetProp(button, kImageIndexProp, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(index) + 1));
}

bool ButtonImage(HWND button, UINT* bitmapId, int* index)
{
    auto id = reinterpret_cast<std::uintptr_t>(GetProp(button, kImageBitmapProp));
    auto at = reinterpret_cast<std::uintptr_t>(GetProp(button, kImageIndexProp));
    // Both properties are needed. A bitmap id of 0 also reads as no image, since the id is stored
    // without an offset.
    if (!id || !at) {
        return false;
    }
    if (bitmapId) {
        *bitmapId = static_cast<UINT>(id);
    }
    if (index) {
        *index = static_cast<int>(at - 1);
    }
    return true;
}

// Unlike the keywords of the text format, style names must match in exact case. value is left
// alone when the name is unknown.
bool StyleValue(const std::string& name, DWORD& value)
{
// Pairs a constant's spelling with its value, so that the two cannot drift apart. # takes the
// argument unexpanded, which keeps the name even where the constant is a macro.
#define S(x) { #x, static_cast<DWORD>(x) }
    static const std::map<std::string, DWORD> table {
        S(WS_OVERLAPPED), S(WS_POPUP), S(WS_CHILD), S(WS_MINIMIZE), S(WS_VISIBLE), S(WS_DISABLED),
        S(WS_CLIPSIBLINGS), S(WS_CLIPCHILDREN), S(WS_MAXIMIZE), S(WS_CAPTION), S(WS_BORDER), S(WS_DLGFRAME),
        S(WS_VSCROLL), S(WS_HSCROLL), S(WS_SYSMENU), S(WS_THICKFRAME), S(WS_GROUP), S(WS_TABSTOP),
        S(WS_MINIMIZEBOX), S(WS_MAXIMIZEBOX), S(WS_OVERLAPPEDWINDOW), S(WS_POPUPWINDOW), S(WS_EX_DLGMODALFRAME),
        S(WS_EX_NOPARENTNOTIFY), S(WS_EX_TOPMOST), S(WS_EX_ACCEPTFILES), S(WS_EX_TRANSPARENT), S(DS_ABSALIGN),
        S(DS_SYSMODAL), S(DS_LOCALEDIT), S(DS_SETFONT), S(DS_MODALFRAME), S(DS_NOIDLEMSG), S(BS_PUSHBUTTON),
        S(BS_DEFPUSHBUTTON), S(BS_CHECKBOX), S(BS_AUTOCHECKBOX), S(BS_RADIOBUTTON), S(BS_3STATE), S(BS_AUTO3STATE),
        S(BS_GROUPBOX), S(BS_USERBUTTON), S(BS_AUTORADIOBUTTON), S(BS_OWNERDRAW), S(BS_LEFTTEXT), S(SS_LEFT),
        S(SS_CENTER), S(SS_RIGHT), S(SS_ICON), S(SS_BLACKRECT), S(SS_GRAYRECT), S(SS_WHITERECT), S(SS_BLACKFRAME),
        S(SS_GRAYFRAME), S(SS_WHITEFRAME), S(SS_SIMPLE), S(SS_LEFTNOWORDWRAP), S(SS_NOPREFIX), S(ES_LEFT),
        S(ES_CENTER), S(ES_RIGHT), S(ES_MULTILINE), S(ES_UPPERCASE), S(ES_LOWERCASE), S(ES_PASSWORD),
        S(ES_AUTOVSCROLL), S(ES_AUTOHSCROLL), S(ES_NOHIDESEL), S(ES_OEMCONVERT), S(ES_READONLY), S(ES_WANTRETURN),
        S(LBS_NOTIFY), S(LBS_SORT), S(LBS_NOREDRAW), S(LBS_MULTIPLESEL), S(LBS_OWNERDRAWFIXED),
        S(LBS_OWNERDRAWVARIABLE), S(LBS_HASSTRINGS), S(LBS_USETABSTOPS), S(LBS_NOINTEGRALHEIGHT),
        S(LBS_MULTICOLUMN), S(LBS_WANTKEYBOARDINPUT), S(LBS_EXTENDEDSEL), S(LBS_DISABLENOSCROLL), S(LBS_STANDARD),
        S(CBS_SIMPLE), S(CBS_DROPDOWN), S(CBS_DROPDOWNLIST), S(CBS_OWNERDRAWFIXED), S(CBS_OWNERDRAWVARIABLE),
        S(CBS_AUTOHSCROLL), S(CBS_OEMCONVERT), S(CBS_SORT), S(CBS_HASSTRINGS), S(CBS_NOINTEGRALHEIGHT),
        S(CBS_DISABLENOSCROLL), S(SBS_HORZ), S(SBS_VERT),
    };
#undef S
    auto it = table.find(name);
    if (it == table.end()) {
        return false;
    }
    value = it->second;
    return true;
}

} // namespace ktw
