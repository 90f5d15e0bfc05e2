// The logger's shell: start-up and shut-down, the main window with its two lists, the menu
// commands and the message helpers.
#include "logger/logger.h"

#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "logger/resources.h"

// Starts the logger, runs its main window and takes everything down again, with the shared state
// in g_logger. StartLogger prepares settings, IPX, font and icon before it creates the window,
// because WM_CREATE builds the lists and posts the listens with them. LoggerMain then runs the
// message loop, in which LOGGERWNDFN routes menu commands, trap packets and timers, while
// LoggerIdle gives the IPX layer its turns. WM_DESTROY writes what is pending, releases the
// resources and ends the loop.
const char kLoggerClass[] = "K490:Logger";
const char kHelpFile[] = "K490AL.HLP";
const char kLoggerSection[] = "Logger";
const char kLoggedSection[] = "Logged Devices";

// Reset as a whole by StartLogger, so a second start in the same process finds no handles or flags
// from the first.
LoggerGlobals g_logger;

namespace {

// Shared by all LoadText calls: each one overwrites the text of the one before.
char g_textBuffer[256];
WNDPROC g_trapListProc = nullptr;

// The tab stops of both lists, in dialog units.
const int kTabStops[] = {36, 76, 160, 192};

// Places the header list one text line high above the trap list, which takes the rest. With a 600
// by 400 client area and a line of 13, the header spans y 10 to 23 and the trap list y 22 to 389,
// overlapping by one pixel. It needs charHeight, and skips lists that do not exist.
void PlaceLists(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    const int line = g_logger.charHeight;
    if (g_logger.headerList) {
        MoveWindow(g_logger.headerList, 10, 10, w - 20, line, TRUE);
    }
    if (g_logger.trapList) {
        MoveWindow(g_logger.trapList, 10, line + 9, w - 20, h - line - 20, TRUE);
    }
}

// The trap list passes its horizontal scrolling on to the header list, so the columns align.
LRESULT TrapListSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL && g_logger.headerList) {
        SendMessage(g_logger.headerList, WM_HSCROLL, wParam, lParam);
    }
    // Every message goes on to the list box's own procedure, including the scrolling just
    // forwarded; without this the trap list would neither scroll nor draw.
    return CallWindowProc(g_trapListProc, hwnd, msg, wParam, lParam);
}

void RunDialog(LPCSTR name, DLGPROC proc)
{
    if (DialogBox(g_logger.instance, name, g_logger.mainWindow, proc) == -1) {
        ShowErrorText(IDS_NODIALOG, nullptr);
    }
}

// Copies the menu commands' effects; the two lists' own notifications come here too.
void OnCommand(HWND hwnd, int id, int code)
{
    HWND list = g_logger.trapList;
    switch (id) {
    case IDC_HEADERLIST:
        // The header list is for reading only, so it hands the focus on and the keyboard stays
        // with the trap list.
        if (code == LBN_SETFOCUS) {
            SetFocus(list);
        }
        break;
    case IDM_SAVEAS: {
        std::string file = PromptFileName(hwnd, true, IDS_SAVEAS, IDS_FILEFILTER);
        // An empty name ends the command before any line is gathered or file touched.
        if (file.empty()) {
            break;
        }
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        std::string bytes;
        // The file is written only if the lines could be gathered. The old cursor is put back
        // before the message box, so the user does not meet it with a wait cursor.
        bool ok = SaveSelectedLines(list, bytes) && AppendToFile(file, bytes, false);
        SetCursor(old);
        if (!ok) {
            char text[300];
            std::snprintf(text, sizeof text, "Error writing '%s'!", file.c_str());
            MessageBox(GetActiveWindow(), text, "Error", MB_OK | MB_ICONEXCLAMATION);
        }
        break;
    }
    case IDM_EXIT:
        DestroyWindow(hwnd);
        break;
    case IDM_COPY:
        CopySelectionToClipboard(hwnd);
        break;
    case IDM_CUT:
        // Only a successful copy lets the lines go.
        if (CopySelectionToClipboard(hwnd)) {
            DeleteSelectedLines(list);
        }
        break;
    case IDM_SELECTALL: {
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        // An empty list would give -1 as the last index, and the error value of LB_GETCOUNT is
        // negative too; both are skipped.
        if (n > 0) {
            SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, n - 1));
        }
        break;
    }
    case IDM_SELECTDEVICES:
        RunDialog("DeviceDlg", DEVICEPROC);
        // The table must live as long as the dialog, because ApplyDeviceSelection reads its
        // entries. RunDialog is modal, so the dialog is gone by now, or never opened.
        EmptyDeviceTable();
        break;
    case IDM_STARTLOGGING:
        SetLoggingState(g_logger.menu, true);
        break;
    case IDM_STOPLOGGING:
        SetLoggingState(g_logger.menu, false);
        break;
    case IDM_PREFERENCES:
        RunDialog("LOGPREF", PREFPROC);
        break;
    case IDM_HELPCONTENTS:
        WinHelp(hwnd, kHelpFile, HELP_CONTENTS, 0);
        break;
    case IDM_GLOSSARY:
        WinHelp(hwnd, kHelpFile, HELP_KEY, reinterpret_cast<UINT_PTR>("Glossary"));
        break;
    case IDM_HELPONHELP:
        WinHelp(hwnd, kHelpFile, HELP_HELPONHELP, 0);
        break;
    case IDM_ABOUT:
        RunDialog("ABOUT", ABOUTPROC);
        break;
    default:
        break;
    }
}

