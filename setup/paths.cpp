// Path helpers of setup: joining, existence of files, folders and drives, 8.3 names and
// making a folder path.
#include "setup/setup.h"

#include "platform/setupsys/dosrt.h"

#include <cctype>
#include <filesystem>

std::string LowerCase(std::string s)
{
    for (char& c : s) {
        // The cast to unsigned char matters for characters above 127, since tolower is undefined
        // for negative values other than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Writes to out on success alone; on failure the caller's string stays as it was.
bool FullPath(const std::string& text, std::string& out)
{
    char buf[_MAX_PATH];
    if (!_fullpath(buf, text.c_str(), sizeof buf)) {
        return false;
    }
    out = buf;
    return true;
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    // The separator is added when missing: "c:\" and "x" give "c:\x", "c:\k490" and "x" give
    // "c:\k490\x".
    return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(ktw::HostPath(path), ec);
}

// The prefix is put before the path as it stands, with no separator added. A trailing backslash is
// removed because the search needs the folder's own name.
bool DirectoryExists(const std::string& prefix, const std::string& path)
{
    std::string p = prefix + path;
    if (p.empty()) {
        return false;
    }
    if (p.back() == '\\') {
        if (p.size() == 3) {
            return true; // a drive's root such as "c:\"
        }
        p.pop_back();
    }
    find_t found;
    return _dos_findfirst(p.c_str(), _A_SUBDIR, &found) == 0;
}

bool DriveExists(const std::string& path)
{
    if (path.empty() || !std::isalpha(static_cast<unsigned char>(path[0]))) {
        return false;
    }
    // Drives are numbered from 0, so "C:" asks for 2; the answer 0 means there is no such drive.
    return GetDriveType(std::tolower(static_cast<unsigned char>(path[0])) - 'a') != 0;
}

// Cuts each component to eight characters and its extension to three, leaving the first two
// characters (the drive) alone: "c:\management.files\readme.text" becomes
// "c:\manageme.fil\readme.tex".
void ShortenPathTo83(std::string& path)
{
    if (path.size() <= 2) {
        return;
    }
    std::string out = path.substr(0, 2);
    std::string rest = path.substr(2);
    std::size_t pos = 0;
    // The position may equal the length: a trailing backslash then gives one last empty component,
    // and the backslash is kept.
    while (pos <= rest.size()) {
        std::size_t next = rest.find('\\', pos);
        std::string comp = rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        std::size_t dot = comp.find('.');
        if (dot == std::string::npos) {
            out += comp.substr(0, 8);
        } else {
            std::string ext = comp.substr(dot + 1);
            ext = ext.substr(0, ext.find('.')); // a second dot drops the rest
            out += comp.substr(0, std::min<std::size_t>(dot, 8)) + "." + ext.substr(0, 3);
        }
        if (next == std::string::npos) {
            break;
        }
        out += '\\';
        pos = next + 1;
    }
    path = out;
}

bool MakeDirectoryPath(const std::string& path)
{
    if (path.size() == 3 && path[2] == '\\') { // a root such as "c:\"
        return true;
    }
    // Makes the parents first, starting behind the root: "c:\a\b" tries "c:\a" and then "c:\a\b".
    // The end of the string counts as a separator so that the last folder is made too.
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') {
            continue;
        }
        std::string prefix = path.substr(0, i);
        // Folders that exist are passed over, as is a prefix ending in a backslash. When one
        // cannot be made, those made before it remain.
        if (!prefix.empty() && prefix.back() != '\\' && !DirectoryExists("", prefix) && _mkdir(prefix.c_str()) != 0) {
            return false;
        }
    }
    return true;
}
