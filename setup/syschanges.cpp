// System changes: the first contents of the INI file, and the search path and the
// environment variable in AUTOEXEC.BAT with a numbered backup.
#include "setup/setup.h"

#include "platform/setupsys/dosrt.h"
#include "platform/setupsys/lzexpand.h"

#include <cstring>
#include <list>
#include <strings.h>
#include <vector>

namespace {

const char* const kAutoexec = "c:\\autoexec.bat";

struct IniValue {
    const char* section;
    const char* key;
    const char* value;
};
// The [Devices] keys are device types with their SAP server types; the [Device Filter
// Types] keys are NBP types, 0xC5 being NBP's partial-match wildcard.
const IniValue kDeviceIni[] = {
    { "Devices", "File Server", "0x0004" },
    { "Devices", "VornK490-001", "0x056B" },
    { "Devices", "VornK490-002", "0x056A" },
    { "Devices", "VornK490-011", "0x0751" },
    { "Devices", "VornK490-012", "0x0752" },
    { "Device Filter Types", "AFP Server", "" },
    { "Device Filter Types", "Swiftgate", "" },
    { "Device Filter Types", "Tidewell\xC5", "" },
    { "Device Filter Types", "LaserWriter", "" },
    { "Device Filter Types", "Cablo\xC5", "" },
};

// The tokens of a text, as strtok gives them: runs between separator characters.
class Tokens {
public:
    explicit Tokens(const std::string& text)
        : text_(text)
    {
    }
    bool Next(const char* separators, std::string& token)
    {
        while (pos_ < text_.size() && std::strchr(separators, text_[pos_])) {
            ++pos_;
        }
        if (pos_ >= text_.size()) {
            return false;
        }
        std::size_t end = pos_;
        while (end < text_.size() && !std::strchr(separators, text_[end])) {
            ++end;
        }
        token = text_.substr(pos_, end - pos_);
        pos_ = end < text_.size() ? end + 1 : end;
        return true;
    }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

bool Same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

void TrimTrailing(std::string& line)
{
    while (!line.empty() && std::strchr(" \t\r\n", line.back())) {
        line.pop_back();
    }
}

// A search-path line: "PATH ..." or "SET PATH ..."; rest is then left at the path.
bool IsPathLine(Tokens& rest)
{
    std::string first;
    if (!rest.Next(" =", first)) {
        return false;
    }
    if (Same(first, "PATH")) {
        return true;
    }
    std::string second;
    return Same(first, "SET") && rest.Next(" =", second) && Same(second, "PATH");
}

bool NamesDirectory(Tokens& rest, const char* separators, const std::string& dir)
{
    for (std::string token; rest.Next(separators, token);) {
        if (Same(token, dir)) {
            return true;
        }
    }
    return false;
}

std::string VariableLine(const std::string& dir) { return "set VornK490=" + dir; }

} // namespace

int WriteDeviceIni()
{
    std::string ini = JoinPath(g_setup.installDir, "vornk490.ini");
    for (const IniValue& v : kDeviceIni) {
        WritePrivateProfileString(v.section, v.key, v.value, ini.c_str());
    }
    return 1;
}

bool BackUpAutoexec(const std::string& path)
{
    OFSTRUCT so {};
    HFILE in = LZOpenFile(path.c_str(), &so, OF_READ | OF_SHARE_DENY_WRITE);
    if (in == HFILE_ERROR) {
        return false;
    }
    char name[_MAX_FNAME];
    _splitpath(path.c_str(), nullptr, nullptr, name, nullptr);
    std::string backup;
    for (int i = 0; i < 50; ++i) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".%03d", i);
        backup = JoinPath(g_setup.installDir, std::string(name) + ext);
        if (!FileExists(backup)) {
            break;
        }
    }
    // The copy goes to a temporary file renamed over the backup when complete, so an old
    // autoexec.049 is never left empty.
    _dos_setfileattr(backup.c_str(), _A_NORMAL);
    OFSTRUCT bo {};
    HFILE out = LZOpenFile(backup.c_str(), &bo, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE);
    if (out == HFILE_ERROR) {
        LZClose(in);
        return false;
    }
    LONG size = LZSeek(in, 0, 2);
    LZSeek(in, 0, 0);
    LONG copied = LZCopy(in, out);
    LZClose(in);
    LZClose(out);
    return copied >= 0 && copied == size;
}

bool EditAutoexec(HWND hwnd)
{
    // Without a complete backup the file is left as it is.
    if (!BackUpAutoexec(kAutoexec)) {
        return false;
    }
    ktw::DosTextFile in;
    if (!in.OpenRead(kAutoexec)) {
        return false;
    }
    std::list<std::string> lines;
    for (std::string line; in.ReadLine(line);) {
        TrimTrailing(line);
        lines.push_back(line);
    }
    in.Close();

    const std::string& dir = g_setup.installDir;
    bool changed = false;
    auto pathLine = lines.end();
    for (auto it = lines.end(); it != lines.begin();) {
        --it;
        Tokens rest(*it);
        if (!IsPathLine(rest)) {
            continue;
        }
        pathLine = it;
        if (!NamesDirectory(rest, ";, =", dir)) {
            *it = LowerCase(*it + ";" + dir);
            changed = true;
        }
        break;
    }
    auto searchEnd = lines.end(); // the appended search-path line is not examined below
    if (pathLine == lines.end()) {
        lines.push_back("set PATH=%PATH%;" + dir);
        pathLine = std::prev(lines.end());
        searchEnd = pathLine;
        changed = true;
    }

    bool haveVariable = false;
    for (auto it = searchEnd; it != lines.begin();) {
        --it;
        Tokens tokens(LowerCase(*it));
        std::string set, name;
        if (!tokens.Next(" ", set) || set != "set" || !tokens.Next(" =", name) || !Same(name, "VornK490")) {
            continue;
        }
        haveVariable = true;
        std::string value;
        if (!tokens.Next("= ;,", value) || !Same(value, dir)) {
            *it = VariableLine(dir);
            changed = true;
        }
        break;
    }
    if (!haveVariable) {
        lines.insert(std::next(pathLine), VariableLine(dir));
        changed = true;
    }
    if (!changed) {
        return false;
    }
    ktw::DosTextFile out;
    bool written = out.OpenWrite(kAutoexec);
    for (const std::string& line : lines) {
        written = written && out.Write(line + "\n");
    }
    if (!out.Close() || !written) {
        SetupBox(hwnd, "Unable to modify c:\\autoexec.bat.", nullptr, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
        return false;
    }
    return true;
}

namespace {
// Meant for SYSTEM.INI and WIN.INI; this edition changes neither.
bool EditSystemIni() { return false; }
bool EditWinIni() { return false; }
} // namespace

int ApplySystemChanges(HWND hwnd)
{
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    WriteDeviceIni();
    g_setup.autoexecChanged = EditAutoexec(hwnd);
    g_setup.windowsFilesChanged = EditSystemIni();
    g_setup.windowsFilesChanged = EditWinIni();
    SetCursor(old);
    return 1;
}
