/*
 * Stands in for the person at a program's windows: user actions become window messages, waiting
 * loops are fed scripted actions or clock time, and modal dialogs are answered from a queue.
 * Actions that name a control look it up under the active window, then send or post messages;
 * posted ones run when Drain or one of the program's own loops takes them. A waiting loop reaches
 * OnWait, and a dialog reaches Ask, which uses up one expectation and records the exchange. Both
 * can happen while an action is still running, so expectations and follow-up actions must be
 * queued before the call that needs them.
 */
#include "platform/ui/core/testdriver.h"

#include "platform/ui/core/internal.h"
#include "platform/ui/core/menu.h"

#include <sstream>

namespace ktw {

// The modal service and the wait hook both hold a plain pointer to this object, so it must stay
// alive and in place until the destructor unregisters them.
TestDriver::TestDriver(Failure onFailure, DWORD clockStart)
    : fail_(std::move(onFailure))
{
    SetTestClock(clockStart);
    SetModalService(this);
    SetWaitHook([this](bool mayBlock) { return OnWait(mayBlock); });
}

// Leftover expectations and actions are reported first, while the script is still intact. The hook
// and the service are removed before the window system is reset, so nothing that happens during
// the reset can call back into a driver that is being destroyed.
TestDriver::~TestDriver()
{
    for (const auto& e : expected_) {
        Fail(std::string("expected ") + ModalKindName(e.kind) + " \"" + e.text + "\" was never shown");
    }
    if (!actions_.empty()) {
        Fail(std::to_string(actions_.size()) + " scripted action(s) never ran");
    }
    SetWaitHook(nullptr);
    SetModalService(nullptr);
    ResetWindowSystem();
    ClearTestClock();
}

// Reporting does not stop anything: callers carry on or answer false themselves. With an empty
// callback failures are dropped silently.
void TestDriver::Fail(const std::string& message) const
{
    if (fail_) {
        fail_(message);
    }
}

HWND TestDriver::Active() const { return GetActiveWindow(); }

HWND TestDriver::Control(int id) const { return Control(Active(), id); }

// Searches depth first. A direct child with the id wins over a deeper one; among deeper matches,
// the first in the window order does. A null parent, as when no window is active, gives null.
HWND TestDriver::Control(HWND parent, int id) const
{
    if (!parent) {
        return nullptr;
    }
    if (HWND c = GetDlgItem(parent, id)) {
        return c;
    }
    // Deeper children (a form inside a frame).
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (HWND d = Control(c, id)) {
            return d;
        }
    }
    return nullptr;
}

namespace {
std::string Describe(int id) { return "control " + std::to_string(id); }
} // namespace

bool TestDriver::Click(int id)
{
    HWND c = Control(id);
    if (!c) {
        Fail("click: no " + Describe(id) + " in the active window");
        return false;
    }
    return Click(c);
}

bool TestDriver::Click(HWND control)
{
    // The qualified name is needed because the member Click hides the free function.
    if (!ktw::Click(control)) {
        Fail("click: " + Describe(GetDlgCtrlID(control)) + " is not a usable button");
        return false;
    }
    return true;
}

bool TestDriver::Type(int id, const std::string& text)
{
    HWND c = Control(id);
    if (!c || !TypeText(c, text)) {
        Fail("type: " + Describe(id) + " cannot take text");
        return false;
    }
    return true;
}

// Works through the same messages as typing: select all, erase with a backspace, then type the new
// text. An empty text stops after the erase.
bool TestDriver::SetText(int id, const std::string& text)
{
    HWND c = Control(id);
    if (!c) {
        Fail("set text: no " + Describe(id));
        return false;
    }
    SetFocus(c);
    char cls[32];
    GetClassName(c, cls, sizeof cls);
    // A combo box takes its edit selection packed in one LPARAM, start 0 and end 0xFFFF (that is,
    // -1), while an edit control takes start and end as separate parameters.
    SendMessage(c, std::string(cls) == "COMBOBOX" ? CB_SETEDITSEL : EM_SETSEL, 0, std::string(cls) == "COMBOBOX" ? MAKELPARAM(0, 0xFFFF) : -1);
    SendMessage(c, WM_CHAR, '\b', 1);
    // A control that ignored the backspace, such as a read-only one, is caught here; otherwise the
    // new text would be mixed with the old.
    if (GetWindowTextLength(c) != 0) {
        Fail("set text: " + Describe(id) + " kept its text");
        return false;
    }
    return text.empty() || Type(id, text);
}

