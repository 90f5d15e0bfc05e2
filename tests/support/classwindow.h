// A window of a class of the test's own: the class registered (once per name while the
// window system lives) and the window created, in one call.
//
//   HWND frame = ktwtest::CreateClassWindow({ .className = "GridFrame", .title = "Ports",
//                                             .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
//                                             .width = 460, .height = 280 });
#pragma once
#include "platform/ui/core/user.h"

namespace ktwtest {

struct ClassWindow {
    const char* className = "";
    WNDPROC proc = nullptr; // none: DefWindowProc
    const char* title = "";
    DWORD style = WS_POPUP;
    int x = 0;
    int y = 0;
    int width = 10;
    int height = 10;
    HWND parent = nullptr;
    HMENU menu = nullptr; // a child's id (IdOf) or a top-level window's menu
};

// The new window, or null (a failure of the test) when its class is known with another
// procedure or the window cannot be made.
HWND CreateClassWindow(const ClassWindow& w);

} // namespace ktwtest
