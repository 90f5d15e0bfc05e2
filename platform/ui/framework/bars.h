// Control bars along a frame's edge: CToolBar (buttons that send commands), CStatusBar (the
// message pane with menu prompts, then indicators such as CAP, NUM, SCRL) and CDialogBar (a
// bar made from a dialog template). Their items are updated through the command route in
// idle pass 0.
#pragma once
#include "platform/ui/framework/wnd.h"

class CFrameWnd;

#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)       // 0x2800
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)    // 0x8200

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
    virtual int GetBarHeight() const { return m_nHeight; }
    CFrameWnd* GetDockingFrame() const { return m_pFrame; }
    DWORD m_dwStyle = CBRS_TOP;

protected:
    BOOL CreateBar(CWnd* parent, DWORD style, UINT id, int height);
    void OnDestroy() override;
    // Commands and notifications of the bar's controls go to the frame that owns it.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    int m_nHeight = 0;
    CFrameWnd* m_pFrame = nullptr;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    using CWnd::Create; // the window form stays callable beside the bar's own
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL LoadBitmap(UINT id);
    // ID_SEPARATOR entries are gaps.
    BOOL SetButtons(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(ids_.size()); }
    UINT GetItemID(int index) const { return index >= 0 && index < GetCount() ? ids_[static_cast<std::size_t>(index)] : 0; }
    HWND GetButton(int index) const;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    std::vector<UINT> ids_;
    UINT bitmap_ = 0;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    using CWnd::Create; // the window form stays callable beside the bar's own
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // ID_SEPARATOR first: the message pane; other ids: their string is the pane's text.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(ids_.size()); }
    UINT GetItemID(int index) const { return index >= 0 && index < GetCount() ? ids_[static_cast<std::size_t>(index)] : 0; }
    BOOL SetPaneText(int index, LPCSTR text);
    CString GetPaneText(int index) const;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    std::vector<UINT> ids_;
    std::vector<HWND> panes_;
};

class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    using CWnd::Create; // the window form stays callable beside the bar's own
    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
    BOOL Create(CWnd* parent, LPCSTR templateName, UINT style, UINT id);
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
