/*
 * Checks how the window system queues, sends and dispatches messages, and how idle calls, modal
 * loops, subclassing, message pumps and timers fit around that. Window and dialog procedures are
 * plain functions, so they leave what they saw in globals such as g_log, g_idle and g_steps, and
 * the tests compare these with the expected order. Steps given to driver.Then run in the order
 * they were added while a loop is running, so a step can act inside a loop that has not yet
 * returned. Such steps have to be added before the call that starts the loop.
 */
#include "helpers.h"

#include <chrono>
#include <thread>

using namespace ktwtest;

namespace {

// Each message that LogProc handles itself adds two entries, "enter window:message:wParam" and
// "leave window:message", with the message number counted from WM_USER.
std::vector<std::string> g_log;

const UINT WM_A = WM_USER + 1;
const UINT WM_B = WM_USER + 2;
const UINT WM_C = WM_USER + 3;
HWND g_first = nullptr;
HWND g_second = nullptr;

// Logs a block of 100 private messages and leaves the others to DefWindowProc. WM_A, WM_B and WM_C
// form a chain of sends between the two windows; a WM_C with lParam 1 posts one follow-up instead.
LRESULT LogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg >= WM_USER && msg < WM_USER + 100) {
        std::string who = hwnd == g_first ? "1" : "2";
        g_log.push_back("enter " + who + ":" + std::to_string(msg - WM_USER) + ":" + std::to_string(wParam));
        if (msg == WM_A && hwnd == g_first) {
            // Send inside send: to the other window, which sends back to this one.
            SendMessage(g_second, WM_B, wParam, 0);
        } else if (msg == WM_B && hwnd == g_second) {
            SendMessage(g_first, WM_C, wParam, 0);
        } else if (msg == WM_C && lParam == 1) {
            // The follow-up carries lParam 0, so it posts nothing further and the queue can run
            // empty.
            PostMessage(hwnd, WM_C, wParam + 100, 0); // posted while handling: goes after the rest
        }
        // Written only after a nested SendMessage has returned, so the lines of the inner call
        // stand between this window's enter and leave.
        g_log.push_back("leave " + who + ":" + std::to_string(msg - WM_USER));
        return static_cast<LRESULT>(wParam) * 2;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test an empty log and two windows that share LogProc. The messages of window creation
// lie below WM_USER, so they leave no trace in the log.
class Loop : public CoreTest {
protected:
    void SetUp() override
    {
        g_log.clear();
        WNDCLASS wc {};
        wc.lpfnWndProc = LogProc;
        wc.lpszClassName = "Logging";
        ASSERT_TRUE(RegisterClass(&wc));
        EXPECT_FALSE(RegisterClass(&wc)); // once only
        g_first = CreateWindow("Logging", "first", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // The class name differs in case from the registered one and still has to find it.
        g_second = CreateWindow("logging", "second", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
};

// The queue holds 1, 2, 3, 4 when draining starts, and handling 1 appends 101 behind 4. That makes
// five messages taken but only eight log lines, because the thread message 3 reaches no window
// procedure.
TEST_F(Loop, PostedMessagesArriveInOrder)
{
    PostMessage(g_first, WM_C, 1, 1);
    PostMessage(g_second, WM_C, 2, 0);
    PostMessage(nullptr, WM_C, 3, 0); // a thread message: taken, not dispatched to a window
    PostMessage(g_first, WM_C, 4, 0);
    EXPECT_EQ(ktw::QueueLength(), 4u);
    EXPECT_EQ(driver.Drain(), 5);
    EXPECT_EQ(g_log, (std::vector<std::string> { "enter 1:3:1", "leave 1:3", "enter 2:3:2", "leave 2:3", "enter 1:3:4",
                                                 "leave 1:3", "enter 1:3:101", "leave 1:3" }));
}

TEST_F(Loop, SendInsideSendIsSynchronous)
{
    // The first window gets WM_A, the second WM_B, the first again WM_C, each inside the call
    // before. The result is that of the outermost call, 21 * 2 = 42; the inner results are
    // ignored.
    EXPECT_EQ(SendMessage(g_first, WM_A, 21, 0), 42);
    EXPECT_EQ(g_log, (std::vector<std::string> { "enter 1:1:21", "enter 2:2:21", "enter 1:3:21", "leave 1:3", "leave 2:2",
                                                 "leave 1:1" }));
    EXPECT_EQ(ktw::QueueLength(), 0u);
}

TEST_F(Loop, StaleHandlesAreNoWindows)
{
    // Queued while the window still exists, so that DestroyWindow has a pending message to make
    // void.
    PostMessage(g_second, WM_C, 9, 0);
    HWND gone = g_second;
    DestroyWindow(g_second);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(SendMessage(gone, WM_C, 1, 0), 0);
    EXPECT_FALSE(PostMessage(gone, WM_C, 1, 0));
    EXPECT_EQ(driver.Drain(), 0); // the message for it is dropped
    EXPECT_TRUE(g_log.empty());
    // A new window never gets the old handle.
    HWND again = CreateWindow("Logging", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(again, gone);
}

// The quit request does not take a place in the queue: message 2, posted after it, is still
// delivered first. GetMessage then returns FALSE with the exit code in wParam.
TEST_F(Loop, QuitComesAfterThePostedMessages)
{
    PostMessage(g_first, WM_C, 1, 0);
    PostQuitMessage(7);
    PostMessage(g_first, WM_C, 2, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    // Fetching WM_QUIT uses the request up, so a later loop would not end at once.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A null window and a range of 0 to 0 each mean no filter. Taking message 2 leaves 1 and 3; the
// peek for WM_C passes over 1 and, with PM_NOREMOVE, leaves both queued. The last peek fails
// although the queue is not empty, since neither message is for g_second.
TEST_F(Loop, PeekFiltersByWindowAndRange)
{
    PostMessage(g_first, WM_A, 1, 0);
    PostMessage(g_second, WM_B, 2, 0);
    PostMessage(g_first, WM_C, 3, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, g_second, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_C, WM_C, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(ktw::QueueLength(), 2u);
    EXPECT_FALSE(PeekMessage(&msg, g_second, 0, 0, PM_REMOVE));
}

TEST_F(Loop, OtherThreadsMayPost)
{
    std::thread t([] {
        for (int i = 0; i < 200; ++i) {
            PostMessage(g_first, WM_C, static_cast<WPARAM>(i), 0);
        }
    });
    // The thread only queues; LogProc runs later, on this thread, inside Drain. Joining first
    // makes sure that all 200 posts are in the queue and that g_log is touched by one thread.
    t.join();
    EXPECT_EQ(driver.Drain(), 200);
    ASSERT_EQ(g_log.size(), 400u);
    // With two entries a message, the one with wParam 199 starts at index 2 * 199 = 398, which
    // shows that the order of posting was kept.
    EXPECT_EQ(g_log[398], "enter 1:3:199");
}

// Idle processing

std::vector<LONG> g_idle;
// Tells the first time the idle count reaches 3, when messages are posted, from the second, when
// the loop is ended.
int g_rounds = 0;

TEST_F(Loop, IdleRunsOnlyWhileTheQueueIsEmptyAndCountsPasses)
{
    g_idle.clear();
    g_rounds = 0;
    ktw::SetIdleHandler([](LONG count) {
        EXPECT_EQ(ktw::QueueLength(), 0u);
        g_idle.push_back(count);
        if (count == 3) {
            if (g_rounds++ == 0) {
                PostMessage(g_first, WM_C, 1, 0); // a message: the count starts again
                PostMessage(g_first, WM_C, 2, 0);
            } else {
                PostQuitMessage(5);
            }
        }
        // TRUE asks for another pass with a higher count, as long as no message has come in.
        return TRUE;
    });
    EXPECT_EQ(ktw::RunMessageLoop(), 5);
    EXPECT_EQ(g_idle, (std::vector<LONG> { 0, 1, 2, 3, 0, 1, 2, 3 }));
    EXPECT_EQ(g_log.size(), 4u); // both messages ran between the two rounds
}

// FALSE ends idle calls until a message has been handled. The first 0 comes when the loop starts
// and the second after WM_C; the explicit RunIdlePass adds no entry of its own.
TEST_F(Loop, IdleStopsWhenTheHandlerHasHadEnoughUntilTheNextMessage)
{
    g_idle.clear();
    ktw::SetIdleHandler([](LONG count) {
        g_idle.push_back(count);
        return FALSE;
    });
    driver.Then([] { PostMessage(g_first, WM_C, 1, 0); });
    driver.Then([] { EXPECT_EQ(ktw::RunIdlePass(), false); PostQuitMessage(0); });
    EXPECT_EQ(ktw::RunMessageLoop(), 0);
    EXPECT_EQ(g_idle, (std::vector<LONG> { 0, 0 }));
}

// A modal loop inside a handler: the idle handler is not called while it runs.

BOOL OkDialog(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dlg, 33);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

// Set only when DialogBox returns, so it is valid once the dialog has been closed.
INT_PTR g_modalResult = 0;

LRESULT ModalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER) {
        // DialogBox runs its own loop and returns only when the dialog ends, so this WM_USER call
        // stays open while later driver steps run.
        g_modalResult = DialogBox(nullptr, "OKBOX", hwnd, OkDialog);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Loop, ModalLoopInsideAHandler)
{
    ktw::DialogTemplate t;
    t.caption = "Modal";
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 100;
    t.cy = 50;
    t.items.push_back({ IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 10, 10, 40, 14 });
    ktw::AddDialog(nullptr, "OKBOX", t);
    HWND main = CreateClassWindow({ .className = "Modal", .proc = ModalProc, .title = "main",
                                    .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 300, .height = 200 });

    g_idle.clear();
    ktw::SetIdleHandler([](LONG count) {
        g_idle.push_back(count);
        return FALSE;
    });
    // Opens the dialog from within the main loop. The next two steps therefore run in the dialog's
    // loop, and the one that posts the quit runs in the main loop again.
    driver.Then([main] { PostMessage(main, WM_USER, 0, 0); });
    driver.Then([this, main] {
        // Inside the dialog's loop: the owner is disabled and there is no idle time.
        EXPECT_EQ(ktw::ModalDepth(), 1);
        EXPECT_FALSE(IsWindowEnabled(main));
        EXPECT_FALSE(ktw::RunIdlePass());
        // The click is meant to fail: the OK button belongs to the dialog, so main has no control
        // 1. With this flag set, the failure is collected in failures and counted below.
        expectFailures = true;
        EXPECT_FALSE(driver.Click(GetDlgItem(main, 1))); // a control that does not exist there
        expectFailures = false;
        EXPECT_EQ(failures.size(), 1u);
    });
    driver.Then([this] { driver.Key(VK_RETURN); }); // Enter presses the default button
    driver.Then([] { PostQuitMessage(1); });
    EXPECT_EQ(ktw::RunMessageLoop(), 1);
    EXPECT_EQ(g_modalResult, 33);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(g_idle, (std::vector<LONG> { 0, 0 })); // before the message and after the dialog
}

// A modal loop that meets the quit request ends its dialog but must leave the request for the loop
// outside, which the GetMessage after it stands for. The result 0 also differs from the -1 for a
// template that does not exist.
TEST_F(Loop, QuitInsideAModalLoopEndsEveryLoop)
{
    ktw::DialogTemplate t;
    t.style = WS_POPUP;
    t.items.push_back({ IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_VISIBLE, 0, 0, 0, 10, 10 });
    ktw::AddDialog(nullptr, "OKBOX", t);
    driver.Then([] { PostQuitMessage(9); });
    EXPECT_EQ(DialogBox(nullptr, "OKBOX", g_first, OkDialog), 0); // ended without EndDialog
    MSG msg;
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_EQ(DialogBox(nullptr, "NOSUCH", g_first, OkDialog), -1);
}

} // namespace

namespace {

// Subclassing: the logger's trap list passes horizontal scrolling on to its header list.
WNDPROC g_listProc = nullptr;
HWND g_header = nullptr;

// Stands in front of the list box's own procedure. The scroll message goes to the header first and
// then, like the others, to the old procedure, so both boxes move. g_header and g_listProc must be
// set before messages arrive here.
LRESULT TrapListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        SendMessage(g_header, WM_HSCROLL, wParam, lParam);
    }
    return CallWindowProc(g_listProc, hwnd, msg, wParam, lParam);
}

TEST_F(Loop, SubclassingSwapsTheWindowProcedure)
{
    HWND list = Child("LISTBOX", WS_HSCROLL, 1101);
    g_header = Child("LISTBOX", LBS_SORT | WS_HSCROLL, 1106);
    // A list box without an extent stays at position 0, and the check for 40 would fail for both
    // boxes.
    for (HWND l : { list, g_header }) {
        SendMessage(l, LB_SETHORIZONTALEXTENT, 400, 0); // something to scroll sideways
    }
    // SetWindowLongPtr returns the procedure it replaces; it must be kept, as it is the only way
    // back to the list box's behaviour.
    g_listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TrapListProc)));
    ASSERT_NE(g_listProc, nullptr);
    EXPECT_EQ(GetWindowLongPtr(list, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(TrapListProc));
    SendMessage(list, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 40);
    EXPECT_EQ(GetScrollPos(g_header, SB_HORZ), 40);
    // The list still answers its own messages through the old procedure.
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, Str("line")), 0);
}

// A handler that works for a while and pumps one message at a time (a progress dialog):
// a click posted as input is seen by the pump.
bool g_cancelled = false;

// WM_USER stands for the long work: at most ten steps, with at most one message handled in each.
// Dispatching the click on the button calls this procedure again with WM_COMMAND while the WM_USER
// call is still open, and g_cancelled carries the news back to the loop.
LRESULT PumpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        g_cancelled = true;
        return 0;
    }
    if (msg == WM_USER) {
        for (int step = 0; step < 10 && !g_cancelled; ++step) {
            MSG m;
            // GetMessage would wait on an empty queue, so the work looks first and leaves the
            // message in place for it.
            if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
                GetMessage(&m, nullptr, 0, 0);
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Loop, InputPostedDuringLongWorkReachesTheMessagePump)
{
    HWND w = CreateClassWindow(
        { .className = "Pump", .proc = PumpProc, .style = WS_OVERLAPPED | WS_VISIBLE, .width = 100, .height = 100 });
    CreateWindow("BUTTON", "Cancel", WS_CHILD | WS_VISIBLE, 0, 0, 40, 14, w, reinterpret_cast<HMENU>(IDCANCEL), nullptr, nullptr);
    SetActiveWindow(w);
    g_cancelled = false;
    ASSERT_TRUE(driver.PostClick(IDCANCEL));
    // No message loop runs in this test. The click is only queued, so nothing but the pump inside
    // the WM_USER handler can deliver it.
    SendMessage(w, WM_USER, 0, 0);
    EXPECT_TRUE(g_cancelled);
}

} // namespace

