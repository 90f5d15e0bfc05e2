// Toolbar, status bar and dialog bar.
#include "platform/ui/framework/bars.h"

#include "platform/ui/framework/dialog.h"
#include "platform/ui/framework/frame.h"
#include "platform/win/cp1252.h"

// Puts toolbars, status bars and dialog bars into a frame as child windows and keeps their items
// in step with the commands. A bar joins its frame when its window is created and leaves when that
// window or the object goes. Presses travel to the parent as WM_COMMAND; in the other direction
// OnUpdateCmdUI wraps the items in command objects and lets the target's handlers set their state.
// Create has to come before SetButtons or SetIndicators, because the items are children of the
// bar's window.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace {
// Buttons start at y 3, so 3 + 22 leaves the same margin of 3 below within the height of 28.
constexpr int kToolBarHeight = 28;
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 22;
constexpr int kSeparatorWidth = 8;
constexpr int kStatusBarHeight = 20;

// A command item of a bar: a control window.
class CBarCmdUI : public CCmdUI {
public:
    void SetText(LPCSTR text) override
    {
        if (m_pOther && m_pOther->m_hWnd) {
            CString now;
            m_pOther->GetWindowText(now);
            // Updates come again and again in idle time, so the text is set only when it differs,
            // which avoids needless repainting.
            if (now != text) {
                m_pOther->SetWindowText(text);
            }
        }
    }
};

// A status pane: disabled panes show no text.
class CStatusCmdUI : public CCmdUI {
public:
    // Has to be set before DoUpdate, since Enable and SetText use it unchecked.
    CStatusBar* bar = nullptr;
    // Enabling reloads the pane's string and disabling empties the pane. A handler that wants its
    // own text must call SetText after Enable, or Enable overwrites it.
    void Enable(BOOL on = TRUE) override
    {
        m_bEnableChanged = TRUE;
        CString text;
        if (on) {
            text.LoadString(m_nID);
        }
        bar->SetPaneText(static_cast<int>(m_nIndex), text);
    }
    void SetCheck(int) override {}
    void SetText(LPCSTR text) override { bar->SetPaneText(static_cast<int>(m_nIndex), text); }
};
} // namespace

CControlBar::~CControlBar()
{
    // Covers a bar that is deleted while still listed by its frame. After OnDestroy the pointer is
    // null and nothing is removed twice.
    if (m_pFrame) {
        m_pFrame->RemoveControlBar(this);
    }
}

BOOL CControlBar::CreateBar(CWnd* parent, DWORD style, UINT id, int height)
{
    m_dwStyle = style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM);
    m_nHeight = height;
    // The style word mixes bar and window bits; of the window bits only WS_VISIBLE is taken over.
    DWORD ws = (style & (WS_VISIBLE)) | WS_CHILD | WS_CLIPSIBLINGS;
    if (!CreateEx(0, AfxWndClassName(), "", ws, 0, 0, 0, height, AfxSafeHwnd(parent),
                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)))) {
        return FALSE;
    }
    // Under another kind of parent the bar still works as a window, but m_pFrame stays null and no
    // frame lists it.
    if (parent && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        m_pFrame = static_cast<CFrameWnd*>(parent);
        m_pFrame->AddControlBar(this);
    }
    return TRUE;
}

void CControlBar::OnDestroy()
{
    if (m_pFrame) {
        m_pFrame->RemoveControlBar(this);
        // Cleared so that the destructor, which may run after the frame is gone, does not touch
        // it.
        m_pFrame = nullptr;
    }
    CWnd::OnDestroy();
}

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Notifications from child controls go to the bar's parent unchanged, with their code and
    // control handle.
    HWND owner = ::GetParent(m_hWnd);
    if (!owner) {
        return FALSE;
    }
    ::SendMessage(owner, WM_COMMAND, wParam, lParam);
    return TRUE;
}

// ---- toolbar ------------------------------------------------------------------------------------

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateBar(parent, style, id, kToolBarHeight); }

BOOL CToolBar::LoadBitmap(UINT id)
{
    if (!ktw::FindBitmap(nullptr, MAKEINTRESOURCE(id))) {
        return FALSE;
    }
    // Only the id is remembered. The images are assigned while the buttons are made, so this must
    // be called before SetButtons.
    bitmap_ = id;
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    // The search restarts at the first child each time, because a destroyed window can no longer
    // lead to its sibling.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(m_hWnd, GW_CHILD)) {
        ::DestroyWindow(c);
    }
    ids_.assign(ids, ids + count);
    // With a button, a separator and a button, the buttons stand at x 4 and 36 (4 + 24 + 8) and
    // take images 0 and 1.
    int x = 4;
    int image = 0; // the buttons take the bitmap's images in turn, gaps take none
    for (UINT id : ids_) {
        if (id == ID_SEPARATOR) {
            x += kSeparatorWidth;
            continue;
        }
        // The button's text is the command's tooltip (the prompt's second line).
        CString prompt;
        prompt.LoadString(id);
        // A prompt "Creates a document\nNew" gives the text "New"; without a line break the
        // button's text stays empty.
        int nl = prompt.Find('\n');
        CString tip = nl >= 0 ? prompt.Mid(nl + 1) : CString();
        HWND button = ::CreateWindowEx(0, "BUTTON", tip, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 3, kButtonWidth,
                                       kButtonHeight, m_hWnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                                       nullptr, nullptr);
        if (!button) {
            // The buttons made so far remain. OnUpdateCmdUI skips the ids that have no window.
            return FALSE;
        }
        if (bitmap_) {
            ktw::SetButtonImage(button, bitmap_, image);
        }
        ++image;
        x += kButtonWidth;
    }
    return TRUE;
}

