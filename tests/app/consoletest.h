// The console started headless under the test driver, with its INI file in a temporary
// folder: the fixture of the console's tests, and the helpers that read its windows.
#pragma once
#include "app/consoleapp.h"
#include "devicelist/devicelistdoc.h"
#include "devicelist/devicelistview.h"
#include "platform/ui/core/testdriver.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"
#include "tests/platform/win/tempdir.h"
#include "tests/support/listrows.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace consoletest {

inline std::vector<std::string> Rows(HWND lb) { return ktwtest::ListRows(lb); }

inline std::string MenuTexts(HMENU menu)
{
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out += std::string(text) + "|";
    }
    return out;
}

class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() : driver([](const std::string& m) { ADD_FAILURE() << m; })
    {
        ::setenv("VornK490", ktw::DosPathFromHost(temp.Path()).c_str(), 1);
        std::ofstream(temp.Path() + "/VornK490.INI", std::ios::binary)
            << "[Devices]\r\nK490-001=0x056B\r\nK490-002=0x056A\r\nK490-011=0x0751\r\nK490-012=0x0752\r\n";
    }
    ~ConsoleTest() override
    {
        CloseConsole();
        CKTWApp::StartNetwork = InitNetworkAndBindery;
        ktw::SetResourceProbe({});
        ::unsetenv("VornK490");
        ::unsetenv("KTW_IPX_SEGMENT_PORT");
    }
    // Closes the windows and runs the console's exit, once; a fixture that replaces seams
    // calls it before it puts them back.
    void CloseConsole()
    {
        if (closed_)
            return;
        closed_ = true;
        if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd) {
            app.CloseAllDocuments(TRUE);
            if (app.m_pMainWnd)
                app.m_pMainWnd->DestroyWindow();
        }
        app.ExitInstance();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    CKTWDeviceListView* View() const
    {
        auto* doc = CKTWDeviceListDoc::Current();
        return doc ? doc->GetView() : nullptr;
    }
    ktwtest::TempConfig temp;
    ktw::TestDriver driver;
    CKTWApp app;

private:
    bool closed_ = false;
};

inline std::string Text(HWND w)
{
    char buf[256] = {};
    GetWindowText(w, buf, sizeof buf);
    return buf;
}

} // namespace consoletest

using namespace consoletest;