namespace {

// A dialog whose template names a window class of the program: its window procedure runs
// the dialog, and default processing goes to DefDlgProc. Steps are posted one by one.
const UINT WM_STEP = WM_USER + 10000;
std::vector<WPARAM> g_steps;
// Follows WM_ACTIVATE so that the message loop knows which dialog, if any, should see keyboard
// input first.
HWND g_activeDialog = nullptr;

// OK hides the dialog and posts step 0; each step posts the next, and step 3 destroys the window,
// whose WM_DESTROY ends the loop. Posting returns to the loop between steps, where a direct call
// would run them all inside the button's command.
LRESULT StepProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return 0;
    case WM_ACTIVATE: g_activeDialog = wParam ? hwnd : nullptr; return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            ShowWindow(hwnd, SW_HIDE);
            PostMessage(hwnd, WM_STEP, 0, 0);
        }
        return 0;
    case WM_STEP:
        g_steps.push_back(wParam);
        if (wParam < 3) {
            PostMessage(hwnd, WM_STEP, wParam + 1, 0);
        } else {
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefDlgProc(hwnd, msg, wParam, lParam);
    }
}

TEST_F(Loop, ClassDialogDrivesPostedSteps)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = StepProc;
    // DefDlgProc keeps its dialog state in the window's extra bytes, so a class used for dialogs
    // must reserve this many.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "Korva:KTWSetup";
    ASSERT_TRUE(RegisterClass(&wc));
    ktw::DialogTemplate t;
    t.caption = "Vorn K490 Management Facility Setup";
    t.className = "Korva:KTWSetup";
    t.style = WS_POPUP | WS_CAPTION;
    t.items.push_back({ IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 10, 10, 40, 14 });
    t.items.push_back({ IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 60, 10, 40, 14 });
    ktw::AddDialog(nullptr, "VornSetupDlg", t);
    g_steps.clear();
    // The template is found without regard to case. No dialog procedure is passed, because the
    // procedure of the class named in the template handles the messages.
    HWND dlg = CreateDialog(nullptr, "VORNSETUPDLG", nullptr, nullptr);
    ASSERT_NE(dlg, nullptr);
    SendMessage(dlg, WM_INITDIALOG, 0, 0);
    // The template lacks WS_VISIBLE, so the window is shown here. That activates it, and
    // WM_ACTIVATE sets g_activeDialog, which the loop's filter needs.
    ShowWindow(dlg, SW_SHOWNORMAL);
    EXPECT_EQ(g_activeDialog, dlg);
    driver.Then([this] { driver.Key(VK_RETURN); });
    // The filter sees each message before it is dispatched, and TRUE means it has been dealt with.
    // Here IsDialogMessage turns Enter into the IDOK command that starts the steps.
    int code = ktw::RunMessageLoop([](MSG& m) { return g_activeDialog && IsDialogMessage(g_activeDialog, &m); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(g_steps, (std::vector<WPARAM> { 0, 1, 2, 3 }));
    EXPECT_FALSE(IsWindow(dlg));
}

} // namespace

