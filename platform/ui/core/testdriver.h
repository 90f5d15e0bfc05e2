// The test driver: drives a program's windows the way a person would, with no display.
// It installs the test clock, a scripted modal service and a wait hook, and on
// destruction checks that every expected box was shown and resets the window system.
//
//   ktw::TestDriver d([](const std::string& m) { ADD_FAILURE() << m; });
//   d.ExpectBox("Save changes", IDNO);         // the next message box and its answer
//   d.Then([&] { d.Click(IDCANCEL); });        // runs when a message loop waits for input
//   DialogBox(nullptr, "LOGPREF", owner, PrefProc);
//
// A message loop that waits with nothing left to do is given the time to its next timer
// (the test clock moves; up to an hour of test time between scripted actions); with no
// timer left it is a failure: the driver reports it and posts WM_QUIT so that every loop
// ends.
#pragma once
#include "platform/ui/core/controls.h"
#include "platform/ui/core/dialog.h"
#include "platform/ui/core/modal.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ktw {

struct ModalRecord {
    ModalRequest request;
    ModalAnswer answer;
};

class TestDriver : private ModalService {
public:
    using Failure = std::function<void(const std::string&)>;
    explicit TestDriver(Failure onFailure, DWORD clockStart = 1000);
    ~TestDriver() override;
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    // Finding windows: controls by id in the active window, or under a parent.
    HWND Active() const;
    HWND Control(int id) const;
    HWND Control(HWND parent, int id) const;

    // The user's actions; each reports a failure and answers false when it cannot be done
    // (no such control, disabled, hidden).
    bool Click(int id);
    bool Click(HWND control);
    bool Type(int id, const std::string& text);       // at the caret
    bool SetText(int id, const std::string& text);    // select everything, then type
    bool SelectRow(int id, int row, bool shift = false, bool ctrl = false);
    bool DoubleClickRow(int id, int row);
    bool SelectComboRow(int id, int row);
    bool Scroll(int id, int code, int pos = 0);
    // A key pressed on the focused window, through the message loop (accelerators and the
    // dialog manager see it), with the modifiers held.
    bool Key(int vk, bool shift = false, bool ctrl = false, bool alt = false);
    bool Command(HWND window, int id); // a menu command
    // A click that arrives as input while a handler works: posted to the button, it is
    // seen by whatever loop takes messages next (a progress dialog's message pump).
    bool PostClick(int id);
    bool Close(HWND window);           // the system menu's Close

    // The message loop.
    // What the program's outermost loop does before dispatching (accelerators); it is not
    // used inside modal loops. The active dialog's IsDialogMessage always comes after it.
    void SetPreTranslate(std::function<bool(MSG&)> pre);
    int Drain();                 // dispatches what is posted or due; answers how many
    bool QuitPosted() const { return quit_; }
    int QuitCode() const { return quitCode_; }
    int RunIdle(int passes = 1); // idle passes as the outermost loop would run them
    void Advance(DWORD ms);      // the test clock, timers firing as they fall due

    // Actions run one at a time whenever a message loop waits for input.
    void Then(std::function<void()> action);
    std::size_t PendingActions() const { return actions_.size(); }

    // The modal service's script: expectations in order of the boxes.
    void ExpectBox(const std::string& textContains, int answer, const std::string& title = {});
    void ExpectOpen(const std::string& file);   // empty file: Cancel
    void ExpectSave(const std::string& file);   // empty file: Cancel
    void ExpectPrint(bool ok, WORD copies = 1);
    void ExpectColor(bool ok, COLORREF color = 0);
    std::size_t PendingExpectations() const { return expected_.size(); }
    const std::vector<ModalRecord>& Transcript() const { return transcript_; }
    // One line per box or dialog: kind "title" "text" [buttons] icon -> answer
    std::string TranscriptText() const;

    void Fail(const std::string& message) const;

private:
    struct Expectation {
        ModalKind kind;
        std::string text;
        std::string title;
        ModalAnswer answer;
    };
    ModalAnswer Ask(const ModalRequest& request) override;
    bool OnWait(bool mayBlock);

    Failure fail_;
    std::deque<std::function<void()>> actions_;
    std::deque<Expectation> expected_;
    std::vector<ModalRecord> transcript_;
    std::function<bool(MSG&)> pre_;
    bool quit_ = false;
    int quitCode_ = 0;
    int idlePolls_ = 0;
    static constexpr unsigned long long kAutoAdvanceLimit = 3600000; // ms
    unsigned long long autoAdvanced_ = 0;
    bool stalled_ = false;
};

} // namespace ktw
