/*
 * Keeps an ordered list of format and handle pairs in globals of this process and hands the
 * handles out while the clipboard is open. A writer opens, empties, sets its data and closes;
 * emptying is what turns the opening window into the owner. Changes only raise a flag, which
 * closing turns into a single observer call. Asking which formats are there, counting them and
 * reading the text work without opening.
 */
#include "platform/ui/core/clipboard.h"

#include "platform/ui/core/internal.h"
#include "platform/win/cp1252.h"
#include "platform/win/system.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

bool g_open = false;
HWND g_opener = nullptr;
HWND g_owner = nullptr;
bool g_changed = false;
std::vector<std::pair<UINT, HANDLE>> g_data; // in the order set
std::vector<std::string> g_names;            // registered formats from 0xC000
std::function<void()> g_observer;

void FreeAll()
{
    // A format can be listed with a null handle, which has no block to free.
    for (auto& [f, h] : g_data) {
        if (h) {
            GlobalFree(h);
        }
    }
    g_data.clear();
}

} // namespace

namespace ktw::detail {
void ResetClipboard()
{
    FreeAll();
    g_open = false;
    g_opener = g_owner = nullptr;
    g_changed = false;
    g_names.clear();
    g_observer = nullptr;
}
} // namespace ktw::detail

BOOL OpenClipboard(HWND owner)
{
    // Opens do not nest: a second one fails even for the same window, until CloseClipboard.
    if (g_open) {
        return FALSE;
    }
    g_open = true;
    g_opener = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!g_open) {
        return FALSE;
    }
    g_open = false;
    g_opener = nullptr;
    if (g_changed) {
        // The clipboard is already closed and the flag lowered when the observer runs, so the
        // observer may open and change it again. It is called through a copy because it may
        // replace itself with SetClipboardObserver while running.
        g_changed = false;
        if (g_observer) {
            auto o = g_observer;
            o();
        }
    }
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!g_open) {
        return FALSE;
    }
    FreeAll();
    g_owner = g_opener;
    g_changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    if (!g_open || format == 0) {
        return nullptr;
    }
    for (auto& [f, h] : g_data) {
        if (f == format) {
            // Setting the same handle again must not free it, as the entry goes on using it. A
            // replaced format keeps its place in the order.
            if (h && h != data) {
                GlobalFree(h);
            }
            h = data;
            g_changed = true;
            return data;
        }
    }
    g_data.emplace_back(format, data);
    g_changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    if (!g_open) {
        return nullptr;
    }
    for (auto& [f, h] : g_data) {
        if (f == format) {
            return h;
        }
    }
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    for (auto& [f, h] : g_data) {
        if (f == format) {
            return TRUE;
        }
    }
    return FALSE;
}

int CountClipboardFormats() { return static_cast<int>(g_data.size()); }

UINT EnumClipboardFormats(UINT format)
{
    if (!g_open) {
        return 0;
    }
    if (format == 0) {
        return g_data.empty() ? 0 : g_data.front().first;
    }
    // The walk starts at 0 and passes back the last answer: with formats 1 and 0xC000 it gives 1,
    // then 0xC000, then 0. Writing i + 1 on the left keeps an empty list from wrapping below zero.
    for (std::size_t i = 0; i + 1 < g_data.size(); ++i) {
        if (g_data[i].first == format) {
            return g_data[i + 1].first;
        }
    }
    return 0;
}

UINT RegisterClipboardFormat(LPCSTR name)
{
    if (!name || !*name) {
        return 0;
    }
    for (std::size_t i = 0; i < g_names.size(); ++i) {
        if (ktw::EqualNoCase1252(g_names[i], name)) {
            return static_cast<UINT>(0xC000 + i);
        }
    }
    g_names.emplace_back(name);
    return static_cast<UINT>(0xC000 + g_names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int size)
{
    if (format < 0xC000 || format - 0xC000 >= g_names.size() || !buffer || size <= 0) {
        return 0;
    }
    const std::string& n = g_names[format - 0xC000];
    int c = std::min<int>(static_cast<int>(n.size()), size - 1);
    std::memcpy(buffer, n.data(), static_cast<std::size_t>(c));
    buffer[c] = '\0';
    return c;
}

HWND GetClipboardOwner() { return g_owner; }

namespace ktw {

void SetClipboardObserver(std::function<void()> changed) { g_observer = std::move(changed); }

std::string ClipboardText()
{
    for (auto& [f, h] : g_data) {
        if (f == CF_TEXT && h) {
            auto* p = static_cast<const char*>(GlobalLock(h));
            DWORD n = GlobalSize(h);
            // The search for the NUL is bounded by the block's size, so text without one ends at
            // the end of the block.
            std::string s = p ? std::string(p, strnlen(p, n)) : std::string();
            GlobalUnlock(h);
            return s;
        }
    }
    return {};
}

} // namespace ktw
