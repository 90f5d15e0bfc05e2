// The second-generation NetWare page.
#include "devices/config/qd2/qd2ipxview.h"

#include "app/shared/ids.h"
#include "devices/config/qd/pagestate.h"
#include "devices/config/qd2/qd2configdoc.h"
#include "devices/core/ddx.h"

namespace {

// The controls of a frame-type row: check box, label, network box and locked box.
struct RowControls {
    int check, label, network, locked;
};
// The position in this table is the document's frame type index and the index into m_Frames, and
// the click handlers pass it as a fixed number. Reordering the rows would store a network under
// the wrong frame type. The Token Ring dialog has only the last two rows, so code that uses a row
// asks HasRow first.
const RowControls kRows[4] = {
    {IDC_IPX_8023, IDC_IPX_8023_LABEL, IDC_IPX_8023_NET, IDC_IPX_8023_LOCK},
    {IDC_IPX_ETHERII, IDC_IPX_ETHERII_LABEL, IDC_IPX_ETHERII_NET, IDC_IPX_ETHERII_LOCK},
    {IDC_IPX_SNAP, IDC_IPX_SNAP_LABEL, IDC_IPX_SNAP_NET, IDC_IPX_SNAP_LOCK},
    {IDC_IPX_8022, IDC_IPX_8022_LABEL, IDC_IPX_8022_NET, IDC_IPX_8022_LOCK},
};

} // namespace

IMPLEMENT_DYNCREATE(CQD2IPXView, CQDIPXView)

BEGIN_MESSAGE_MAP(CQD2IPXView, CQDIPXView)
    ON_BN_CLICKED(IDC_IPX_AUTOSENSE, OnAutosense)
    ON_BN_CLICKED(IDC_IPX_FRAMING, OnFraming)
    ON_BN_CLICKED(IDC_IPX_8023, OnFrame8023)
    ON_BN_CLICKED(IDC_IPX_ETHERII, OnFrameEtherII)
    ON_BN_CLICKED(IDC_IPX_SNAP, OnFrameSnap)
    ON_BN_CLICKED(IDC_IPX_8022, OnFrame8022)
    ON_BN_CLICKED(IDC_IPX_BINDERY, OnBindery)
    ON_MESSAGE(WM_DIALINSTATE, OnDialInState)
    ON_MESSAGE(WM_IPXSTATE, OnIPXState)
END_MESSAGE_MAP()

CQD2IPXView::CQD2IPXView() = default;

// Relies on the Token Ring dialog's number directly following the Ethernet one: 2004 + 1 = 2005.
UINT CQD2IPXView::GetDialogID() { return IDD_QD2_IPX_ETHERNET + (m_TokenRingPage ? 1 : 0); }

void CQD2IPXView::OnInitialUpdate()
{
    CQDIPXView::OnInitialUpdate();
    // An IPX network number has 32 bits, which is at most eight hexadecimal digits.
    for (int row = 0; row < 4; ++row)
        if (HasRow(row))
            LimitControlText(kRows[row].network, 8);
}