bool TestDriver::SelectRow(int id, int row, bool shift, bool ctrl)
{
    HWND c = Control(id);
    if (!c || !ClickListRow(c, row, shift, ctrl)) {
        Fail("select row " + std::to_string(row) + ": " + Describe(id) + " is not a usable list or has no such row");
        return false;
    }
    return true;
}

bool TestDriver::DoubleClickRow(int id, int row)
{
    HWND c = Control(id);
    if (!c || !DoubleClickListRow(c, row)) {
        Fail("double click row " + std::to_string(row) + ": " + Describe(id) + " is not a usable list or has no such row");
        return false;
    }
    return true;
}

bool TestDriver::SelectComboRow(int id, int row)
{
    HWND c = Control(id);
    if (!c || !ktw::SelectComboRow(c, row)) {
        Fail("select combo row " + std::to_string(row) + ": " + Describe(id) + " is not a usable combo box or has no such row");
        return false;
    }
    return true;
}

bool TestDriver::Scroll(int id, int code, int pos)
{
    HWND c = Control(id);
    if (!c || !ktw::Scroll(c, code, pos)) {
        Fail("scroll: " + Describe(id) + " is not a usable scroll bar");
        return false;
    }
    return true;
}

// True means the key was delivered, not that anything reacted to it. Without a focused window the
// key goes to the active one.
bool TestDriver::Key(int vk, bool shift, bool ctrl, bool alt)
{
    HWND target = GetFocus() ? GetFocus() : Active();
    if (!target) {
        Fail("key: no window has the focus");
        return false;
    }
    // The modifier state must be set before the drain, since handlers read it while the message is
    // processed, and it is released only after the key-up has been handled too.
    SetKeyDown(VK_SHIFT, shift);
    SetKeyDown(VK_CONTROL, ctrl);
    SetKeyDown(VK_MENU, alt);
    PostMessage(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    Drain();
    // The key-down may have destroyed its window, for example by closing a dialog, and then no
    // key-up is sent.
    if (IsWindow(target)) {
        PostMessage(target, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), 1);
        Drain();
    }
    SetKeyDown(VK_SHIFT, false);
    SetKeyDown(VK_CONTROL, false);
    SetKeyDown(VK_MENU, false);
    return true;
}

bool TestDriver::Command(HWND window, int id)
{
    if (!IsWindow(window) || !IsWindowEnabled(window)) {
        Fail("command " + std::to_string(id) + ": the window is not usable");
        return false;
    }
    if (HMENU menu = GetMenu(window)) {
        UINT state = GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND);
        // GetMenuState answers 0xFFFFFFFF for an id the menu does not hold. That value has every
        // bit set and would read as disabled, so it is excluded, and such a command is still sent.
        if (state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED))) {
            Fail("command " + std::to_string(id) + ": the menu item is disabled");
            return false;
        }
        SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    SendMessage(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    return true;
}

// Only the lookup is checked here and nothing is drained: true means the two messages are queued,
// not that the button has reacted.
bool TestDriver::PostClick(int id)
{
    HWND c = Control(id);
    if (!c) {
        Fail("post click: no " + Describe(id) + " in the active window");
        return false;
    }
    PostMessage(c, WM_LBUTTONDOWN, 0, 0);
    PostMessage(c, WM_LBUTTONUP, 0, 0);
    return true;
}

