// DOS run-time pieces over the drive mapping: module path, full paths, path parts, the
// file search, attributes, folders and text-mode files.
#include "platform/setupsys/dosrt.h"

#include "platform/win/system.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives DOS-style calls on top of the host's file system: calls that touch files turn the DOS path
// into a host path with ktw::HostPath, and host folders are shown again through
// ktw::DosPathFromHost. _fullpath and _splitpath work on the text alone and do not ask whether the
// path exists. A search collects and sorts its matches in _dos_findfirst, keeps them in the
// caller's find_t, and FillFound hands them out one per call. DosTextFile holds the whole text in
// memory: OpenRead loads it, while written text reaches the disk only in Close.
bool IsSep(char c) { return c == '\\' || c == '/'; }

// Cuts text that is too long and still ends it with a zero: "setup" into 4 bytes stores "set" and
// returns 3. Callers that must not cut, such as _getcwd and _fullpath, check the size first. A
// null buffer is skipped.
int CopyOut(const std::string& s, char* buffer, std::size_t size)
{
    if (!buffer || size == 0) {
        return 0;
    }
    std::size_t n = std::min(s.size(), size - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::string Lower(std::string s)
{
    for (char& c : s) {
        // tolower is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string CurrentDos()
{
    std::error_code ec;
    return ktw::DosPathFromHost(fs::current_path(ec).string());
}

bool HasDrive(const std::string& p) { return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])); }

// Case-insensitive match of a name against a pattern of '*' and '?'.
bool Matches(const char* pat, const char* name)
{
    if (*pat == '\0') {
        return *name == '\0';
    }
    if (*pat == '*') {
        // Tries the rest of the pattern at each position, the empty end included. "*.txt" on
        // "a.txt" fails at "a.txt" and succeeds at ".txt"; a final '*' also matches nothing.
        for (const char* n = name;; ++n) {
            if (Matches(pat + 1, n)) {
                return true;
            }
            if (*n == '\0') {
                return false;
            }
        }
    }
    // The name ran out while the pattern still needs a character, so '?' does not match an empty
    // rest.
    if (*name == '\0') {
        return false;
    }
    if (*pat == '?' || std::tolower(static_cast<unsigned char>(*pat)) == std::tolower(static_cast<unsigned char>(*name))) {
        return Matches(pat + 1, name + 1);
    }
    return false;
}

// A snapshot of the matches: files made or deleted between two calls do not change the list. next
// is the index of the entry to hand out.
struct Search {
    std::vector<fs::directory_entry> entries;
    std::size_t next = 0;
};

unsigned AttributesOf(const fs::directory_entry& e)
{
    std::error_code ec;
    unsigned a = 0;
    if (e.is_directory(ec)) {
        a |= _A_SUBDIR;
    }
    auto perms = e.status(ec).permissions();
    // Only the owner's write bit decides. If the status can't be read, the permissions are
    // perms::unknown, which has all bits set, so the entry is not reported as read-only.
    if ((perms & fs::perms::owner_write) == fs::perms::none) {
        a |= _A_RDONLY;
    }
    return a;
}

unsigned FillFound(find_t* found)
{
    auto* s = static_cast<Search*>(found->search.get());
    if (!s || s->next >= s->entries.size()) {
        // Dropping the list frees it and makes every further _dos_findnext on this find_t end here
        // again.
        found->search.reset();
        return 18; // no more files
    }
    const fs::directory_entry& e = s->entries[s->next++];
    std::error_code ec;
    CopyOut(e.path().filename().string(), found->name, sizeof found->name);
    found->attrib = static_cast<char>(AttributesOf(e));
    found->size = e.is_regular_file(ec) ? static_cast<long>(e.file_size(ec)) : 0;
    found->wr_time = 0;
    found->wr_date = 0;
    return 0;
}

} // namespace

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size)
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Only the file name comes from the link; the folder is the one ProgramFolderHost gives.
    std::string name = ec ? std::string("setup") : exe.filename().string();
    return size <= 0 ? 0 : CopyOut(ktw::DosPathFromHost(ktw::ProgramFolderHost() + "/" + name), buffer,
                                   static_cast<std::size_t>(size));
}

char* _getcwd(char* buffer, int size)
{
    std::string cwd = CurrentDos();
    // Refuses a short buffer instead of cutting the path; the 1 is for the ending zero, so a
    // three-character path needs size 4.
    if (!buffer || size <= 0 || cwd.size() + 1 > static_cast<std::size_t>(size)) {
        return nullptr;
    }
    CopyOut(cwd, buffer, static_cast<std::size_t>(size));
    return buffer;
}

