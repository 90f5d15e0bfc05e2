// The trap list's lines: their text form, deleting, saving and copying them, the file prompt.
#include "logger/logger.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// Works on list box lines whose item data holds the global memory handle of a TrapLineRecord.
// Saving and copying pass each selected index through WriteLine and FormatLineText into one
// string, for the caller or the clipboard. DeleteLine frees the record along with its line and
// keeps g_logger.autosaveCounter in step, so a bare LB_DELETESTRING would leak the record and
// upset the count. The trap list, its font and its extent are shared through g_logger.
HGLOBAL LineRecordHandle(HWND list, int index)
{
    LRESULT data = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<HGLOBAL>(data);
}

std::vector<int> SelectedIndexes(HWND list)
{
    int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    // A single-selection list answers LB_ERR, which is -1, so it ends as an empty vector just like
    // a list without a selection.
    std::vector<int> items(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (n > 0) {
        SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(items.data()));
    }
    return items;
}

} // namespace

void DeleteLine(HWND list, int index)
{
    // The handle must be fetched before the line goes, since the item data is lost with it.
    if (HGLOBAL h = LineRecordHandle(list, index)) {
        GlobalFree(h);
    }
    // New lines are added at the end: the newest lines are the ones not autosaved yet.
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    if (SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0) != LB_ERR && list == g_logger.trapList &&
        g_logger.autosaveCounter > 0 && index >= count - static_cast<int>(g_logger.autosaveCounter)) {
        --g_logger.autosaveCounter;
    }
}

void DeleteAllLines(HWND list)
{
    for (int i = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i) {
        DeleteLine(list, i);
    }
}

void DeleteSelectedLines(HWND list)
{
    std::vector<int> items = SelectedIndexes(list);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        DeleteLine(list, *it);
    }
}

void FormatLineText(char* output, HWND list, int index)
{
    char text[256] = {};
    LRESULT len = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXT takes no buffer size, so the length is checked first; a text of 256 characters or
    // more goes through a heap buffer instead.
    if (len != LB_ERR && len < static_cast<LRESULT>(sizeof text)) {
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    } else if (len != LB_ERR) {
        std::vector<char> whole(static_cast<std::size_t>(len) + 1);
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(whole.data()));
        // Cuts the text to 255 characters; the last byte of the zeroed array stays as the
        // terminator.
        std::memcpy(text, whole.data(), sizeof text - 1);
    }
    HGLOBAL h = LineRecordHandle(list, index);
    const auto* r = h ? static_cast<const TrapLineRecord*>(GlobalLock(h)) : nullptr;
    if (r) {
        // The output buffer must hold kLineMax + 1 bytes, as WriteLine's does. Tabs separate the
        // fields.
        std::snprintf(output, kLineMax + 1, "%s\t%lu\t%lu\t%lu\t%lu\t%lu\t%s\t%s", text,
                      static_cast<unsigned long>(r->column1), static_cast<unsigned long>(r->priority),
                      static_cast<unsigned long>(r->trapClass), static_cast<unsigned long>(r->timeStamp),
                      static_cast<unsigned long>(r->column5), r->port, r->user);
        GlobalUnlock(h);
    } else {
        std::snprintf(output, kLineMax + 1, "%s", text);
    }
}

BOOL WriteLine(std::string& file, HWND list, int index)
{
    char line[kLineMax + 1];
    FormatLineText(line, list, index);
    file += line;
    file += "\r\n";
    return TRUE;
}

// FALSE tells the caller that nothing was selected, since WriteLine answers TRUE in every case.
BOOL SaveSelectedLines(HWND list, std::string& file)
{
    std::vector<int> items = SelectedIndexes(list);
    if (items.empty()) {
        return FALSE;
    }
    for (int i : items) {
        if (!WriteLine(file, list, i)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CopySelectionToClipboard(HWND owner)
{
    HWND list = g_logger.trapList;
    std::vector<int> items = SelectedIndexes(list);
    if (items.empty()) {
        return TRUE;
    }
    std::string text;
    for (int i : items) {
        WriteLine(text, list, i);
    }
    // Clipboard data has to be a movable block, and CF_TEXT ends at a zero byte, hence the one
    // extra.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(text.size() + 1));
    if (!block) {
        return FALSE;
    }
    char* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(owner)) {
        GlobalFree(block);
        return FALSE;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
    // After a successful SetClipboardData the system owns the block; it is freed here only when
    // the hand-over failed.
    if (!ok) {
        GlobalFree(block);
    }
    return ok ? TRUE : FALSE;
}

void WidenListExtent(const char* line)
{
    if (!g_logger.trapList) {
        return;
    }
    HDC dc = GetDC(g_logger.trapList);
    HGDIOBJ old = SelectObject(dc, g_logger.listFont);
    // Tab stops in dialog units, turned into pixels by the horizontal base unit: with a base of 8,
    // 36 becomes 72 and 192 becomes 384.
    const int stops[] = {36, 76, 160, 192};
    int px[4];
    LONG units = GetDialogBaseUnits();
    for (int i = 0; i < 4; ++i) {
        px[i] = stops[i] * LOWORD(units) / 4;
    }
    DWORD ext = GetTabbedTextExtent(dc, line, static_cast<int>(std::strlen(line)), 4, px);
    SelectObject(dc, old);
    ReleaseDC(g_logger.trapList, dc);
    int width = LOWORD(ext);
    // The extent only grows. A 300 pixel line sets 310, so a later one of 305 changes nothing.
    // Both lists get the same value to scroll over the same range.
    if (width > g_logger.listExtent) {
        g_logger.listExtent = width + 10;
        for (HWND l : {g_logger.trapList, g_logger.headerList}) {
            SendMessage(l, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(g_logger.listExtent), 0);
        }
    }
}

std::string PromptFileName(HWND owner, bool save, UINT titleId, UINT filterId)
{
    char filter[256];
    if (LoadString(g_logger.instance, filterId, filter, sizeof filter) <= 0) {
        return {};
    }
    std::size_t n = std::strlen(filter);
    // The last character of the resource names the separator. "Log|*.log|" becomes two
    // zero-terminated strings, and the terminator behind them closes the list as the dialog
    // requires; the extension is then "log".
    const char sep = filter[n - 1];
    for (std::size_t i = 0; i < n; ++i) {
        if (filter[i] == sep) {
            filter[i] = '\0';
        }
    }
    // The default extension: after the first '.' behind the first separator.
    const char* ext = "";
    const char* pattern = filter + std::strlen(filter) + 1;
    if (pattern < filter + n) {
        if (const char* dot = std::strchr(pattern, '.')) {
            ext = dot + 1;
        }
    }
    char title[128];
    LoadString(g_logger.instance, titleId, title, sizeof title);
    char name[130] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    // Room for 128 characters and the terminator, the size of LoggerSettings.fileName.
    ofn.nMaxFile = 129;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = ext;
    BOOL ok;
    if (save) {
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT | OFN_HIDEREADONLY;
        ok = GetSaveFileName(&ofn);
    } else {
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        ok = GetOpenFileName(&ofn);
    }
    return ok ? std::string(name) : std::string();
}

bool AppendToFile(const std::string& dosPath, const std::string& bytes, bool append)
{
    const std::string host = ktw::HostPath(dosPath);
    std::string whole;
    // A missing file counts as empty, so appending no bytes still creates it.
    if (append && !ktw::ReadWholeFile(host, whole)) {
        if (::access(host.c_str(), F_OK) == 0) {
            return false; // there but unreadable: never written over
        }
        whole.clear();
    }
    whole += bytes;
    return ktw::WriteFileAtomic(host, whole);
}
