// Windows of the user's other programs: a lock file per published class and a local socket
// that carries bring-to-top requests (see otherprograms.h).
#include "platform/ui/core/otherprograms.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/cp1252.h"
#include "platform/win/system.h"

namespace ktw::detail {

namespace {

// One class this program publishes: the held lock, the socket, its listening thread.
struct Publication {
    // Receives the bring-to-top messages, and is what UnpublishWindow matches on.
    HWND hwnd = nullptr;
    int lockFd = -1;
    int socketFd = -1;
    std::thread listener;
};
std::map<std::string, std::unique_ptr<Publication>> g_published; // by file key

// Foreign handles: a range of their own, never a handle of this program's windows.
constexpr std::uintptr_t kForeignBase = 0x7F000000;
// A handle encodes its index here, so single entries must not be removed or reordered.
// UnpublishAll clears the list, which ends every foreign handle given out before.
std::vector<std::string> g_foreign; // socket names by handle index

// Makes a file-name-safe key that ignores case: the readable form, then the hex codes of the
// upper-case letters. "A-b" becomes "A_B412D42".
std::string Key(const std::string& className)
{
    std::string k;
    for (unsigned char c : className) {
        unsigned char u = UpperCase1252(c);
        k += std::isalnum(u) ? static_cast<char>(u) : '_';
    }
    char hex[3];
    for (unsigned char c : className) { // names that differ only in punctuation stay apart
        std::snprintf(hex, sizeof hex, "%02X", UpperCase1252(c));
        k += hex;
    }
    return k;
}

std::string LockPath(const std::string& key)
{
    // The result of mkdir is ignored because the directory usually exists already; if it cannot be
    // made, opening the lock file fails instead.
    std::string dir = ktw::ConfigDir() + "/windows";
    ::mkdir(dir.c_str(), 0700);
    return dir + "/" + key + ".lock";
}

// An abstract name starts with a NUL byte and is delimited by the address length, not by a
// terminator. Binder and sender must therefore compute the same length, and both get it here, with
// long names cut alike.
sockaddr_un SocketAddress(const std::string& name, socklen_t* len)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Abstract namespace: the name vanishes with the socket.
    std::memcpy(a.sun_path + 1, name.data(), std::min(name.size(), sizeof a.sun_path - 2));
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::min(name.size(), sizeof a.sun_path - 2));
    return a;
}

// Runs on the publication's own thread and touches the window only by posting to it.
void Listen(int fd, HWND hwnd)
{
    char buf[16];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // The shutdown in UnpublishWindow wakes the blocked recv and ends the loop, whereas an
        // interrupted call is simply repeated.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return; // shut down
        }
        if (n == 3 && std::memcmp(buf, "top", 3) == 0) {
            PostMessage(hwnd, kBringToTopMessage, 0, 0);
        }
    }
}

} // namespace

// The order matters: take the lock, bind the socket, and only then write its name to the file, so
// a name that another program reads already has a socket behind it. A failure at any step undoes
// the earlier ones and leaves the class unpublished, without telling the caller.
void PublishWindow(HWND hwnd, const std::string& className)
{
    const std::string key = Key(className);
    if (g_published.count(key)) {
        return; // the first window of the class answers
    }
    int lock = ::open(LockPath(key).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        return;
    }
    // LOCK_NB makes a class held elsewhere fail at once, where a plain lock would block until the
    // other program let go.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock); // another program holds the class
        return;
    }
    const std::string name = "ktw-window-" + std::to_string(::getpid()) + "-" + key;
    int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    socklen_t len = 0;
    sockaddr_un a = SocketAddress(name, &len);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0) {
        if (s >= 0) {
            ::close(s);
        }
        ::close(lock);
        return;
    }
    // Emptied first, since a shorter name written over a longer one would leave its tail behind.
    if (::ftruncate(lock, 0) != 0 || ::pwrite(lock, name.data(), name.size(), 0) != static_cast<ssize_t>(name.size())) {
        ::close(s);
        ::close(lock);
        return;
    }
    auto p = std::make_unique<Publication>();
    p->hwnd = hwnd;
    p->lockFd = lock;
    p->socketFd = s;
    p->listener = std::thread(Listen, s, hwnd);
    g_published[key] = std::move(p);
}

void UnpublishWindow(HWND hwnd)
{
    for (auto it = g_published.begin(); it != g_published.end();) {
        Publication& p = *it->second;
        if (p.hwnd != hwnd) {
            ++it;
            continue;
        }
        ::shutdown(p.socketFd, SHUT_RDWR);
        // The thread must be finished before the descriptor is closed; otherwise the number could
        // be reused while the thread still reads from it.
        if (p.listener.joinable()) {
            p.listener.join();
        }
        ::close(p.socketFd);
        ::ftruncate(p.lockFd, 0);
        ::close(p.lockFd); // releases the lock
        it = g_published.erase(it);
    }
}

void UnpublishAll()
{
    // Handles are collected first because UnpublishWindow erases from the map being walked.
    std::vector<HWND> all;
    for (auto& [k, p] : g_published) {
        all.push_back(p->hwnd);
    }
    for (HWND h : all) {
        UnpublishWindow(h);
    }
    g_foreign.clear();
}

HWND FindOtherProgramWindow(const char* className)
{
    if (!className) {
        return nullptr;
    }
    const std::string key = Key(className);
    if (g_published.count(key)) {
        return nullptr; // ours
    }
    int fd = ::open(LockPath(key).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    HWND found = nullptr;
    // The lock serves as the sign of life. Being refused a shared lock means a running program
    // holds the exclusive one; getting it means the file is a leftover.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        char name[256] = {};
        ssize_t n = ::pread(fd, name, sizeof name - 1, 0);
        // An empty file under a held lock is a publication just starting or ending, and counts as
        // not found.
        if (n > 0) {
            g_foreign.emplace_back(name, static_cast<std::size_t>(n));
            // The size is taken after the append, so the first handle is 0x7F000004 and the second
            // 0x7F000008.
            found = reinterpret_cast<HWND>(kForeignBase + 4 * g_foreign.size());
        }
    }
    ::close(fd); // a shared lock taken by mistake goes with the descriptor
    return found;
}

bool IsOtherProgramWindow(HWND hwnd)
{
    auto h = reinterpret_cast<std::uintptr_t>(hwnd);
    // Accepts exactly the values handed out: above the base, up to the last entry, in steps of 4.
    return h > kForeignBase && h <= kForeignBase + 4 * g_foreign.size() && (h - kForeignBase) % 4 == 0;
}

bool BringOtherProgramWindowToTop(HWND hwnd)
{
    if (!IsOtherProgramWindow(hwnd)) {
        return false;
    }
    // Undoes the numbering: 0x7F000008 gives 8 / 4 - 1 = 1, the second name.
    const std::string& name = g_foreign[(reinterpret_cast<std::uintptr_t>(hwnd) - kForeignBase) / 4 - 1];
    int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return false;
    }
    socklen_t len = 0;
    sockaddr_un a = SocketAddress(name, &len);
    // Sending fails when no socket is bound to the name any more, as after the other program ends.
    // Success means the request was delivered, not that the window has come up.
    bool ok = ::sendto(s, "top", 3, 0, reinterpret_cast<sockaddr*>(&a), len) == 3;
    ::close(s);
    return ok;
}

} // namespace ktw::detail
