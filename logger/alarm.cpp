// Alarms for new lines of chosen priorities and classes, and the message window.
#include "logger/logger.h"

namespace {

// The class categories of the filter: 0 to 12 and 16 System, 13 and 17 Configuration,
// 18 and above Serial, 14 and 15 none.
BYTE ClassCategory(std::uint32_t trapClass)
{
    if (trapClass <= 12 || trapClass == 16) {
        return CLASS_SYSTEM;
    }
    if (trapClass == 13 || trapClass == 17) {
        return CLASS_CONFIGURATION;
    }
    if (trapClass >= 18) {
        return CLASS_SERIAL;
    }
    // Zero matches no filter bit, so classes 14 and 15 pass only while the class filter is empty.
    return 0;
}

BOOL MessageWindowProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

} // namespace

// An empty filter lets everything through, and a line must pass both filters. With only
// PRIORITY_ERROR set, priority 6 passes and 7 does not, because 7 and above count as information.
bool AlarmPasses(std::uint32_t priority, std::uint32_t trapClass, BYTE priorityFilter, BYTE classFilter)
{
    const bool high = priority >= 7;
    const bool priorityOk = priorityFilter == 0 || ((priorityFilter & PRIORITY_INFORMATION) && high) ||
                            ((priorityFilter & PRIORITY_ERROR) && !high);
    const bool classOk = classFilter == 0 || (ClassCategory(trapClass) & classFilter) != 0;
    return priorityOk && classOk;
}

// A line that passes always beeps and is selected in the trap list. The configured action applies
// only while the window is minimised; otherwise the window is just activated.
void RaiseAlarm(HWND window, std::uint32_t priority, std::uint32_t trapClass, int index)
{
    if (!AlarmPasses(priority, trapClass, LoggerSettings.priorityFilter, LoggerSettings.classFilter)) {
        return;
    }
    MessageBeep(0);
    SendMessage(g_logger.trapList, LB_SETSEL, TRUE, index);
    if (!IsIconic(window)) {
        SetActiveWindow(window);
    } else if (LoggerSettings.action == ACTION_MAXIMIZE) {
        ShowWindow(window, SW_RESTORE);
    } else if (LoggerSettings.action == ACTION_MESSAGE) {
        HWND status = ShowStatusWindow(window, LoadText(IDS_ALARM));
        PauseMs(2500);
        CloseStatusWindow(status);
    } else if (!g_logger.flashing) {
        SetTimer(window, kFlashTimer, kFlashPeriodMs, nullptr);
        g_logger.flashing = true;
        g_logger.flashInverted = true;
    }
}

HWND ShowStatusWindow(HWND owner, const char* text)
{
    HWND w = CreateDialog(g_logger.instance, "MESSAGE", owner, MessageWindowProc);
    if (!w) {
        return nullptr;
    }
    RECT rc;
    GetWindowRect(w, &rc);
    // Centres a width of 64 base units: with a unit of 8 on a 1024-pixel screen, x is (1024 - 512)
    // / 2 = 256.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - 64 * LOWORD(GetDialogBaseUnits())) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 4;
    SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(w, SW_SHOW);
    SetStatusText(w, text);
    g_logger.statusWindow = w;
    return w;
}

void SetStatusText(HWND window, const char* text)
{
    if (window) {
        SetDlgItemText(window, IDC_MESSAGETEXT, text);
        UpdateWindow(window);
    }
}

void CloseStatusWindow(HWND window)
{
    if (!window) {
        return;
    }
    // The owner is activated while this window still exists, so that Windows does not hand
    // activation to another application when it goes.
    if (HWND owner = GetWindow(window, GW_OWNER)) {
        SetActiveWindow(owner);
    }
    ShowWindow(window, SW_HIDE);
    DestroyWindow(window);
    if (g_logger.statusWindow == window) {
        g_logger.statusWindow = nullptr;
    }
}

void PauseMs(DWORD ms)
{
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. Relinquish lets other work run during the wait.
    while (GetTickCount() - start < ms) {
        Relinquish();
    }
}