// The message is sent, so the window's handler runs before this returns. A box it shows on closing
// needs its expectation queued beforehand, and true does not mean the window is gone.
bool TestDriver::Close(HWND window)
{
    if (!IsWindow(window)) {
        Fail("close: not a window");
        return false;
    }
    SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

void TestDriver::SetPreTranslate(std::function<bool(MSG&)> pre) { pre_ = std::move(pre); }

int TestDriver::Drain()
{
    int count = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit_ = true;
            quitCode_ = static_cast<int>(msg.wParam);
            // Taking WM_QUIT here removed it from the queue, so an enclosing loop would never see
            // it unless it is posted again.
            if (LoopDepth() > 0) {
                PostQuitMessage(quitCode_); // the loops running outside end too
            }
            break;
        }
        // The program's own loop translates at the top; a modal loop only has the dialog
        // manager of its dialog.
        bool taken = false;
        if (pre_ && ModalDepth() == 0) {
            taken = pre_(msg);
        }
        if (!taken) {
            if (HWND a = GetActiveWindow(); a && IsDialogWindow(a)) {
                taken = IsDialogMessage(a, &msg);
            }
        }
        if (!taken) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // Stops handlers that keep posting new messages, which would otherwise hold the test here
        // for ever.
        if (++count > 100000) {
            Fail("drain: the queue never empties");
            break;
        }
    }
    return count;
}

// Stops at the first pass that answers false and returns how many answered true, which may be
// fewer than asked for.
int TestDriver::RunIdle(int passes)
{
    int ran = 0;
    for (int i = 0; i < passes; ++i) {
        if (!RunIdlePass()) {
            break;
        }
        ++ran;
    }
    return ran;
}

// Moves the clock from one due timer to the next instead of in one jump, so each handler runs at
// its own time. With a 100 ms repeating timer, Advance(250) steps 100, 100 and then the remaining
// 50, draining after each step.
void TestDriver::Advance(DWORD ms)
{
    DWORD left = ms;
    for (int guard = 0; guard < 1000000; ++guard) {
        Drain();
        DWORD due = 0;
        if (!NextTimerDue(due) || due > left) {
            AdvanceTestClock(left);
            Drain();
            return;
        }
        if (due == 0) {
            // Due now but not taken: it belongs to a window being filtered out; move on.
            due = 1;
            if (due > left) {
                Drain();
                return;
            }
        }
        AdvanceTestClock(due);
        left -= due;
    }
    Fail("advance: timers never settle");
}

void TestDriver::Then(std::function<void()> action) { actions_.push_back(std::move(action)); }

// Tries a scripted action first, then the next timer, and at last gives up and ends the loop. It
// answers false only to a non-blocking poll that found no action to run.
bool TestDriver::OnWait(bool mayBlock)
{
    if (!actions_.empty()) {
        // The action is taken off the queue before it runs, because it may open a modal loop that
        // comes back here and must find the next action, not the same one.
        auto action = std::move(actions_.front());
        actions_.pop_front();
        idlePolls_ = 0;
        autoAdvanced_ = 0;
        action();
        return true;
    }
    if (!mayBlock) {
        // A loop that polls without blocking gets false 9999 times in a row; the 10000th poll
        // counts as a stall, so a busy loop ends as well.
        if (++idlePolls_ < 10000) {
            return false;
        }
    }
    idlePolls_ = 0;
    DWORD due = 0;
    // The limit is tested before the step is added, so the last step may pass it. Running an
    // action sets the total back to zero.
    if (mayBlock && NextTimerDue(due) && autoAdvanced_ < kAutoAdvanceLimit) {
        // A waiting program lets time pass to its next timer, up to an hour of test time
        // without a scripted action (a repeating timer would otherwise run for ever).
        due = due == 0 ? 1 : due;
        autoAdvanced_ += due;
        AdvanceTestClock(due);
        return true;
    }
    // The failure is reported once per driver, but the quit is posted on every stall, so that each
    // nested loop gets one.
    if (!stalled_) {
        stalled_ = true;
        Fail("a message loop waits for input and the test has nothing more to do");
    }
    PostQuitMessage(-1);
    return true;
}

// An empty title accepts any title, and an empty text matches any text.
void TestDriver::ExpectBox(const std::string& textContains, int answer, const std::string& title)
{
    ModalAnswer a;
    a.button = answer;
    a.ok = true;
    expected_.push_back({ ModalKind::MessageBox, textContains, title, a });
}

void TestDriver::ExpectOpen(const std::string& file)
{
    ModalAnswer a;
    a.ok = !file.empty();
    a.file = file;
    expected_.push_back({ ModalKind::Open, {}, {}, a });
}

void TestDriver::ExpectSave(const std::string& file)
{
    ModalAnswer a;
    a.ok = !file.empty();
    a.file = file;
    expected_.push_back({ ModalKind::Save, {}, {}, a });
}

