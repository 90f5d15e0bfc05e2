// Dialogs built from templates (controls with ids, classes, styles, texts and rectangles
// in dialog units), modal and modeless, with the dialog manager's keyboard handling.
#pragma once
#include "platform/ui/core/window.h"

#include <string>
#include <vector>

namespace ktw {

struct DialogItemTemplate {
    int id = -1;
    std::string className; // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR" or a registered class
    std::string text;      // for an SS_ICON static: the icon's name
    DWORD style = 0;       // WS_CHILD is always added
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
};

struct DialogTemplate {
    std::string caption;
    std::string className; // empty: the standard dialog class
    std::string menuName;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int pointSize = 0; // with faceName: the dialog's font (DS_SETFONT)
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

} // namespace ktw

// The dialog's name is looked up in the program's resources (platform/ui/core/resources.h).
INT_PTR DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc);
INT_PTR DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE inst, const ktw::DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE inst, const ktw::DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dialog, MSG* msg);
BOOL MapDialogRect(HWND dialog, RECT* rect);

HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

namespace ktw {
// The nearest ancestor (or the window itself) that is a dialog, or NULL.
HWND DialogOf(HWND hwnd);
bool IsDialogWindow(HWND hwnd);
bool DialogEnded(HWND dialog);
} // namespace ktw
