// Start-up, the single-instance rule, the hidden main window and its step machine, and
// the closing messages.
#include "setup/setup.h"

#include "platform/setupsys/dosrt.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Runs the installer from start to quit code. SetupMain loads the dialogs, fills the paths, takes
// the instance lock, registers the classes and creates the main window, in that order, since each
// stage relies on earlier ones. OK in that window hides it and posts step 0; from then on RunStep
// does one step per WM_SETUPSTEP message and posts the next, until step 999 shows the closing box
// and destroys the window, which ends the message loop. The steps share their results through
// g_setup.
SetupState g_setup;

namespace {

bool g_running = false; // a SetupMain of this process is under way

// Another instance: one of this process, or a process holding the lock file of the
// configuration folder.
class InstanceLock {
public:
    bool Acquire()
    {
        std::string path = ktw::ConfigDir() + "/setup.lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // The lock is tried without waiting, so a second process gets its answer at once. A lock
        // file that cannot be opened counts as a running instance too.
        return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~InstanceLock()
    {
        // Closing the descriptor releases the lock; the file itself stays, and its presence alone
        // does not block a later run.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

private:
    int fd_ = -1;
};

bool RunDestination(HWND hwnd)
{
    INT_PTR r = DialogBox(g_setup.instance, "VornDestDirDlg", hwnd, DESTDIRPROC);
    // DialogBox answers -1 when the dialog could not be created; incomplete then makes FinalBox
    // report a failed installation.
    if (r == -1) {
        g_setup.incomplete = true;
    }
    return r == 1;
}

bool RunCopy(HWND hwnd)
{
    INT_PTR r = DialogBox(g_setup.instance, "VornCopyFilesDlg", hwnd, COPYFILESPROC);
    if (r == -1) {
        g_setup.incomplete = true;
    }
    return r == 1;
}

// ApplySystemChanges answers 1 even when AUTOEXEC.BAT was left alone, so this step leads on to the
// program group.
bool RunSystemChanges(HWND hwnd) { return ApplySystemChanges(hwnd) == 1; }

bool RunProgramGroup(HWND hwnd) { return CreateProgramGroup(hwnd) == 1; }

bool NothingElseYet(HWND hwnd)
{
    SetupBox(hwnd, "Nothing else yet!", nullptr, MB_OK, 0);
    return true;
}

bool ChangedFilesBoxes(HWND hwnd)
{
    char text[512];
    if (g_setup.autoexecChanged) {
        std::snprintf(text, sizeof text,
                      "Your autoexec.bat file has been modified.\n\nA copy of the original has been saved in the setup "
                      "directory (%s).",
                      g_setup.installDir.c_str());
        SetupBox(hwnd, text, nullptr, MB_OK | MB_ICONINFORMATION);
    }
    if (g_setup.windowsFilesChanged) {
        std::snprintf(text, sizeof text,
                      "Your Windows configuration files (system.ini and win.ini) have been modified.\n\nCopies of the "
                      "original files have been saved in the setup directory (%s).",
                      g_setup.installDir.c_str());
        SetupBox(hwnd, text, nullptr, MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

void FinalBox(HWND hwnd)
{
    // Failure is tested first: changed files must not bring up the reboot question after an
    // installation that did not finish.
    if (g_setup.failed || g_setup.incomplete) {
        SetupBox(hwnd,
                 "The Vorn K490 Management Facility has not been installed properly.\n\nPlease run Setup again before "
                 "you attempt to run the program.",
                 nullptr, MB_OK | MB_ICONEXCLAMATION);
    } else if (g_setup.autoexecChanged || g_setup.windowsFilesChanged) {
        if (SetupBox(hwnd, "You must reboot your PC for these changes to take effect.\n\nDo you want to reboot your PC now?",
                     nullptr, MB_YESNO | MB_ICONQUESTION)
            == IDYES) {
            ExitWindows(0, EW_REBOOTSYSTEM);
        }
    } else {
        SetupBox(hwnd,
                 "The Vorn K490 Management Facility has been successfully installed on your PC.\n\nFor information on "
                 "this release, please read the Management Facility release notes.",
                 nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
}

struct Step {
    int step;
    bool (*run)(HWND); // nullptr: nothing to do
    int next;          // when run answers true; else 999
};
// The normal path is 0, 1, 2, 3, 4, 5, 6, 998, 999. Step 999 has no row because RunStep handles it
// itself.
const Step kSteps[] = {
    { 0, nullptr, 1 },
    { 1, nullptr, 2 },
    { 2, RunDestination, 3 },
    { 3, RunCopy, 4 },
    { 4, nullptr, 5 },
    { 5, RunSystemChanges, 6 },
    { 6, RunProgramGroup, 998 },
    { 997, NothingElseYet, 999 }, // no step leads here
    { 998, ChangedFilesBoxes, 999 },
};

// A step number that is neither 999 nor in the table does nothing and posts nothing, so a next
// value without a row would leave setup waiting behind its hidden window.
void RunStep(HWND hwnd, int step)
{
    if (step == 999) {
        FinalBox(hwnd);
        DestroyWindow(hwnd);
        return;
    }
    for (const Step& s : kSteps) {
        if (s.step == step) {
            bool ok = !s.run || s.run(hwnd);
            // Posted rather than called, so the step returns to the message loop before the next
            // one starts. A step without a function counts as done.
            PostMessage(hwnd, WM_SETUPSTEP, static_cast<WPARAM>(ok ? s.next : 999), 0);
            return;
        }
    }
}

} // namespace

void RecordActive(HWND hwnd, WPARAM wParam)
{
    if (LOWORD(wParam) != WA_INACTIVE) {
        // The window is forgotten only if it is still the recorded one, so a late deactivation
        // cannot erase the dialog that has just become active.
        g_setup.activeDialog = hwnd;
    } else if (g_setup.activeDialog == hwnd) {
        g_setup.activeDialog = nullptr;
    }
}

int SetupBox(HWND owner, const std::string& text, const char* title, UINT style, int beep)
{
    // With no beep given, the icon bits of the style choose the sound: MB_YESNO | MB_ICONQUESTION
    // leaves MB_ICONQUESTION. A beep of 0 counts as given.
    MessageBeep(beep >= 0 ? static_cast<UINT>(beep) : (style & MB_ICONMASK));
    return MessageBox(owner, text.c_str(), title ? title : kSetupTitle, style);
}

bool ConfirmCancel(HWND owner)
{
    return SetupBox(owner, "Are you sure you want to cancel Setup?", nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void InitSetupPaths()
{
    char buf[_MAX_PATH];
    GetModuleFileName(g_setup.instance, buf, sizeof buf);
    std::string module = buf;
    std::size_t cut = module.rfind('\\');
    // The folder without its closing backslash: C:\DISK1\SETUP.EXE gives C:\DISK1, put in lower
    // case below. A name without a backslash gives an empty text.
    g_setup.sourceDir = cut == std::string::npos ? std::string() : module.substr(0, cut);

    g_setup.installDir = "c:\\vornk490";
    // The environment variable replaces the default only if it names an existing directory whose
    // full path can be formed.
    if (auto dir = ktw::GetEnvironmentValue("VornK490"); dir && DirectoryExists("", *dir)) {
        std::string full;
        if (FullPath(*dir, full)) {
            g_setup.installDir = full;
        }
    }
    g_setup.workingDir = _getcwd(buf, sizeof buf) ? buf : "";
    GetWindowsDirectory(buf, sizeof buf);
    g_setup.windowsDir = buf;
    GetSystemDirectory(buf, sizeof buf);
    g_setup.systemDir = buf;
    for (std::string* s : { &g_setup.sourceDir, &g_setup.installDir, &g_setup.workingDir, &g_setup.windowsDir,
                            &g_setup.systemDir }) {
        *s = LowerCase(*s);
    }
}

BOOL RegisterSetupClasses()
{
    RegisterProgressClass();
    WNDCLASS wc {};
    wc.style = 0;
    wc.lpfnWndProc = SETUPPROC;
    wc.cbClsExtra = 0;
    // DefDlgProc keeps its own data in the window's extra bytes, so a class that ends in it must
    // reserve at least this many.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = g_setup.instance;
    wc.hIcon = LoadIcon(g_setup.instance, "SetupIcon"); // there is no such icon: the class has none
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kSetupClass;
    return RegisterClass(&wc) ? TRUE : FALSE;
}

LRESULT SETUPPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    // Leaves the switch instead of returning, so that DefDlgProc also sees the activation and can
    // look after the focus.
    case WM_ACTIVATE: RecordActive(hwnd, wParam); break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            ShowWindow(hwnd, SW_HIDE);
            PostMessage(hwnd, WM_SETUPSTEP, 0, 0);
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            if (ConfirmCancel(hwnd)) {
                DestroyWindow(hwnd); // nothing was installed: no closing box
            }
            return 0;
        }
        break;
    case WM_SETUPSTEP: RunStep(hwnd, static_cast<int>(wParam)); return 0;
    default: break;
    }
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

int SetupMain(HINSTANCE instance, int show)
{
    g_setup = SetupState {};
    g_setup.instance = instance;
    // A later run in the same process with this instance finds the dialogs already there and does
    // not load them again.
    if (!ktw::FindDialog(instance, "VornSetupDlg")) {
        ktw::LoadResourceText(instance, kSetupResources);
    }
    InitSetupPaths();

    InstanceLock lock;
    if (g_running || !lock.Acquire()) {
        // Brought to the top, but its main window stays as it is (hidden once setup runs).
        if (HWND other = FindWindow(kSetupClass, nullptr)) {
            BringWindowToTop(other);
        }
        return -1;
    }
    // The classes go with the program, as when a Windows program ends.
    struct Classes {
        // Declared before the registration so that every return below unregisters the classes, and
        // after the lock so that they are gone before it is released.
        ~Classes()
        {
            UnregisterClass(kSetupClass, g_setup.instance);
            UnregisterClass(kProgressClass, g_setup.instance);
        }
    } classes;
    if (!RegisterSetupClasses()) {
        SetupBox(nullptr, "Unable to initialize Setup program.", nullptr, MB_OK | MB_ICONSTOP);
        return -1;
    }
    if (LOWORD(GetVersion()) < 0x030A) {
        SetupBox(nullptr,
                 "The Vorn K490 Management Facility requires Windows version 3.1 or later.  Cannot run Setup.", nullptr,
                 MB_OK | MB_ICONSTOP | MB_TASKMODAL);
        return -1;
    }
    // No dialog procedure is passed: the template's class already brings SETUPPROC.
    HWND main = CreateDialog(instance, "VornSetupDlg", nullptr, nullptr);
    if (!main) {
        SetupBox(nullptr, "Unable to create Setup window.", nullptr, MB_OK | MB_ICONSTOP);
        return -1;
    }
    g_running = true;
    SendMessage(main, WM_INITDIALOG, 0, 0);
    ShowWindow(main, show);

    MSG msg {};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // IsDialogMessage gives the dialog its Tab, Enter and Escape keys; a message it has
        // handled must not be dispatched again. IsWindow covers a recorded dialog that has since
        // been destroyed.
        if (!g_setup.activeDialog || !IsWindow(g_setup.activeDialog) || !IsDialogMessage(g_setup.activeDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    g_running = false;
    return static_cast<int>(msg.wParam);
}
