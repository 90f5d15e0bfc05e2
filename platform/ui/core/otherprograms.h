// Top-level windows of the user's other programs, as FindWindow sees them.
//
// A program's top-level window of a class of its own publishes that class: a lock file per
// class in ktw::ConfigDir()/windows, held with flock while the window lives, names a local
// (abstract Unix) socket on which the program takes requests to bring the window to the top.
// FindWindow in another process finds a class whose lock is held by a live process and
// answers a foreign handle; BringWindowToTop, SetForegroundWindow and GetLastActivePopup of
// that handle send the request. The kernel drops the lock when a program ends, however it
// ends, so a left-over file never names a window.
#pragma once
#include "platform/ui/core/window.h"

namespace ktw::detail {

// The window system's hooks (window.cpp).
void PublishWindow(HWND hwnd, const std::string& className);
void UnpublishWindow(HWND hwnd);
void UnpublishAll();
// A foreign handle for a class published by another live process, or null.
HWND FindOtherProgramWindow(const char* className);
bool IsOtherProgramWindow(HWND hwnd);
// Sends the bring-to-top request; false when the other program is gone.
bool BringOtherProgramWindowToTop(HWND hwnd);
// The private message that the owning program's DefWindowProc answers by restoring and
// activating the window.
constexpr UINT kBringToTopMessage = 0x03F0;

} // namespace ktw::detail
