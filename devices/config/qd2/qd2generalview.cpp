// The second-generation General page.
#include "devices/config/qd2/qd2generalview.h"

#include "app/shared/ids.h"
#include "devices/config/qd/pagestate.h"
#include "devices/config/qd2/qd2configdoc.h"
#include "devices/core/korvadevice.h"
#include "devices/core/routerfeatures.h"

namespace {

// The threshold levels, in the order of their list indexes.
const LPCSTR kLevels[] = {"Emergency", "Alert", "Critical", "Error", "Warning", "Notice", "Info", "Debug"};

} // namespace

// The frame creates the page from its runtime class, so the class must keep a constructor without
// arguments. What depends on the device is therefore settled in Create, not in the constructor.
IMPLEMENT_DYNCREATE(CQD2GeneralView, CQDGeneralView)

BEGIN_MESSAGE_MAP(CQD2GeneralView, CQDGeneralView)
    ON_BN_CLICKED(IDC_GEN_DIALOUT_TIMEOUT, OnDialOutTimeout)
    ON_BN_CLICKED(IDC_GEN_DIALIN, OnDialIn)
    ON_BN_CLICKED(IDC_GEN_DIALOUT, OnDialOut)
    ON_BN_CLICKED(IDC_GEN_IP, OnIP)
    ON_BN_CLICKED(IDC_GEN_IPX, OnIPX)
    ON_BN_CLICKED(IDC_GEN_NETBEUI, OnNetBEUI)
    ON_BN_CLICKED(IDC_GEN_LLC, OnLLC)
    ON_BN_CLICKED(IDC_GEN_LOGGING, OnLogging)
    ON_BN_CLICKED(IDC_GEN_TRAPS, OnTraps)
END_MESSAGE_MAP()

CQD2GeneralView::CQD2GeneralView() : CQDGeneralView(IDD_QD2_GENERAL) {}

// The answer is only right once Create has set the flag. Before that, and for a document without a
// device, the default TRUE gives the template with the Dial-Out controls.
UINT CQD2GeneralView::GetDialogID() { return m_SupportsDialOut ? IDD_QD2_GENERAL : IDD_QD2_GENERAL_NO_DIALOUT; }

// Finds the device through the document in the creation context. A null context, another kind of
// document or a document without a device leaves the capability members at their TRUE defaults.
BOOL CQD2GeneralView::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                             CCreateContext* context)
{
    auto* doc = context ? dynamic_cast<CDeviceDocument*>(context->m_pCurrentDoc) : nullptr;
    if (CKorvaDevice* device = doc ? doc->GetDevice() : nullptr) {
        m_VersionInfo = device->GetVersionInfo();
        auto* features = dynamic_cast<CRouterFeatures*>(device);
        // A device that does not offer CRouterFeatures gets FALSE for both flags, unlike a missing
        // device, which leaves them TRUE.
        m_HasStandardServerType = features && features->HasStandardServerType();
        m_SupportsDialOut = features && features->SupportsDialOut();
    }
    // The constructor has already named the full template, before any device was known. The choice
    // must be replaced before the base class builds the window from it.
    UseTemplate(GetDialogID());
    return CQDGeneralView::Create(className, title, style, rect, parent, id, context);
}

void CQD2GeneralView::OnInitialUpdate()
{
    // The list position is the level the document works with, "Warning" being 4 for example, so
    // the combos must stay unsorted. They are filled before the base call because an index
    // selected in an empty list would show nothing.
    for (int combo : {IDC_GEN_LOG_LEVEL, IDC_GEN_TRAP_LEVEL})
        if (CWnd* c = GetDlgItem(combo))
            for (LPCSTR level : kLevels)
                c->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(level));
    CQDGeneralView::OnInitialUpdate();
    LimitControlText(IDC_GEN_NAME, 47);
    // Three digits are enough for the largest time-out the range check accepts, 999.
    LimitControlText(IDC_GEN_DIALOUT_MINUTES, 3);
}

