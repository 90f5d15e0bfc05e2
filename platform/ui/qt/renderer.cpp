// Starting and stopping the renderer, its own window for actions, and the waits: the
// program's one wait is Qt's, with the core's descriptors and deadline handed to it.
#include "platform/ui/qt/renderer.h"

#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/qt/fonts.h"
#include "platform/ui/qt/mirror.h"
#include "platform/ui/qt/painted.h"
#include "platform/ui/qt/services.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"
#include "platform/win/waitsources.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

namespace ktw::qt {

namespace {

bool g_running = false;
QApplication* g_ownApp = nullptr;
HWND g_sink = nullptr;
std::deque<std::function<void()>> g_actions;
constexpr UINT kRunAction = WM_USER + 1;

LRESULT SinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kRunAction) {
        if (!g_actions.empty()) {
            auto action = std::move(g_actions.front());
            g_actions.pop_front();
            action();
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND Sink()
{
    if (!IsWindow(g_sink)) {
        WNDCLASS wc {};
        wc.lpfnWndProc = SinkProc;
        wc.lpszClassName = "KtwRendererSink";
        RegisterClass(&wc);
        g_sink = CreateWindow("KtwRendererSink", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    return g_sink;
}

// The program's one wait, inside Qt's dispatcher: a notifier for each descriptor of the
// core's wait (IPX sockets, the queue's eventfd) and a timer for its deadline, so that one
// sleep serves the desktop (display input, Qt's own wake-ups) and the core alike. It ends
// when a descriptor is ready, the deadline passes, or a Qt handler posted to the core.
int QtPoll(pollfd* fds, nfds_t count, int timeoutMs)
{
    static bool inside = false;
    if (timeoutMs == 0 || inside || !qApp || QThread::currentThread() != qApp->thread()) {
        return ::poll(fds, count, timeoutMs);
    }
    if (int n = ::poll(fds, count, 0); n != 0) {
        return n; // ready already, or an error for the caller
    }
    inside = true;
    bool done = false;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        auto watch = [&](short event, QSocketNotifier::Type type) {
            if (fds[i].fd < 0 || !(fds[i].events & event)) {
                return;
            }
            auto n = std::make_unique<QSocketNotifier>(static_cast<qintptr>(fds[i].fd), type);
            QSocketNotifier* raw = n.get();
            QObject::connect(raw, &QSocketNotifier::activated, [&done, raw, fd = &fds[i], event] {
                fd->revents |= event;
                raw->setEnabled(false);
                done = true;
            });
            notifiers.push_back(std::move(n));
        };
        watch(POLLIN, QSocketNotifier::Read);
        watch(POLLOUT, QSocketNotifier::Write);
    }
    QTimer deadline;
    if (timeoutMs > 0) {
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, [&done] { done = true; });
        deadline.start(timeoutMs);
    }
    while (!done && ktw::QueueLength() == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    inside = false;
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        ready += fds[i].revents ? 1 : 0;
    }
    return ready;
}

// Qt's full turn (new windows mirrored, posted events, painting, a person's input) costs a
// repaint of what changed. Between back-to-back idle passes of the outermost loop, which may
// serve thousands of datagrams a second, it is taken at most once a frame of tick count, so
// the passes between stay cheap; a pump inside a handler, a modal loop and a wait about to
// block take it every time.
constexpr DWORD kTurnMs = 16;
DWORD g_lastTurn = 0;
bool g_turned = false;

bool TurnDue()
{
    const bool betweenIdlePasses =
        ktw::LoopDepth() == 1 && ktw::ModalDepth() == 0 && ktw::NestedDispatchCount() == 0;
    return !betweenIdlePasses || !g_turned || GetTickCount() - g_lastTurn >= kTurnMs;
}

void Turn()
{
    g_turned = true;
    g_lastTurn = GetTickCount();
    FlushPending();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitHook(bool mayBlock)
{
    if (mayBlock || TurnDue()) {
        Turn();
        if (ktw::QueueLength() > 0) {
            return true;
        }
    }
    ktw::DefaultWait(mayBlock); // its poll() is QtPoll, Qt's own wait when nothing is ready
    return true;
}

// The wait cursor over every window of the program, shown at once (a long handler paints
// nothing until it returns).
void CursorChanged(HCURSOR)
{
    bool wait = ktw::IsWaitCursor();
    bool shown = QApplication::overrideCursor() != nullptr;
    if (wait && !shown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (!wait && shown) {
        QApplication::restoreOverrideCursor();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Flash(HWND hwnd, BOOL invert)
{
    if (invert) {
        if (QWidget* w = MirrorWidget(hwnd)) {
            QApplication::alert(w->window());
        }
    }
}

void PeekHook()
{
    if (TurnDue()) {
        Turn();
    }
}

} // namespace

std::vector<std::string> DosPaths(const std::vector<std::string>& hostPaths)
{
    std::vector<std::string> out;
    for (const auto& p : hostPaths) {
        out.push_back(DosPathFromHost(p));
    }
    return out;
}

void PostAction(std::function<void()> action)
{
    g_actions.push_back(std::move(action));
    PostMessage(Sink(), kRunAction, 0, 0);
}

bool StartRenderer(int& argc, char** argv)
{
    if (!QApplication::instance()) {
        g_ownApp = new QApplication(argc, argv);
    }
    g_actions.clear();
    g_sink = nullptr;
    g_turned = false;
    Sink();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        ktw::SetScreenSize(s->geometry().width(), s->geometry().height());
    }
    ktw::SetTextMetricsService(&QtTextMetrics());
    ktw::SetModalService(&QtModal());
    ktw::SetPrintService(&QtPrint());
    ktw::SetWaitHook(WaitHook);
    ktw::SetWaitPoller(QtPoll);
    ktw::SetPeekHook(PeekHook);
    ForgetAll();
    ktw::SetGlobalChangeListener(OnChange);
    MirrorAll();
    JoinClipboard();
    ktw::SetCursorObserver(CursorChanged);
    ktw::SetFlashObserver(Flash);
    WatchPaints(true);
    g_running = true;
    return true;
}

void StopRenderer()
{
    if (!g_running) {
        return;
    }
    g_running = false;
    ktw::SetGlobalChangeListener({});
    ktw::SetWaitHook({});
    ktw::SetWaitPoller({});
    ktw::SetPeekHook({});
    ktw::SetTextMetricsService(nullptr);
    if (ktw::GetModalService() == &QtModal()) {
        ktw::SetModalService(nullptr);
    }
    if (ktw::GetPrintService() == &QtPrint()) {
        ktw::SetPrintService(nullptr);
    }
    LeaveClipboard();
    ktw::SetCursorObserver({});
    ktw::SetFlashObserver({});
    WatchPaints(false);
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
    ForgetAll();
    if (IsWindow(g_sink)) {
        DestroyWindow(g_sink);
    }
    g_sink = nullptr;
    g_actions.clear();
}

bool RendererRunning() { return g_running; }

QWidget* WidgetOf(HWND hwnd) { return MirrorWidget(hwnd); }
HWND WindowOf(const QWidget* w) { return MirrorWindow(w); }

QImage Grab(HWND hwnd)
{
    QWidget* w = MirrorWidget(hwnd);
    if (!w) {
        return {};
    }
    QCoreApplication::processEvents();
    return w->grab().toImage();
}

bool SavePng(HWND hwnd, const std::string& path)
{
    QImage img = Grab(hwnd);
    return !img.isNull() && img.save(QString::fromStdString(path), "PNG");
}

} // namespace ktw::qt
