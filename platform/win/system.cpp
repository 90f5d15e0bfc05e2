/*
 * Provides Windows system calls on top of POSIX: folders, file access, environment, free
 * resources, beeps, cursor and global memory. The ktw functions set or inspect the state that the
 * Windows-style calls then answer from, such as the version, the mode and the beep log. Folder
 * lookups read environment variables again on each call, with the Windows folder falling back to
 * ConfigDir and the system folder to a subfolder of the Windows folder. Memory handles are valid
 * from GlobalAlloc to GlobalFree and are looked up in g_blocks before use.
 */
#include "platform/win/system.h"

#include "platform/win/dospath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {
// Guards the probe, the environment block and the memory blocks. It is not recursive, so a
// function that holds it must not call another one that takes it.
std::mutex g_mutex;
ktw::ResourceProbe g_probe;
bool g_enhanced = true;
WORD g_version = 0x0A03;
std::vector<UINT> g_beeps;
HCURSOR g_cursor = nullptr;
// Storage behind the pointer GetDOSEnvironment returns; the next call rewrites it, so an earlier
// pointer must not be used after that.
std::string g_envBlock;

// The address of this object is the handle. The bytes sit in a separate buffer, so a resize can
// move them while the handle stays the same.
struct GlobalBlock {
    std::vector<char> bytes;
    UINT flags = 0;
    int locks = 0;
};
std::map<HGLOBAL, std::unique_ptr<GlobalBlock>> g_blocks;

// Free memory in percent of the total, from MemTotal and MemAvailable of /proc/meminfo. The
// console measures on every idle pass: the file stays open and is read again from its start
// into a buffer on the stack.
UINT DefaultProbe()
{
    static const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    char buf[8192];
    std::size_t len = 0;
    if (fd >= 0) {
        ssize_t n;
        // pread takes its own offset and leaves the file position alone, so each measurement
        // starts at 0 and concurrent callers do not disturb each other. One byte is kept for the
        // NUL.
        while (len < sizeof buf - 1 &&
               (n = ::pread(fd, buf + len, sizeof buf - 1 - len, static_cast<off_t>(len))) > 0) {
            len += static_cast<std::size_t>(n);
        }
    }
    buf[len] = '\0';
    auto field = [&](const char* key) -> unsigned long long {
        const std::size_t keyLen = std::strlen(key);
        for (const char* line = buf; *line;) {
            // The key has to stand at the start of a line; strtoull then skips the blanks before
            // the number.
            if (std::strncmp(line, key, keyLen) == 0) {
                return std::strtoull(line + keyLen, nullptr, 10);
            }
            const char* next = std::strchr(line, '\n');
            if (!next) {
                break;
            }
            line = next + 1;
        }
        return 0;
    };
    const unsigned long long total = field("MemTotal:");
    const unsigned long long avail = field("MemAvailable:");
    // Reached when the file could not be opened or lacks the field; it also keeps the division
    // below from dividing by zero. Otherwise a total of 16000000 with 4000000 available gives 25.
    if (total == 0) {
        return 100;
    }
    return static_cast<UINT>(std::min<unsigned long long>(100, avail * 100 / total));
}

UINT CopyOut(const std::string& s, LPSTR buffer, UINT size)
{
    if (!buffer || size == 0) {
        return static_cast<UINT>(s.size());
    }
    // With size 10, a text of 10 characters writes nothing and returns 11, while one of 9 is
    // copied and returns 9. Given a real buffer, a result below size therefore means success.
    if (s.size() >= size) {
        return static_cast<UINT>(s.size() + 1); // too small: the size needed
    }
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<UINT>(s.size());
}
} // namespace

namespace ktw {

std::string ConfigDir()
{
    std::string dir;
    // A variable that is set but empty counts as unset. KTW_CONFIG_DIR is used as it stands, while
    // the next two get a subfolder.
    if (const char* v = std::getenv("KTW_CONFIG_DIR"); v && *v) {
        dir = v;
    } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        dir = std::string(x) + "/k490";
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        dir = std::string(h) + "/.config/k490";
    } else {
        dir = "./k490-config";
    }
    std::error_code ec;
    // An error is not reported here; it shows when a file in the folder is opened or written.
    fs::create_directories(dir, ec);
    return dir;
}

bool WriteFileAtomic(const std::string& hostPath, const std::string& bytes)
{
    fs::path target(hostPath);
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // The temporary file lies in the target's own folder because rename replaces a file atomically
    // only within one file system.
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkstemp creates the file readable and writable by its owner alone, so the mode has to be set
    // before the rename.
    struct stat st {};
    if (ok && ::stat(hostPath.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777); // keep the permissions of the file replaced
    } else if (ok) {
        ::fchmod(fd, 0644);
    }
    // The data must be on disk before the rename, or a crash could leave the final name on
    // incomplete contents.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is closed after an earlier
    // failure too.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(name.data(), hostPath.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        ::unlink(name.data());
    }
    return ok;
}

bool ReadWholeFile(const std::string& hostPath, std::string& bytes)
{
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, not on in, so it still counts as read.
    ss << in.rdbuf();
    bytes = ss.str();
    return !in.bad();
}

std::optional<std::string> GetEnvironmentValue(const char* name)
{
    if (!name || !*name) {
        return std::nullopt;
    }
    // The name is tried as given, then in capitals, so "Path" finds PATH. A variable set to
    // nothing returns an empty string, not nullopt.
    if (const char* v = std::getenv(name)) {
        return std::string(v);
    }
    std::string upper(name);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (const char* v = std::getenv(upper.c_str())) {
        return std::string(v);
    }
    return std::nullopt;
}

