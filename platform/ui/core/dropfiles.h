// Files dropped on a window: a window with WS_EX_ACCEPTFILES gets WM_DROPFILES with an
// HDROP in wParam, read with DragQueryFile and released with DragFinish.
#pragma once
#include "platform/ui/core/window.h"

#include <string>
#include <vector>

using HDROP = HANDLE;

// index 0xFFFFFFFF: the number of files; buffer NULL: the length of the name (no NUL).
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);
void DragAcceptFiles(HWND hwnd, BOOL accept);

namespace ktw {
// A person dropping files (DOS paths) on a window: posts WM_DROPFILES when the window or
// its nearest parent that accepts files does; answers false when none does.
bool DropFiles(HWND hwnd, const std::vector<std::string>& files);
std::size_t LiveDropCount();
} // namespace ktw
