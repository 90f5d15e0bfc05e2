// Window objects: the handle maps, the framework's window procedure, default handlers of
// system messages, window services, menus and controls.
#include "platform/ui/framework/wnd.h"

#include "platform/ui/framework/app.h"
#include "platform/ui/framework/ddx.h"
#include "platform/ui/framework/frame.h"
#include "platform/ui/framework/grid.h"
#include "platform/win/cp1252.h"

#include <map>
#include <memory>
#include <new>

// Binds objects to window handles and runs each message through the object bound to its window.
// AfxWndProc looks the object up in the permanent map, or binds the one CreateEx has hooked, and
// AfxCallWndProc records the message and calls WindowProc. There the message map is tried first,
// then a switch over system messages, then the default procedure. Windows without an object of
// their own get a temporary one from FromHandle. The maps, the hook and the current message are
// globals without locks, so this code counts on a single user interface thread.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Objects bound by Attach. The map does not own them; the destructor or Detach takes them out.
std::map<HWND, CWnd*> g_permanent;
// Wrappers made by FromHandle. The map owns them, and they go in DeleteTempMap or when a lasting
// object attaches to the same handle.
std::map<HWND, std::unique_ptr<CWnd>> g_temporary;
std::map<HMENU, std::unique_ptr<CMenu>> g_tempMenus;
// Set from the hook until the new window's first message, or until the unhook if none came.
CWnd* g_creating = nullptr;
// Points into the stack frame of the innermost AfxCallWndProc, so it must not be kept after the
// handler returns.
const MSG* g_current = nullptr;
int g_waitCursor = 0;
HCURSOR g_cursorBefore = nullptr;

// A temporary object of the control class that fits the window's class.
std::unique_ptr<CWnd> MakeTemporary(HWND hwnd)
{
    char cls[64] = {};
    ::GetClassName(hwnd, cls, sizeof cls);
    // Window class names ignore case, so "Edit" and "EDIT" must both give a CEdit.
    if (ktw::EqualNoCase1252(cls, "EDIT")) {
        return std::make_unique<CEdit>();
    }
    if (ktw::EqualNoCase1252(cls, "BUTTON")) {
        return std::make_unique<CButton>();
    }
    if (ktw::EqualNoCase1252(cls, "STATIC")) {
        return std::make_unique<CStatic>();
    }
    if (ktw::EqualNoCase1252(cls, "LISTBOX")) {
        return std::make_unique<CListBox>();
    }
    if (ktw::EqualNoCase1252(cls, "COMBOBOX")) {
        return std::make_unique<CComboBox>();
    }
    if (ktw::EqualNoCase1252(cls, "SpreadSheet")) {
        return std::make_unique<CVBControl>();
    }
    return std::make_unique<CWnd>();
}

// Exceptions a handler lets through are shown in one box here, and the program goes on.
void ReportException(LPCSTR text)
{
    // The message box runs its own message loop, in which other handlers may throw. Their reports
    // are dropped so that boxes do not pile up.
    static bool inside = false;
    if (inside) {
        return;
    }
    inside = true;
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    inside = false;
}

} // namespace

LPCSTR AfxWndClassName()
{
    WNDCLASS wc {};
    if (!GetClassInfo(nullptr, "AfxWnd", &wc)) { // again after a reset of the window system
        wc.lpfnWndProc = AfxWndProc;
        wc.lpszClassName = "AfxWnd";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
    }
    return "AfxWnd";
}

void AfxHookWindowCreate(CWnd* wnd) { g_creating = wnd; }
void AfxUnhookWindowCreate() { g_creating = nullptr; }

LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // The first message arrives while CreateWindowEx is still running and has returned no handle.
    // Binding the hooked object here lets it see the creation messages too.
    if (!wnd && g_creating) {
        wnd = g_creating;
        // Cleared at once, so that another window made during this creation cannot bind to the
        // same object.
        g_creating = nullptr;
        wnd->Attach(hwnd);
    }
    if (!wnd) {
        return ::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return AfxCallWndProc(wnd, hwnd, msg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MSG current { hwnd, msg, wParam, lParam, GetMessageTime(), {} };
    // Handlers send messages that come back through here. Without restoring the outer one, a
    // Default() called after a nested SendMessage would process the wrong message.
    const MSG* outer = g_current;
    g_current = &current;
    // Stays 0 when the handler throws, and that is then the message's answer.
    LRESULT r = 0;
    try {
        // The object may delete itself in this call, on WM_NCDESTROY, so nothing after it touches
        // wnd.
        r = wnd->WindowProc(msg, wParam, lParam);
    } catch (CException* e) {
        // The text is copied out because Delete ends the exception before the box is shown.
        char text[512];
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        ReportException(text);
    } catch (const std::bad_alloc&) {
        CString text;
        if (!text.LoadString(AFX_IDP_FAILED_MEMORY_ALLOC)) {
            text = "Out of memory.";
        }
        ReportException(text);
    }
    g_current = outer;
    return r;
}

void AfxWaitCursor(int change)
{
    // Only the step from 0 to 1 saves the old cursor, and only the step back to 0 restores it.
    // After +1, +1, -1 the wait cursor is still up; one more -1 brings the old one back, and a
    // further -1 is ignored.
    if (change > 0 && g_waitCursor++ == 0) {
        g_cursorBefore = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    } else if (change < 0 && g_waitCursor > 0 && --g_waitCursor == 0) {
        SetCursor(g_cursorBefore ? g_cursorBefore : LoadCursor(nullptr, IDC_ARROW));
    } else if (change == 0 && g_waitCursor > 0) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
    }
}