// Draws the minimized window, called only while it is iconic. It fills the background itself
// because WM_ERASEBKGND reports that work as done in that state.
void OnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    DrawIcon(dc, 0, 0, g_logger.icon);
    // While an alarm flashes the icon is inverted on every other paint.
    if (g_logger.flashing) {
        if (g_logger.flashInverted) {
            InvertRect(dc, &rc);
        }
        g_logger.flashInverted = !g_logger.flashInverted;
    }
    EndPaint(hwnd, &ps);
}

// Does nothing unless an alarm is flashing, so it can be called at any time. Clearing the
// inversion makes the next alarm start with the normal icon.
void StopFlashing(HWND hwnd)
{
    if (g_logger.flashing) {
        KillTimer(hwnd, kFlashTimer);
        g_logger.flashing = false;
        g_logger.flashInverted = false;
    }
}

// Gives Relinquish the signature of a timer callback. Ticks of this timer are delivered here
// rather than to the window procedure, which is why WM_TIMER tests for the flash timer alone.
void CALLBACK_Relinquish(HWND, UINT, UINT_PTR, DWORD) { Relinquish(); }

} // namespace

const char* LoadText(UINT id)
{
    // Cleared first so that a missing string reads as empty instead of as the previous text. The
    // pointer returned is good until the next call.
    g_textBuffer[0] = '\0';
    LoadString(g_logger.instance, id, g_textBuffer, sizeof g_textBuffer);
    return g_textBuffer;
}

void ShowErrorText(UINT id, const char* argument)
{
    char format[256];
    // The format is copied out of the shared buffer before use. Without an argument the text
    // passes through "%s", so a percent sign in it is shown as it stands.
    std::snprintf(format, sizeof format, "%s", LoadText(id));
    char text[512];
    if (argument) {
        std::snprintf(text, sizeof text, format, argument);
    } else {
        std::snprintf(text, sizeof text, "%s", format);
    }
    MessageBox(GetActiveWindow(), text, "Error", MB_OK | MB_ICONEXCLAMATION);
}

