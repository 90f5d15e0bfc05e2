// The device filter dialog: its lists and combos, the exchange of a new filter's fields, and
// the checks at Add and OK.
#include "devices/config/lists/devicefilterdlg.h"

#include <iterator>

#include "app/shared/consoledata.h"
#include "app/shared/helpers.h"
#include "app/shared/ids.h"
#include "app/shared/preferences.h"
#include "app/shared/strings.h"
#include "devices/config/lists/devicefilters.h"
#include "devices/config/lists/resources.h"
#include "devices/core/ddx.h"

namespace {
constexpr WORD kAllPorts = 2, kEtherTalk = 5, kFirstSerial = 8;
constexpr int kSerialPortsInCombo = 8; // the combo's rows as the port type codes count them
constexpr int kTextChars = 32;
constexpr int kPortStops[] = {60, 140, 164};
constexpr int kUserStops[] = {60, 164};
// The status combo's show and hide texts: for a port, for a user.
constexpr UINT kStatusTexts[2][2] = {{IDS_PORT_SHOWS, IDS_PORT_HIDES}, {IDS_USER_SHOWS, IDS_USER_HIDES}};
} // namespace

BEGIN_MESSAGE_MAP(CDeviceFilterDialog, CDialog)
    ON_BN_CLICKED(IDC_LIST_ADD, OnAdd)
    ON_LBN_SELCHANGE(IDC_FILTER_LIST, OnFilterSelChange)
    ON_BN_CLICKED(IDC_ALL_NAMES, OnNameRadio)
    ON_BN_CLICKED(IDC_NAME_RADIO, OnNameRadio)
    ON_BN_CLICKED(IDC_ALL_TYPES, OnTypeRadio)
    ON_BN_CLICKED(IDC_TYPE_RADIO, OnTypeRadio)
    ON_BN_CLICKED(IDC_MOVE_DOWN, OnMoveDown)
    ON_BN_CLICKED(IDC_MOVE_UP, OnMoveUp)
    ON_BN_CLICKED(IDC_LIST_REMOVE, OnRemove)
END_MESSAGE_MAP()

CDeviceFilterDialog::CDeviceFilterDialog(CPortDeviceFiltersEntry* entry, int serialPorts, CWnd* parent)
    : CDialog(IDD_DEVICE_FILTER, parent), m_SerialPorts(serialPorts), m_Entry(entry)
{
    // Without an entry both m_Filters and m_EditList stay null, which is why the handlers below
    // test the edit list before using it.
    if (entry) {
        m_ByName = entry->IsByName();
        m_Filters = entry->GetFilters();
        m_OwnPort = entry->GetPortNumber();
        m_PortName = entry->GetPortName();
    }
    if (m_Filters) {
        // The edit list gets the address of a list box that has no window yet; the first exchange
        // in OnInitDialog attaches it, so nothing may fill rows before then.
        m_EditList = new CDeviceFilterEditList(m_Filters, &m_FilterList, IDC_LIST_ADD, -1, IDC_LIST_REMOVE);
        m_EditList->SetEntryTypeNames(IDS_FILTER_WORD, -1);
        m_EditList->SetMoveButtons(IDC_MOVE_UP, IDC_MOVE_DOWN);
    }
}

CDeviceFilterDialog::~CDeviceFilterDialog()
{
    // The edit list goes while m_FilterList, which it points to, still exists, since members are
    // destroyed after this body. m_Filters is not deleted here.
    delete m_EditList;
}

BOOL CDeviceFilterDialog::SkipsOwnPort() const
{
    // Must agree with the tests that fill the port combo in OnInitDialog. For another own port,
    // such as the default 1, no row is left out and DoDataExchange shifts nothing.
    return m_OwnPort == kEtherTalk || m_OwnPort >= kFirstSerial;
}

