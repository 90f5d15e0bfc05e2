/*
 * Reads and edits INI text as a list of lines. No file content is kept between calls: a lookup or
 * a change loads the file again, finds its section and key in the list, and a change joins the
 * lines and replaces the whole file. For that reason g_mutex is held from the load to the write.
 * The integer getter and the WIN.INI functions have no file access of their own and go through
 * GetPrivateProfileString and WritePrivateProfileString.
 */
#include "platform/win/profile.h"

#include "platform/win/cp1252.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::recursive_mutex g_mutex;

// Text and ending put together give back the bytes that were read, which lets an edit leave the
// other lines as they were.
struct Line {
    std::string text;   // without its line ending
    std::string ending; // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> SplitLines(const std::string& bytes)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        Line l;
        if (nl == std::string::npos) {
            l.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            l.text = bytes.substr(pos, nl - pos);
            l.ending = "\n";
            pos = nl + 1;
        }
        // The CR moves into the ending so that name and value parsing does not see it, while Join
        // can still restore it. "a=1" CR LF "b" yields "a=1" with "\r\n", then "b" with an empty
        // ending.
        if (!l.text.empty() && l.text.back() == '\r') {
            l.text.pop_back();
            l.ending.insert(0, "\r");
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

std::string Join(const std::vector<Line>& lines)
{
    std::string out;
    for (const auto& l : lines) {
        out += l.text;
        out += l.ending;
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

// "[name]" lines: the name, or false for other lines.
bool SectionName(const std::string& text, std::string& name)
{
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) {
        ++b;
    }
    if (b >= text.size() || text[b] != '[') {
        return false;
    }
    // Text after ']' is ignored, and without a ']' the rest of the line is the name: "[ Fonts ] x"
    // and "[Fonts" both give "Fonts".
    std::size_t e = text.find(']', b + 1);
    name = Trim(text.substr(b + 1, (e == std::string::npos ? text.size() : e) - b - 1));
    return true;
}

// "key=value" lines: key and raw value, or false for comments and other lines.
bool KeyLine(const std::string& text, std::string& key, std::string& value)
{
    // Trimming before the test means that an indented ';' also marks a comment.
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';') {
        return false;
    }
    // The first '=' splits the line, so a value may hold more of them: "cmd = a=b" gives "cmd" and
    // "a=b".
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // Blanks were trimmed before this step, so those inside the quotes survive. The length test
    // keeps a value that is one lone quote character.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}

// A half-open range: the keys lie from header + 1 up to, but not including, end. Inserting or
// erasing lines makes the indexes stale.
struct Section {
    std::size_t header = 0; // index of the "[name]" line
    std::size_t end = 0;    // index after the last line belonging to it
};

bool FindSection(const std::vector<Line>& lines, const std::string& name, Section& s)
{
    std::string n;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (SectionName(lines[i].text, n) && ktw::EqualNoCase1252(n, name)) {
            s.header = i;
            s.end = i + 1;
            // The section runs to the next header, whatever its name, or to the end of the file. A
            // later section of the same name is not merged in.
            while (s.end < lines.size() && !SectionName(lines[s.end].text, n)) {
                ++s.end;
            }
            return true;
        }
    }
    return false;
}

// value is overwritten by each key line passed on the way, so it is meaningful only when the
// result is true.
bool FindKey(const std::vector<Line>& lines, const Section& s, const std::string& name, std::size_t& index, std::string& value)
{
    std::string k;
    for (std::size_t i = s.header + 1; i < s.end; ++i) {
        if (KeyLine(lines[i].text, k, value) && ktw::EqualNoCase1252(k, name)) {
            index = i;
            return true;
        }
    }
    return false;
}

DWORD CopyValue(const std::string& v, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0) {
        return 0;
    }
    // Strictly smaller, to leave room for the NUL: with size 4, "abc" is copied whole and "abcd"
    // becomes "abc", and both return 3.
    if (v.size() < size) {
        std::memcpy(buffer, v.data(), v.size());
        buffer[v.size()] = '\0';
        return static_cast<DWORD>(v.size());
    }
    std::memcpy(buffer, v.data(), size - 1);
    buffer[size - 1] = '\0';
    return size - 1;
}

DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0) {
        return 0;
    }
    // One byte holds just a NUL. Without this exit, size - 2 below would wrap around to a huge
    // unsigned count.
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string all;
    for (const auto& s : items) {
        all += s;
        all.push_back('\0');
    }
    // "a" and "bc" take 5 bytes with their NULs, plus the closing one: size 6 holds everything and
    // returns 5. With size 5, three bytes are copied, two NULs follow and the result is 3.
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        if (all.empty()) {
            buffer[0] = '\0';
            if (size > 1) {
                buffer[1] = '\0';
            }
            return 0;
        }
        return static_cast<DWORD>(all.size());
    }
    // Cut: the list is cut at size - 2 and ends with two NULs.
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

// A file that cannot be read leaves the list empty. GetPrivateProfileString ignores the result and
// so answers with the default or an empty list.
bool Load(const std::string& host, std::vector<Line>& lines)
{
    std::string bytes;
    if (!ktw::ReadWholeFile(host, bytes)) {
        lines.clear();
        return false;
    }
    lines = SplitLines(bytes);
    return true;
}

} // namespace

