// The NetWare page of the first-generation configuration window (dialog 2012 for Ethernet,
// 2013 for Token Ring): frame type, networks and bindery security. The second generation's
// NetWare page derives from it; the page chooses its Ethernet or Token-Ring template as it
// is made.
#pragma once
#include "controls/pagedframe.h"

class CQDIPXView : public CPageFormView {
    DECLARE_DYNCREATE(CQDIPXView)
public:
    CQDIPXView();

    // Chooses the template (GetDialogID) from the device's medium, or without a device the
    // document's kind, then makes the page.
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    BOOL ExchangeWithDocument(BOOL toDocument) override;
    // The page's template: Ethernet, or the one after it for Token Ring.
    virtual UINT GetDialogID();
    BOOL IsTokenRingPage() const { return m_TokenRingPage; }

protected:
    void OnInitialUpdate() override;

    BOOL m_Autosense = TRUE;
    int m_BinderyEnabled = 0;
    CString m_BinderyServer;
    DWORD m_DialInNetwork = 0;
    int m_NetBios = 0;
    int m_FrameTypeIndex = 0;
    DWORD m_DefaultNetwork = 0;
    int m_SeekDialInNetwork = 0;
    int m_SourceRouting = 0;
    BOOL m_TokenRingPage = FALSE;
};
