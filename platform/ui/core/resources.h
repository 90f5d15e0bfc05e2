// Resources of a program: string tables, dialogs, menus, accelerators, icons and bitmaps,
// in a text format of the project's own (or added from C++ tables).
//
// Resource text, one statement per line; '#' starts a comment line; names are numbers or
// words (found without regard to case); texts are in double quotes with the escapes \n,
// \t, \", \\ and \xNN (a CP1252 byte); styles are names or numbers joined by '|':
//
//   string 1 "Out of memory!"
//   icon LOGO "logo.png"                      (the file is optional)
//   bitmap 147 "toolbar.png"
//   dialog ABOUT 22 17 144 75 caption "About" style WS_POPUP|WS_CAPTION|DS_MODALFRAME
//          [exstyle S] [class "Korva:KTWSetup"] [font 8 "Helv"] [menu NAME]
//     control 1 BUTTON "OK" 56 56 32 14 style BS_DEFPUSHBUTTON|WS_TABSTOP [exstyle S]
//   end
//   menu LOGMENU
//     popup "&File"
//       item 1200 "&Save as...\tCtrl-S" [checked] [grayed] [disabled]
//       separator
//     end
//   end
//   accelerators LOGGERACCEL
//     key Ctrl+S 1200                          (modifiers Ctrl, Shift, Alt; keys: a letter,
//   end                                         a digit, F1-F12, Insert, Delete, Backspace,
//                                               Tab, Enter, Escape, Space, arrows, Home, End,
//                                               PageUp, PageDown)
// A control's style always has WS_CHILD and, unless "hidden" follows the style, WS_VISIBLE.
#pragma once
#include "platform/ui/core/dialog.h"
#include "platform/ui/core/menu.h"

#include <string>
#include <vector>

int LoadString(HINSTANCE inst, UINT id, LPSTR buffer, int size);

namespace ktw {

// The program's own module: NULL instance handles mean it.
HINSTANCE ProgramInstance();
// A further module with resources of its own (rarely needed).
HINSTANCE CreateModule(const std::string& name);

// Parses resource text into the module; on error answers false with "line N: reason"
// and adds nothing.
bool LoadResourceText(HINSTANCE inst, const std::string& text, std::string* error = nullptr);
bool LoadResourceFile(HINSTANCE inst, const std::string& hostPath, std::string* error = nullptr);

void AddString(HINSTANCE inst, UINT id, const std::string& text);
void AddDialog(HINSTANCE inst, LPCSTR name, const DialogTemplate& tmpl);
void AddMenu(HINSTANCE inst, LPCSTR name, const std::vector<MenuItemTemplate>& items);
void AddAccelerators(HINSTANCE inst, LPCSTR name, const std::vector<ACCEL>& entries);
void AddIcon(HINSTANCE inst, LPCSTR name, const std::string& file = {});
void AddBitmap(HINSTANCE inst, LPCSTR name, const std::string& file = {});

const DialogTemplate* FindDialog(HINSTANCE inst, LPCSTR name);
const std::vector<MenuItemTemplate>* FindMenu(HINSTANCE inst, LPCSTR name);
const std::vector<ACCEL>* FindAccelerators(HINSTANCE inst, LPCSTR name);
bool FindString(HINSTANCE inst, UINT id, std::string& text);
// Icons and bitmaps: whether the module has one of that name, and its file.
bool FindIcon(HINSTANCE inst, LPCSTR name, std::string* file = nullptr);
bool FindBitmap(HINSTANCE inst, LPCSTR name, std::string* file = nullptr);

// A bitmap's picture, for one a program draws in C++ rather than keeps in a file: rows from
// the top, each pixel an RGB value. A toolbar's strip holds its button images side by side,
// kButtonImageWidth pixels each.
struct BitmapImage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
};
inline constexpr int kButtonImageWidth = 16;
// Adds the bitmap with its picture (FindBitmap then knows it, with no file).
void AddBitmap(HINSTANCE inst, LPCSTR name, BitmapImage image);
const BitmapImage* FindBitmapImage(HINSTANCE inst, LPCSTR name);
// A push button that shows image `index` of bitmap `bitmapId`'s strip (a toolbar button).
void SetButtonImage(HWND button, UINT bitmapId, int index);
bool ButtonImage(HWND button, UINT* bitmapId, int* index);

// Value of a style name ("WS_CHILD", "LBS_SORT", ...), for the format above.
bool StyleValue(const std::string& name, DWORD& value);

} // namespace ktw
