/*
 * Builds dialogs from templates and runs them, modal or modeless, with the keyboard handling and
 * control helpers around them. Both kinds of creation go through MakeDialog, which makes the
 * hidden window and its controls and sends WM_INITDIALOG before the caller shows anything.
 * Messages reach DefDlgProc, which asks the dialog procedure first and applies default behaviour
 * when it declines. EndDialog only records the result and hides the window; the modal call sees
 * the ended flag in its loop, restores the owner and destroys the dialog. Handlers may destroy
 * windows at almost any point, so handles are checked again after messages are sent.
 */
#include "platform/ui/core/dialog.h"

#include "platform/ui/core/controls.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/internal.h"
#include "platform/ui/core/resources.h"
#include "platform/win/cp1252.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace ktw::detail;

namespace {

// For these messages the dialog procedure's return value is itself the answer; for others it only
// says "handled", and DefDlgProc answers with msgResult.
bool IsSpecialResult(UINT msg)
{
    return msg == WM_INITDIALOG || msg == WM_CTLCOLOR || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM
        || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON;
}

LRESULT DlgCode(HWND hwnd) { return IsWindow(hwnd) ? SendMessage(hwnd, WM_GETDLGCODE, 0, 0) : 0; }

bool Usable(HWND hwnd) { return IsWindow(hwnd) && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

// Returns a copy of the direct children, so a loop over it stays valid when a message or focus
// change creates or destroys controls. A dead handle gives an empty list.
std::vector<HWND> Controls(HWND dialog)
{
    Window* d = Get(dialog);
    return d ? d->children : std::vector<HWND> {};
}

HWND FirstTabStop(HWND dialog)
{
    for (HWND c : Controls(dialog)) {
        if ((GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) {
            return c;
        }
    }
    return nullptr;
}

// The button that Enter presses: the focused push button, else the default id.
HWND DefaultButton(HWND dialog)
{
    HWND focus = GetFocus();
    // A focused plain push button (DLGC_UNDEFPUSHBUTTON) wins over the dialog's default, so Enter
    // presses the button the user is on.
    if (focus && IsChild(dialog, focus) && (DlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        return focus;
    }
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    // The low word counts as an id only when the high word is DC_HASDEFID; a procedure that
    // answers DM_GETDEFID otherwise gets IDOK.
    int id = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(def)) : IDOK;
    return GetDlgItem(dialog, id);
}

// A null control still sends the command, with lParam 0, so Enter and WM_CLOSE reach a dialog that
// has no matching button. The send is synchronous: the dialog may have ended when this returns.
void Press(HWND dialog, int id, HWND control)
{
    if (control && !IsWindowEnabled(control)) {
        return; // a disabled button is not pressed (Windows beeps)
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Creates the dialog and its controls, then runs WM_INITDIALOG. Answers nullptr if anything could
// not be created or if the handler destroyed the dialog; otherwise the window is still hidden and
// the caller decides about showing it.
HWND MakeDialog(HINSTANCE inst, const ktw::DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!tmpl) {
        return nullptr;
    }
    HFONT font = nullptr;
    if (!tmpl->faceName.empty()) {
        // Points become pixels at 96 per inch, negated to ask for character height: 9 points gives
        // -12.
        font = CreateFont(-MulDiv(tmpl->pointSize, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                          tmpl->faceName.c_str());
    }
    SIZE base = ktw::FontBaseUnits(font);
    // Horizontal units are quarters of the font's base width, vertical ones eighths of its base
    // height: with a base of 6 by 13, 50 units across are 75 pixels and 16 down are 26.
    auto du = [&](short v, bool horizontal) { return horizontal ? MulDiv(v, base.cx, 4) : MulDiv(v, base.cy, 8); };
    // Visibility is held back so that the dialog does not appear before WM_INITDIALOG has filled
    // it.
    DWORD style = tmpl->style & ~WS_VISIBLE;
    LPCSTR cls = tmpl->className.empty() ? "#32770" : tmpl->className.c_str();
    HMENU menu = tmpl->menuName.empty() ? nullptr : LoadMenu(inst, tmpl->menuName.c_str());
    int x = du(tmpl->x, true), y = du(tmpl->y, false);
    if (owner && !(style & WS_CHILD)) {
        // Template positions of pop-up dialogs are relative to the owner's client area.
        POINT o { 0, 0 };
        ClientToScreen(owner, &o);
        x += o.x;
        y += o.y;
    }
    int cx = du(tmpl->cx, true), cy = du(tmpl->cy, false);
    // The template gives the client size: add the frame.
    int extraW = 0, extraH = 0;
    {
        LONG frame = (style & WS_THICKFRAME) || (style & WS_DLGFRAME) || (style & DS_MODALFRAME) ? 4 : (style & WS_BORDER) ? 1 : 0;
        extraW = 2 * frame;
        // WS_CAPTION consists of two bits, one of them WS_DLGFRAME, so both must be compared; a
        // plain test would give a title bar to a dialog with only a frame. A captioned pop-up with
        // a menu grows by 8 across and 8 + 20 + 20 = 48 down.
        extraH = 2 * frame + ((style & WS_CAPTION) == WS_CAPTION ? 20 : 0) + (menu ? 20 : 0);
    }
    HWND dlg = CreateWindowEx(tmpl->exStyle, cls, tmpl->caption.c_str(), style, x, y, cx + extraW, cy + extraH,
                              owner, (style & WS_CHILD) ? nullptr : menu, inst, nullptr);
    if (!dlg) {
        if (font) {
            DeleteObject(font);
        }
        return nullptr;
    }
    Window* w = Get(dlg);
    w->isDialog = true;
    // The procedure is attached only after CreateWindowEx returns, so messages sent during
    // creation do not reach it.
    w->dlgProc = proc;
    w->font = font;
    w->ownsFont = font != nullptr;
    for (const auto& item : tmpl->items) {
        DWORD s = item.style | WS_CHILD;
        // For a child window the menu argument carries the control id, which GetDlgItem later
        // searches for.
        HWND c = CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), s, du(item.x, true),
                                du(item.y, false), du(item.cx, true), du(item.cy, false), dlg,
                                reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), inst, nullptr);
        // One control that fails gives up the whole dialog, so callers never get a partly built
        // one.
        if (!c) {
            std::fprintf(stderr, "dialog \"%s\": control %d of class \"%s\" could not be created\n", tmpl->caption.c_str(),
                         item.id, item.className.c_str());
            DestroyWindow(dlg);
            return nullptr;
        }
        if (font) {
            SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        }
        // The class has to be checked too, because the low style bits mean other things elsewhere:
        // the value 1 is BS_DEFPUSHBUTTON on a button but ES_CENTER on an edit. With several
        // default buttons the last one wins.
        if ((s & BS_TYPEMASK) == BS_DEFPUSHBUTTON && ktw::EqualNoCase1252(item.className, "BUTTON")) {
            Get(dlg)->defId = item.id;
        }
    }
    HWND first = FirstTabStop(dlg);
    // A nonzero answer asks for the default focus; zero means the handler has placed the focus
    // itself. The handler may also have destroyed the dialog or the first control, hence both
    // checks.
    if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg)) {
        if (first && IsWindow(first)) {
            SetFocus(first);
            if (DlgCode(first) & DLGC_HASSETSEL) {
                SendMessage(first, EM_SETSEL, 0, -1);
            }
        }
    }
    return IsWindow(dlg) ? dlg : nullptr;
}

} // namespace

