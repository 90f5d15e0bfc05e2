// Internal state of the window system shared by its source files.
#pragma once
#include "platform/ui/core/window.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ktw::detail {

struct ClassInfo {
    std::string name;
    WNDCLASS wc {};
    std::string menuName; // copy of lpszMenuName when it is a text
    bool builtIn = false;
    std::vector<std::uint8_t> extra;
};

// Per-control state lives in a model object owned by the window.
struct Window;

struct ControlModel {
    virtual ~ControlModel() = default;
    // Whether the vertical scroll bar of a WS_VSCROLL control takes its place now, given the
    // height of the client area (a list box shows it only while its rows do not fit).
    virtual bool VerticalBarShown(const Window&, LONG) const { return true; }
};

struct ScrollInfo {
    int min = 0;
    int max = 100;
    int pos = 0;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<ClassInfo> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr; // child windows
    HWND owner = nullptr;  // top-level windows
    std::vector<HWND> children; // in creation (z) order
    LONG_PTR id = 0;
    std::string text;
    RECT rect {}; // relative to the parent's client area (screen for top-level windows)
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;
    HFONT font = nullptr;
    bool ownsFont = false; // a dialog's font from its template goes with the dialog
    std::vector<std::uint8_t> extra;
    LONG_PTR userData = 0;
    std::map<std::string, HANDLE> props;
    bool destroying = false;
    bool invalid = false;
    bool erase = false;
    ScrollInfo hscroll, vscroll;
    // Dialog state
    bool isDialog = false;
    DLGPROC dlgProc = nullptr;
    LRESULT msgResult = 0;
    LONG_PTR dlgUser = 0;
    bool ended = false;
    LONG_PTR result = 0;
    int defId = IDOK;
    HWND modalOwner = nullptr; // enabled again by EndDialog before the dialog hides
    HWND lastFocus = nullptr; // focus restored when the dialog is activated again
    std::unique_ptr<ControlModel> model;
    ChangeListener listener;
};

} // namespace ktw::detail

namespace ktw::detail {
Window* Get(HWND hwnd);                  // nullptr for a stale handle
std::shared_ptr<Window> Hold(HWND hwnd); // keeps the window object alive during a call
LRESULT SendNotify(HWND control, UINT code); // WM_COMMAND with the control's id and code to its parent
void RegisterBuiltInClasses();
void RegisterControlClasses();
void RegisterCustomControlClasses(); // the grid and the meter
void RegisterGridClass();
void RegisterMeterClass();
void ResetMenus();
void ForEachTopLevel(const std::function<void(HWND, HMENU)>& visit); // with each one's menu
void ResetClipboard();
void ResetGdi();
void ResetResources();
void ResetModal();
HWND NextTabStop(HWND dialog, HWND from, bool previous);
} // namespace ktw::detail