// The flag is set even without a menu; with one, exactly one of the two items is checked
// afterwards.
void SetLoggingState(HMENU menu, bool on)
{
    g_logger.logging = on;
    if (menu) {
        CheckMenuItem(menu, IDM_STARTLOGGING, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
        CheckMenuItem(menu, IDM_STOPLOGGING, MF_BYCOMMAND | (on ? MF_UNCHECKED : MF_CHECKED));
    }
}

void Relinquish() { IPXRelinquishControl(); }

// Runs when the main loop has no messages. Being here means that no modal loop is running, so the
// timer started in WM_ENTERIDLE is stopped. The count is read after Relinquish, so activity it
// causes counts too: a change from 5 to 7 returns TRUE for another pass, and a second 7 returns
// FALSE.
BOOL LoggerIdle(LONG)
{
    // Another pass at once only while the IPX layer sees activity.
    static std::uint64_t seen = 0;
    if (g_logger.relinquishTimer && g_logger.mainWindow) {
        KillTimer(g_logger.mainWindow, kRelinquishTimer);
        g_logger.relinquishTimer = false;
    }
    Relinquish();
    const std::uint64_t now = ktw::ipx::ActivityCount();
    const bool moved = now != seen;
    seen = now;
    return moved ? TRUE : FALSE;
}

// Creates both lists with no size, measures the font and only then places them, since the header's
// height depends on it. FALSE makes WM_CREATE mark the start as failed; a list already made goes
// with its parent window.
BOOL CreateLogLists(HWND window)
{
    g_logger.trapList = CreateWindow("LISTBOX", "",
                                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY |
                                         LBS_USETABSTOPS | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                                     0, 0, 0, 0, window, reinterpret_cast<HMENU>(IDC_TRAPLIST), g_logger.instance,
                                     nullptr);
    g_logger.headerList = CreateWindow("LISTBOX", "",
                                       WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_SORT |
                                           LBS_USETABSTOPS | LBS_NOTIFY,
                                       0, 0, 0, 0, window, reinterpret_cast<HMENU>(IDC_HEADERLIST),
                                       g_logger.instance, nullptr);
    if (!g_logger.trapList || !g_logger.headerList) {
        return FALSE;
    }
    for (HWND l : {g_logger.trapList, g_logger.headerList}) {
        SendMessage(l, WM_SETFONT, reinterpret_cast<WPARAM>(g_logger.listFont), FALSE);
    }
    HDC dc = GetDC(window);
    // Metrics describe the font selected in the device context, so the list font is selected for
    // the measurement and the old one restored before the context is released.
    HGDIOBJ old = SelectObject(dc, g_logger.listFont);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    g_logger.charWidth = tm.tmAveCharWidth;
    g_logger.charHeight = tm.tmHeight + tm.tmExternalLeading;
    PlaceLists(window);
    g_trapListProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(g_logger.trapList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TrapListSubclass)));
    // Both lists get the same extent and tab stops, so the header can follow the trap list over
    // its whole range. An average width of 6 pixels gives 540.
    g_logger.listExtent = 90 * g_logger.charWidth;
    for (HWND l : {g_logger.trapList, g_logger.headerList}) {
        // The 4 is the number of entries in kTabStops and must change with it.
        SendMessage(l, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(kTabStops));
        SendMessage(l, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(g_logger.listExtent), 0);
    }
    SendMessage(g_logger.headerList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(IDS_HEADER)));
    return TRUE;
}

