// Menus (edited at run time) and accelerator tables.
#pragma once
#include "platform/ui/core/window.h"

#include <string>
#include <vector>

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags); // destroys a popup it removes
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags); // keeps the popup
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags); // previous MF_CHECKED state or -1
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags); // previous state or -1
UINT GetMenuState(HMENU menu, UINT item, UINT flags);   // flags, or -1 when not found
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position); // -1 for a popup or a bad position
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL DrawMenuBar(HWND hwnd);
HMENU LoadMenu(HINSTANCE inst, LPCSTR name);

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A key message that matches an entry sends WM_COMMAND (MAKEWPARAM(cmd, 1), 0) to hwnd,
// unless the command is a grayed or disabled item of hwnd's menu; answers TRUE for a match.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

namespace ktw {
// Building menus from templates and reading them (the renderer mirrors them).
struct MenuItemTemplate {
    UINT flags = 0; // MF_SEPARATOR, MF_POPUP, MF_CHECKED, MF_GRAYED, MF_DISABLED
    UINT id = 0;
    std::string text;
    std::vector<MenuItemTemplate> popup;
};
HMENU CreateMenuFromTemplate(const std::vector<MenuItemTemplate>& items);
std::vector<ACCEL> AcceleratorEntries(HACCEL table);
std::size_t LiveMenuCount();
} // namespace ktw