namespace {

// Without a test driver a loop sleeps until a post (from any thread) or its next timer.
TEST(LoopWithoutDriver, GetMessageSleepsUntilAPostOrATimer)
{
    // This test does not use the fixture, so it resets the window system itself, before and after.
    // Without the test clock the timer below runs on real time.
    ktw::ResetWindowSystem();
    ktw::ClearTestClock();
    std::thread t([] {
        // The short delay gives GetMessage time to fall asleep first, so that the post has to wake
        // it. If the post comes earlier, the result is the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        PostMessage(nullptr, WM_USER, 5, 0);
    });
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(m.wParam, 5u);
    t.join();
    // Without a window the id passed in does not count; the returned one is what WM_TIMER carries
    // in wParam.
    UINT_PTR id = SetTimer(nullptr, 0, 2, nullptr);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.wParam, id);
    ktw::ResetWindowSystem();
}

} // namespace

namespace {

// Nested modal dialogs: the inner one disables the outer one, which comes back after it.
HWND g_outer = nullptr;
// ModalDepth as seen during the inner dialog's WM_INITDIALOG, when only the outer loop is counted.
int g_innerDepth = 0;

BOOL InnerProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        g_innerDepth = ktw::ModalDepth();
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dlg, 2);
        return TRUE;
    }
    return FALSE;
}

