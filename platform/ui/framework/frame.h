// Frame windows: CFrameWnd (menu, accelerators, bars, the active view, command routing,
// menu updates, the busy rule), CMDIFrameWnd with its MDI client and window menu, and
// CMDIChildWnd, whose template's menu shows while it is active.
#pragma once
#include "platform/ui/framework/document.h"

class CControlBar;
class CView;

// Frame styles
#define FWS_ADDTOTITLE 0x00008000L

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
    DECLARE_MESSAGE_MAP()
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual void ActivateFrame(int cmdShow = -1);
    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    virtual CFrameWnd* GetActiveFrame() { return this; }
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Bars of the frame, laid out in the order they were made (top ones, then bottom ones).
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    CControlBar* GetControlBar(UINT id) const;
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    int GetBarsHeight() const;
    // The idle update of the bars' items (idle pass 0).
    void OnIdleUpdateCmdUI();
    void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);
    BOOL IsBusy() const; // a handler pumps messages: commands and closing are refused

    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    UINT m_nIDHelp = 0;
    CString m_strTitle;
    BOOL m_bAddToTitle = FALSE; // FWS_ADDTOTITLE: the active document's title follows it

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnClose() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnQueryEndSession() override;
    void OnEndSession(BOOL ending) override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    void OnSetFocus(CWnd* old) override;
    void PostNcDestroy() override { delete this; }
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    virtual void UpdateFrameTitleForDocument(LPCSTR docName);
    virtual void LayoutClient(const RECT& area);

    void OnUpdateControlBarMenu(CCmdUI* ui);
    void OnBarCheck(UINT id);
    void OnUpdateKeyIndicator(CCmdUI* ui);
    void OnUpdatePane(CCmdUI* ui);
    void OnNextPane() {}
    void OnHelp();
    void OnContextHelp();
    LRESULT OnIdleUpdateMessage(WPARAM, LPARAM);
    LRESULT OnSetMessageString(WPARAM, LPARAM);
    LRESULT OnCommandHelp(WPARAM, LPARAM);
    // Files dropped on a frame that accepts them: each is opened as a document.
    LRESULT OnDropFiles(WPARAM drop, LPARAM);

    CView* m_pViewActive = nullptr;
    CPtrList m_listControlBars;
    friend class CView;
};

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
    DECLARE_MESSAGE_MAP()
public:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

    // The active child (NULL when none); maximised tells whether it is maximised.
    CMDIChildWnd* MDIGetActive(BOOL* maximised = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    void MDICascade();
    void MDITile();
    void MDIIconArrange();
    // Shows menu as the frame's menu (NULL keeps it) with windowMenu as the window list (NULL:
    // the popup that holds the Window commands, searched for); answers the menu before.
    CMenu* MDISetMenu(CMenu* menu, CMenu* windowMenu);
    HMENU MDISetMenu(HMENU menu, HMENU windowMenu);
    // The popup of menu that holds the Window commands (57648-57663), or NULL.
    static HMENU FindWindowMenu(HMENU menu);
    // Children in creation order, for the window list.
    const std::vector<CMDIChildWnd*>& MDIChildren() const { return m_children; }

    HWND m_hWndMDIClient = nullptr;

protected:
    void LayoutClient(const RECT& area) override;
    void OnWindowCommand(UINT id);
    void OnUpdateMDIWindowCmd(CCmdUI* ui);
    void OnCascade() { MDICascade(); }
    void OnTile() { MDITile(); }
    void OnArrange() { MDIIconArrange(); }
    void OnWindowList(UINT id);
    void RefreshWindowMenu();
    void ChildCreated(CMDIChildWnd* child);
    void ChildDestroyed(CMDIChildWnd* child);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    std::vector<CMDIChildWnd*> m_children;
    CMDIChildWnd* m_pActiveChild = nullptr;
    HMENU m_hWindowMenu = nullptr;
    friend class CMDIChildWnd;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
    DECLARE_MESSAGE_MAP()
public:
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    void ActivateFrame(int cmdShow = -1) override;
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate() { if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this); }
    void MDIDestroy() { DestroyWindow(); }
    void MDIMaximize() { ShowWindow(SW_SHOWMAXIMIZED); }
    void MDIRestore() { ShowWindow(SW_RESTORE); }
    // Called by the MDI frame when this child becomes (or stops being) the active one.
    virtual void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    // View, document, template, this frame, the MDI frame, the application.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    // The menu shown while this child is active: its template's.
    HMENU m_hMenuShared = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnClose() override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    CMDIFrameWnd* m_pMDIFrame = nullptr;
};