void CQD2GeneralView::DoDataExchange(CDataExchange* dx)
{
    // The name gets the NetWare-name check of the first generation: an empty or blank name
    // would break the router's SAP name.
    ExchangeDeviceName(dx);
    DDX_Check(dx, IDC_GEN_DIALIN_TIMEOUT, m_DialInTimeoutEnabled);
    DDX_Check(dx, IDC_GEN_DIALIN, m_DialIn);
    // The template without Dial-Out lacks these controls, and an exchange with a missing control
    // throws. The members then keep what was loaded from the document, and the same values go back
    // when the page is stored.
    if (m_SupportsDialOut) {
        DDX_Check(dx, IDC_GEN_DIALOUT, m_DialOut);
        DDX_Check(dx, IDC_GEN_DIALOUT_TIMEOUT, m_DialOutTimeoutEnabled);
    }
    DDX_Check(dx, IDC_GEN_IP, m_IP);
    DDX_Check(dx, IDC_GEN_IPX, m_IPX);
    DDX_Check(dx, IDC_GEN_NETBEUI, m_NetBEUI);
    DDX_Check(dx, IDC_GEN_LLC, m_LLC);
    DDX_Check(dx, IDC_GEN_LOGGING, m_Logging);
    DDX_Check(dx, IDC_GEN_TRAPS, m_Traps);
    DDX_CBIndex(dx, IDC_GEN_TRAP_LEVEL, m_TrapIndex);
    DDX_CBIndex(dx, IDC_GEN_LOG_LEVEL, m_LogIndex);
    DDX_Text(dx, IDC_GEN_DIALIN_MINUTES, m_DialInMinutes);
    // The range counts only while both switches are on, so a stored 0, which means no time-out,
    // passes with the box cleared. The check directly follows the exchange of its edit box because
    // a failure puts the focus on the control exchanged last.
    if (m_DialIn && m_DialInTimeoutEnabled)
        DDV_MinMaxInt(dx, m_DialInMinutes, 1, 999);
    if (m_SupportsDialOut) {
        DDX_Text(dx, IDC_GEN_DIALOUT_MINUTES, m_DialOutMinutes);
        if (m_DialOut && m_DialOutTimeoutEnabled)
            DDV_MinMaxInt(dx, m_DialOutMinutes, 1, 999);
    }
    // What follows is for filling the page only: it sets the enabled states and tells the frame,
    // and needs the check boxes already filled, since the handlers read the window and not the
    // members.
    if (dx->m_bSaveAndValidate)
        return;
    OnIP();
    OnIPX();
    OnDialIn();
    if (m_SupportsDialOut)
        OnDialOut();
    if (!m_HasStandardServerType) {
        OnNetBEUI();
        OnLLC();
    }
    // Enabling is enough here: loading sets the index to -1 for a switch that is off, so the
    // exchange above has already emptied that combo.
    EnableControl(IDC_GEN_LOG_LEVEL, m_Logging);
    EnableControl(IDC_GEN_TRAP_LEVEL, m_Traps);
}

// Reads the check box itself, because a click reaches the handler before the member is updated.
// The message is sent, not posted, so the frame has passed it on by the time this returns.
void CQD2GeneralView::Announce(UINT message, int checkId)
{
    if (CWnd* frame = GetParentFrame())
        frame->SendMessage(message, IsDlgButtonChecked(checkId) ? 1 : 0, 0);
}

void CQD2GeneralView::OnDialOutTimeout() { ApplyTimeoutRule(IDC_GEN_DIALOUT_TIMEOUT, IDC_GEN_DIALOUT_MINUTES); }

void CQD2GeneralView::OnDialIn()
{
    BOOL on = IsDlgButtonChecked(IDC_GEN_DIALIN) != 0;
    EnableControl(IDC_GEN_DIALIN_TIMEOUT, on);
    EnableControl(IDC_GEN_DIALIN_LABEL, on);
    // With Dial-In on, the time-out box still decides whether minutes can be typed, so its own
    // rule is applied. With Dial-In off the minutes are disabled whatever that box says.
    if (on)
        OnDialInTimeout();
    else
        EnableControl(IDC_GEN_DIALIN_MINUTES, FALSE);
    Announce(WM_DIALINSTATE, IDC_GEN_DIALIN);
}

// Works like OnDialIn but announces nothing: the frame relays no Dial-Out message.
void CQD2GeneralView::OnDialOut()
{
    BOOL on = IsDlgButtonChecked(IDC_GEN_DIALOUT) != 0;
    EnableControl(IDC_GEN_DIALOUT_TIMEOUT, on);
    EnableControl(IDC_GEN_DIALOUT_LABEL, on);
    if (on)
        OnDialOutTimeout();
    else
        EnableControl(IDC_GEN_DIALOUT_MINUTES, FALSE);
}

void CQD2GeneralView::OnIP() { Announce(WM_IPSTATE, IDC_GEN_IP); }