// Button 50 opens the inner dialog and writes its result into control 51; OK returns that number
// plus 10. The inner dialog ends with 2, so the outer one ends with 12, which shows that both
// results came through.
BOOL OuterProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        g_outer = dlg;
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == 50) {
        SetDlgItemInt(dlg, 51, static_cast<UINT>(DialogBox(nullptr, "INNER", dlg, InnerProc)), FALSE);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(dlg, GetDlgItemInt(dlg, 51, nullptr, FALSE) + 10);
        return TRUE;
    }
    return FALSE;
}

TEST_F(Loop, NestedModalDialogs)
{
    ktw::DialogTemplate outer;
    outer.style = WS_POPUP | WS_CAPTION;
    outer.items.push_back({ IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 0, 0, 40, 14 });
    outer.items.push_back({ 50, "BUTTON", "More...", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 50, 0, 40, 14 });
    outer.items.push_back({ 51, "STATIC", "", WS_VISIBLE, 0, 100, 0, 40, 14 });
    ktw::DialogTemplate inner = outer;
    // Keeps only the first item, so OK must stay first in the outer template.
    inner.items.resize(1);
    ktw::AddDialog(nullptr, "OUTER", outer);
    ktw::AddDialog(nullptr, "INNER", inner);
    driver.Then([this] { driver.Click(50); });
    // Runs in the inner loop. The parent is still disabled on behalf of the outer dialog, and the
    // outer dialog now on behalf of the inner one.
    driver.Then([this] {
        EXPECT_EQ(ktw::ModalDepth(), 2);
        EXPECT_FALSE(IsWindowEnabled(g_outer));
        EXPECT_FALSE(IsWindowEnabled(parent));
        driver.Click(IDOK); // the inner dialog's OK
    });
    // The inner dialog has ended, so only its owner is enabled again; the parent has to wait for
    // the outer dialog.
    driver.Then([this] {
        EXPECT_EQ(ktw::ModalDepth(), 1);
        EXPECT_TRUE(IsWindowEnabled(g_outer));
        EXPECT_EQ(driver.Active(), g_outer);
        EXPECT_EQ(Text(driver.Control(51)), "2");
        driver.Click(IDOK);
    });
    EXPECT_EQ(DialogBox(nullptr, "OUTER", parent, OuterProc), 12);
    EXPECT_EQ(g_innerDepth, 1); // WM_INITDIALOG comes before the inner loop starts
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_EQ(ktw::ModalDepth(), 0);
}

} // namespace