void CQD2IPXView::DoDataExchange(CDataExchange* dx)
{
    // The radio buttons have no exchange call of their own: the choice is read here when saving
    // and set further down when filling. It has to be read first because the closing warning
    // depends on it.
    if (dx->m_bSaveAndValidate)
        m_Autosense = IsDlgButtonChecked(IDC_IPX_AUTOSENSE) != 0;
    for (int row = 0; row < 4; ++row) {
        if (!HasRow(row))
            continue;
        // The check box goes first, since its fresh value decides whether the network box is
        // exchanged. When saving, the text of a cleared row is not looked at, and its member keeps
        // the earlier number.
        DDX_Check(dx, kRows[row].check, m_Frames[row].enabled);
        if (m_Frames[row].enabled)
            DDX_IPXNetwork(dx, kRows[row].network, m_Frames[row].network);
        DDX_Check(dx, kRows[row].locked, m_Frames[row].locked);
    }
    DDX_IPXNetwork(dx, IDC_IPX_DIALIN_NET, m_DialInNetwork);
    DDX_Check(dx, IDC_IPX_DIALIN_LOCK, m_DialInLocked);
    DDX_Check(dx, IDC_IPX_NETBIOS, m_NetBios);
    DDX_Check(dx, IDC_IPX_BINDERY, m_BinderyEnabled);
    DDX_Text(dx, IDC_IPX_SERVER, m_BinderyServer);
    if (m_BinderyEnabled) {
        DDV_NetWareName(dx, m_BinderyServer);
        // Fail throws, so an enabled bindery without a server name ends the exchange here, and the
        // frame type warning below is not reached.
        if (dx->m_bSaveAndValidate && m_BinderyServer.IsEmpty()) {
            AfxMessageBox(IDP_NO_BINDERY_SERVER, MB_OK | MB_ICONEXCLAMATION);
            dx->Fail();
        }
    }
    if (!dx->m_bSaveAndValidate) {
        ::CheckRadioButton(m_hWnd, IDC_IPX_AUTOSENSE, IDC_IPX_FRAMING, m_Autosense ? IDC_IPX_AUTOSENSE : IDC_IPX_FRAMING);
        // The rules come after the exchange because they read the check boxes from the window; run
        // earlier, they would go by the old ticks.
        if (m_Autosense)
            ApplyAutosenseRule();
        else
            ApplyFramingRule();
        ApplyBinderyRule();
    }
    WarnWithoutFrameType();
}

