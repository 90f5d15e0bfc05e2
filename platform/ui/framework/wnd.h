// CWnd: a framework object over a window handle, with the window procedure that runs its
// message map and its virtual handlers of system messages; CMenu over a menu handle; the
// standard controls (CButton, CEdit, CListBox, CComboBox, CStatic).
#pragma once
#include "platform/ui/framework/cmdtarget.h"
#include "platform/ui/framework/geometry.h"

// Puts window and menu handles into objects that can be bound, released and looked up again, and
// turns a window's messages into virtual calls. A window made by CreateEx or taken over by
// SubclassWindow runs its messages through its object; one that is only attached keeps its own
// procedure. The window services pass m_hWnd straight to the system, so they need a live window.
// The control classes here keep no state: their calls are messages to the control, with the answer
// cast back.
struct CCreateContext;
class CFrameWnd;

using LPCREATESTRUCT = CREATESTRUCT*;

// The lParam of WM_GETMINMAXINFO is cast to this, so the order and types of the fields must match
// what the sender filled in.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// The window class of the framework's windows ("AfxWnd"), registered on first use.
LPCSTR AfxWndClassName();
// Serves the "AfxWnd" class and is what SubclassWindow installs. Comparing a window's procedure
// with it tells whether the window runs through a framework object.
LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The wait cursor: +1 begins, -1 ends, 0 shows it again while a wait runs.
void AfxWaitCursor(int change);

// Bound to at most one handle, with the permanent map leading from the handle back to the object.
// Destroying the object also destroys a window that runs on the framework's own procedure, but
// leaves a subclassed or merely attached one standing.
class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
    DECLARE_MESSAGE_MAP()
public:
    CWnd() = default;
    ~CWnd() override;
    // A copy would claim the same handle, while the map can name only one object for it.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Null before creation and again after Detach or WM_NCDESTROY. For a lasting object, change it
    // only through Attach and Detach, which keep the map in step.
    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Lets an object stand where the system wants a handle. A pointer that may be null needs
    // AfxSafeHwnd instead.
    operator HWND() const { return m_hWnd; }

    // The object of a window: its own, or a temporary one (of the control class that fits
    // the window's class) valid until the next idle pass. NULL for no window.
    static CWnd* FromHandle(HWND hwnd);
    // Makes no object: a window that nothing has attached to gives NULL.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // Ends the objects FromHandle has made, menus included, so no caller may still be using one.
    static void DeleteTempMap();
    // FALSE for a null handle or when the object already has one. The window's procedure is not
    // touched, so its messages keep going where they went.
    BOOL Attach(HWND hwnd);
    // The window lives on, and the returned handle is the caller's to look after.
    HWND Detach();
    // Takes over a window's procedure: its messages then run this object's map first.
    BOOL SubclassWindow(HWND hwnd);
    // FALSE when the parent is null or has no such control.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // The base version adds WS_CHILD and passes id as the control's id; a top-level window is made
    // with CreateEx.
    virtual BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        CCreateContext* context = nullptr);
    // A creation that fails ends as the window's end would: PostNcDestroy has run (a view or a
    // frame is then deleted).
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    // FALSE without a window. Where PostNcDestroy deletes the object, as in CView, the pointer is
    // dead after this call.
    virtual BOOL DestroyWindow();
    // Runs before the window exists. CreateEx uses the fields as they are left here, and FALSE
    // cancels the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // FALSE passes the command on to default processing.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The last call for a window, made with m_hWnd already null; the place for an object to delete
    // itself.
    virtual void PostNcDestroy() {}
    // Changes the wanted client rectangle in place into the window rectangle around it. The window
    // must exist, because its borders are measured.
    virtual void CalcWindowRect(LPRECT clientRect, UINT adjust = 0);
    LRESULT Default(); // the default processing of the message being handled

    // System messages
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnDestroy();
    // An override has to call this one, which detaches the handle and runs PostNcDestroy, and must
    // not touch the object afterwards.
    virtual void OnNcDestroy();
    virtual void OnSize(UINT type, int cx, int cy);
    // scrollBar is NULL when the message comes from the window's own scroll bar and not from a
    // control.
    virtual void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    // The value returned is the answer to the system; FALSE objects to the end of the session.
    virtual BOOL OnQueryEndSession();
    virtual void OnEndSession(BOOL ending);
    virtual void OnCompacting(UINT cpuTime);
    // Default processing of WM_CLOSE destroys a plain window, so an override that does not call
    // the base keeps it open.
    virtual void OnClose();
    virtual void OnTimer(UINT id);
    virtual void OnSetFocus(CWnd* old);
    virtual void OnKillFocus(CWnd* next);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    // An override that skips the base must validate the window, as BeginPaint does, or WM_PAINT
    // keeps coming.
    virtual void OnPaint();
    virtual void OnShowWindow(BOOL show, UINT status);

    // Window services
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
    CFrameWnd* GetParentFrame() const;
    CWnd* GetDlgItem(int id) const; // NULL when there is no such control
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    // Without translated, a 0 may be a number or a text that could not be read.
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    // Also 0 when there is no such control.
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Sends to every direct child window.
    void SendMessageToDescendants(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = FALSE);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessage(m_hWnd, msg, wParam, lParam);
    }
    // Returns before the message is handled, so anything its parameters point to must still exist
    // later.
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessage(m_hWnd, msg, wParam, lParam);
    }
    void SetWindowText(LPCSTR text) { ::SetWindowText(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    // Right and bottom lie just outside: 10,20,110,70 gives 100 by 50.
    void MoveWindow(const RECT& r, BOOL repaint = TRUE) { MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void ScreenToClient(LPRECT r) const;
    void ClientToScreen(LPRECT r) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    // Returns the window that had the focus before: NULL if there was none, and possibly a
    // temporary object.
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    // Only marks the area; the painting comes with a later WM_PAINT, or at once through
    // UpdateWindow.
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }
    // FALSE when the style already fits. Flags such as SWP_FRAMECHANGED add a SetWindowPos call,
    // so that a changed border shows.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    // With no callback given, the ticks arrive as WM_TIMER and so in OnTimer.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
    void DragAcceptFiles(BOOL accept = TRUE);
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
    // TRUE reads the controls into the data, FALSE writes the data to the controls. The result is
    // FALSE when a field was refused.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(class CDataExchange* dx);

    static const MSG* GetCurrentMessage();

protected:
    // FALSE sends the message on to DefWindowProc; TRUE ends it with *result as the answer.
    virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Null for the framework's own windows; DefWindowProc and the destructor both choose their
    // path by it.
    WNDPROC m_pfnSuper = nullptr; // the procedure a subclassed window had
    friend LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The object whose window CreateEx is making: it takes the first message of the new window.
void AfxHookWindowCreate(CWnd* wnd);
void AfxUnhookWindowCreate();

// The handle of a window object that may be NULL.
inline HWND AfxSafeHwnd(const CWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }

// Destroys its menu at the end unless FromHandle made the object. A menu handed to a window by
// SetMenu is destroyed with that window, so it has to be detached from this object first.
class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU menu); // temporary objects until the next idle pass
    static void DeleteTempMap();
    // FALSE for a null handle or when a menu is already held, so a failed load shows up as FALSE
    // from LoadMenu.
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL LoadMenu(UINT id);
    BOOL LoadMenu(LPCSTR name);
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    // An item that opens a submenu has no id and gives 0xFFFFFFFF.
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
    // item is a command id unless flags hold MF_BYPOSITION; the same goes for the calls below that
    // take flags.
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    CMenu* GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
    UINT EnableMenuItem(UINT item, UINT flags) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, flags)); }
    UINT CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
    BOOL ModifyMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr)
    {
        return ::ModifyMenu(m_hMenu, pos, flags, id, text);
    }
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::AppendMenu(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr)
    {
        return ::InsertMenu(m_hMenu, pos, flags, id, text);
    }
    // Takes a submenu out but leaves it alive for further use, whereas DeleteMenu destroys it as
    // well.
    BOOL RemoveMenu(UINT pos, UINT flags) { return ::RemoveMenu(m_hMenu, pos, flags); }
    BOOL DeleteMenu(UINT pos, UINT flags) { return ::DeleteMenu(m_hMenu, pos, flags); }