namespace ktw {

// Finds the nearest dialog at or above the window. The climb stops at the first window without
// WS_CHILD, so a pop-up is not taken for part of the dialog its parent belongs to.
HWND DialogOf(HWND hwnd)
{
    for (Window* w = Get(hwnd); w; w = Get(w->parent)) {
        if (w->isDialog) {
            return w->handle;
        }
        if (!(w->style & WS_CHILD)) {
            break;
        }
    }
    return nullptr;
}

bool IsDialogWindow(HWND hwnd)
{
    Window* w = Get(hwnd);
    return w && w->isDialog;
}

// A destroyed window counts as ended; otherwise the modal loop would wait for a dialog that can no
// longer call EndDialog.
bool DialogEnded(HWND dialog)
{
    Window* w = Get(dialog);
    return !w || w->ended;
}

} // namespace ktw

INT_PTR DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) { return DialogBoxParam(inst, name, owner, proc, 0); }

INT_PTR DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    return DialogBoxIndirectParam(inst, ktw::FindDialog(inst, name), owner, proc, param);
}

// Runs a dialog to its end and answers the value given to EndDialog, or -1 when it could not be
// created or was destroyed before the result could be read.
INT_PTR DialogBoxIndirectParam(HINSTANCE inst, const ktw::DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!tmpl) {
        return -1;
    }
    // The owner of a modal dialog is the top-level window of the window given.
    while (owner && (GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD)) {
        owner = GetParent(owner);
    }
    // Remembered so that an owner that was already disabled, for example by another modal dialog,
    // is not enabled at the end.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    HWND dlg = MakeDialog(inst, tmpl, owner, proc, param);
    if (!dlg) {
        return -1;
    }
    if (ownerWasEnabled) {
        EnableWindow(owner, FALSE);
        Get(dlg)->modalOwner = owner;
    }
    Window* w = Get(dlg);
    // The WM_INITDIALOG handler may already have called EndDialog; such a dialog is never shown
    // and the loop's end condition is true from the start.
    if (!w->ended) {
        ShowWindow(dlg, SW_SHOW);
    }
    ktw::RunModalLoop(dlg, owner, [dlg] { return ktw::DialogEnded(dlg); });
    INT_PTR result = -1;
    if (Window* again = Get(dlg)) {
        result = again->result;
    }
    // EndDialog normally has enabled the owner already. This covers a dialog destroyed without it,
    // and one ended during WM_INITDIALOG, when modalOwner was not yet set.
    if (ownerWasEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        // Activation goes to the owner only if the dialog still has it or nobody does, so a window
        // activated meanwhile keeps it.
        if (GetActiveWindow() == dlg || !GetActiveWindow()) {
            SetActiveWindow(owner);
        }
    }
    if (IsWindow(dlg)) {
        DestroyWindow(dlg);
    }
    return result;
}

HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) { return CreateDialogParam(inst, name, owner, proc, 0); }

HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    return CreateDialogIndirectParam(inst, ktw::FindDialog(inst, name), owner, proc, param);
}

HWND CreateDialogIndirectParam(HINSTANCE inst, const ktw::DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param)
{
    HWND dlg = MakeDialog(inst, tmpl, owner, proc, param);
    // Reads the template's style, since MakeDialog removed WS_VISIBLE from the window's own. The
    // owner stays enabled.
    if (dlg && (tmpl->style & WS_VISIBLE)) {
        ShowWindow(dlg, SW_SHOW);
    }
    return dlg;
}

// Does not destroy the window: a modal dialog is destroyed by DialogBoxIndirectParam after its
// loop, while a modeless one stays hidden until its creator destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    Window* w = Get(dialog);
    if (!w || !w->isDialog) {
        return FALSE;
    }
    w->ended = true;
    w->result = result;
    if (w->modalOwner && IsWindow(w->modalOwner)) {
        // The owner is usable again before the dialog hides, so it gets the activation.
        EnableWindow(w->modalOwner, TRUE);
        w->modalOwner = nullptr;
    }
    if (w->style & WS_VISIBLE) {
        ShowWindow(dialog, SW_HIDE);
    }
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The hold keeps the Window object alive through the call, because the procedure may destroy
    // the dialog and msgResult is still read afterwards.
    auto hold = Hold(dialog);
    Window* w = hold.get();
    if (!w) {
        return 0;
    }
    if (w->dlgProc) {
        // Cleared first so that a procedure that handles the message without setting a result
        // answers 0, not the value left by an earlier message.
        w->msgResult = 0;
        BOOL r = w->dlgProc(dialog, msg, wParam, lParam);
        if (r || !IsWindow(dialog)) {
            return IsSpecialResult(msg) ? r : w->msgResult;
        }
    }
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case DM_GETDEFID: return MAKELONG(static_cast<WORD>(w->defId), DC_HASDEFID);
    case DM_SETDEFID: {
        HWND old = GetDlgItem(dialog, w->defId);
        // Only push buttons change style here; a check box or other button type named as default
        // keeps its type.
        if (old && (GetWindowLongPtr(old, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        w->defId = static_cast<int>(wParam);
        HWND now = GetDlgItem(dialog, w->defId);
        if (now && (GetWindowLongPtr(now, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON) {
            SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
    }
    // Closing is turned into a press of Cancel, so the procedure decides what happens, and a
    // disabled Cancel button blocks it.
    case WM_CLOSE: Press(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL)); return 0;
    case WM_NEXTDLGCTL: {
        // With lParam nonzero, wParam is the window to focus; otherwise wParam only gives the
        // direction, nonzero for backwards.
        HWND next = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (next) {
            SetFocus(next);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            // Coming back to the dialog returns to the control that last had the focus, if it
            // still exists, and otherwise to the first tab stop.
            HWND f = w->lastFocus && IsWindow(w->lastFocus) ? w->lastFocus : FirstTabStop(dialog);
            if (f) {
                SetFocus(f);
            } else if (!GetFocus() || !IsChild(dialog, GetFocus())) {
                SetFocus(dialog);
            }
        }
        return 0;
    case WM_SETFOCUS: {
        HWND f = FirstTabStop(dialog);
        if (f) {
            SetFocus(f);
        }
        return 0;
    }
    default: return DefWindowProc(dialog, msg, wParam, lParam);
    }
}

// TRUE means the message has been dealt with, including ordinary ones translated and dispatched
// here, so the caller's loop must not dispatch it again. Keys the target control claims through
// WM_GETDLGCODE leave the switch and are dispatched to it normally.
BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN) {
        LRESULT code = DlgCode(msg->hwnd);
        switch (msg->wParam) {
        case VK_TAB:
            if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
                HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
                if (next) {
                    SetFocus(next);
                    if (DlgCode(next) & DLGC_HASSETSEL) {
                        SendMessage(next, EM_SETSEL, 0, -1);
                    }
                }
                return TRUE;
            }
            break;
        case VK_RETURN:
            if (!(code & DLGC_WANTALLKEYS)) {
                HWND button = DefaultButton(dialog);
                int id = button ? GetDlgCtrlID(button) : IDOK;
                Press(dialog, id, button);
                return TRUE;
            }
            break;
        case VK_ESCAPE:
            if (!(code & DLGC_WANTALLKEYS)) {
                HWND cancel = GetDlgItem(dialog, IDCANCEL);
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
                return TRUE;
            }
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
            if (!(code & DLGC_WANTARROWS)) {
                HWND next = GetNextDlgGroupItem(dialog, GetFocus(), msg->wParam == VK_UP || msg->wParam == VK_LEFT);
                if (next) {
                    SetFocus(next);
                    // Moving onto a radio button with an arrow also selects it, through ktw::Click
                    // so that the dialog gets the notification.
                    if (DlgCode(next) & DLGC_RADIOBUTTON) {
                        ktw::Click(next);
                    }
                }
                return TRUE;
            }
            break;
        default: break;
        }
    }
    // Drops the characters of navigation keys the control did not claim, so that it does not
    // receive them as typed text. DLGC_WANTTAB lets through the tab only.
    if (msg->message == WM_CHAR && (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27)) {
        LRESULT code = DlgCode(msg->hwnd);
        if (!(code & DLGC_WANTALLKEYS) && !(msg->wParam == '\t' && (code & DLGC_WANTTAB))) {
            return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    Window* w = Get(dialog);
    if (!w || !rect) {
        return FALSE;
    }
    // Uses the font and scale MakeDialog used, so converted rectangles line up with the controls.
    SIZE base = ktw::FontBaseUnits(w->font);
    rect->left = MulDiv(rect->left, base.cx, 4);
    rect->right = MulDiv(rect->right, base.cx, 4);
    rect->top = MulDiv(rect->top, base.cy, 8);
    rect->bottom = MulDiv(rect->bottom, base.cy, 8);
    return TRUE;
}

// Looks at direct children only and answers the first in child order when ids repeat.
HWND GetDlgItem(HWND dialog, int id)
{
    for (HWND c : Controls(dialog)) {
        if (GetDlgCtrlID(c) == id) {
            return c;
        }
    }
    return nullptr;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // Leaves an empty string for a missing control; GetDlgItemInt relies on this, as its own
        // buffer is not initialised.
        if (buffer && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char buf[32];
    if (isSigned) {
        // The same bits print differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when
        // not.
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    } else {
        std::snprintf(buf, sizeof buf, "%u", value);
    }
    return SetDlgItemText(dialog, id, buf);
}

// Accepts blanks around a decimal number, and a minus sign only when signed. Other text, an empty
// field or a value out of range answers 0 with translated FALSE, so only translated tells a
// failure from a real 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    char buf[64];
    GetDlgItemText(dialog, id, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ') {
        ++p;
    }
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') {
        if (translated) {
            *translated = FALSE;
        }
        return 0;
    }
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Stopping here prevents overflow on long input and leaves p on a digit, so the
        // end-of-text test below fails and the number is rejected.
        if (v > 0xFFFFFFFFull) {
            break;
        }
        ++p;
    }
    while (*p == ' ') {
        ++p;
    }
    // The negative limit is one larger than the positive one: "-2147483648" is accepted,
    // "2147483648" only when unsigned.
    bool ok = *p == '\0' && (isSigned ? v <= (negative ? 0x80000000ull : 0x7FFFFFFFull) : v <= 0xFFFFFFFFull);
    if (translated) {
        *translated = ok ? TRUE : FALSE;
    }
    if (!ok) {
        return 0;
    }
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        return FALSE;
    }
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

// Both ends of the id range are included and ids without a control are skipped. A check id outside
// the range clears the whole group.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id) {
        CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    auto all = Controls(dialog);
    if (all.empty()) {
        return nullptr;
    }
    auto n = static_cast<long>(all.size());
    long at = static_cast<long>(std::find(all.begin(), all.end(), control) - all.begin());
    if (at == n) {
        at = previous ? 0 : n - 1; // from outside: the first (or last) stop
    }
    for (long k = 1; k <= n; ++k) {
        // The second "+ n" keeps the index positive when going backwards: from 0 of 5, (-1 % 5 +
        // 5) % 5 is 4. As k reaches n, the starting control is tried last, so a lone tab stop
        // answers itself.
        long i = ((at + (previous ? -k : k)) % n + n) % n;
        HWND c = all[static_cast<std::size_t>(i)];
        if ((GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) && Usable(c)) {
            return c;
        }
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    auto all = Controls(dialog);
    auto it = std::find(all.begin(), all.end(), control);
    if (it == all.end()) {
        return nullptr;
    }
    auto first = it;
    // A group runs from the nearest WS_GROUP control at or before this one, or from the first
    // child, up to the next WS_GROUP control.
    while (first != all.begin() && !(GetWindowLongPtr(*first, GWL_STYLE) & WS_GROUP)) {
        --first;
    }
    std::vector<HWND> group;
    for (auto k = first; k != all.end(); ++k) {
        if (k != first && (GetWindowLongPtr(*k, GWL_STYLE) & WS_GROUP)) {
            break;
        }
        if (Usable(*k)) {
            group.push_back(*k);
        }
    }
    // Only usable controls were collected, so a hidden or disabled starting control has no
    // neighbour and gets nullptr. Otherwise the search wraps at both ends of the group.
    auto pos = std::find(group.begin(), group.end(), control);
    if (group.empty() || pos == group.end()) {
        return nullptr;
    }
    if (previous) {
        return pos == group.begin() ? group.back() : *std::prev(pos);
    }
    return std::next(pos) == group.end() ? group.front() : *std::next(pos);
}
