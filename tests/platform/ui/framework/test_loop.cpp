// The message loop of the program: posts, idle passes, and commands refused while a handler
// pumps messages.
#include "console.h"

using namespace mini;

namespace {

// Runs the program's loop with a script of actions, one each time the loop waits.
class Loop : public Console {
protected:
    void Script(std::vector<std::function<void()>> actions)
    {
        for (auto& a : actions) {
            driver.Then(std::move(a));
        }
        driver.Then([] { PostQuitMessage(0); });
    }
};

TEST_F(Loop, APostRunsAfterItsPosterReturnsAndIdleZeroFollowsEachMessage)
{
    Script({
        [&] {
            Log().push_back("posting");
            Main()->PostMessage(WM_POSTED, 1);
            Main()->PostMessage(WM_POSTED, 2);
            Log().push_back("poster returns");
        },
        [&] { Main()->PostMessage(WM_POSTED, 3); },
    });
    app.Run();
    EXPECT_EQ(Log(), (std::vector<std::string> { "posting", "poster returns", "posted 1", "posted 2", "posted 3" }));
    // Each action ran between idle passes; every message batch is followed by pass 0 again.
    int zeros = static_cast<int>(std::count(app.idleCounts.begin(), app.idleCounts.end(), 0));
    EXPECT_EQ(zeros, 3);
    EXPECT_EQ(app.idleCounts.front(), 0);
}

TEST_F(Loop, IdleNeverRunsInAModalDialogABoxOrAPump)
{
    std::size_t before = 0;
    Script({
        [&] {
            before = app.idleCounts.size();
            Main()->PostMessage(WM_COMMAND, ID_MODAL);
        },
        // Inside the modal dialog: its loop waits, and no idle pass ran since it began.
        [&] {
            EXPECT_EQ(app.idleCounts.size(), before);
            driver.ExpectBox("hello", IDOK);
            AfxMessageBox("hello");
            EXPECT_EQ(app.idleCounts.size(), before);
            driver.Click(IDCANCEL);
        },
        [&] {
            before = app.idleCounts.size();
            Main()->PostMessage(WM_COMMAND, ID_LONG); // pumps the queue while it works
            Main()->PostMessage(WM_POSTED, 9);
        },
    });
    Log().clear();
    app.Run();
    EXPECT_EQ(app.modalResult, IDCANCEL);
    EXPECT_EQ(Log(), (std::vector<std::string> { "long begins", "posted 9", "long ends" }));
}

TEST_F(Loop, WhileAHandlerPumpsMenuCommandsCloseAndEndOfSessionAreRefused)
{
    NewMini();
    std::vector<std::string> during;
    // What the pump meets: a menu command, a menu that opens, Close and the end of the session.
    Main()->PostMessage(WM_COMMAND, ID_ROUTE_FIRST);
    Main()->PostMessage(WM_COMMAND, MAKEWPARAM(ID_GET, 1)); // an accelerator
    Main()->PostMessage(WM_USER + 300);
    Main()->PostMessage(WM_CLOSE);
    struct Probe : public CWnd {
        std::vector<std::string>* out;
        CMainFrame* main;
        std::string popup;
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == WM_USER + 301) {
                out->push_back(main->IsBusy() ? "busy" : "idle");
                out->push_back(main->SendMessage(WM_QUERYENDSESSION) ? "end allowed" : "end refused");
                HMENU bar = ::GetMenu(main->m_hWnd);
                HMENU p = ::GetSubMenu(bar, 1);
                main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(p), 1);
                bool anyEnabled = false;
                for (int i = 0; i < ::GetMenuItemCount(p); ++i) {
                    anyEnabled |= !(::GetMenuState(p, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED);
                }
                out->push_back(anyEnabled ? "menu enabled" : "menu disabled");
                return 0;
            }
            return CWnd::WindowProc(msg, wParam, lParam);
        }
    } probe;
    probe.out = &during;
    probe.main = Main();
    ASSERT_TRUE(probe.CreateEx(0, AfxWndClassName(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    probe.PostMessage(WM_USER + 301);
    Log().clear();
    // The long command arrives through the queue, as from the menu.
    Main()->PostMessage(WM_COMMAND, ID_LONG);
    std::vector<MSG> queued;
    MSG m;
    // Move the long command to the front: it must be the one that pumps the rest.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        queued.push_back(m);
    }
    PostMessage(queued.back().hwnd, queued.back().message, queued.back().wParam, queued.back().lParam);
    for (std::size_t i = 0; i + 1 < queued.size(); ++i) {
        PostMessage(queued[i].hwnd, queued[i].message, queued[i].wParam, queued[i].lParam);
    }
    driver.Drain();
    EXPECT_EQ(Log(), (std::vector<std::string> { "long begins", "long ends" })); // nothing else ran
    EXPECT_EQ(during, (std::vector<std::string> { "busy", "end refused", "menu disabled" }));
    EXPECT_NE(Main(), nullptr); // Close was refused
    EXPECT_EQ(Route(ID_ROUTE_FIRST), "view"); // after the pump the command runs
    probe.DestroyWindow();
}

TEST_F(Loop, AnExceptionInAHandlerIsShownInOneBoxAndTheProgramGoesOn)
{
    struct Thrower : public CWnd {
        bool memory = false;
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == WM_USER + 5) {
                if (memory) {
                    throw std::bad_alloc();
                }
                AfxThrowFileException(CFileException::fileNotFound, "C:\\GONE.MND");
            }
            return CWnd::WindowProc(msg, wParam, lParam);
        }
    } w;
    ASSERT_TRUE(w.CreateEx(0, AfxWndClassName(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    driver.ExpectBox("C:\\GONE.MND was not found.", IDOK);
    w.SendMessage(WM_USER + 5);
    w.memory = true;
    driver.ExpectBox("Out of memory.", IDOK);
    w.SendMessage(WM_USER + 5);
    EXPECT_TRUE(IsWindow(w.m_hWnd));
    w.DestroyWindow();
}

} // namespace
