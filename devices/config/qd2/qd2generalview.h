// The General page of the second-generation configuration window: device name, protocols,
// Dial-In and Dial-Out with their time-outs, logging and trap thresholds (dialog 2000, or
// 2001 without the Dial-Out controls for a router that cannot dial out). It announces each
// protocol and Dial-In switch to the frame, so that the other pages follow.
#pragma once
#include <cstdint>

#include "devices/config/qd/qdgeneralview.h"

struct VersionBlock;

class CQD2GeneralView : public CQDGeneralView {
    DECLARE_DYNCREATE(CQD2GeneralView)
    DECLARE_MESSAGE_MAP()
public:
    CQD2GeneralView();

    // Takes the device's capabilities and chooses the template before the window is made.
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    BOOL ExchangeWithDocument(BOOL toDocument) override;
    UINT GetDialogID() override;
    BOOL SupportsDialOut() const { return m_SupportsDialOut; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnDialOutTimeout();
    void OnDialIn();
    void OnDialOut();
    void OnIP();
    void OnIPX();
    void OnNetBEUI();
    void OnLLC();
    void OnLogging();
    void OnTraps();
    // A check box's state announced to the frame.
    void Announce(UINT message, int checkId);
    // A threshold combo follows its check box; unchecked it shows no level.
    void FollowCheck(int checkId, int comboId);

    int m_DialIn = 1;
    int m_DialOut = 0;
    int m_DialOutTimeoutEnabled = 0;
    int m_DialOutMinutes = 0;
    int m_IP = 1;
    int m_IPX = 1;
    int m_NetBEUI = 0;
    int m_LLC = 0;
    int m_Logging = 0;
    int m_Traps = 0;
    int m_TrapIndex = 0;
    int m_LogIndex = 0;
    const VersionBlock* m_VersionInfo = nullptr;
    // Without a device (a configuration file) both hold: the page shows every control.
    BOOL m_HasStandardServerType = TRUE;
    BOOL m_SupportsDialOut = TRUE;
    std::uint16_t m_InternalRing = 0;
    std::uint16_t m_AttachedRing = 0;
};