void CQD2GeneralView::OnIPX()
{
    // Only a warning: the box stays cleared, and the new state is announced after the message is
    // closed.
    if (!IsDlgButtonChecked(IDC_GEN_IPX))
        AfxMessageBox(IDP_IPX_DISABLED, MB_OK | MB_ICONEXCLAMATION);
    Announce(WM_IPXSTATE, IDC_GEN_IPX);
}

void CQD2GeneralView::OnNetBEUI() { Announce(WM_NETBEUISTATE, IDC_GEN_NETBEUI); }

void CQD2GeneralView::OnLLC() { Announce(WM_LLCSTATE, IDC_GEN_LLC); }

// Clearing the selection makes the next exchange read -1. A box ticked again starts with an empty
// combo, and until a level is picked the index stays -1, which the document takes as off.
void CQD2GeneralView::FollowCheck(int checkId, int comboId)
{
    BOOL on = IsDlgButtonChecked(checkId) != 0;
    EnableControl(comboId, on);
    if (!on)
        SendDlgItemMessage(comboId, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void CQD2GeneralView::OnLogging() { FollowCheck(IDC_GEN_LOGGING, IDC_GEN_LOG_LEVEL); }

void CQD2GeneralView::OnTraps() { FollowCheck(IDC_GEN_TRAPS, IDC_GEN_TRAP_LEVEL); }

// Moves values between the members and the document only; DoDataExchange moves them between the
// members and the controls. The members must be up to date before storing, and loaded before the
// page is filled.
BOOL CQD2GeneralView::ExchangeWithDocument(BOOL toDocument)
{
    auto* doc = dynamic_cast<CQD2ConfigDocument*>(GetDocument());
    if (!doc)
        return TRUE;
    if (toDocument) {
        doc->SetConfigName(m_DeviceName);
        doc->SetProtocols(m_IP, m_IPX);
        doc->SetNetBEUILLC(m_NetBEUI, m_LLC);
        // The ring numbers are not edited on this page; they are those read at the last load. With
        // NetBEUI on, attached ring 5 and internal ring 0, the message appears, yet the setting is
        // already stored and the result is still TRUE.
        if (doc->GetKind() == 2 && (m_NetBEUI || m_LLC) && (m_AttachedRing == 0 || m_InternalRing == 0))
            AfxMessageBox(IDP_RING_NUMBERS_NEEDED, MB_OK | MB_ICONEXCLAMATION); // a warning: the change goes on
        doc->SetFunctions(m_DialIn, m_DialOut);
        doc->SetTimeouts(static_cast<u16>(m_DialInMinutes), static_cast<u16>(m_DialOutMinutes));
        // The switch and the level travel as one number: logging ticked at "Error" stores 3,
        // logging cleared stores -1 whatever the index.
        doc->SetLogPriorities(m_Logging ? m_LogIndex : -1, m_Traps ? m_TrapIndex : -1);
        return TRUE;
    }
    m_DeviceName = doc->GetConfigName();
    BOOL ip, ipx, netBeui, llc, dialIn, dialOut;
    doc->GetProtocols(&ip, &ipx);
    doc->GetNetBEUILLC(&netBeui, &llc);
    doc->GetFunctions(&dialIn, &dialOut);
    m_IP = ip;
    m_IPX = ipx;
    m_NetBEUI = netBeui;
    m_LLC = llc;
    m_DialIn = dialIn;
    m_DialOut = dialOut;
    u16 inMinutes = 0, outMinutes = 0;
    doc->GetTimeouts(&inMinutes, &outMinutes);
    m_DialInMinutes = inMinutes;
    m_DialOutMinutes = outMinutes;
    // The document has no separate time-out switch: 30 minutes ticks the box, 0 clears it.
    m_DialInTimeoutEnabled = inMinutes != 0;
    m_DialOutTimeoutEnabled = outMinutes != 0;
    int logIndex = -1, trapIndex = -1;
    doc->GetLogPriorities(&logIndex, &trapIndex);
    // Index 0 is a real level, "Emergency", so the test is for a negative value and not for zero.
    m_Logging = logIndex >= 0;
    m_Traps = trapIndex >= 0;
    m_LogIndex = logIndex >= 0 ? logIndex : -1;
    m_TrapIndex = trapIndex >= 0 ? trapIndex : -1;
    doc->GetRingNumbers(&m_AttachedRing, &m_InternalRing);
    return TRUE;
}