char* _fullpath(char* buffer, const char* path, std::size_t size)
{
    if (!buffer || !path) {
        return nullptr;
    }
    std::string p = path;
    std::string cwd = CurrentDos();
    std::string drive, rest;
    if (HasDrive(p)) {
        drive = p.substr(0, 2);
        rest = p.substr(2);
    } else {
        drive = HasDrive(cwd) ? cwd.substr(0, 2) : std::string();
        rest = p;
    }
    std::vector<std::string> parts;
    auto add = [&](const std::string& s) {
        std::size_t pos = 0;
        // The bound includes s.size() so that an empty text or a trailing separator gives one last
        // empty piece, which is skipped; pos then passes the end and the loop stops.
        while (pos <= s.size()) {
            std::size_t next = pos;
            while (next < s.size() && !IsSep(s[next])) {
                ++next;
            }
            std::string name = s.substr(pos, next - pos);
            if (name == "..") {
                // Going up from the root stays at the root: "C:\..\A" gives "C:\A".
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!name.empty() && name != ".") {
                parts.push_back(name);
            }
            pos = next + 1;
        }
    };
    bool absolute = !rest.empty() && IsSep(rest.front());
    if (!absolute) {
        // Relative: from the current folder when it is on this drive, else the drive's root.
        std::string cwdDrive = HasDrive(cwd) ? cwd.substr(0, 2) : std::string();
        // With the current folder C:\A\B, "..\X" starts from A and B, drops B and gives "C:\A\X",
        // while "D:X" starts from nothing and gives "D:\X".
        if (Lower(cwdDrive) == Lower(drive)) {
            add(cwdDrive.empty() ? cwd : cwd.substr(2));
        }
    }
    add(rest);
    std::string out = drive;
    for (const std::string& part : parts) {
        out += "\\" + part;
    }
    // With no parts the loop adds no separator, and "C:" alone would not name the root.
    if (parts.empty()) {
        out += "\\";
    }
    if (out.size() + 1 > size) {
        return nullptr;
    }
    CopyOut(out, buffer, size);
    return buffer;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    std::string p = path ? path : "";
    std::string d;
    if (HasDrive(p)) {
        d = p.substr(0, 2);
        p = p.substr(2);
    }
    std::size_t lastSep = std::string::npos;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (IsSep(p[i])) {
            lastSep = i;
        }
    }
    // The folder keeps its last separator and the extension its dot, so the four parts join up to
    // the original: "C:\A\B.TXT" gives "C:", "\A\", "B" and ".TXT". The dot is looked for in the
    // file name only, so one in a folder name does not count.
    std::string folder = lastSep == std::string::npos ? std::string() : p.substr(0, lastSep + 1);
    std::string file = lastSep == std::string::npos ? p : p.substr(lastSep + 1);
    std::size_t dot = file.rfind('.');
    std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    // CopyOut skips a null buffer, so a caller may leave out parts it does not want; the others
    // must have the full _MAX_ sizes.
    CopyOut(d, drive, _MAX_DRIVE);
    CopyOut(folder, dir, _MAX_DIR);
    CopyOut(name, fname, _MAX_FNAME);
    CopyOut(extension, ext, _MAX_EXT);
}

unsigned _dos_getfileattr(const char* path, unsigned* attrib)
{
    std::error_code ec;
    fs::directory_entry e(ktw::HostPath(path ? path : ""), ec);
    if (ec || !e.exists(ec)) {
        return 2;
    }
    if (attrib) {
        *attrib = AttributesOf(e);
    }
    return 0;
}

unsigned _dos_setfileattr(const char* path, unsigned attrib)
{
    std::error_code ec;
    std::string host = ktw::HostPath(path ? path : "");
    if (!fs::exists(host, ec)) {
        return 2;
    }
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Setting read-only takes the write bit from everybody, clearing it gives it back to the owner
    // only: mode 0666 becomes 0444 and then 0644. Other attribute bits are ignored.
    if (attrib & _A_RDONLY) {
        fs::permissions(host, write, fs::perm_options::remove, ec);
    } else {
        fs::permissions(host, fs::perms::owner_write, fs::perm_options::add, ec);
    }
    return ec ? 5 : 0;
}