void TestDriver::ExpectPrint(bool ok, WORD copies)
{
    ModalAnswer a;
    a.ok = ok;
    a.copies = copies;
    expected_.push_back({ ModalKind::Print, {}, {}, a });
}

void TestDriver::ExpectColor(bool ok, COLORREF color)
{
    ModalAnswer a;
    a.ok = ok;
    a.color = color;
    expected_.push_back({ ModalKind::Color, {}, {}, a });
}

namespace {

bool HasButton(const ModalRequest& r, int id)
{
    static const std::pair<int, const char*> names[] = {
        { IDOK, "OK" }, { IDCANCEL, "Cancel" }, { IDABORT, "Abort" }, { IDRETRY, "Retry" },
        { IDIGNORE, "Ignore" }, { IDYES, "Yes" }, { IDNO, "No" },
    };
    for (const auto& [value, name] : names) {
        if (value != id) {
            continue;
        }
        // Bars at both ends let the first and last names match like the others, and only as whole
        // names: "OK|Cancel" becomes "|OK|Cancel|", which contains "|OK|".
        std::string all = "|" + r.buttons + "|";
        return all.find(std::string("|") + name + "|") != std::string::npos;
    }
    return false;
}

// Picks the least committing answer after a failed expectation, so the program can go on: a
// "Yes|No" box gets No, and a box with only OK gets its default button.
ModalAnswer Refusal(const ModalRequest& r)
{
    ModalAnswer a;
    if (r.kind == ModalKind::MessageBox) {
        a.button = HasButton(r, IDCANCEL) ? IDCANCEL : HasButton(r, IDNO) ? IDNO : r.defaultButton;
    }
    return a;
}

const char* ButtonName(int id)
{
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
    }
}

} // namespace

ModalAnswer TestDriver::Ask(const ModalRequest& r)
{
    std::string what = std::string(ModalKindName(r.kind)) + " \"" + r.title + "\": \"" + r.text + "\"";
    ModalAnswer answer;
    if (expected_.empty()) {
        Fail("unexpected " + what);
        answer = Refusal(r);
    } else {
        // The expectation is copied because pop_front destroys the original. It is used up even
        // when it does not match, so one wrong box does not shift the answers of those after it.
        Expectation e = expected_.front();
        expected_.pop_front();
        if (e.kind != r.kind) {
            Fail(std::string("expected ") + ModalKindName(e.kind) + ", got " + what);
            answer = Refusal(r);
        } else if (r.text.find(e.text) == std::string::npos) {
            Fail("expected a box with \"" + e.text + "\", got " + what);
            answer = Refusal(r);
        } else if (!e.title.empty() && e.title != r.title) {
            Fail("expected the title \"" + e.title + "\", got " + what);
            answer = Refusal(r);
        } else if (r.kind == ModalKind::MessageBox && !HasButton(r, e.answer.button)) {
            Fail(std::string("the answer ") + ButtonName(e.answer.button) + " is not a button of " + what + " [" + r.buttons + "]");
            answer = Refusal(r);
        } else {
            answer = e.answer;
        }
    }
    // Refused requests are recorded as well, with the answer the program really got.
    transcript_.push_back({ r, answer });
    return answer;
}

// A message box line ends like [Yes|No] -> No, with the icon before the arrow when there is one.
// Other dialogs end in Cancel, the file name or OK.
std::string TestDriver::TranscriptText() const
{
    std::ostringstream out;
    for (const auto& rec : transcript_) {
        const ModalRequest& r = rec.request;
        out << ModalKindName(r.kind) << " \"" << r.title << "\" \"" << r.text << "\"";
        if (r.kind == ModalKind::MessageBox) {
            out << " [" << r.buttons << "]";
            if (!r.icon.empty()) {
                out << " " << r.icon;
            }
            out << " -> " << ButtonName(rec.answer.button);
        } else if (!rec.answer.ok) {
            out << " -> Cancel";
        } else if (r.kind == ModalKind::Open || r.kind == ModalKind::Save) {
            out << " -> " << rec.answer.file;
        } else {
            out << " -> OK";
        }
        out << "\n";
    }
    return out.str();
}

} // namespace ktw