LRESULT LOGGERWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        // Stored here because CreateWindow has not returned yet, while the work below already
        // runs.
        g_logger.mainWindow = hwnd;
        if (CreateLogLists(hwnd) && PostTrapListens()) {
            g_logger.menu = GetMenu(hwnd);
            if (LoggerSettings.autosave) {
                WriteLogMarker(true);
            }
        } else {
            // Failure is reported through this flag, not the return value: the window stays in
            // existence and StartLogger destroys it, which brings the cleanup in WM_DESTROY.
            g_logger.creationFailed = true;
        }
        return 0;
    case WM_DESTROY:
        // Lines still waiting for autosave are written before the closing marker, and both before
        // the lists are emptied. A failed start wrote no opening marker, so it gets no closing
        // one.
        if (!g_logger.creationFailed && LoggerSettings.autosave) {
            if (g_logger.autosaveCounter > 0) {
                AutosaveLines(hwnd, static_cast<int>(g_logger.autosaveCounter));
                g_logger.autosaveCounter = 0;
            }
            WriteLogMarker(false);
        }
        KillTimer(hwnd, kRelinquishTimer);
        StopFlashing(hwnd);
        if (g_logger.trapList) {
            DeleteAllLines(g_logger.trapList);
        }
        ReleaseLoggerResources();
        // Cleared before the loop ends because LoggerMain and LoggerIdle test it before they use
        // the window.
        g_logger.mainWindow = nullptr;
        g_logger.trapList = g_logger.headerList = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) {
            StopFlashing(hwnd);
        }
        PlaceLists(hwnd);
        return 0;
    case WM_SETFOCUS:
        if (g_logger.trapList) {
            SetFocus(g_logger.trapList);
        }
        return 0;
    case WM_PAINT:
        if (IsIconic(hwnd)) {
            OnPaint(hwnd);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        if (IsIconic(hwnd)) {
            return TRUE;
        }
        break;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // A nonzero wParam means that the session really ends. The window is destroyed within this
        // message because the process may not get to run its loop again, and the last lines and
        // marker would be lost.
        if (wParam) {
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(g_logger.icon);
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_TIMER:
        if (wParam == kFlashTimer) {
            // Repaints at once, and each repaint of the icon turns its colours over, which makes
            // the flashing.
            InvalidateRect(hwnd, nullptr, TRUE);
            UpdateWindow(hwnd);
        }
        return 0;
    case WM_ENTERIDLE:
        // A modal loop runs no idle passes: while one runs, a timer gives the IPX interface
        // control (the next idle pass of the main loop ends it).
        if (!g_logger.relinquishTimer) {
            g_logger.relinquishTimer = SetTimer(hwnd, kRelinquishTimer, kRelinquishPeriodMs, CALLBACK_Relinquish) != 0;
        }
        Relinquish();
        return 0;
    case WM_TRAPPACKET:
        OnTrapPacket(hwnd);
        return 0;
    case WM_COMMAND:
        OnCommand(hwnd, LOWORD(wParam), HIWORD(wParam));
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL ABOUTPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Goes from the inside out: listens are cancelled before their socket closes, and the socket
// closes before IPX is released. Each handle is tested and cleared, so a second call does no harm.
void ReleaseLoggerResources()
{
    CancelTrapListens();
    ClearTrapQueue();
    if (g_logger.socketOpen) {
        IPXCloseSocket(g_logger.ipxTask, htons(kTrapSocket));
        g_logger.socketOpen = false;
    }
    if (g_logger.ipxTask) {
        IPXSPXDeinit(g_logger.ipxTask);
        g_logger.ipxTask = 0;
    }
    if (g_logger.listFont) {
        DeleteObject(g_logger.listFont);
        g_logger.listFont = nullptr;
    }
    if (g_logger.icon) {
        DestroyIcon(g_logger.icon);
        g_logger.icon = nullptr;
    }
}

// Looks first in the directory named by the environment variable, if it has 1 to 64 characters:
// C:\LOG becomes C:\LOG\VornK490.INI, with the backslash added only if absent. Otherwise OpenFile
// searches for the file, and if it finds none the bare name is used. A result too long for out is
// cut off.
void FindIniPath(char* out, std::size_t size)
{
    std::optional<std::string> env = ktw::GetEnvironmentValue("VornK490");
    if (env && !env->empty() && env->size() <= 64) {
        std::string path = *env;
        if (path.back() != '\\') {
            path += '\\';
        }
        path += "VornK490.INI";
        std::snprintf(out, size, "%s", path.c_str());
        return;
    }
    OFSTRUCT ofs{};
    if (OpenFile("VornK490.INI", &ofs, OF_EXIST) != HFILE_ERROR) {
        std::snprintf(out, size, "%s", ofs.szPathName);
    } else {
        std::snprintf(out, size, "%s", "VornK490.INI");
    }
}

bool LoadLoggerResources()
{
    if (ktw::FindDialog(nullptr, "LOGPREF")) {
        return true; // loaded before (a reset of the window system takes them away)
    }
    std::string error;
    if (!ktw::LoadResourceText(nullptr, LoggerResourceText(), &error)) {
        std::fprintf(stderr, "K490AL: resources: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Returns the main window, or null after undoing the steps already taken. Null also covers the
// case of a logger that is already running, which is brought to the front together with its open
// dialog.
HWND StartLogger(HINSTANCE instance, int show)
{
    g_logger = LoggerGlobals{};
    g_logger.instance = instance;
    ForgetLoggedNames();
    if (!LoadLoggerResources()) {
        return nullptr;
    }
    if (HWND other = FindWindow(kLoggerClass, nullptr)) {
        BringWindowToTop(other);
        BringWindowToTop(GetLastActivePopup(other));
        return nullptr;
    }
    // The path has to be in g_logger before the settings are read.
    FindIniPath(g_logger.iniPath, sizeof g_logger.iniPath);
    ReadLoggerSettings();
    if (!SetMessageQueue(32)) {
        MessageBox(nullptr, "Can't expand message queue", "Error", MB_OK | MB_ICONSTOP);
        return nullptr;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = LOGGERWNDFN;
    wc.cbWndExtra = 30;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = "LogMenu";
    wc.lpszClassName = kLoggerClass;
    if (!RegisterClass(&wc)) {
        return nullptr;
    }
    if (SPXInitialize(&g_logger.ipxTask, 18, 576, nullptr, nullptr, nullptr, nullptr) != SPX_INSTALLED) {
        MessageBox(nullptr,
                   "Can't initialize IPX/SPX.  Make sure you've loaded both IPX/SPX and the Novell Windows "
                   "Workstation software.",
                   "Error", MB_OK | MB_ICONSTOP);
        g_logger.ipxTask = 0;
        UnregisterClass(kLoggerClass, instance);
        return nullptr;
    }
    WORD socket = htons(kTrapSocket);
    int rc = IPXOpenSocket(g_logger.ipxTask, &socket, 0xFF);
    // A trap socket that is already open does not stop the start, but socketOpen then stays false,
    // so the release leaves that socket alone.
    if (rc != 0 && rc != IPX_SOCKET_ALREADY_OPEN) {
        MessageBox(nullptr, "No more IPX sockets are available.", "Error", MB_OK | MB_ICONSTOP);
        IPXSPXDeinit(g_logger.ipxTask);
        g_logger.ipxTask = 0;
        UnregisterClass(kLoggerClass, instance);
        return nullptr;
    }
    g_logger.socketOpen = rc == 0;
    IPXGetInternetworkAddress(g_logger.ipxTask, g_logger.stationAddress);
    // The call above supplies network and node, 10 bytes. The trap socket, already in network
    // order, completes the 12-byte address that SetRegistration sends to devices.
    std::memcpy(g_logger.stationAddress + 10, &socket, 2);

    g_logger.listFont = CreateFont(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Helv");
    g_logger.icon = LoadIcon(instance, "LOGO");
    HWND hwnd = CreateWindow(kLoggerClass, "K490 Activity Logger", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!hwnd || g_logger.creationFailed) {
        if (hwnd) {
            // WM_DESTROY releases what the start took (once) and writes no marker.
            DestroyWindow(hwnd);
            // Destroying the window posted a quit message. It is removed here, with all else in
            // the queue, or the next message loop in this process would end at once.
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            }
        } else {
            ReleaseLoggerResources();
        }
        UnregisterClass(kLoggerClass, instance);
        return nullptr;
    }
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    // Set only once the window is complete, and taken out again by LoggerMain after the loop.
    ktw::SetIdleHandler(LoggerIdle);
    return hwnd;
}

int LoggerMain(HINSTANCE instance, int show)
{
    if (!StartLogger(instance, show)) {
        return 0;
    }
    HACCEL accel = LoadAccelerators(instance, "LoggerAccel");
    int code = ktw::RunMessageLoop([&](MSG& m) {
        // After WM_DESTROY the window is null, so the remaining messages skip the accelerator
        // translation.
        return g_logger.mainWindow && TranslateAccelerator(g_logger.mainWindow, accel, &m) != 0;
    });
    ktw::SetIdleHandler(nullptr);
    DestroyAcceleratorTable(accel);
    UnregisterClass(kLoggerClass, instance);
    return code;
}