CWnd::~CWnd()
{
    // Only the object that the map names for this handle may act. Temporary wrappers are not in
    // that map, so their end leaves the window alone.
    if (m_hWnd && g_permanent.count(m_hWnd) && g_permanent[m_hWnd] == this) {
        HWND h = m_hWnd;
        // A framework window whose object goes first: the window goes with it.
        if (m_pfnSuper == nullptr && ::GetWindowLongPtr(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(AfxWndProc)) {
            // Detached first, so the messages sent by the destruction find no object and cannot
            // reach one whose derived part is already gone.
            Detach();
            ::DestroyWindow(h);
        } else {
            Detach();
        }
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    auto it = g_permanent.find(hwnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    // A handle whose window is gone is treated like a null one, so no wrapper is made for it.
    if (!hwnd || !IsWindow(hwnd)) {
        return nullptr;
    }
    if (CWnd* p = FromHandlePermanent(hwnd)) {
        return p;
    }
    // The lookup makes an empty slot when there is none, so repeated calls give the same wrapper
    // until the temporary map is cleared.
    auto& slot = g_temporary[hwnd];
    if (!slot) {
        slot = MakeTemporary(hwnd);
        // Set directly, since Attach would enter the wrapper in the permanent map.
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

void CWnd::DeleteTempMap()
{
    for (auto& [h, w] : g_temporary) {
        w->m_hWnd = nullptr;
    }
    g_temporary.clear();
    CMenu::DeleteTempMap();
}

BOOL CWnd::Attach(HWND hwnd)
{
    // An object holds one handle at a time; Detach must come before a second Attach.
    if (!hwnd || m_hWnd) {
        return FALSE;
    }
    m_hWnd = hwnd;
    g_permanent[hwnd] = this;
    // A wrapper handed out earlier for this window is destroyed here, so pointers kept from
    // FromHandle end with it.
    if (auto it = g_temporary.find(hwnd); it != g_temporary.end()) {
        it->second->m_hWnd = nullptr;
        g_temporary.erase(it);
    }
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        auto it = g_permanent.find(h);
        // Another object may have attached to the same handle since; its entry must stay.
        if (it != g_permanent.end() && it->second == this) {
            g_permanent.erase(it);
        }
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // Attached before the procedure is replaced, so AfxWndProc finds this object from the first
    // message it gets.
    if (!Attach(hwnd)) {
        return FALSE;
    }
    WNDPROC old = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hwnd, GWLP_WNDPROC));
    // Were AfxWndProc itself saved as the former procedure, DefWindowProc would call back into it
    // without end.
    if (old != AfxWndProc) {
        m_pfnSuper = old;
        ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND c = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return c ? SubclassWindow(c) : FALSE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context)
{
    // For a child window the menu argument of CreateWindowEx carries the control's id.
    return CreateEx(0, className, title, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, AfxSafeHwnd(parent), reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                    context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU idOrMenu, LPVOID param)
{
    CREATESTRUCT cs {};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className ? className : AfxWndClassName();
    cs.lpszName = title;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.lpCreateParams = param;
    // A refusal comes before there is a window, so no WM_NCDESTROY will follow and PostNcDestroy
    // is called by hand. It may delete this object, hence the immediate return.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                              cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    // A window class with another procedure, or an early failure, leaves the hook set; it must not
    // catch some later window.
    AfxUnhookWindowCreate();
    // h is tested first, here and in the return: when creation failed, the object may already have
    // deleted itself and m_hWnd must not be read.
    if (h && !m_hWnd) {
        SubclassWindow(h); // a window of another class: its messages come here from now on
    }
    return h != nullptr && m_hWnd == h;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) {
        return FALSE;
    }
    HWND h = m_hWnd;
    // A window that runs through this object sees WM_NCDESTROY, after which the object may
    // be gone; one that does not (a control only attached) lets the object go here.
    bool follows = ::GetWindowLongPtr(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(AfxWndProc);
    BOOL r = ::DestroyWindow(h);
    if (!follows) {
        Detach();
    }
    return r;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (!OnWndMsg(msg, wParam, lParam, &r)) {
        r = DefWindowProc(msg, wParam, lParam);
    }
    return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A subclassed control falls back to its former procedure and so goes on behaving as that
    // control.
    if (m_pfnSuper) {
        return ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wParam, lParam);
    }
    return ::DefWindowProc(m_hWnd, msg, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Works from the recorded message, not from the values a handler was given, so changing those
    // has no effect here. Outside a message it returns 0.
    if (!g_current) {
        return 0;
    }
    return DefWindowProc(g_current->message, g_current->wParam, g_current->lParam);
}

const MSG* CWnd::GetCurrentMessage() { return g_current; }

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A map entry hides the case below: with one for WM_SIZE, the virtual OnSize runs only if that
    // handler calls it.
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(msg)) {
        AFX_CMDARGS a;
        a.wParam = wParam;
        a.lParam = lParam;
        e->call(this, a);
        *result = a.result;
        return TRUE;
    }
    // TRUE means that no default processing follows, which is why the base handlers call Default()
    // themselves. Cases that leave *result alone answer with the 0 set in WindowProc.
    switch (msg) {
    case WM_COMMAND: *result = OnCommand(wParam, lParam) ? 0 : Default(); return TRUE;
    case WM_GRIDEVENT:
        // wParam is the id to route by and lParam the event's data, handed on as the extra
        // argument. An event without data is dropped.
        if (lParam) {
            OnCmdMsg(static_cast<UINT>(wParam), CN_VBXEVENT, reinterpret_cast<void*>(lParam), nullptr);
        }
        return TRUE;
    case WM_CREATE: *result = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_NCDESTROY: OnNcDestroy(); return TRUE;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        return TRUE;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        return TRUE;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return TRUE;
    case WM_QUERYENDSESSION: *result = OnQueryEndSession(); return TRUE;
    case WM_ENDSESSION: OnEndSession(static_cast<BOOL>(wParam)); return TRUE;
    case WM_COMPACTING: OnCompacting(static_cast<UINT>(wParam)); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    case WM_TIMER: OnTimer(static_cast<UINT>(wParam)); return TRUE;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam))); return TRUE;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam))); return TRUE;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        return TRUE;
    case WM_INITMENUPOPUP:
        OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return TRUE;
    default: return FALSE;
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    if (lParam == 0) {
        // A menu item or an accelerator: not while disabled.
        CTestCmdUI state;
        // The update handlers are asked at this moment, because an accelerator can arrive without
        // its menu ever having been opened.
        state.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled) {
            TRACE("Warning: not executing disabled command %u\n", id);
            // Reported as handled, so the disabled command does not go on to Default().
            return TRUE;
        }
        // The high word is 0 from a menu and 1 from an accelerator; both become the same code.
        code = CN_COMMAND;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

