// The clipboard: CF_TEXT and registered formats, held in this process. Data are global
// memory blocks (GlobalAlloc) that the clipboard owns once set. The renderer connects it
// to the desktop's clipboard through the observer.
#pragma once
#include "platform/ui/core/window.h"

#include <functional>
#include <string>

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
UINT RegisterClipboardFormat(LPCSTR name); // 0xC000 and up; the same name gives the same id
int GetClipboardFormatName(UINT format, LPSTR buffer, int size);
HWND GetClipboardOwner();

namespace ktw {
void SetClipboardObserver(std::function<void()> changed); // called after CloseClipboard of a change
std::string ClipboardText(); // the CF_TEXT contents up to its NUL, or empty
} // namespace ktw