HWND CToolBar::GetButton(int index) const
{
    UINT id = GetItemID(index);
    // Each button's control id is its command id, so the lookup needs no list of handles.
    return id == ID_SEPARATOR ? nullptr : ::GetDlgItem(m_hWnd, static_cast<int>(id));
}

BOOL CToolBar::OnCommand(WPARAM wParam, LPARAM)
{
    // A button press is the command itself, as from the menu.
    HWND owner = ::GetParent(m_hWnd);
    // The notification code and the handle are dropped, so the owner sees what a menu would send.
    // Other notifications end here.
    if (owner && HIWORD(wParam) == BN_CLICKED) {
        ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), 0);
    }
    return TRUE;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    for (int i = 0; i < GetCount(); ++i) {
        HWND b = GetButton(i);
        if (!b) {
            continue;
        }
        // A fresh object for each button keeps the state set by one handler from carrying over to
        // the next.
        CBarCmdUI ui;
        ui.m_nID = GetItemID(i);
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_pOther = CWnd::FromHandle(b);
        // While the target is busy, buttons go grey without any handler being asked.
        if (target->IsBusy()) {
            ui.Enable(FALSE);
        } else {
            ui.DoUpdate(target, disableIfNoHandler);
        }
    }
}

// ---- status bar -----------------------------------------------------------------------------------

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateBar(parent, style, id, kStatusBarHeight); }

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    for (HWND p : panes_) {
        ::DestroyWindow(p);
    }
    panes_.clear();
    // On success ids_ and panes_ run in parallel, so one index serves both. After a failure panes_
    // is shorter, which the range check in SetPaneText catches.
    ids_.assign(ids, ids + count);
    int x = 0;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        CString text;
        if (ids_[i] == ID_SEPARATOR) {
            text.LoadString(AFX_IDS_IDLEMESSAGE);
        } else if (!text.LoadString(ids_[i])) {
            TRACE("Warning: no string for the indicator %u\n", ids_[i]);
            return FALSE;
        }
        // The first pane is the wide one for messages: four panes start at x 0, 300, 348 and 396.
        int width = i == 0 ? 300 : 48;
        HWND p = ::CreateWindowEx(0, "STATIC", text, WS_CHILD | WS_VISIBLE, x, 2, width, kStatusBarHeight - 4, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(i + 1)), nullptr, nullptr);
        if (!p) {
            return FALSE;
        }
        panes_.push_back(p);
        x += width;
    }
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text)
{
    if (index < 0 || index >= static_cast<int>(panes_.size())) {
        return FALSE;
    }
    HWND p = panes_[static_cast<std::size_t>(index)];
    char now[256] = {};
    ::GetWindowText(p, now, sizeof now);
    // Null counts as empty text. The buffer holds 255 characters, so a longer text always compares
    // as different and is set again.
    if (std::strcmp(now, text ? text : "") != 0) {
        ::SetWindowText(p, text ? text : "");
    }
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    CString t;
    if (index >= 0 && index < static_cast<int>(panes_.size())) {
        if (CWnd* w = CWnd::FromHandle(panes_[static_cast<std::size_t>(index)])) {
            w->GetWindowText(t);
        }
    }
    return t;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    // Pane 0 shows messages and is no command, so the updates start at 1.
    for (std::size_t i = 1; i < ids_.size(); ++i) {
        CStatusCmdUI ui;
        ui.bar = this;
        ui.m_nID = ids_[i];
        ui.m_nIndex = static_cast<UINT>(i);
        // FALSE leaves a pane without a handler as it is instead of emptying it.
        ui.DoUpdate(target, FALSE);
    }
}

// ---- dialog bar -------------------------------------------------------------------------------------

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id)
{
    return Create(parent, MAKEINTRESOURCE(templateId), style, id);
}

BOOL CDialogBar::Create(CWnd* parent, LPCSTR templateName, UINT style, UINT id)
{
    m_dwStyle = style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM);
    // A bar needs a side to sit on; with no alignment or border bits given it goes to the top.
    if (!m_dwStyle) {
        m_dwStyle = CBRS_TOP;
    }
    HWND h = AfxCreateDialogWindow(this, templateName, AfxSafeHwnd(parent), true);
    if (!h) {
        return FALSE;
    }
    RECT r {};
    ::GetWindowRect(h, &r);
    // The template decides the size, so the height is measured from the finished window rather
    // than passed in.
    m_nHeight = r.bottom - r.top;
    ::SetWindowLongPtr(h, GWLP_ID, static_cast<LONG_PTR>(id));
    ::ShowWindow(h, SW_SHOWNOACTIVATE);
    if (parent && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        m_pFrame = static_cast<CFrameWnd*>(parent);
        m_pFrame->AddControlBar(this);
    }
    return TRUE;
}

LRESULT CDialogBar::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A bar over an existing window procedure passes messages on to it; otherwise the dialog
    // default applies, since the window comes from a dialog template.
    return m_pfnSuper ? ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wParam, lParam) : DefDlgProc(m_hWnd, msg, wParam, lParam);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        int id = ::GetDlgCtrlID(c);
        // Labels usually carry the id -1, which can also appear as 0xFFFF; they stand for no
        // command.
        if (id <= 0 || id == 0xFFFF) {
            continue;
        }
        char cls[16] = {};
        ::GetClassName(c, cls, sizeof cls);
        CBarCmdUI ui;
        ui.m_nID = static_cast<UINT>(id);
        ui.m_pOther = CWnd::FromHandle(c);
        // Only buttons without a handler go grey: lists and fields serve the bar itself.
        ui.DoUpdate(target, disableIfNoHandler && ktw::EqualNoCase1252(cls, "BUTTON"));
    }
}