void CWnd::CalcWindowRect(LPRECT clientRect, UINT)
{
    RECT w {}, c {};
    ::GetWindowRect(m_hWnd, &w);
    ::GetClientRect(m_hWnd, &c);
    POINT o { 0, 0 };
    ::ClientToScreen(m_hWnd, &o);
    // The borders are measured on the live window. With the window at 100,100 to 500,400 and a
    // client area of 384 by 262 starting at 108,130, the borders are 8, 30, 8 and 8, so
    // 0,0,200,100 becomes -8,-30,208,108.
    clientRect->left -= o.x - w.left;
    clientRect->top -= o.y - w.top;
    clientRect->right += (w.right - w.left) - (o.x - w.left) - c.right;
    clientRect->bottom += (w.bottom - w.top) - (o.y - w.top) - c.bottom;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy()
{
    // Default processing still needs the handle, so it comes before Detach; PostNcDestroy is last
    // because the object may not outlive it.
    Default();
    Detach();
    PostNcDestroy(); // may delete this
}
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnCompacting(UINT) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }

CFrameWnd* CWnd::GetParentFrame() const
{
    // Begins at the parent, so a frame does not find itself. Only lasting objects are looked at,
    // since no wrapper from MakeTemporary is a frame.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        if (CWnd* w = FromHandlePermanent(h); w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
            return static_cast<CFrameWnd*>(w);
        }
    }
    return nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

void CWnd::SetDlgItemText(int id, LPCSTR text)
{
    if (HWND c = ::GetDlgItem(m_hWnd, id)) {
        ::SetWindowText(c, text);
    }
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing control gives an empty text and 0, the same as an empty control.
    text.Empty();
    if (CWnd* c = GetDlgItem(id)) {
        c->GetWindowText(text);
    }
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    if (::GetDlgItem(m_hWnd, id)) {
        ::SetDlgItemInt(m_hWnd, id, value, isSigned);
    }
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    if (::GetDlgItem(m_hWnd, id)) {
        ::CheckDlgButton(m_hWnd, id, check);
    }
}

UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }

LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const
{
    HWND c = ::GetDlgItem(m_hWnd, id);
    return c ? ::SendMessage(c, msg, wParam, lParam) : 0;
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    // The handles are gathered first because a handler may destroy or reorder its siblings, which
    // would upset a walk along the live chain.
    std::vector<HWND> children;
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        children.push_back(c);
    }
    for (HWND c : children) {
        if (!IsWindow(c)) {
            continue;
        }
        ::SendMessage(c, msg, wParam, lParam);
        if (deep) {
            // The child may have destroyed itself while handling the message; FromHandle then
            // gives NULL and its branch is skipped.
            if (CWnd* w = FromHandle(c)) {
                w->SendMessageToDescendants(msg, wParam, lParam, TRUE);
            }
        }
    }
}

void CWnd::GetWindowText(CString& text) const
{
    int n = ::GetWindowTextLength(m_hWnd);
    std::string buf(static_cast<std::size_t>(n) + 1, '\0');
    ::GetWindowText(m_hWnd, buf.data(), n + 1);
    // The system may report more characters than the text has, so the buffer is cut at the first
    // zero byte.
    buf.resize(std::strlen(buf.c_str()));
    text = CString(buf);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, AfxSafeHwnd(after), x, y, cx, cy, flags);
}

