// Shared pieces of the window-system tests: a driver that fails the test on any
// complaint, and a parent window that records the notifications of its controls.
#pragma once
#include "platform/ui/core/testdriver.h"
#include "platform/ui/core/user.h"
#include "tests/support/classwindow.h"
#include "tests/support/listrows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ktwtest {

struct Note {
    int id;
    int code;
    bool operator==(const Note& o) const { return id == o.id && code == o.code; }
};

inline void PrintTo(const Note& n, std::ostream* os) { *os << "{" << n.id << ", " << n.code << "}"; }

// One list serves every window that uses RecordingProc, because a window procedure has no object
// to keep it in. CoreTest empties it for each test.
inline std::vector<Note>& Notes()
{
    static std::vector<Note> notes;
    return notes;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        // WM_COMMAND from a control carries its id in the low word and the notification code in
        // the high word.
        Notes().push_back({ LOWORD(wParam), HIWORD(wParam) });
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class CoreTest : public ::testing::Test {
protected:
    CoreTest()
        : driver([this](const std::string& m) { OnFailure(m); })
    {
        Notes().clear();
        parent = CreateClassWindow({ .className = "Recorder", .proc = RecordingProc, .title = "parent",
                                     .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 400, .height = 300 });
    }
    // A test that provokes a complaint sets expectFailures first and then looks in failures;
    // otherwise the complaint fails the test.
    void OnFailure(const std::string& m)
    {
        if (expectFailures) {
            failures.push_back(m);
        } else {
            ADD_FAILURE() << m;
        }
    }
    bool expectFailures = false;
    std::vector<std::string> failures;

    // For a child window the menu argument carries the control id, which comes back in Note::id.
    HWND Child(const char* cls, DWORD style, int id, const char* text = "")
    {
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 100, parent,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    }

    // Declared after the two fields OnFailure uses, so they exist before the driver can report
    // anything, and before parent, which is created under it.
    ktw::TestDriver driver;
    HWND parent = nullptr;
};

// Text longer than 511 characters comes back cut.
inline std::string Text(HWND hwnd)
{
    char buf[512];
    GetWindowText(hwnd, buf, sizeof buf);
    return buf;
}

inline LPARAM Str(const char* s) { return reinterpret_cast<LPARAM>(s); }

} // namespace ktwtest
