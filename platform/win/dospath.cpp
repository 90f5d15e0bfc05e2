/*
 * Translates DOS paths to host paths and back, and builds the Windows-style file calls on POSIX
 * descriptors, an HFILE being the descriptor itself. HostPath() finds the drive's folder and then
 * resolves the rest one name at a time against the entries on disk, while DosPathFromHost() looks
 * for a drive whose folder contains the path. Both take a drive's folder from the same lookup, so
 * a mapping changed at run time affects later calls in either direction. OpenFile() puts its
 * search on top of these, trying candidate host paths in order and reporting the DOS form of the
 * one it settles on.
 */
#include "platform/win/dospath.h"

#include "platform/win/system.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Guards the drive tables and the program folder below. It is not recursive, so no function may
// call DriveFolder() or ProgramFolderHost() while holding it.
std::mutex g_mutex;
std::array<std::string, 26> g_drives; // explicit mappings
std::array<bool, 26> g_driveSet {};
std::string g_programFolder;

bool IsSep(char c) { return c == '\\' || c == '/'; }

// An explicit mapping wins, then a non-empty environment variable, then the default for C: (index
// 2). An empty result means that the drive does not exist. The index is not checked here, so
// callers must keep it within 0 to 25.
std::string DriveFolder(int index)
{
    {
        std::lock_guard lock(g_mutex);
        if (g_driveSet[index]) {
            return g_drives[index];
        }
    }
    std::string var = "KTW_DRIVE_";
    var += static_cast<char>('A' + index);
    if (const char* v = std::getenv(var.c_str()); v && *v) {
        return v;
    }
    if (index == 2) {
        return ktw::ConfigDir() + "/drive_c";
    }
    return {};
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Appends one name to a host folder, choosing an existing entry that matches without
// regard to case when there is no exact one.
std::string Join(const std::string& folder, const std::string& name)
{
    // An empty folder is scanned as ".", but the results leave that prefix out, so a relative path
    // stays relative.
    std::string base = folder.empty() ? std::string(".") : folder;
    std::string exact = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    // Directory iteration does not list these two names, so they are passed on for the host to
    // resolve.
    if (name == "." || name == "..") {
        return exact;
    }
    std::error_code ec;
    if (fs::exists(exact, ec)) {
        return exact;
    }
    // The first match in directory order is taken, and that order is unspecified when several
    // entries differ only in case. An unreadable or missing folder sets ec and ends the scan
    // instead of throwing.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (EqualNoCase(entry, name)) {
            return folder.empty() ? entry : (folder.back() == '/' ? folder + entry : folder + "/" + entry);
        }
    }
    // With no match the name is kept as given, so a file about to be created gets the caller's
    // spelling.
    return exact;
}
} // namespace

namespace ktw {

// With C: mapped to "/h/c", "C:\Data\A.INI" starts at "/h/c", then becomes "/h/c/data" if that is
// the existing entry, and then gains the entry matching "A.INI" inside it.
std::string HostPath(const std::string& dosPath)
{
    std::string rest = dosPath;
    std::string out;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        int index = std::toupper(static_cast<unsigned char>(rest[0])) - 'A';
        out = DriveFolder(index);
        if (out.empty()) {
            // A path that should not exist makes later file calls fail; an empty folder would let
            // the rest resolve against the current one.
            out = std::string("/nonexistent-drive-") + static_cast<char>('a' + index);
        }
        rest = rest.substr(2);
        // "C:X" and "C:\X" therefore mean the same: there is no current folder per drive.
        while (!rest.empty() && IsSep(rest.front())) {
            rest.erase(0, 1);
        }
    } else if (!rest.empty() && IsSep(rest.front())) {
        out = "/";
    }
    std::size_t pos = 0;
    // The bound includes the end so that an empty rest passes once harmlessly; empty names are
    // skipped, which collapses doubled and trailing separators.
    while (pos <= rest.size()) {
        std::size_t next = pos;
        while (next < rest.size() && !IsSep(rest[next])) {
            ++next;
        }
        std::string name = rest.substr(pos, next - pos);
        if (!name.empty()) {
            out = Join(out, name);
        }
        pos = next + 1;
    }
    if (out.empty()) {
        out = ".";
    }
    return out;
}

std::string DosPathFromHost(const std::string& hostPath)
{
    std::error_code ec;
    // Normalising is purely textual: "." and ".." are folded, but symbolic links are not followed.
    fs::path abs = fs::absolute(hostPath, ec).lexically_normal();
    std::string a = abs.string();
    // Where several drives' folders contain the path, the lowest letter wins, even if a later
    // drive is the closer match.
    for (int i = 0; i < 26; ++i) {
        std::string folder = DriveFolder(i);
        if (folder.empty()) {
            continue;
        }
        std::string f = fs::absolute(folder, ec).lexically_normal().string();
        while (f.size() > 1 && f.back() == '/') {
            f.pop_back();
        }
        // The character after the prefix must be a slash, so "/h/cd/x" is not taken for a file
        // under "/h/c".
        if (a == f || (a.size() > f.size() && a.compare(0, f.size(), f) == 0 && a[f.size()] == '/')) {
            std::string tail = a.substr(f.size());
            std::replace(tail.begin(), tail.end(), '/', '\\');
            if (tail.empty()) {
                tail = "\\";
            }
            return std::string(1, static_cast<char>('A' + i)) + ":" + tail;
        }
    }
    std::replace(a.begin(), a.end(), '/', '\\');
    return a;
}