namespace ktw {
std::string ProfileHostPath(LPCSTR file)
{
    std::string name = file ? file : "";
    // A ':' also counts as a folder part, so "C:A.INI" is not placed in the Windows folder.
    if (name.find_first_of("\\/:") == std::string::npos) {
        return HostPath(WindowsDirHost() + "/" + name);
    }
    return HostPath(name);
}
} // namespace ktw

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR file)
{
    std::lock_guard lock(g_mutex);
    std::vector<Line> lines;
    if (file) {
        Load(ktw::ProfileHostPath(file), lines);
    }
    std::string n, k, v;
    // Tested first, so key is ignored when section is null. A repeated section name is listed as
    // often as it occurs.
    if (!section) {
        std::vector<std::string> names;
        for (const auto& l : lines) {
            if (SectionName(l.text, n)) {
                names.push_back(n);
            }
        }
        return CopyList(names, buffer, size);
    }
    Section s;
    bool found = FindSection(lines, section, s);
    if (!key) {
        std::vector<std::string> keys;
        if (found) {
            for (std::size_t i = s.header + 1; i < s.end; ++i) {
                if (KeyLine(lines[i].text, k, v)) {
                    keys.push_back(k);
                }
            }
        }
        return CopyList(keys, buffer, size);
    }
    std::size_t index = 0;
    if (found && FindKey(lines, s, key, index, v)) {
        return CopyValue(v, buffer, size);
    }
    // The default is copied as given, without the trimming and quote removal a stored value gets.
    return CopyValue(defaultValue ? defaultValue : "", buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file)
{
    if (!section || !key) {
        return static_cast<UINT>(defaultValue);
    }
    char buf[64];
    // A default with control characters in front tells a missing key from one with an empty value.
    // It must fit in buf uncut, or the comparison below would fail.
    const char* marker = "\x01\x02missing";
    GetPrivateProfileString(section, key, marker, buf, sizeof buf, file);
    if (std::strcmp(buf, marker) == 0) {
        return static_cast<UINT>(defaultValue);
    }
    const char* p = buf;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        // Clamping after each digit keeps the product within long long however many digits follow:
        // "99999999999" ends as 0xFFFFFFFF.
        if (v > 0xFFFFFFFFLL) {
            v = 0xFFFFFFFFLL;
        }
        ++p;
    }
    // A negative number wraps in the unsigned result, so "-1" gives the largest UINT.
    return static_cast<UINT>(negative ? -v : v);
}

namespace {
// A text that could end its line, or a section's or key's header, early: written as it
// stands it would add lines (sections, keys) of its own to the file.
bool BreaksLine(const char* text, bool bracket)
{
    // Null passes, because a null key or value is a request to delete.
    return text && std::strpbrk(text, bracket ? "\r\n]" : "\r\n") != nullptr;
}
} // namespace

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    if (!section) {
        return TRUE; // nothing is cached: nothing to flush
    }
    if (!file || BreaksLine(section, true) || BreaksLine(key, true) || BreaksLine(value, false)) {
        return FALSE;
    }
    std::lock_guard lock(g_mutex);
    std::string host = ktw::ProfileHostPath(file);
    std::vector<Line> lines;
    bool existed = Load(host, lines);
    Section s;
    bool found = FindSection(lines, section, s);
    if (!key) {
        if (!found) {
            return TRUE;
        }
        // Everything up to the next header goes, comments and blank lines included.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(s.header), lines.begin() + static_cast<std::ptrdiff_t>(s.end));
    } else if (!value) {
        std::size_t index = 0;
        std::string v;
        // Deleting what is not there counts as success and does not rewrite the file.
        if (!found || !FindKey(lines, s, key, index, v)) {
            return TRUE;
        }
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        std::string text = std::string(key) + "=" + value;
        std::size_t index = 0;
        std::string v;
        if (found && FindKey(lines, s, key, index, v)) {
            // The whole line is replaced: the key takes the caller's spelling, and old quotes and
            // spacing are gone.
            lines[index].text = text;
            if (lines[index].ending.empty()) {
                lines[index].ending = "\r\n";
            }
        } else {
            // Without an ending, a last line "a=1" and an added "b=2" would run together as
            // "a=1b=2".
            if (!lines.empty() && lines.back().ending.empty()) {
                lines.back().ending = "\r\n";
            }
            if (!found) {
                if (!lines.empty()) {
                    lines.push_back({ "", "\r\n" });
                }
                lines.push_back({ std::string("[") + section + "]", "\r\n" });
                lines.push_back({ text, "\r\n" });
            } else {
                // After the section's last non-blank line.
                std::size_t at = s.end;
                // Stepping back over blank lines keeps the gap before the next section. With the
                // header at 0, a key at 1, blanks at 2 and 3 and end 4, the new line goes in at 2.
                while (at > s.header + 1 && Trim(lines[at - 1].text).empty()) {
                    --at;
                }
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line { text, "\r\n" });
            }
        }
    }
    (void)existed;
    return ktw::WriteFileAtomic(host, Join(lines)) ? TRUE : FALSE;
}

// With no folder part in it, the name is resolved by ProfileHostPath to the Windows folder.
static const char* const kWinIni = "WIN.INI";

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size)
{
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, kWinIni);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue)
{
    return GetPrivateProfileInt(section, key, defaultValue, kWinIni);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value)
{
    return WritePrivateProfileString(section, key, value, kWinIni);
}
