// Dropped-file lists, held until DragFinish.
#include "platform/ui/core/dropfiles.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {
// Maps each handle to its list of paths: DropFiles stores the list and posts the handle, the
// receiving window reads it through DragQueryFile as often as it needs, and DragFinish erases it,
// after which queries on that handle answer 0.
std::map<HDROP, std::vector<std::string>> g_drops;
std::uintptr_t g_next = 0x90000;
} // namespace

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    auto it = g_drops.find(drop);
    if (it == g_drops.end()) {
        return 0;
    }
    const auto& files = it->second;
    if (index == 0xFFFFFFFF) {
        return static_cast<UINT>(files.size());
    }
    if (index >= files.size()) {
        return 0;
    }
    const std::string& f = files[index];
    if (!buffer) {
        return static_cast<UINT>(f.size());
    }
    if (size == 0) {
        return 0;
    }
    // One byte is reserved for the NUL; the earlier check for size 0 keeps size - 1 from wrapping.
    // An 8-character name with size 5 is cut to 4 characters and answers 4.
    std::size_t n = std::min<std::size_t>(f.size(), size - 1);
    std::memcpy(buffer, f.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

void DragFinish(HDROP drop) { g_drops.erase(drop); }

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES)));
}

namespace ktw {

bool DropFiles(HWND hwnd, const std::vector<std::string>& files)
{
    while (hwnd && !(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
        hwnd = GetParent(hwnd);
    }
    if (!hwnd || files.empty()) {
        return false;
    }
    HDROP drop = reinterpret_cast<HDROP>(g_next);
    g_next += 4;
    // Stored before posting, since the message carries only the handle and the list must be there
    // when it is read.
    g_drops[drop] = files;
    return PostMessage(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0) != FALSE;
}

std::size_t LiveDropCount() { return g_drops.size(); }

} // namespace ktw
