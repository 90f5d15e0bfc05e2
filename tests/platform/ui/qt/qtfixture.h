// Shared pieces of the renderer's tests: an offscreen application, the renderer started on
// a fresh window system with the test clock, the loop drained, pictures saved.
#pragma once
#include "platform/ui/core/user.h"
#include "platform/ui/qt/renderer.h"
#include "tests/support/classwindow.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <string>

// The desktop libraries keep caches until the process ends (fontconfig's above all); the
// leak checker of a sanitizer run is told to pass over them. A list of properties given to
// gtest_discover_tests keeps only its first environment entry, so this cannot be an
// ASAN_OPTIONS setting of the tests.
extern "C" __attribute__((used, visibility("default"))) inline const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libQt6\n";
}

namespace ktwqt {

inline int g_argc = 1;
inline char g_arg0[] = "platform_ui_qt_tests";
inline char* g_argv[] = { g_arg0, nullptr };

class QtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) {
            new QApplication(g_argc, g_argv);
        }
    }
    QtTest()
    {
        ktw::ResetWindowSystem();
        ktw::SetTestClock(1000);
        ktw::qt::StartRenderer(g_argc, g_argv);
    }
    ~QtTest() override
    {
        ktw::qt::StopRenderer();
        ktw::ResetWindowSystem();
        ktw::ClearTestClock();
    }
    // Everything Qt and the core's queue hold, until both are quiet.
    static int Drain()
    {
        int n = 0;
        MSG m;
        QApplication::processEvents();
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
            ++n;
        }
        return n;
    }
    static std::string Png(HWND hwnd, const std::string& name)
    {
        QDir().mkpath(KTW_BINARY_DIR "/qt-png");
        std::string path = std::string(KTW_BINARY_DIR "/qt-png/") + name + ".png";
        EXPECT_TRUE(ktw::qt::SavePng(hwnd, path)) << name;
        return path;
    }
    template <class W> static W* As(HWND h) { return qobject_cast<W*>(ktw::qt::WidgetOf(h)); }
};

inline HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)); }

} // namespace ktwqt