private:
    bool m_bTemporary = false; // a FromHandle object: the menu is not its to destroy
};

// Controls: objects that only send their window's messages (the window's own procedure
// stays the control's).
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    // 0 stands for the system's own maximum, not for an empty field. The limit holds for typing,
    // not for text set by the program.
    void LimitText(int n = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(n)); }
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        (void)noScroll;
        // 0 and -1 select the whole text; a start of -1 clears the selection.
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    }
    // The start is in the low word and the end in the high word, so positions above 65535 do not
    // fit.
    DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
    void ReplaceSel(LPCSTR text) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified)); }
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    // -1 clears the selection, and the answer is then -1 although nothing failed.
    int SetCurSel(int i) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(i))); }
    int GetSel(int i) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(i))); }
    // For list boxes with multiple selection; an index of -1 applies to all items.
    int SetSel(int i, BOOL select = TRUE) { return static_cast<int>(SendMessage(LB_SETSEL, select, i)); }
    int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
    // Returns the item's index, which in a sorted list need not be the last one.
    int AddString(LPCSTR s) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
    // Puts the item at i even in a sorted list; -1 appends it.
    int InsertString(int i, LPCSTR s)
    {
        return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
    }
    int DeleteString(int i) { return static_cast<int>(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(i))); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    void GetText(int i, CString& text) const;
    int GetTextLen(int i) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i))); }
    LPARAM GetItemData(int i) const { return SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)); }
    int SetItemData(int i, LPARAM data) { return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(i), data)); }
    // The search begins after start and wraps round, so -1 covers the list from its top. Case is
    // ignored.
    int FindStringExact(int start, LPCSTR s) const
    {
        return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // -1 when nothing is selected, which includes text typed into the edit field.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int i) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i))); }
    int AddString(LPCSTR s) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s))); }
    int InsertString(int i, LPCSTR s)
    {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s)));
    }
    int DeleteString(int i) { return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(i))); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    void GetLBText(int i, CString& text) const;
    LPARAM GetItemData(int i) const { return SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)); }
    int SetItemData(int i, LPARAM data) { return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(i), data)); }
    int FindStringExact(int start, LPCSTR s) const
    {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(s)));
    }
    BOOL LimitText(int n) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(n))); }
};
