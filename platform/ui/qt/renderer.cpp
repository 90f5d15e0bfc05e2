// Starting and stopping the renderer, its own window for actions, and the waits: Qt's
// events are taken inside the program's one wait, with the display among its descriptors.
#include "platform/ui/qt/renderer.h"

#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/qt/fonts.h"
#include "platform/ui/qt/mirror.h"
#include "platform/ui/qt/painted.h"
#include "platform/ui/qt/services.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <dlfcn.h>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif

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

// The X display's descriptor, so that the one poll() wakes for a person's input.
int DisplayFd()
{
#if defined(QT_FEATURE_xcb) && QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        using GetFd = int (*)(void*);
        static GetFd getFd = reinterpret_cast<GetFd>(dlsym(RTLD_DEFAULT, "xcb_get_file_descriptor"));
        if (getFd && x11->connection()) {
            return getFd(x11->connection());
        }
    }
#endif
    return -1;
}

bool WaitHook(bool mayBlock)
{
    FlushPending();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (ktw::QueueLength() > 0) {
        return true;
    }
    pollfd display { DisplayFd(), POLLIN, 0 };
    if (display.fd >= 0) {
        ktw::DefaultWait(mayBlock, std::span<pollfd>(&display, 1));
    } else {
        ktw::DefaultWait(mayBlock);
    }
    if (display.fd >= 0 && (display.revents & POLLIN)) {
        // Qt reads the display in a thread of its own and then wakes its dispatcher, which
        // may be a moment after our poll saw the data: wait for that, at most a short while.
        QTimer::singleShot(50, qApp, [] {});
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
    FlushPending();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
    Sink();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        ktw::SetScreenSize(s->geometry().width(), s->geometry().height());
    }
    ktw::SetTextMetricsService(&QtTextMetrics());
    ktw::SetModalService(&QtModal());
    ktw::SetPrintService(&QtPrint());
    ktw::SetWaitHook(WaitHook);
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