BOOL CDeviceFilterDialog::OnInitDialog()
{
    // The base call runs the first exchange, which attaches the combos while they are still empty.
    // They are filled next, and the second UpdateData below can then select rows.
    BOOL result = CDialog::OnInitDialog();

    CString port = m_ByName ? m_PortName : GetPortTypeName(m_OwnPort);
    CString caption;
    AfxFormatString1(caption, IDS_DEVICE_FILTER_CAPTION, port);
    SetWindowText(caption);

    // The texts go in as show, then hide, so that the row index equals m_Status.
    for (UINT id : kStatusTexts[m_ByName ? 1 : 0]) {
        m_StatusCombo.AddString(Str(id));
    }

    if (m_ByName) {
        m_PortCombo.ShowWindow(SW_HIDE);
    } else {
        // Row order matters, because DoDataExchange turns a row back into a port code. With own
        // port 9 and three serial ports the rows are all ports, EtherTalk, 8 and 10.
        m_PortCombo.AddString(GetPortTypeName(kAllPorts));
        if (m_OwnPort != kEtherTalk) {
            m_PortCombo.AddString(GetPortTypeName(kEtherTalk));
        }
        for (int serial = 0; serial < m_SerialPorts; ++serial) {
            WORD code = static_cast<WORD>(kFirstSerial + serial);
            if (code != m_OwnPort) {
                m_PortCombo.AddString(GetPortTypeName(code));
            }
        }
    }

    // Without a preferences document the type combo stays empty.
    if (CPreferencesDocument* preferences = ConsolePreferences()) {
        if (CList* types = preferences->GetDeviceTypes(FALSE)) {
            types->FillComboBox(&m_TypeCombo, 0, FALSE);
        }
    }

    UpdateData(FALSE);
    // An empty type matches no particular row, so the first one is offered. This comes after the
    // exchange, which would otherwise set the combo from m_Type again.
    if (m_Type.IsEmpty()) {
        m_TypeCombo.SetCurSel(0);
    }
    if (m_EditList) {
        m_EditList->UpdateButtons(TRUE);
        if (m_ByName) {
            m_EditList->SetHeader(IDC_FILTER_HEADER, IDS_USER_FILTER_HEADER);
            m_EditList->SetTabStops(static_cast<int>(std::size(kUserStops)), kUserStops);
        } else {
            m_EditList->SetHeader(IDC_FILTER_HEADER, IDS_PORT_FILTER_HEADER);
            m_EditList->SetTabStops(static_cast<int>(std::size(kPortStops)), kPortStops);
        }
        m_EditList->FillListBox();
    }
    m_TypeCombo.LimitText(kTextChars);
    SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, kTextChars);
    return result;
}

void CDeviceFilterDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    if (dx->m_bSaveAndValidate) {
        // The radio buttons are read before the required-field checks below, which depend on them:
        // an empty type or name is accepted when its "all" button is checked.
        m_AllTypes = IsDlgButtonChecked(IDC_ALL_TYPES) ? 1 : 0;
        m_AllNames = IsDlgButtonChecked(IDC_ALL_NAMES) ? 1 : 0;
    }
    DDX_Control(dx, IDC_FILTER_LIST, m_FilterList);
    DDX_Control(dx, IDC_STATUS, m_StatusCombo);
    DDX_Control(dx, IDC_OTHER_PORT, m_PortCombo);
    DDX_Control(dx, IDC_TYPE, m_TypeCombo);
    DDX_CBIndex(dx, IDC_STATUS, m_Status);
    DDX_CBString(dx, IDC_TYPE, m_Type);
    if (!m_AllTypes) {
        DDV_RequiredField(dx, IDC_TYPE, 0);
    }
    if (!m_ByName) {
        // The combo leaves the own port out: rows from it on stand for the next port up.
        if (dx->m_bSaveAndValidate) {
            DDX_PortTypeCombo(dx, IDC_OTHER_PORT, m_OtherPort, TRUE);
            // With own port 9, the fourth row first reads as 9 and is raised to 10, while 8 lies
            // below the own port and stays. With own port 5, a reading of 5 becomes 8, because the
            // codes jump from EtherTalk to the first serial port. All ports, code 2, is never
            // shifted.
            if (SkipsOwnPort() && m_OtherPort >= m_OwnPort) {
                m_OtherPort = m_OtherPort == kEtherTalk ? kFirstSerial : static_cast<WORD>(m_OtherPort + 1);
            }
        } else {
            // The reverse shift works on a local copy, so m_OtherPort keeps the real code however
            // often the fields are loaded. With own port 5, code 8 is shown as 5 and 9 as 8; with
            // own port 9, code 10 is shown as 9.
            WORD shown = m_OtherPort;
            if (SkipsOwnPort() && shown > m_OwnPort) {
                shown = shown == kFirstSerial ? kEtherTalk : static_cast<WORD>(shown - 1);
            }
            DDX_PortTypeCombo(dx, IDC_OTHER_PORT, shown, TRUE);
        }
    }
    DDX_Text(dx, IDC_NAME, m_Name);
    if (!m_AllNames) {
        DDV_RequiredField(dx, IDC_NAME, 0);
    }
    if (!dx->m_bSaveAndValidate) {
        // Both buttons of each pair are set, since CheckDlgButton does not clear the other one.
        // The edit fields follow the same flags, so a field can be typed in only when its value
        // counts.
        CheckDlgButton(IDC_ALL_TYPES, m_AllTypes ? 1 : 0);
        CheckDlgButton(IDC_TYPE_RADIO, m_AllTypes ? 0 : 1);
        m_TypeCombo.EnableWindow(!m_AllTypes);
        CheckDlgButton(IDC_ALL_NAMES, m_AllNames ? 1 : 0);
        CheckDlgButton(IDC_NAME_RADIO, m_AllNames ? 0 : 1);
        if (CWnd* name = GetDlgItem(IDC_NAME)) {
            name->EnableWindow(!m_AllNames);
        }
    }
}