void SetDriveFolder(char drive, const std::string& hostFolder)
{
    int index = std::toupper(static_cast<unsigned char>(drive)) - 'A';
    if (index < 0 || index >= 26) {
        return;
    }
    std::lock_guard lock(g_mutex);
    g_drives[index] = hostFolder;
    // An empty folder only drops the explicit mapping; the environment variable or the default for
    // C: then applies again.
    g_driveSet[index] = !hostFolder.empty();
}

void ClearDriveFolders()
{
    std::lock_guard lock(g_mutex);
    g_drives = {};
    g_driveSet = {};
}

void SetProgramFolder(const std::string& hostFolder)
{
    std::lock_guard lock(g_mutex);
    g_programFolder = hostFolder;
}

std::string ProgramFolderHost()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_programFolder.empty()) {
            return g_programFolder;
        }
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

} // namespace ktw

UINT GetDriveType(int drive)
{
    if (drive < 0 || drive >= 26) {
        return 0;
    }
    std::string folder = DriveFolder(drive);
    if (folder.empty()) {
        return 0;
    }
    std::error_code ec;
    if (drive == 2) {
        // The error is ignored because the is_directory() test below decides the answer. An
        // explicitly mapped C: folder is created in the same way.
        fs::create_directories(folder, ec); // the default drive C: exists once asked for
    }
    return fs::is_directory(folder, ec) ? DRIVE_FIXED : 0;
}

namespace {
bool HasFolderPart(const char* name)
{
    return std::strpbrk(name, "\\/:") != nullptr;
}

int OpenHost(const std::string& host, UINT style)
{
    int access = style & 3;
    int flags = access == OF_WRITE ? O_WRONLY : access == OF_READWRITE ? O_RDWR : O_RDONLY;
    if (style & OF_CREATE) {
        // OF_READ is 0, so OF_CREATE alone opens for reading and writing. An existing file is
        // emptied.
        flags = (access == OF_READ ? O_RDWR : flags) | O_CREAT | O_TRUNC;
    }
    return ::open(host.c_str(), flags | O_CLOEXEC, 0666);
}
} // namespace

// A null ofs is replaced by a local record so that the code below can fill it unconditionally.
// Error 2 means nothing was found, and 5 that the chosen file could not be opened.
HFILE OpenFile(LPCSTR name, OFSTRUCT* ofs, UINT style)
{
    OFSTRUCT local {};
    if (!ofs) {
        ofs = &local;
    }
    ofs->cBytes = sizeof(OFSTRUCT);
    ofs->fFixedDisk = 1;
    ofs->nErrCode = 0;
    ofs->szPathName[0] = '\0';
    if (!name || !*name) {
        ofs->nErrCode = 2;
        return HFILE_ERROR;
    }
    std::vector<std::string> candidates;
    // A file being created is not searched for: a bare name goes to the current folder.
    if (HasFolderPart(name) || (style & OF_CREATE)) {
        candidates.push_back(ktw::HostPath(name));
    } else {
        std::vector<std::string> folders { ".", ktw::WindowsDirHost(), ktw::SystemDirHost(), ktw::ProgramFolderHost() };
        if (const char* path = std::getenv("PATH")) {
            std::string p = path;
            std::size_t pos = 0;
            while (pos <= p.size()) {
                std::size_t next = p.find(':', pos);
                if (next == std::string::npos) {
                    next = p.size();
                }
                if (next > pos) {
                    folders.push_back(p.substr(pos, next - pos));
                }
                pos = next + 1;
            }
        }
        for (const auto& f : folders) {
            candidates.push_back(ktw::HostPath(f + "/" + name));
        }
    }
    std::error_code ec;
    for (const auto& host : candidates) {
        // Folders and other non-regular entries are passed over, so the search goes on past them
        // unless a file is being created.
        bool exists = fs::is_regular_file(host, ec);
        if (!exists && !(style & OF_CREATE)) {
            continue;
        }
        std::string dos = ktw::DosPathFromHost(host);
        std::strncpy(ofs->szPathName, dos.c_str(), OFS_MAXPATHNAME - 1);
        // strncpy() writes no terminator when the path fills the buffer, so longer paths are cut
        // to 127 characters.
        ofs->szPathName[OFS_MAXPATHNAME - 1] = '\0';
        if (style & OF_PARSE) {
            return 0;
        }
        if (style & OF_EXIST) {
            return 1;
        }
        if (style & OF_DELETE) {
            return fs::remove(host, ec) ? 1 : HFILE_ERROR;
        }
        int fd = OpenHost(host, style);
        if (fd < 0) {
            ofs->nErrCode = 5;
            return HFILE_ERROR;
        }
        return fd;
    }
    ofs->nErrCode = 2;
    return HFILE_ERROR;
}

HFILE _lopen(LPCSTR path, int mode)
{
    if (!path) {
        return HFILE_ERROR;
    }
    // The mask keeps only the access bits, so this call cannot create or truncate a file.
    int fd = OpenHost(ktw::HostPath(path), static_cast<UINT>(mode) & 3);
    return fd < 0 ? HFILE_ERROR : fd;
}

HFILE _lcreat(LPCSTR path, int)
{
    if (!path) {
        return HFILE_ERROR;
    }
    int fd = ::open(ktw::HostPath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lread(HFILE file, void* buffer, UINT bytes)
{
    // A failure comes back as the largest UINT, while 0 means the end of the file.
    ssize_t n = ::read(file, buffer, bytes);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes)
{
    ssize_t n = ::write(file, buffer, bytes);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

LONG _llseek(HFILE file, LONG offset, int origin)
{
    off_t r = ::lseek(file, offset, origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET);
    return r < 0 ? HFILE_ERROR : static_cast<LONG>(r);
}

HFILE _lclose(HFILE file) { return ::close(file) == 0 ? 0 : HFILE_ERROR; }
