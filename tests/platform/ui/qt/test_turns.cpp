// Qt's full turn under the renderer (mirroring, posted events, painting, a person's input):
// between back-to-back idle passes of the outermost loop at most once a frame of tick count,
// a click given meanwhile still arriving within a frame; a pump inside a handler and a wait
// about to block take it every time. On the test clock, which moves only when told.
#include "qtfixture.h"

#include "platform/win/waitsources.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>

using namespace ktwqt;

namespace {

// One probe at a time waits in Qt's queue; each that runs counts one turn.
int g_turns = 0;
bool g_armed = false;
bool g_quitOnTurn = false;

void Arm()
{
    if (g_armed) {
        return;
    }
    g_armed = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            g_armed = false;
            ++g_turns;
            if (g_quitOnTurn) {
                PostQuitMessage(0);
            }
        },
        Qt::QueuedConnection);
}

constexpr UINT WM_PUMP = WM_USER + 60;
constexpr int kButton = 10;
DWORD g_clickedAt = 0;
int g_pumpTurns = -1;

LRESULT Owner(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_COMMAND && LOWORD(w) == kButton && HIWORD(w) == BN_CLICKED) {
        g_clickedAt = GetTickCount();
        PostQuitMessage(0);
        return 0;
    }
    if (m == WM_PUMP) {
        // A handler that pumps, as a progress loop does, with the clock standing still.
        int before = g_turns;
        for (int i = 0; i < 5; ++i) {
            Arm();
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessage(&msg);
            }
        }
        g_pumpTurns = g_turns - before;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

class Turns : public QtTest {
protected:
    Turns()
    {
        QApplication::processEvents(); // a probe a test before left
        g_turns = 0;
        g_armed = false;
        g_quitOnTurn = false;
        g_clickedAt = 0;
        g_pumpTurns = -1;
        owner = ktwtest::CreateClassWindow({ .className = "KtwTurnsOwner", .proc = Owner, .title = "Turns",
                                             .style = WS_POPUP | WS_VISIBLE, .width = 200, .height = 80 });
        button = CreateWindow("BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 20, owner,
                              IdOf(kButton), nullptr, nullptr);
        Drain();
        // Input taken at every pass, as IPX datagrams streaming in: the loop asks for the
        // next pass at once, with no wait between.
        ktw::WaitSource stream;
        stream.activity = [this] { return taken; };
        streamId = ktw::AddWaitSource(std::move(stream));
    }
    ~Turns() override
    {
        ktw::SetIdleHandler({});
        ktw::RemoveWaitSource(streamId);
        QApplication::processEvents();
    }
    HWND owner = nullptr;
    HWND button = nullptr;
    std::uint64_t taken = 0;
    int streamId = 0;
};

TEST_F(Turns, BackToBackIdlePassesGiveQtItsTurnOnceAFrame)
{
    int passes = 0;
    ktw::SetIdleHandler([&](LONG) {
        ++taken;
        Arm();
        ktw::AdvanceTestClock(1);
        if (++passes == 160) {
            PostQuitMessage(0);
        }
        return TRUE;
    });
    ktw::RunMessageLoop();
    ktw::SetIdleHandler({});
    EXPECT_EQ(passes, 160);
    // 160 ms of passes: a turn every 16 ms, where each pass used to take two or three.
    EXPECT_GE(g_turns, 9);
    EXPECT_LE(g_turns, 11);
}

TEST_F(Turns, AClickBetweenBackToBackIdlePassesArrivesWithinAFrame)
{
    QWidget* w = ktw::qt::WidgetOf(button);
    ASSERT_NE(w, nullptr);
    int passes = 0;
    DWORD givenAt = 0;
    ktw::SetIdleHandler([&](LONG) {
        ++taken;
        ktw::AdvanceTestClock(1);
        if (++passes == 20) {
            QPoint at = w->rect().center();
            QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at),
                                                           Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at),
                                                           Qt::LeftButton, Qt::NoButton, {}));
            givenAt = GetTickCount();
        }
        if (passes == 200) {
            PostQuitMessage(0);
        }
        return TRUE;
    });
    ktw::RunMessageLoop();
    ktw::SetIdleHandler({});
    ASSERT_NE(g_clickedAt, 0u) << "the click never arrived";
    EXPECT_LE(g_clickedAt - givenAt, 16u);
}

TEST_F(Turns, APumpInsideAHandlerTakesTheTurnAtEveryPeek)
{
    PostMessage(owner, WM_PUMP, 0, 0);
    ktw::RunMessageLoop();
    EXPECT_EQ(g_pumpTurns, 5);
}

TEST_F(Turns, AWaitAboutToBlockTakesTheTurnAtOnce)
{
    int passes = 0;
    ktw::SetIdleHandler([&](LONG) {
        ++taken;
        if (++passes == 3) {
            // The last pass: the loop goes on to block, the clock standing still.
            g_quitOnTurn = true;
            Arm();
            return FALSE;
        }
        return TRUE;
    });
    ktw::RunMessageLoop();
    ktw::SetIdleHandler({});
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(g_turns, 1);
}

} // namespace