void SetResourceProbe(ResourceProbe probe)
{
    std::lock_guard lock(g_mutex);
    g_probe = std::move(probe);
}

void SetEnhancedMode(bool on) { g_enhanced = on; }
void SetWindowsVersion(WORD version) { g_version = version; }

std::size_t MessageBeepCount() { return g_beeps.size(); }
const std::vector<UINT>& MessageBeepLog() { return g_beeps; }
void ResetMessageBeeps() { g_beeps.clear(); }

// Works by comparing values, since LoadCursor returns a standard cursor's id itself.
bool IsWaitCursor() { return g_cursor == LoadCursor(nullptr, IDC_WAIT); }

std::string WindowsDirHost()
{
    if (const char* v = std::getenv("KTW_WINDOWS_DIR"); v && *v) {
        return v;
    }
    return ConfigDir();
}

std::string SystemDirHost()
{
    // A folder named by the variable is not created; only the default one is.
    if (const char* v = std::getenv("KTW_SYSTEM_DIR"); v && *v) {
        return v;
    }
    std::string dir = WindowsDirHost() + "/system";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

std::size_t GlobalLiveBlocks()
{
    std::lock_guard lock(g_mutex);
    return g_blocks.size();
}

} // namespace ktw

LPCSTR GetDOSEnvironment()
{
    std::lock_guard lock(g_mutex);
    g_envBlock.clear();
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        std::size_t eq = entry.find('=');
        // An entry without a name before '=' is left out. Names are put in capitals below and
        // values stay as they are.
        if (eq == std::string::npos || eq == 0) {
            continue;
        }
        for (std::size_t i = 0; i < eq; ++i) {
            entry[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[i])));
        }
        g_envBlock += entry;
        g_envBlock.push_back('\0');
    }
    // The block reads "A=1" NUL "B=2" NUL NUL. The NUL that c_str adds gives an empty block its
    // second one.
    g_envBlock.push_back('\0');
    return g_envBlock.c_str();
}

// SetWindowsVersion changes only the low word of the result.
DWORD GetVersion() { return 0x06000000u | g_version; }

DWORD GetWinFlags()
{
    return g_enhanced ? (WF_PMODE | WF_CPU386 | WF_ENHANCED) : (WF_PMODE | WF_CPU386 | WF_STANDARD);
}

UINT GetFreeSystemResources(UINT)
{
    ktw::ResourceProbe probe;
    {
        std::lock_guard lock(g_mutex);
        // The probe is copied and called after the lock is released, so it may itself call
        // SetResourceProbe without a deadlock.
        probe = g_probe;
    }
    UINT v = probe ? probe() : DefaultProbe();
    return std::min<UINT>(v, 100);
}

UINT LocalCompact(UINT) { return 0xFFFF; }

BOOL MessageBeep(UINT type)
{
    g_beeps.push_back(type);
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name)
{
    // Standard cursors are their own ids; program cursors get the name's value.
    return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

namespace {
std::function<void(HCURSOR)> g_cursorObserver;
}

void ktw::SetCursorObserver(std::function<void(HCURSOR)> observer) { g_cursorObserver = std::move(observer); }

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    // Called only on a real change and after g_cursor is set, so GetCursor inside the observer
    // gives the new cursor. The copy stays valid if the observer replaces itself during the call.
    if (old != cursor && g_cursorObserver) {
        auto o = g_cursorObserver;
        o(cursor);
    }
    return old;
}

HCURSOR GetCursor() { return g_cursor; }

UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    return CopyOut(ktw::DosPathFromHost(ktw::WindowsDirHost()), buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    return CopyOut(ktw::DosPathFromHost(ktw::SystemDirHost()), buffer, size);
}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes)
{
    auto block = std::make_unique<GlobalBlock>();
    block->bytes.assign(bytes == 0 ? 1 : bytes, '\0'); // zeroed whatever the flags
    block->bytes.resize(bytes);
    block->flags = flags;
    // Taken before the move, which leaves block null.
    HGLOBAL h = block.get();
    std::lock_guard lock(g_mutex);
    g_blocks[h] = std::move(block);
    return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT)
{
    std::lock_guard lock(g_mutex);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        return nullptr;
    }
    // Growth is filled with zeros and shrinking cuts the end. The bytes may move, so a pointer
    // from an earlier GlobalLock has to be fetched again.
    it->second->bytes.resize(bytes, '\0');
    return mem;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    std::lock_guard lock(g_mutex);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        return nullptr;
    }
    ++it->second->locks;
    // An empty block has no bytes to point to, so its own address serves as a non-null answer;
    // nothing may be written through it.
    return it->second->bytes.empty() ? static_cast<LPVOID>(it->second.get()) : it->second->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    std::lock_guard lock(g_mutex);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end() || it->second->locks == 0) {
        return FALSE;
    }
    // TRUE means still locked: after two locks the first unlock returns TRUE and the second FALSE.
    // An unknown or unlocked handle also gives FALSE.
    return --it->second->locks > 0;
}

// Null means success and the handle itself means it was unknown. The lock count is not consulted,
// so pointers from GlobalLock end here.
HGLOBAL GlobalFree(HGLOBAL mem)
{
    std::lock_guard lock(g_mutex);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        return mem;
    }
    g_blocks.erase(it);
    return nullptr;
}

// A result of 0 stands for an unknown handle as well as for an empty block.
DWORD GlobalSize(HGLOBAL mem)
{
    std::lock_guard lock(g_mutex);
    auto it = g_blocks.find(mem);
    return it == g_blocks.end() ? 0 : static_cast<DWORD>(it->second->bytes.size());
}