void CWnd::ScreenToClient(LPRECT r) const
{
    POINT a { r->left, r->top }, b { r->right, r->bottom };
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *r = { a.x, a.y, b.x, b.y };
}

void CWnd::ClientToScreen(LPRECT r) const
{
    POINT a { r->left, r->top }, b { r->right, r->bottom };
    ::ClientToScreen(m_hWnd, &a);
    ::ClientToScreen(m_hWnd, &b);
    *r = { a.x, a.y, b.x, b.y };
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    RECT area {};
    // SetWindowPos takes screen coordinates for a top-level window and the parent's client
    // coordinates for a child, so the area is measured to match.
    if (owner && !(GetStyle() & WS_CHILD)) {
        ::GetWindowRect(owner, &area);
    } else if (owner) {
        ::GetClientRect(owner, &area);
    } else {
        area = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    }
    RECT me {};
    ::GetWindowRect(m_hWnd, &me);
    int w = me.right - me.left, h = me.bottom - me.top;
    // A window 200 wide in an area from 100 to 700 goes to 100 + (600 - 200) / 2 = 300. One wider
    // than the area starts to the left of it.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    DWORD s = GetStyle();
    // A bit named in both remove and add ends up set.
    DWORD n = (s & ~remove) | add;
    if (n == s) {
        return FALSE;
    }
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(n));
    if (flags) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    }
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    DWORD s = GetExStyle();
    DWORD n = (s & ~remove) | add;
    if (n == s) {
        return FALSE;
    }
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(n));
    return TRUE;
}

void CWnd::DragAcceptFiles(BOOL accept) { ModifyStyleEx(accept ? 0 : WS_EX_ACCEPTFILES, accept ? WS_EX_ACCEPTFILES : 0); }

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    // Without a caption the application's name is the title, and without an application the title
    // is empty.
    CString title = caption ? CString(caption) : (AfxGetApp() ? CString(AfxGetApp()->m_pszAppName) : CString());
    return ::MessageBox(m_hWnd, text, title, type);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    // A field that fails its check throws out of DoDataExchange, so the fields after it are not
    // exchanged, while those before it already have been.
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete(); // the field's own message was shown and the focus put on it
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// ---- menus ------------------------------------------------------------------------------------

CMenu::~CMenu()
{
    if (m_hMenu && !m_bTemporary) {
        ::DestroyMenu(m_hMenu);
    }
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu || !IsMenu(menu)) {
        return nullptr;
    }
    auto& slot = g_tempMenus[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
        slot->m_bTemporary = true;
    }
    return slot.get();
}

void CMenu::DeleteTempMap()
{
    for (auto& [h, m] : g_tempMenus) {
        m->m_hMenu = nullptr;
    }
    g_tempMenus.clear();
}

BOOL CMenu::Attach(HMENU menu)
{
    if (m_hMenu || !menu) {
        return FALSE;
    }
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(id))); }
BOOL CMenu::LoadMenu(LPCSTR name) { return Attach(::LoadMenu(nullptr, name)); }
BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu) {
        return FALSE;
    }
    // Detach clears m_hMenu before the menu goes, so the destructor does not destroy it a second
    // time.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // Holds 255 characters and the terminator; longer item texts are cut.
    char buf[256] = {};
    int n = ::GetMenuString(m_hMenu, item, buf, sizeof buf, flags);
    text = buf;
    return n;
}

void CListBox::GetText(int i, CString& text) const
{
    int n = GetTextLen(i);
    // An index out of range gives LB_ERR, -1. It is taken as length 0, the buffer stays zeroed and
    // the caller gets an empty text.
    std::string buf(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, '\0');
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(std::strlen(buf.c_str()));
    text = CString(buf);
}

void CComboBox::GetLBText(int i, CString& text) const
{
    int n = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)));
    // CB_ERR is also -1 and ends in an empty text, as in CListBox::GetText.
    std::string buf(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, '\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(std::strlen(buf.c_str()));
    text = CString(buf);
}