void CDeviceFilterDialog::OnAdd()
{
    if (!UpdateData(TRUE) || !m_EditList) {
        return;
    }
    WORD hide = static_cast<WORD>(m_Status);
    // A user's filter carries no ports, so it has its own constructor; a port's filter takes the
    // own port and the other port as already shifted by the exchange.
    auto* filter = m_ByName ? new CDeviceFilterEntry(hide, static_cast<WORD>(m_AllTypes), m_Type,
                                                     static_cast<WORD>(m_AllNames), m_Name)
                            : new CDeviceFilterEntry(m_OwnPort, m_OtherPort, hide, static_cast<WORD>(m_AllTypes),
                                                     m_Type, static_cast<WORD>(m_AllNames), m_Name);
    // On success the filter belongs to the list and must not be deleted here; when it is refused,
    // it is still this method's to free.
    if (!m_EditList->AddWithMessages(filter)) {
        delete filter;
    }
}

void CDeviceFilterDialog::OnNameRadio()
{
    // Only the button is read, not the whole dialog: UpdateData would demand a name as soon as the
    // user picked the name button and before one could be typed.
    m_AllNames = IsDlgButtonChecked(IDC_ALL_NAMES) ? 1 : 0;
    if (CWnd* name = GetDlgItem(IDC_NAME)) {
        name->EnableWindow(!m_AllNames);
    }
}

void CDeviceFilterDialog::OnTypeRadio()
{
    m_AllTypes = IsDlgButtonChecked(IDC_ALL_TYPES) ? 1 : 0;
    m_TypeCombo.EnableWindow(!m_AllTypes);
}

void CDeviceFilterDialog::OnMoveUp()
{
    if (m_EditList) {
        m_EditList->MoveUp();
    }
}

void CDeviceFilterDialog::OnMoveDown()
{
    if (m_EditList) {
        m_EditList->MoveDown();
    }
}

void CDeviceFilterDialog::OnRemove()
{
    if (m_EditList) {
        m_EditList->RemoveWithConfirm();
    }
}

void CDeviceFilterDialog::OnFilterSelChange()
{
    if (m_EditList) {
        m_EditList->OnSelChange();
    }
}

void CDeviceFilterDialog::OnOK()
{
    // The count is of filters already in the list: one typed into the fields but not added does
    // not count. An empty list keeps the dialog open, whereas a dialog without an entry has no
    // list and skips this test.
    if (m_Filters && m_Filters->GetCount() == 0) {
        AfxMessageBox(IDP_NO_DEVICE_FILTERS, MB_OK);
        return;
    }
    CDialog::OnOK();
}
