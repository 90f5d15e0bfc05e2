/*
 * Implements the static, button, edit, list box, combo box and scroll bar window classes, and
 * functions that act on them as a user's mouse and keyboard would. Most of the procedures keep
 * their state in a ControlModel attached to the window, made on first need and found again by its
 * type. A message typically changes the model or the window, reports a Change for the display and,
 * where the program should know, sends a notification. Notifications and focus changes run program
 * code that may destroy the window, so several functions test it again afterwards. The classes
 * must be registered before controls are created.
 */
#include "platform/ui/core/controls.h"

#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/dialog.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/internal.h"
#include "platform/win/cp1252.h"
#include "platform/win/system.h"

#include <algorithm>
#include <cstring>

using namespace ktw::detail;
using ktw::Change;
using ktw::ListModel;

namespace {

void Changed(HWND hwnd, Change what) { ktw::NotifyChange(hwnd, what); }

// Answers null for a dead window, one without a model or one with a model of another type, so
// callers also use it to ask what kind of control they have.
template <typename T>
T* ModelOf(HWND hwnd)
{
    Window* w = Get(hwnd);
    return w ? dynamic_cast<T*>(w->model.get()) : nullptr;
}

// Answers null only when the window is gone. A model of another type is replaced and destroyed, so
// pointers to the old one must not be kept across this call.
template <typename T>
T* EnsureModel(HWND hwnd)
{
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    if (!dynamic_cast<T*>(w->model.get())) {
        w->model = std::make_unique<T>();
    }
    return static_cast<T*>(w->model.get());
}

DWORD StyleOf(HWND hwnd)
{
    Window* w = Get(hwnd);
    return w ? w->style : 0;
}

// Tells whether a user could act on the control: it must be visible and enabled, and so must the
// windows around it be enabled. The climb stops at the first window without WS_CHILD, so a
// disabled dialog blocks its controls while a disabled window above that dialog does not.
bool CanUse(HWND hwnd)
{
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) {
        return false;
    }
    for (HWND h = hwnd; h; h = GetParent(h)) {
        if (!IsWindowEnabled(h)) {
            return false;
        }
        if (!(StyleOf(h) & WS_CHILD)) {
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------- static

struct StaticModel : ControlModel {
    HICON icon = nullptr;
};

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        auto* m = EnsureModel<StaticModel>(hwnd);
        // For an icon static the window text is the name of the icon resource, looked up in the
        // module that created the window.
        if ((StyleOf(hwnd) & SS_TYPEMASK) == SS_ICON) {
            Window* w = Get(hwnd);
            if (!w->text.empty()) {
                m->icon = LoadIcon(w->instance, w->text.c_str());
            }
        }
        return 0;
    }
    case STM_SETICON: {
        auto* m = EnsureModel<StaticModel>(hwnd);
        // The previous icon is handed back to the sender and not destroyed here.
        HICON old = m->icon;
        m->icon = reinterpret_cast<HICON>(wParam);
        Changed(hwnd, Change::Content);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: {
        auto* m = ModelOf<StaticModel>(hwnd);
        return m ? reinterpret_cast<LRESULT>(m->icon) : 0;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- button

struct ButtonModel : ControlModel {
    // 0 is unchecked, 1 checked and 2 the third state, which BM_SETCHECK lets through only for the
    // three-state types.
    UINT check = 0;
    bool pushed = false;
    bool focus = false;
};

DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsRadio(HWND hwnd)
{
    DWORD t = ButtonType(hwnd);
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

bool IsCheckable(HWND hwnd)
{
    DWORD t = ButtonType(hwnd);
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || IsRadio(hwnd);
}

// The radio buttons of the group that hwnd belongs to (siblings between WS_GROUP marks).
std::vector<HWND> RadioGroup(HWND hwnd)
{
    std::vector<HWND> group;
    HWND parent = GetParent(hwnd);
    Window* p = Get(parent);
    if (!p) {
        return group;
    }
    const auto& kids = p->children;
    auto it = std::find(kids.begin(), kids.end(), hwnd);
    if (it == kids.end()) {
        return group;
    }
    auto first = it;
    // Steps back to the nearest sibling with WS_GROUP, which may be hwnd itself, or to the first
    // child when none has it.
    while (first != kids.begin() && !(StyleOf(*first) & WS_GROUP)) {
        --first;
    }
    // The first sibling may carry WS_GROUP itself, so only a later mark ends the group. With A
    // (marked), B, C (marked), D, the group of B is A and B. Controls that are not radio buttons
    // are passed over without ending it.
    for (auto k = first; k != kids.end(); ++k) {
        if (k != first && (StyleOf(*k) & WS_GROUP)) {
            break;
        }
        if (IsRadio(*k)) {
            group.push_back(*k);
        }
    }
    return group;
}

void SetCheck(HWND hwnd, UINT check)
{
    auto* m = EnsureModel<ButtonModel>(hwnd);
    // A check that stays the same is not reported, so repeated BM_SETCHECK messages cause no
    // redrawing.
    if (m && m->check != check) {
        m->check = check;
        Changed(hwnd, Change::Check);
    }
}

// The automatic types change their own check here; the other types leave that to the program,
// which learns of the click from BN_CLICKED.
void ClickButton(HWND hwnd)
{
    DWORD t = ButtonType(hwnd);
    auto* m = EnsureModel<ButtonModel>(hwnd);
    if (t == BS_AUTOCHECKBOX) {
        SetCheck(hwnd, m->check ? 0 : 1);
    } else if (t == BS_AUTO3STATE) {
        // Goes round the three states: 0, 1, 2 and back to 0.
        SetCheck(hwnd, (m->check + 1) % 3);
    } else if (t == BS_AUTORADIOBUTTON) {
        // The other automatic radio buttons are cleared first, so the group has settled when
        // BN_CLICKED arrives. Plain BS_RADIOBUTTON members are left to the program.
        for (HWND other : RadioGroup(hwnd)) {
            if (other != hwnd && ButtonType(other) == BS_AUTORADIOBUTTON) {
                SetCheck(other, 0);
            }
        }
        SetCheck(hwnd, 1);
    }
    // Sent last: a handler that asks for the check finds the new value, and nothing here touches
    // the window after program code has run.
    SendNotify(hwnd, BN_CLICKED);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: EnsureModel<ButtonModel>(hwnd); return 0;
    case BM_GETCHECK: {
        auto* m = ModelOf<ButtonModel>(hwnd);
        return m && IsCheckable(hwnd) ? m->check : 0;
    }
    case BM_SETCHECK:
        if (IsCheckable(hwnd)) {
            UINT v = static_cast<UINT>(wParam);
            DWORD t = ButtonType(hwnd);
            // Values the type can't show become 1: a 2 stays 2 on a three-state button but turns
            // into 1 on a check box, and a 5 turns into 1 on both.
            if (v > 2 || (v == 2 && t != BS_3STATE && t != BS_AUTO3STATE)) {
                v = 1;
            }
            SetCheck(hwnd, v);
        }
        return 0;
    case BM_GETSTATE: {
        auto* m = ModelOf<ButtonModel>(hwnd);
        if (!m) {
            return 0;
        }
        // The check takes the low two bits and the flags lie above it, so a checked button that
        // has the focus answers 1 | 8 = 9.
        return (IsCheckable(hwnd) ? m->check : 0) | (m->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    }
    case BM_SETSTATE: {
        auto* m = EnsureModel<ButtonModel>(hwnd);
        m->pushed = wParam != 0;
        Changed(hwnd, Change::Check);
        return 0;
    }
    case BM_SETSTYLE: {
        Window* w = Get(hwnd);
        // Only the low word, the button type and its options, is replaced. The high word holds
        // WS_CHILD, WS_VISIBLE, WS_GROUP and the like, which must survive.
        w->style = (w->style & ~static_cast<DWORD>(0xFFFF)) | (static_cast<DWORD>(wParam) & 0xFFFF);
        Changed(hwnd, Change::Style);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd)) {
            ClickButton(hwnd);
        }
        return 0;
    case WM_CHAR:
        if (wParam == ' ') {
            ClickButton(hwnd);
        }
        return 0;
    case WM_LBUTTONUP:
        if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) {
            ClickButton(hwnd);
        }
        return 0;
    // These codes tell the dialog code how to treat the button. The default and the ordinary push
    // button answer differently, so the default mark can be moved from one to the other.
    case WM_GETDLGCODE: {
        DWORD t = ButtonType(hwnd);
        if (t == BS_GROUPBOX) {
            return DLGC_STATIC;
        }
        if (t == BS_DEFPUSHBUTTON) {
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        }
        if (t == BS_PUSHBUTTON) {
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        }
        if (IsRadio(hwnd)) {
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        }
        return DLGC_BUTTON;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Changed(hwnd, Change::Focus); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- edit

struct EditModel : ControlModel {
    // The selection is a pair of byte offsets into the window's text; equal offsets mean just a
    // caret. The text can be changed without them, so code that uses them limits them to the
    // text's length.
    std::size_t selStart = 0;
    std::size_t selEnd = 0;
    std::size_t limit = 30000;
    bool modified = false;
    char passwordChar = 0;
    std::vector<int> tabStops;
};

// The text lives in the window and not in the model, so the edit part of a combo box works on the
// combo's own text. The window must exist, and the reference is good only as long as it does.
std::string& EditText(HWND hwnd) { return Get(hwnd)->text; }

// notifyAs is the window for which the EN_ codes are sent. A combo box passes null for it and
// sends its own CBN_ codes instead.
void EditNotifyChange(HWND hwnd, HWND notifyAs)
{
    Changed(hwnd, Change::Content);
    SendNotify(notifyAs, EN_UPDATE);
    SendNotify(notifyAs, EN_CHANGE);
}

// Replaces the selection, keeping to the limit; answers false when text had to be cut.
bool EditReplace(HWND hwnd, EditModel* m, std::string insert)
{
    std::string& text = EditText(hwnd);
    DWORD style = StyleOf(hwnd);
    // The case style applies to what is inserted, not to text already there. ES_UPPERCASE wins
    // when both styles are set.
    for (char& c : insert) {
        if (style & ES_UPPERCASE) {
            c = static_cast<char>(ktw::UpperCase1252(static_cast<unsigned char>(c)));
        } else if (style & ES_LOWERCASE) {
            c = static_cast<char>(ktw::FoldCase1252(static_cast<unsigned char>(c)));
        }
    }
    std::size_t a = std::min(m->selStart, m->selEnd), b = std::max(m->selStart, m->selEnd);
    a = std::min(a, text.size());
    b = std::min(b, text.size());
    std::size_t keep = text.size() - (b - a);
    bool cut = false;
    // The limit is held against the text left after the selection is gone. With a limit of 10, 8
    // characters of which 2 are selected, and 6 to insert, 6 stay and the insert is cut to 4. When
    // what stays is already at or over the limit nothing is inserted, but the selection is still
    // removed.
    if (keep + insert.size() > m->limit) {
        insert.resize(m->limit > keep ? m->limit - keep : 0);
        cut = true;
    }
    text.replace(a, b - a, insert);
    // The caret ends up behind the inserted text with nothing selected.
    m->selStart = m->selEnd = a + insert.size();
    m->modified = true;
    return !cut;
}

// The editing itself, shared by the EDIT class and the edit part of a combo box, which is why the
// model comes from the caller. For a message it doesn't know, handled turns false, and EditProc
// then passes the message to DefWindowProc.
LRESULT EditMessage(HWND hwnd, HWND notifyAs, EditModel* m, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    std::string& text = EditText(hwnd);
    DWORD style = StyleOf(hwnd);
    switch (msg) {
    case WM_SETTEXT:
        // Text set by the program is not held to the limit or changed in case, and it counts as
        // unmodified. The parent still gets EN_UPDATE and EN_CHANGE, as it does for typing.
        text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        m->selStart = m->selEnd = 0;
        m->modified = false;
        Changed(hwnd, Change::Text);
        EditNotifyChange(hwnd, notifyAs);
        return TRUE;
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(std::min(m->selStart, m->selEnd));
        DWORD b = static_cast<DWORD>(std::max(m->selStart, m->selEnd));
        if (wParam) {
            *reinterpret_cast<DWORD*>(wParam) = a;
        }
        if (lParam) {
            *reinterpret_cast<DWORD*>(lParam) = b;
        }
        // The packed answer has 16 bits for each end, so offsets above 65535 are complete only
        // through the two pointers.
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b)));
    }
    case EM_SETSEL: {
        auto start = static_cast<long long>(static_cast<LPARAM>(wParam));
        auto end = static_cast<long long>(lParam);
        long long n = static_cast<long long>(text.size());
        // A negative start drops the selection and leaves the caret at its end. Otherwise a
        // negative end means the end of the text: for 5 characters, (0, -1) selects 0 to 5, and
        // (4, 2) is put in order as 2 to 4.
        if (start < 0) {
            m->selStart = m->selEnd = std::min(m->selEnd, text.size());
        } else {
            if (end < 0 || end > n) {
                end = n;
            }
            start = std::min(start, n);
            m->selStart = static_cast<std::size_t>(std::min(start, end));
            m->selEnd = static_cast<std::size_t>(std::max(start, end));
        }
        Changed(hwnd, Change::Selection);
        return TRUE;
    }
    case EM_REPLACESEL:
        // ES_READONLY isn't looked at here: it holds back the user's typing and pasting, not the
        // program's own changes. When text was cut, EN_MAXTEXT goes out before the change is
        // announced.
        if (!EditReplace(hwnd, m, lParam ? reinterpret_cast<LPCSTR>(lParam) : "")) {
            SendNotify(notifyAs, EN_MAXTEXT);
        }
        EditNotifyChange(hwnd, notifyAs);
        return 0;
    // Zero asks for the largest limit, 65535. A smaller limit doesn't shorten text already there.
    case EM_LIMITTEXT: m->limit = wParam ? wParam : 65535; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(m->limit);
    case EM_GETMODIFY: return m->modified;
    case EM_SETMODIFY: m->modified = wParam != 0; return 0;
    case EM_SETREADONLY:
        if (wParam) {
            Get(hwnd)->style |= ES_READONLY;
        } else {
            Get(hwnd)->style &= ~static_cast<DWORD>(ES_READONLY);
        }
        Changed(hwnd, Change::Style);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        m->passwordChar = static_cast<char>(wParam);
        Changed(hwnd, Change::Style);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(m->passwordChar);
    case EM_SETTABSTOPS: {
        m->tabStops.clear();
        const int* tabs = reinterpret_cast<const int*>(lParam);
        for (WPARAM i = 0; tabs && i < wParam; ++i) {
            m->tabStops.push_back(tabs[i]);
        }
        Changed(hwnd, Change::Style);
        return TRUE;
    }
    // Each line feed starts another line, so "a\r\nb" has 2 lines and an empty text has 1.
    case EM_GETLINECOUNT: return (style & ES_MULTILINE) ? 1 + std::count(text.begin(), text.end(), '\n') : 1;
    case EM_LINELENGTH: return static_cast<LRESULT>((style & ES_MULTILINE) ? text.find_first_of("\r\n") == std::string::npos ? text.size() : text.find_first_of("\r\n") : text.size());
    // No history of edits is kept, so there is nothing to take back.
    case EM_CANUNDO:
    case EM_UNDO: return FALSE;
    case EM_EMPTYUNDOBUFFER: return 0;
    case WM_CHAR: {
        if (style & ES_READONLY) {
            return 0;
        }
        unsigned char c = static_cast<unsigned char>(wParam);
        if (c == '\b') {
            // With nothing selected, backspace first selects the character before the caret (a
            // caret at 3 becomes 2 to 3) and then deletes like any selection. At the start of the
            // text it does nothing and sends no notification.
            if (m->selStart == m->selEnd) {
                if (m->selStart == 0) {
                    return 0;
                }
                m->selStart = std::min(m->selStart, text.size()) - 1;
            }
            EditReplace(hwnd, m, "");
            EditNotifyChange(hwnd, notifyAs);
            return 0;
        }
        std::string insert;
        // Enter puts a line break of two characters into a multiline edit and is dropped by a
        // single-line one.
        if (c == '\r') {
            if (!(style & ES_MULTILINE)) {
                return 0;
            }
            insert = "\r\n";
        } else if (c < 0x20 && c != '\t') {
            return 0;
        } else if (c == '\t' && !(style & ES_MULTILINE)) {
            return 0;
        } else {
            insert.assign(1, static_cast<char>(c));
        }
        if (!EditReplace(hwnd, m, insert)) {
            SendNotify(notifyAs, EN_MAXTEXT);
            if (insert.size() == 1 && EditText(hwnd).size() >= m->limit) {
                return 0; // nothing was inserted: no change
            }
        }
        EditNotifyChange(hwnd, notifyAs);
        return 0;
    }
    case WM_KEYDOWN: {
        std::size_t n = text.size();
        switch (wParam) {
        case VK_DELETE:
            if (style & ES_READONLY) {
                return 0;
            }
            // The counterpart of backspace: with nothing selected, the character after the caret
            // is selected and then deleted; at the end of the text nothing happens.
            if (m->selStart == m->selEnd) {
                if (m->selEnd >= n) {
                    return 0;
                }
                m->selEnd++;
            }
            EditReplace(hwnd, m, "");
            EditNotifyChange(hwnd, notifyAs);
            return 0;
        // With a selection, the key only drops it and puts the caret at its left end (2 to 5
        // becomes 2); with none, the caret moves one to the left and stops at 0. VK_RIGHT does the
        // same towards the right, so 2 to 5 becomes 5.
        case VK_LEFT: m->selStart = m->selEnd = m->selStart > 0 ? std::min(m->selStart, m->selEnd) - (m->selStart == m->selEnd ? 1 : 0) : 0; break;
        case VK_RIGHT: m->selStart = m->selEnd = std::min(n, std::max(m->selStart, m->selEnd) + (m->selStart == m->selEnd ? 1 : 0)); break;
        case VK_HOME: m->selStart = m->selEnd = 0; break;
        case VK_END: m->selStart = m->selEnd = n; break;
        default: return 0;
        }
        Changed(hwnd, Change::Selection);
        return 0;
    }
    case WM_COPY:
    case WM_CUT: {
        std::size_t a = std::min(m->selStart, m->selEnd), b = std::min(std::max(m->selStart, m->selEnd), text.size());
        // The contents of a password field don't go to the clipboard, and a cut there deletes
        // nothing either.
        if (a >= b || m->passwordChar) {
            return 0;
        }
        std::string part = text.substr(a, b - a);
        if (OpenClipboard(hwnd)) {
            EmptyClipboard();
            // The block has room for the NUL that readers of CF_TEXT look for. After
            // SetClipboardData it belongs to the clipboard, so it isn't freed here.
            HGLOBAL h = GlobalAlloc(GHND, static_cast<DWORD>(part.size() + 1));
            std::memcpy(GlobalLock(h), part.c_str(), part.size() + 1);
            GlobalUnlock(h);
            SetClipboardData(CF_TEXT, h);
            CloseClipboard();
        }
        // Cutting from a read-only edit copies and leaves the text as it is.
        if (msg == WM_CUT && !(style & ES_READONLY)) {
            EditReplace(hwnd, m, "");
            EditNotifyChange(hwnd, notifyAs);
        }
        return 0;
    }
    case WM_PASTE: {
        if (style & ES_READONLY) {
            return 0;
        }
        std::string clip = ktw::ClipboardText();
        if (!(style & ES_MULTILINE)) {
            // A single-line edit takes the pasted text up to its first line break: "ab\r\ncd"
            // gives "ab". Without a break the whole text is taken.
            clip = clip.substr(0, clip.find_first_of("\r\n"));
        }
        if (!EditReplace(hwnd, m, clip)) {
            SendNotify(notifyAs, EN_MAXTEXT);
        }
        EditNotifyChange(hwnd, notifyAs);
        return 0;
    }
    case WM_CLEAR:
        if (!(style & ES_READONLY)) {
            EditReplace(hwnd, m, "");
            EditNotifyChange(hwnd, notifyAs);
        }
        return 0;
    default: handled = false; return 0;
    }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The model is made by whichever message arrives first, so no message depends on WM_CREATE
    // having come before.
    auto* m = EnsureModel<EditModel>(hwnd);
    if (!m) {
        return 0;
    }
    switch (msg) {
    case WM_SETFOCUS: SendNotify(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: SendNotify(hwnd, EN_KILLFOCUS); return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Only a multiline edit with ES_WANTRETURN claims all keys, Enter among them. For the
        // others a dialog keeps Enter for its default button.
        if ((StyleOf(hwnd) & ES_MULTILINE) && (StyleOf(hwnd) & ES_WANTRETURN)) {
            code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    default: break;
    }
    bool handled = false;
    LRESULT r = EditMessage(hwnd, hwnd, m, msg, wParam, lParam, handled);
    return handled ? r : DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------- list box

int ItemHeight(HWND hwnd, int set)
{
    // Zero means no height was set. The font is then asked each time, so the rows follow a change
    // of font.
    if (set > 0) {
        return set;
    }
    Window* w = Get(hwnd);
    return ktw::FontBaseUnits(w ? w->font : nullptr).cy;
}

struct ListBoxModel : ControlModel {
    ListModel list;
    std::vector<int> tabStops;
    int extent = 0;
    int itemHeight = 0;
    int columnWidth = 0;
    bool redraw = true;          // WM_SETREDRAW
    std::vector<Change> pending; // changes made while redraw was off, reported when it is on
    // Without LBS_DISABLENOSCROLL the vertical bar is there only while the rows do not fit.
    bool VerticalBarShown(const Window& w, LONG clientHeight) const override
    {
        // With rows 16 high and a client height of 150, ten rows need 160 and the bar shows; at a
        // height of 160 they fit and it does not.
        return (w.style & LBS_DISABLENOSCROLL) || list.Count() * ItemHeight(w.handle, itemHeight) > clientHeight;
    }
};

// How far a list box scrolls sideways: its extent less its client width, what its scroll bar
// covers. One without a horizontal bar is scrolled only by its program (a header kept over the
// rows of a box whose client area is narrower) and goes as far as its extent.
int HorizontalRange(HWND hwnd, const ListBoxModel& lb)
{
    if (!(StyleOf(hwnd) & WS_HSCROLL)) {
        return lb.extent;
    }
    RECT client {};
    GetClientRect(hwnd, &client);
    // An extent of 300 in a client area 200 wide can scroll by 100; content narrower than the
    // client area gives 0.
    return std::max<int>(0, lb.extent - client.right);
}

// An owner-drawn box without LBS_HASSTRINGS gets a plain value in lParam instead of a pointer to
// text. Everything that would read lParam as a string has to ask here first.
bool HasStrings(DWORD style)
{
    return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* lb = EnsureModel<ListBoxModel>(hwnd);
    if (!lb) {
        return 0;
    }
    ListModel& l = lb->list;
    DWORD style = StyleOf(hwnd);
    bool notify = style & LBS_NOTIFY;
    // Goes through the signed type so that -1 sent as a WPARAM arrives as -1.
    auto index = static_cast<int>(static_cast<LPARAM>(wParam));
    // With redraw off the box changes unseen (a batch of rows); each kind of change is
    // reported once when redraw comes on.
    auto changed = [&](Change what) {
        if (lb->redraw) {
            Changed(hwnd, what);
        } else if (std::find(lb->pending.begin(), lb->pending.end(), what) == lb->pending.end()) {
            lb->pending.push_back(what);
        }
    };
    auto text = [&]() { return std::string(HasStrings(style) && lParam ? reinterpret_cast<LPCSTR>(lParam) : ""); };
    switch (msg) {
    case WM_CREATE:
        l.sorted = style & LBS_SORT;
        // LBS_EXTENDEDSEL wins when both multiple-selection styles are set.
        l.mode = (style & LBS_EXTENDEDSEL) ? ListModel::Mode::Extended
            : (style & LBS_MULTIPLESEL)    ? ListModel::Mode::Multiple
                                           : ListModel::Mode::Single;
        return 0;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        int r = msg == LB_ADDSTRING ? l.Add(text()) : l.Insert(index, text());
        if (r == LB_ERRSPACE) {
            SendNotify(hwnd, static_cast<UINT>(LBN_ERRSPACE));
        } else if (r >= 0) {
            // The value is stored at the index that the insertion answered, since a sorted list
            // chooses the place itself. The row's text stays empty in such a box.
            if (!HasStrings(style)) {
                l.At(r)->data = lParam;
            }
            changed(Change::Content);
        }
        return r;
    }
    case LB_DELETESTRING: {
        int r = l.Delete(index);
        if (r != LB_ERR) {
            changed(Change::Content);
        }
        return r;
    }
    case LB_RESETCONTENT:
        l.Reset();
        Get(hwnd)->hscroll.pos = 0; // an emptied list box starts again at its left edge
        changed(Change::Content);
        return 0;
    case WM_SETREDRAW:
        lb->redraw = wParam != 0;
        if (lb->redraw) {
            std::vector<Change> pending;
            // The waiting changes are moved out before they are reported, so messages sent in
            // answer to a report can't disturb the loop.
            pending.swap(lb->pending);
            for (Change what : pending) {
                Changed(hwnd, what);
            }
        }
        return 0;
    case LB_GETCOUNT: return l.Count();
    case LB_GETTEXT: {
        const auto* item = l.At(index);
        if (!item || !lParam) {
            return LB_ERR;
        }
        if (!HasStrings(style)) {
            std::memcpy(reinterpret_cast<void*>(lParam), &item->data, sizeof(item->data));
            return sizeof(item->data);
        }
        // The length of the buffer isn't known here: the sender must provide the length given by
        // LB_GETTEXTLEN and one byte more for the NUL.
        std::memcpy(reinterpret_cast<char*>(lParam), item->text.c_str(), item->text.size() + 1);
        return static_cast<LRESULT>(item->text.size());
    }
    case LB_GETTEXTLEN: {
        const auto* item = l.At(index);
        return item ? static_cast<LRESULT>(HasStrings(style) ? item->text.size() : sizeof(item->data)) : LB_ERR;
    }
    case LB_SETITEMDATA: {
        auto* item = l.At(index);
        if (!item) {
            return LB_ERR;
        }
        item->data = lParam;
        return LB_OKAY;
    }
    case LB_GETITEMDATA: {
        const auto* item = l.At(index);
        return item ? item->data : LB_ERR;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: return l.Find(index, text(), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int found = l.Find(index, text(), false);
        if (found == LB_ERR) {
            return LB_ERR;
        }
        // A single-selection box moves its selection to the row found; the other kinds add the row
        // to what is selected.
        if (l.mode == ListModel::Mode::Single) {
            l.SetCurSel(found);
        } else {
            l.SetSel(true, found);
        }
        changed(Change::Selection);
        return found;
    }
    case LB_SETCURSEL: {
        int r = l.SetCurSel(index);
        // Reported whatever the answer is: by the Windows convention, index -1 clears the
        // selection and yet answers LB_ERR.
        changed(Change::Selection);
        return r;
    }
    case LB_GETCURSEL: return l.CurSel();
    case LB_SETSEL: {
        // Here wParam is the on or off flag and lParam the row, the reverse of most list box
        // messages. Row -1 stands for all rows, which ClickListRow relies on.
        int r = l.SetSel(wParam != 0, static_cast<int>(lParam));
        if (r != LB_ERR) {
            changed(Change::Selection);
        }
        return r;
    }
    case LB_GETSEL: return l.GetSel(index);
    case LB_GETSELCOUNT: return l.SelCount();
    case LB_GETSELITEMS: {
        if (l.mode == ListModel::Mode::Single) {
            return LB_ERR;
        }
        auto items = l.SelItems();
        // wParam is the number of entries the sender's array can hold, and further selected rows
        // are left out.
        int n = std::min<int>(static_cast<int>(items.size()), static_cast<int>(wParam));
        int* out = reinterpret_cast<int*>(lParam);
        for (int i = 0; out && i < n; ++i) {
            out[i] = items[static_cast<std::size_t>(i)];
        }
        return out ? n : 0;
    }
    case LB_SELITEMRANGE: {
        // Both ends share lParam with 16 bits each, so rows above 65535 can't be named here;
        // LB_SELITEMRANGEEX takes whole integers.
        int r = l.SelectRange(wParam != 0, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        if (r != LB_ERR) {
            changed(Change::Selection);
        }
        return r;
    }
    case LB_SELITEMRANGEEX: {
        int first = index, last = static_cast<int>(lParam);
        // The order of the ends carries the meaning: 2 and 5 select rows 2 to 5, while 5 and 2
        // deselect the same rows.
        int r = first <= last ? l.SelectRange(true, first, last) : l.SelectRange(false, last, first);
        if (r != LB_ERR) {
            changed(Change::Selection);
        }
        return r;
    }
    case LB_SETCARETINDEX:
        if (!l.At(index)) {
            return LB_ERR;
        }
        l.caret = index;
        changed(Change::Selection);
        return LB_OKAY;
    // Until a caret is set, a single-selection box answers its selected row and the other kinds
    // answer row 0.
    case LB_GETCARETINDEX: return l.caret >= 0 ? l.caret : (l.mode == ListModel::Mode::Single ? l.CurSel() : 0);
    case LB_SETANCHORINDEX:
        if (!l.At(index)) {
            return LB_ERR;
        }
        l.anchor = index;
        return LB_OKAY;
    case LB_GETANCHORINDEX: return l.anchor;
    case LB_SETTOPINDEX:
        if (index < 0 || (index >= l.Count() && l.Count() > 0)) {
            return LB_ERR;
        }
        l.top = index;
        changed(Change::Scroll);
        return LB_OKAY;
    case LB_GETTOPINDEX: return l.top;
    case LB_SETTABSTOPS: {
        lb->tabStops.clear();
        const int* tabs = reinterpret_cast<const int*>(lParam);
        for (WPARAM i = 0; tabs && i < wParam; ++i) {
            lb->tabStops.push_back(tabs[i]);
        }
        changed(Change::Style);
        return TRUE;
    }
    case LB_SETHORIZONTALEXTENT: {
        lb->extent = static_cast<int>(wParam);
        int& pos = Get(hwnd)->hscroll.pos;
        // A smaller extent can leave the box scrolled past its new range, so the position is
        // brought back. It isn't moved forward when the extent grows.
        pos = std::min(pos, HorizontalRange(hwnd, *lb));
        changed(Change::Scroll);
        return 0;
    }
    case LB_GETHORIZONTALEXTENT: return lb->extent;
    case LB_SETCOLUMNWIDTH: lb->columnWidth = static_cast<int>(wParam); return 0;
    case LB_GETITEMHEIGHT: return ItemHeight(hwnd, lb->itemHeight);
    case LB_SETITEMHEIGHT:
        // Heights above 255 are refused. A height of 0 is accepted and goes back to the font's
        // height.
        if (LOWORD(static_cast<DWORD>(lParam)) > 255) {
            return LB_ERR;
        }
        lb->itemHeight = LOWORD(static_cast<DWORD>(lParam));
        return 0;
    case LB_GETITEMRECT: {
        if (!l.At(index) || !lParam) {
            return LB_ERR;
        }
        RECT client;
        GetClientRect(hwnd, &client);
        // Rows are counted from the top row: with row 3 on top and a height of 16, row 5 lies from
        // 32 to 48, and rows above the top get negative coordinates.
        int h = ItemHeight(hwnd, lb->itemHeight);
        *reinterpret_cast<RECT*>(lParam) = { 0, (index - l.top) * h, client.right, (index - l.top + 1) * h };
        return 0;
    }
    case WM_SETFOCUS: SendNotify(hwnd, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: SendNotify(hwnd, LBN_KILLFOCUS); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        Window* w = Get(hwnd);
        const bool horizontal = msg == WM_HSCROLL;
        ScrollInfo& s = horizontal ? w->hscroll : w->vscroll;
        // The horizontal position counts in pixels, so a line step is the width of a character in
        // the font; the vertical position counts in rows.
        int step = horizontal ? ktw::FontBaseUnits(w->font).cx : 1;
        // The horizontal range is taken now: rows added or a new size may have changed it.
        const int range = horizontal ? HorizontalRange(hwnd, *lb) : std::max(0, l.Count() - 1);
        if (horizontal) {
            // Done before the step so that the first step already shows. With a position of 300
            // left over, a range of 100 and a step of 8, one line back gives 92; without this line
            // it would be 292, limited to 100.
            s.pos = std::min(s.pos, range);
        }
        switch (LOWORD(wParam)) {
        case SB_LINEUP: s.pos -= step; break;
        case SB_LINEDOWN: s.pos += step; break;
        case SB_PAGEUP: s.pos -= step * 8; break;
        case SB_PAGEDOWN: s.pos += step * 8; break;
        case SB_THUMBPOSITION:
        // The thumb position travels in the high word and is read as a signed 16-bit number.
        case SB_THUMBTRACK: s.pos = static_cast<SHORT>(HIWORD(wParam)); break;
        case SB_TOP: s.pos = 0; break;
        case SB_BOTTOM: s.pos = range; break;
        default: break;
        }
        s.pos = horizontal ? std::clamp(s.pos, 0, range) : std::max(0, s.pos);
        if (!horizontal) {
            l.top = std::min(s.pos, std::max(0, l.Count() - 1));
        }
        changed(Change::Scroll);
        return 0;
    }
    case WM_KEYDOWN: {
        if (l.Count() == 0) {
            return 0;
        }
        // In a single-selection box the keys move the selection; in the others they move only the
        // caret, without a notification. When there is no current row (-1), both Up and Down go to
        // row 0.
        int cur = l.mode == ListModel::Mode::Single ? l.CurSel() : l.caret;
        int next = cur;
        switch (wParam) {
        case VK_UP: next = std::max(0, cur - 1); break;
        case VK_DOWN: next = std::min(l.Count() - 1, cur + 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = l.Count() - 1; break;
        default: return 0;
        }
        if (l.mode == ListModel::Mode::Single) {
            // At either end of the list the key changes nothing, and then LBN_SELCHANGE isn't
            // sent.
            if (next != cur) {
                l.SetCurSel(next);
                changed(Change::Selection);
                if (notify) {
                    SendNotify(hwnd, LBN_SELCHANGE);
                }
            }
        } else {
            l.caret = next;
            changed(Change::Selection);
        }
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- combo box

struct ComboModel : ControlModel {
    ListModel list;
    // The edit part is no window of its own: this state is lent to EditMessage together with the
    // combo's window, whose text is the text being edited.
    EditModel edit;
    bool dropped = false;
};

// The low two bits are a number and not separate flags: 1 is CBS_SIMPLE, 2 CBS_DROPDOWN and 3
// CBS_DROPDOWNLIST. They have to be compared as a whole.
DWORD ComboKind(HWND hwnd) { return StyleOf(hwnd) & 3; }

// Copies the selected row into the window's text and marks all of it as selected, so that typing
// replaces it. With no row selected the text becomes empty.
void ComboShowSelection(HWND hwnd, ComboModel* c)
{
    const auto* item = c->list.At(c->list.CurSel());
    Get(hwnd)->text = item ? item->text : "";
    c->edit.selStart = 0;
    c->edit.selEnd = Get(hwnd)->text.size();
    Changed(hwnd, Change::Text);
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* c = EnsureModel<ComboModel>(hwnd);
    if (!c) {
        return 0;
    }
    ListModel& l = c->list;
    auto index = static_cast<int>(static_cast<LPARAM>(wParam));
    auto text = [&]() { return std::string(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""); };
    bool editable = ComboKind(hwnd) != CBS_DROPDOWNLIST;
    switch (msg) {
    case WM_CREATE: l.sorted = StyleOf(hwnd) & CBS_SORT; return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        int r = msg == CB_ADDSTRING ? l.Add(text()) : l.Insert(index, text());
        if (r == LB_ERRSPACE) {
            SendNotify(hwnd, static_cast<UINT>(CBN_ERRSPACE));
            return CB_ERRSPACE;
        }
        if (r >= 0) {
            Changed(hwnd, Change::Content);
        }
        return r;
    }
    case CB_DELETESTRING: {
        // Asked before the deletion, which takes the row out of the list. A combo box that can be
        // edited keeps its text, since that need not come from a row.
        bool wasSel = l.CurSel() == index;
        int r = l.Delete(index);
        if (r != LB_ERR) {
            if (wasSel && !editable) {
                ComboShowSelection(hwnd, c);
            }
            Changed(hwnd, Change::Content);
        }
        return r;
    }
    case CB_RESETCONTENT:
        l.Reset();
        Get(hwnd)->text.clear();
        Changed(hwnd, Change::Content);
        return CB_OKAY;
    case CB_GETCOUNT: return l.Count();
    case CB_GETLBTEXT: {
        const auto* item = l.At(index);
        if (!item || !lParam) {
            return CB_ERR;
        }
        std::memcpy(reinterpret_cast<char*>(lParam), item->text.c_str(), item->text.size() + 1);
        return static_cast<LRESULT>(item->text.size());
    }
    case CB_GETLBTEXTLEN: {
        const auto* item = l.At(index);
        return item ? static_cast<LRESULT>(item->text.size()) : CB_ERR;
    }
    case CB_SETITEMDATA: {
        auto* item = l.At(index);
        if (!item) {
            return CB_ERR;
        }
        item->data = lParam;
        return CB_OKAY;
    }
    case CB_GETITEMDATA: {
        const auto* item = l.At(index);
        return item ? item->data : CB_ERR;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: return l.Find(index, text(), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        int found = l.Find(index, text(), false);
        if (found == LB_ERR) {
            return CB_ERR;
        }
        l.SetCurSel(found);
        ComboShowSelection(hwnd, c);
        Changed(hwnd, Change::Selection);
        return found;
    }
    case CB_SETCURSEL: {
        int r = l.SetCurSel(index);
        ComboShowSelection(hwnd, c);
        Changed(hwnd, Change::Selection);
        return r;
    }
    case CB_GETCURSEL: return l.CurSel();
    case CB_LIMITTEXT: c->edit.limit = wParam ? wParam : 65535; return TRUE;
    case CB_GETEDITSEL:
    case CB_SETEDITSEL: {
        if (!editable) {
            return CB_ERR;
        }
        bool handled = false;
        if (msg == CB_GETEDITSEL) {
            return EditMessage(hwnd, hwnd, &c->edit, EM_GETSEL, wParam, lParam, handled);
        }
        // The combo message packs both ends into lParam, where EM_SETSEL takes one in each
        // parameter. Reading the halves as signed keeps -1: the pair 0 and -1 still selects the
        // whole text.
        EditMessage(hwnd, hwnd, &c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<LPARAM>(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))))),
                    static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))), handled);
        return TRUE;
    }
    case CB_SHOWDROPDOWN: {
        bool drop = wParam != 0;
        // A CBS_SIMPLE combo shows its list all the time, so it neither opens nor closes. Asking
        // for the state it already has sends no notification.
        if (drop != c->dropped && ComboKind(hwnd) != CBS_SIMPLE) {
            c->dropped = drop;
            SendNotify(hwnd, drop ? CBN_DROPDOWN : CBN_CLOSEUP);
            Changed(hwnd, Change::Style);
        }
        return TRUE;
    }
    case CB_GETDROPPEDSTATE: return c->dropped;
    case WM_SETTEXT:
        if (!editable) {
            // A list-only combo can show nothing but the text of a row. Text without an exact
            // match is refused, and the selection and the text stay as they were.
            int found = l.Find(-1, text(), true);
            if (found == LB_ERR) {
                return CB_ERR;
            }
            l.SetCurSel(found);
            ComboShowSelection(hwnd, c);
            return TRUE;
        }
        Get(hwnd)->text = text();
        c->edit.selStart = c->edit.selEnd = 0;
        Changed(hwnd, Change::Text);
        return TRUE;
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR: {
        if (!editable) {
            // A list-only combo has no text to edit: Up and Down choose the neighbouring row and
            // notify the parent, and the other messages of this group are dropped.
            if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && l.Count() > 0) {
                int cur = l.CurSel();
                int next = wParam == VK_UP ? std::max(0, cur - 1) : std::min(l.Count() - 1, cur + 1);
                if (next != cur) {
                    l.SetCurSel(next);
                    ComboShowSelection(hwnd, c);
                    SendNotify(hwnd, CBN_SELCHANGE);
                }
            }
            return 0;
        }
        // The edit part: its notifications become CBN_EDITUPDATE and CBN_EDITCHANGE.
        std::string before = Get(hwnd)->text;
        Window* w = Get(hwnd);
        DWORD savedStyle = w->style;
        // Edit and combo styles share the same low bits with different meanings; ES_LOWERCASE, for
        // one, has the value of CBS_OWNERDRAWFIXED. EditMessage reads the window's style, so
        // without this an owner-drawn combo would put typed text into lower case.
        w->style &= ~static_cast<DWORD>(ES_MULTILINE | ES_UPPERCASE | ES_LOWERCASE | ES_READONLY);
        bool handled = false;
        HWND none = nullptr;
        EditMessage(hwnd, none, &c->edit, msg, wParam, lParam, handled);
        // The window is looked up again, since copying or cutting can run the clipboard's
        // observer. The real style is put back before the parent is notified, so program code
        // doesn't see the borrowed one.
        if (Window* again = Get(hwnd)) {
            again->style = savedStyle;
            // Comparing the text keeps caret moves, copies and refused characters from being
            // announced as edits.
            if (again->text != before) {
                SendNotify(hwnd, CBN_EDITUPDATE);
                SendNotify(hwnd, CBN_EDITCHANGE);
            }
        }
        return 0;
    }
    case WM_SETFOCUS: SendNotify(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
        // Losing the focus closes an open list, and the parent hears of that before it hears of
        // the lost focus.
        if (c->dropped) {
            c->dropped = false;
            SendNotify(hwnd, CBN_CLOSEUP);
        }
        SendNotify(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (editable ? DLGC_HASSETSEL : 0);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------- scroll bar

ScrollInfo* BarOf(HWND hwnd, int bar)
{
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    // SB_CTL means that the window itself is the bar, so it is accepted for the SCROLLBAR class
    // alone and its style gives the direction. The other codes pick one of the window's own two
    // bars, and unknown ones answer null.
    if (bar == SB_CTL) {
        if (!w->cls || !ktw::EqualNoCase1252(w->cls->name, "SCROLLBAR")) {
            return nullptr;
        }
        return (w->style & SBS_VERT) ? &w->vscroll : &w->hscroll;
    }
    return bar == SB_VERT ? &w->vscroll : bar == SB_HORZ ? &w->hscroll : nullptr;
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE: {
        // The position is read before the new range is set, because that can move it; the sender
        // gets the old one.
        int old = GetScrollPos(hwnd, SB_CTL);
        SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE);
        return old;
    }
    case SBM_GETRANGE:
        return GetScrollRange(hwnd, SB_CTL, reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void Register(LPCSTR name, WNDPROC proc, UINT style)
{
    WNDCLASS wc {};
    // CS_GLOBALCLASS makes the class usable by windows of every module, whichever module
    // registered it.
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

} // namespace

void ktw::detail::RegisterControlClasses()
{
    Register("STATIC", StaticProc, 0);
    Register("BUTTON", ButtonProc, CS_DBLCLKS);
    Register("EDIT", EditProc, CS_DBLCLKS);
    Register("LISTBOX", ListBoxProc, CS_DBLCLKS);
    Register("COMBOBOX", ComboProc, CS_DBLCLKS);
    Register("SCROLLBAR", ScrollBarProc, CS_DBLCLKS);
    RegisterCustomControlClasses();
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL)
{
    ScrollInfo* s = BarOf(hwnd, bar);
    if (!s) {
        return 0;
    }
    int old = s->pos;
    // The ends of the range are put in order first, as std::clamp needs the lower one first. A
    // range given as 100 to 0 works, and position 120 becomes 100.
    s->pos = std::clamp(pos, std::min(s->min, s->max), std::max(s->min, s->max));
    ktw::NotifyChange(hwnd, Change::Scroll);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    ScrollInfo* s = BarOf(hwnd, bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL)
{
    ScrollInfo* s = BarOf(hwnd, bar);
    if (!s) {
        return FALSE;
    }
    s->min = min;
    s->max = max;
    // The position is kept inside the new range: at 80, a range of 0 to 50 moves it to 50.
    s->pos = std::clamp(s->pos, std::min(min, max), std::max(min, max));
    ktw::NotifyChange(hwnd, Change::Scroll);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max)
{
    ScrollInfo* s = BarOf(hwnd, bar);
    if (!s) {
        return FALSE;
    }
    if (min) {
        *min = s->min;
    }
    if (max) {
        *max = s->max;
    }
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    Window* w = Get(hwnd);
    if (!w) {
        return FALSE;
    }
    // An unknown bar code gives no bits, so the style stays as it is and the answer is still TRUE.
    DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
    if (show) {
        w->style |= bits;
    } else {
        w->style &= ~bits;
    }
    ktw::NotifyChange(hwnd, Change::Style);
    return TRUE;
}

namespace ktw {

// The list answered belongs to the control's model: it must not be freed, and the pointer is good
// only while the window exists.
ListModel* ListOf(HWND control)
{
    if (auto* lb = ModelOf<ListBoxModel>(control)) {
        return &lb->list;
    }
    if (auto* c = ModelOf<ComboModel>(control)) {
        return &c->list;
    }
    return nullptr;
}

std::vector<int> ListTabStops(HWND listBox)
{
    auto* lb = ModelOf<ListBoxModel>(listBox);
    return lb ? lb->tabStops : std::vector<int> {};
}

int ListHorizontalRange(HWND listBox)
{
    auto* lb = ModelOf<ListBoxModel>(listBox);
    return lb ? HorizontalRange(listBox, *lb) : 0;
}

std::vector<int> EditTabStops(HWND edit)
{
    auto* e = ModelOf<EditModel>(edit);
    return e ? e->tabStops : std::vector<int> {};
}

bool ComboDropped(HWND combo)
{
    auto* c = ModelOf<ComboModel>(combo);
    return c && c->dropped;
}

bool Click(HWND control)
{
    if (!CanUse(control) || !ModelOf<ButtonModel>(control) || ButtonType(control) == BS_GROUPBOX) {
        return false;
    }
    SetFocus(control);
    // Moving the focus sends messages to the program, which may destroy the control. That still
    // counts as done, because the user's action did reach it.
    if (!IsWindow(control)) {
        return true;
    }
    auto* m = EnsureModel<ButtonModel>(control);
    // The pressed look is reported once for the display and taken back before ClickButton.
    // BN_CLICKED may destroy the window, and the model with it, so the model isn't touched
    // afterwards.
    m->pushed = true;
    Changed(control, Change::Check);
    m->pushed = false;
    ClickButton(control);
    return true;
}

bool ClickListRow(HWND list, int row, bool shift, bool ctrl)
{
    auto* lb = ModelOf<ListBoxModel>(list);
    if (!CanUse(list) || !lb || !lb->list.At(row)) {
        return false;
    }
    SetFocus(list);
    if (!IsWindow(list)) {
        return true;
    }
    ListModel& l = lb->list;
    bool changed = true;
    switch (l.mode) {
    case ListModel::Mode::Single:
        // Clicking the row that is already selected sends no LBN_SELCHANGE; in the other modes
        // each click sends it.
        changed = l.CurSel() != row;
        l.SetCurSel(row);
        break;
    case ListModel::Mode::Multiple:
        // A click turns this one row on or off and leaves the others alone.
        l.SetSel(l.GetSel(row) <= 0, row);
        break;
    case ListModel::Mode::Extended:
        // With Shift the selection runs from the anchor to the clicked row, and the anchor stays
        // so that the next Shift click starts from the same row. Without Ctrl the earlier
        // selection is cleared first. If no anchor was set yet, the click counts as one without
        // Shift.
        if (shift && l.anchor >= 0) {
            if (!ctrl) {
                l.SetSel(false, -1);
            }
            l.SelectRange(true, l.anchor, row);
        } else if (ctrl) {
            l.SetSel(l.GetSel(row) <= 0, row);
            l.anchor = row;
        } else {
            // A plain click leaves just this row selected and makes it the anchor for later Shift
            // clicks.
            l.SetSel(false, -1);
            l.SetSel(true, row);
            l.anchor = row;
        }
        break;
    }
    l.caret = row;
    Changed(list, Change::Selection);
    if (changed && (StyleOf(list) & LBS_NOTIFY)) {
        SendNotify(list, LBN_SELCHANGE);
    }
    return true;
}

bool DoubleClickListRow(HWND list, int row)
{
    if (!ClickListRow(list, row)) {
        return false;
    }
    // The first click has already sent its own notifications, and a handler may have closed the
    // window in answer to them.
    if (IsWindow(list) && (StyleOf(list) & LBS_NOTIFY)) {
        SendNotify(list, LBN_DBLCLK);
    }
    return true;
}

bool SelectComboRow(HWND combo, int row)
{
    auto* c = ModelOf<ComboModel>(combo);
    if (!CanUse(combo) || !c || !c->list.At(row)) {
        return false;
    }
    SetFocus(combo);
    if (!IsWindow(combo)) {
        return true;
    }
    bool drops = ComboKind(combo) != CBS_SIMPLE;
    // The notifications come in the order a user causes them: CBN_DROPDOWN, CBN_SELCHANGE,
    // CBN_SELENDOK and CBN_CLOSEUP. A CBS_SIMPLE combo gets CBN_SELCHANGE alone.
    if (drops && !c->dropped) {
        c->dropped = true;
        SendNotify(combo, CBN_DROPDOWN);
    }
    if (!IsWindow(combo)) {
        return true;
    }
    c->list.SetCurSel(row);
    // The text is brought up to date before CBN_SELCHANGE, so a handler that reads it finds the
    // new row.
    ComboShowSelection(combo, c);
    Changed(combo, Change::Selection);
    SendNotify(combo, CBN_SELCHANGE);
    if (drops && IsWindow(combo)) {
        SendNotify(combo, CBN_SELENDOK);
        // The model is fetched again because the handlers before may have destroyed the window, or
        // closed the list, in which case CBN_CLOSEUP must not be sent twice.
        if (auto* again = ModelOf<ComboModel>(combo); again && again->dropped) {
            again->dropped = false;
            SendNotify(combo, CBN_CLOSEUP);
        }
    }
    return true;
}

bool TypeText(HWND control, const std::string& text)
{
    if (!CanUse(control) || (!ModelOf<EditModel>(control) && !ModelOf<ComboModel>(control))) {
        return false;
    }
    SetFocus(control);
    // Each byte goes through WM_CHAR, so read-only, limit and case rules apply as they do to
    // typing. The unsigned type keeps accented characters positive: 0xE9 is sent as 233. Typing
    // ends early if a handler destroys the control.
    for (unsigned char ch : text) {
        if (!IsWindow(control)) {
            break;
        }
        SendMessage(control, WM_CHAR, ch, 1);
    }
    return true;
}

bool Scroll(HWND scrollBar, int code, int pos)
{
    if (!CanUse(scrollBar) || !BarOf(scrollBar, SB_CTL)) {
        return false;
    }
    // The bar doesn't move itself: its parent gets the message and is expected to set the new
    // position. The bar's handle in lParam tells the parent which control it came from, and the
    // position has only 16 bits in the message.
    UINT msg = (StyleOf(scrollBar) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(GetParent(scrollBar), msg, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                reinterpret_cast<LPARAM>(scrollBar));
    return true;
}

} // namespace ktw