// Judges by the members, not by the controls, so a caller must update m_Autosense and the row's
// enabled value first.
void CQD2IPXView::WarnWithoutFrameType()
{
    if (m_Autosense)
        return;
    // Going through all four rows is right for Token Ring too: the two rows that page lacks are
    // not loaded and stay at 0, so they cannot hide the warning.
    for (const FrameRow& f : m_Frames)
        if (f.enabled)
            return;
    CString text;
    AfxFormatString1(text, IDP_NO_FRAME_TYPE, AfxGetApp() ? AfxGetApp()->m_pszAppName : "");
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// The check box is switched apart from the rest, so that a cleared row can still be ticked while
// its other controls are off.
void CQD2IPXView::EnableRow(int row, BOOL check, BOOL rest)
{
    EnableControl(kRows[row].check, check);
    EnableControl(kRows[row].label, rest);
    EnableControl(kRows[row].network, rest);
    EnableControl(kRows[row].locked, rest);
}

// Only disables controls. The ticks and m_Frames stay, so a return to framing types brings the
// former selection back.
void CQD2IPXView::ApplyAutosenseRule()
{
    for (int row = 0; row < 4; ++row)
        if (HasRow(row))
            EnableRow(row, FALSE, FALSE);
}

void CQD2IPXView::ApplyFramingRule()
{
    // With SNAP ticked and 802.2 cleared, the SNAP row is fully enabled, while 802.2 has only its
    // check box enabled.
    for (int row = 0; row < 4; ++row)
        if (HasRow(row))
            EnableRow(row, TRUE, IsDlgButtonChecked(kRows[row].check) != 0);
}

void CQD2IPXView::ApplyBinderyRule()
{
    BOOL on = IsDlgButtonChecked(IDC_IPX_BINDERY) != 0;
    EnableControl(IDC_IPX_SERVER_LABEL, on);
    EnableControl(IDC_IPX_SERVER, on);
}

// Leaves m_DialInEnabled alone, so that switching IPX off can disable the group without losing the
// General page's Dial-In state.
void CQD2IPXView::EnableDialIn(BOOL enable)
{
    for (int id : {IDC_IPX_DIALIN_LABEL, IDC_IPX_DIALIN_NET, IDC_IPX_DIALIN_LOCK, IDC_IPX_NETBIOS})
        EnableControl(id, enable);
}

void CQD2IPXView::OnAutosense()
{
    m_Autosense = IsDlgButtonChecked(IDC_IPX_AUTOSENSE) != 0;
    if (m_Autosense)
        ApplyAutosenseRule();
}

void CQD2IPXView::OnFraming()
{
    if (!IsDlgButtonChecked(IDC_IPX_FRAMING))
        return;
    ApplyFramingRule();
    // The old value limits the warning to a real change from autosense; another click on the
    // chosen button stays silent. The member must be cleared before the call, which returns at
    // once while autosense is set.
    BOOL wasOn = m_Autosense;
    m_Autosense = FALSE;
    if (wasOn)
        WarnWithoutFrameType();
}

void CQD2IPXView::OnFrameCheck(int row)
{
    int state = IsDlgButtonChecked(kRows[row].check) ? 1 : 0;
    // Clearing the last ticked row sets its member to 0 and brings the warning. Ticking a row
    // cannot, because that row then counts as enabled.
    if (state != m_Frames[row].enabled) {
        m_Frames[row].enabled = state;
        WarnWithoutFrameType();
    }
    EnableRow(row, TRUE, state);
}

void CQD2IPXView::OnBindery() { ApplyBinderyRule(); }

LRESULT CQD2IPXView::OnDialInState(WPARAM state, LPARAM)
{
    // Remembered for OnIPXState, which needs it to restore the Dial-In group when IPX comes back
    // on.
    m_DialInEnabled = state != 0;
    EnableDialIn(m_DialInEnabled);
    return 0;
}

LRESULT CQD2IPXView::OnIPXState(WPARAM state, LPARAM)
{
    BOOL on = state != 0;
    for (int id : {IDC_IPX_AUTOSENSE, IDC_IPX_FRAMING, IDC_IPX_BINDERY})
        EnableControl(id, on);
    if (on) {
        if (m_Autosense)
            ApplyAutosenseRule();
        else
            ApplyFramingRule();
        EnableDialIn(m_DialInEnabled);
        ApplyBinderyRule();
    } else {
        // Used here because it disables all the rows; m_Autosense itself is not changed, so the
        // choice is still known when IPX returns.
        ApplyAutosenseRule();
        EnableDialIn(FALSE);
        // ApplyBinderyRule would not do: it follows the check box and would leave the server box
        // enabled while bindery is ticked.
        EnableControl(IDC_IPX_SERVER_LABEL, FALSE);
        EnableControl(IDC_IPX_SERVER, FALSE);
    }
    return 0;
}

BOOL CQD2IPXView::ExchangeWithDocument(BOOL toDocument)
{
    auto* doc = dynamic_cast<CQD2ConfigDocument*>(GetDocument());
    if (!doc)
        return TRUE;
    if (toDocument) {
        doc->SetAutosense(m_Autosense);
        // The rows are stored even with autosense on, so the selection is kept for later. A Token
        // Ring page leaves the document's 802.3 and Ethernet II entries as they are.
        for (int row = 0; row < 4; ++row)
            if (HasRow(row))
                doc->SetFrameType(row, m_Frames[row].enabled, m_Frames[row].network, m_Frames[row].locked);
        doc->SetDialInIPX(m_DialInNetwork, m_DialInLocked, m_NetBios);
        doc->SetBindery(m_BinderyEnabled, m_BinderyServer);
        return TRUE;
    }
    m_Autosense = doc->GetAutosense();
    for (int row = 0; row < 4; ++row) {
        if (!HasRow(row))
            continue;
        BOOL enabled = FALSE, locked = FALSE;
        u32 network = 0;
        doc->GetFrameType(row, &enabled, &network, &locked);
        m_Frames[row] = {enabled ? 1 : 0, network, locked ? 1 : 0};
    }
    u32 network = 0;
    BOOL locked = FALSE, netBios = FALSE;
    doc->GetDialInIPX(&network, &locked, &netBios);
    m_DialInNetwork = network;
    m_DialInLocked = locked;
    m_NetBios = netBios;
    BOOL bindery = FALSE;
    doc->GetBindery(&bindery, &m_BinderyServer);
    m_BinderyEnabled = bindery;
    return TRUE;
}