unsigned _dos_findfirst(const char* pattern, unsigned attrib, find_t* found)
{
    if (!pattern || !found) {
        return 2;
    }
    std::string p = pattern;
    std::size_t cut = p.find_last_of("\\/:");
    std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    // "C:*.TXT" is cut after the colon, and the added separator makes it a search of the drive's
    // root.
    if (folder.size() == 2 && folder[1] == ':') {
        folder += "\\";
    }
    auto s = std::make_shared<Search>();
    std::error_code ec;
    std::string host = folder.empty() ? std::string(".") : ktw::HostPath(folder);
    // An error ends the walk without throwing. A folder that can't be opened leaves the list
    // empty, so the caller gets the same 18 as for no match.
    for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // Names with a leading dot count as hidden and need _A_HIDDEN.
        if (entry.empty() || (entry[0] == '.' && !(attrib & _A_HIDDEN))) {
            continue;
        }
        std::error_code tec;
        bool isDir = it->is_directory(tec);
        bool isFile = it->is_regular_file(tec);
        // Plain files are listed whatever attrib says, folders only with _A_SUBDIR, and devices,
        // pipes and sockets not at all.
        if ((isDir && !(attrib & _A_SUBDIR)) || (!isDir && !isFile)) {
            continue;
        }
        if (Matches(name.c_str(), entry.c_str())) {
            s->entries.push_back(*it);
        }
    }
    // The host lists a folder in no fixed order. Names compare without case first; the exact name
    // then settles "A" against "a", which can both exist on a case-sensitive host.
    std::sort(s->entries.begin(), s->entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        std::string la = Lower(a.path().filename().string()), lb = Lower(b.path().filename().string());
        return la != lb ? la < lb : a.path().filename() < b.path().filename();
    });
    found->search = s;
    return FillFound(found);
}

unsigned _dos_findnext(find_t* found) { return found ? FillFound(found) : 18; }

int _mkdir(const char* path)
{
    if (!path || !*path) {
        return -1;
    }
    // Makes one level only: a missing parent or an existing folder gives -1.
    return ::mkdir(ktw::HostPath(path).c_str(), 0777) == 0 ? 0 : -1;
}

namespace ktw {

DosTextFile::~DosTextFile()
{
    if (writing_) {
        failed_ = true; // never closed: the old file stays
    }
}

bool DosTextFile::OpenRead(const std::string& dosPath)
{
    std::error_code ec;
    std::string host = HostPath(dosPath);
    data_.clear();
    pos_ = 0;
    if (!fs::is_regular_file(host, ec) || !ReadWholeFile(host, data_)) {
        return false;
    }
    // Ctrl-Z ends a DOS text file, so "AB", 0x1A, "CD" reads as "AB".
    std::size_t eof = data_.find('\x1A');
    if (eof != std::string::npos) {
        data_.resize(eof);
    }
    reading_ = true;
    return true;
}

bool DosTextFile::OpenWrite(const std::string& dosPath)
{
    std::error_code ec;
    std::string host = HostPath(dosPath);
    fs::path target(host);
    // A bare file name has an empty parent path, which would fail the folder test, so "." stands
    // in for it.
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(folder, ec) || fs::is_directory(target, ec)) {
        return false;
    }
    if (fs::exists(target, ec) && (fs::status(target, ec).permissions() & fs::perms::owner_write) == fs::perms::none) {
        return false; // read-only
    }
    target_ = host;
    // Nothing is created or changed on disk yet; these checks just let a bad target fail before
    // any text is written.
    data_.clear();
    writing_ = true;
    failed_ = false;
    return true;
}

bool DosTextFile::ReadLine(std::string& line)
{
    if (!reading_ || pos_ >= data_.size()) {
        return false;
    }
    std::size_t end = data_.find('\n', pos_);
    // A last line without a newline still counts, while a newline at the very end starts no extra
    // line: "a\n\nb" gives "a", "" and "b", and "a\n" gives only "a".
    std::size_t next = end == std::string::npos ? data_.size() : end + 1;
    if (end == std::string::npos) {
        end = data_.size();
    }
    line = data_.substr(pos_, end - pos_);
    // One carriage return is removed, so files with either kind of line end read alike.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    pos_ = next;
    return true;
}

bool DosTextFile::Write(const std::string& text)
{
    if (!writing_) {
        return false;
    }
    for (char c : text) {
        // Callers pass a bare '\n'; it is stored as the DOS pair, which ReadLine takes apart
        // again.
        if (c == '\n') {
            data_ += '\r';
        }
        data_ += c;
    }
    return true;
}

bool DosTextFile::Close()
{
    bool ok = true;
    if (writing_) {
        // This is the only place that writes the file, so its result must be checked. The text is
        // dropped below even on failure, and a second Close has nothing to retry and answers true.
        ok = !failed_ && WriteFileAtomic(target_, data_);
    }
    writing_ = reading_ = false;
    data_.clear();
    pos_ = 0;
    return ok;
}

} // namespace ktw
