// A window of a class of the test's own, registered on first use.
#include "tests/support/classwindow.h"

#include <gtest/gtest.h>

namespace ktwtest {

// Creates a window of the class named in w, registering the class first if it is not known. An
// existing class is reused only with the same window procedure, where none given means
// DefWindowProc. On a mismatch or a failed call the test gets a failure and the caller null.
HWND CreateClassWindow(const ClassWindow& w)
{
    WNDPROC proc = w.proc ? w.proc : DefWindowProc;
    WNDCLASS known {};
    if (GetClassInfo(nullptr, w.className, &known)) {
        // Reusing the class would send the window's messages to the other procedure.
        if (known.lpfnWndProc != proc) {
            ADD_FAILURE() << "the class " << w.className << " is known with another procedure";
            return nullptr;
        }
    } else {
        WNDCLASS wc {};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = w.className;
        if (!RegisterClass(&wc)) {
            ADD_FAILURE() << "the class " << w.className << " cannot be registered";
            return nullptr;
        }
    }
    HWND hwnd = CreateWindow(w.className, w.title, w.style, w.x, w.y, w.width, w.height, w.parent, w.menu, nullptr,
                             nullptr);
    if (!hwnd) {
        ADD_FAILURE() << "no window of the class " << w.className;
    }
    return hwnd;
}

} // namespace ktwtest
