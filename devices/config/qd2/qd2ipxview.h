// The NetWare page of the second-generation configuration window (dialog 2004 for Ethernet,
// 2005 for Token Ring): autosense or the chosen frame types with their networks, the Dial-In
// network and bindery security. It follows the General page's IPX and Dial-In switches.
#pragma once
#include "devices/config/qd/qdipxview.h"

class CQD2IPXView : public CQDIPXView {
    DECLARE_DYNCREATE(CQD2IPXView)
    DECLARE_MESSAGE_MAP()
public:
    CQD2IPXView();

    BOOL ExchangeWithDocument(BOOL toDocument) override;
    UINT GetDialogID() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnAutosense();
    void OnFraming();
    void OnFrame8023() { OnFrameCheck(0); }
    void OnFrameEtherII() { OnFrameCheck(1); }
    void OnFrameSnap() { OnFrameCheck(2); }
    void OnFrame8022() { OnFrameCheck(3); }
    void OnBindery();
    LRESULT OnDialInState(WPARAM state, LPARAM);
    LRESULT OnIPXState(WPARAM state, LPARAM);

    // A frame type's check box: the member follows it (with the warning when it changed),
    // and its label, network and locked box follow its state.
    void OnFrameCheck(int row);
    // The rows of the page: the 802.3 and Ethernet II rows only on the Ethernet page.
    bool HasRow(int row) const { return row >= 2 || !m_TokenRingPage; }
    // Autosense on: every row's controls off.
    void ApplyAutosenseRule();
    // Framing types: every row's check box on, each row as its check box says.
    void ApplyFramingRule();
    void ApplyBinderyRule();
    void EnableDialIn(BOOL enable);
    void EnableRow(int row, BOOL check, BOOL rest);
    // Without autosense and with no frame type the router cannot be reached: said, not refused.
    void WarnWithoutFrameType();

    struct FrameRow {
        int enabled = 0;
        DWORD network = 0;
        int locked = 0;
    };
    FrameRow m_Frames[4];
    int m_DialInLocked = 0;
    BOOL m_DialInEnabled = TRUE;
};
