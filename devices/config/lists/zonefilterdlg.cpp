// The zone filter dialog: mode, zones typed or chosen, and the checks at Add and OK.
#include "devices/config/lists/zonefilterdlg.h"

#include "app/shared/helpers.h"
#include "app/shared/ids.h"
#include "app/shared/strings.h"
#include "devices/config/lists/resources.h"
#include "devices/config/lists/zonefilters.h"
#include "devices/config/lists/zonetable.h"
#include "devices/core/ddx.h"

namespace {
// Runs the modal editing of one zone filter. The mode chosen in the combo decides whether the zone
// controls are usable, and typed and chosen zones both end in AddZoneByName, which turns a name
// into an index of the shared name list. Zones are added to and removed from the entry's own
// filter list as the user works, while the mode waits in m_Mode until OnOK stores it. That is why
// the caller hands in a copy: leaving by Cancel does not put removed zones back.
constexpr int kZoneNameChars = 32;
constexpr UINT kModeTexts[] = {IDS_MODE_ALL_ACCESSIBLE, IDS_MODE_ALL_INACCESSIBLE, IDS_MODE_LISTED_ACCESSIBLE,
                               IDS_MODE_LISTED_INACCESSIBLE};
} // namespace

BEGIN_MESSAGE_MAP(CZoneFilterDialog, CDialog)
    ON_CBN_SELCHANGE(IDC_ZONE_MODE, OnModeChange)
    ON_BN_CLICKED(IDC_LIST_ADD, OnAdd)
    ON_BN_CLICKED(IDC_ZONE_LIST_BUTTON, OnZoneList)
    ON_BN_CLICKED(IDC_LIST_REMOVE, OnRemove)
    ON_EN_CHANGE(IDC_ZONE_NAME, OnZoneNameChange)
    ON_LBN_SELCHANGE(IDC_ZONE_LIST, OnZoneSelChange)
END_MESSAGE_MAP()

CZoneFilterDialog::CZoneFilterDialog(CPortZonesFilterEntry* entry, CZoneNameList* zoneNames, const CList* zoneTable,
                                     CWnd* parent)
    : CDialog(IDD_ZONE_FILTER, parent), m_Entry(entry), m_ZoneNames(zoneNames), m_ZoneTable(zoneTable)
{
    // Without an entry the mode stays 0 and there is no filter list, hence no edit helper, so the
    // handlers below test m_EditList before using it.
    if (entry) {
        m_Mode = entry->GetMode();
        m_PortNumber = entry->GetPortNumber();
        m_Filters = entry->GetFilters();
    }
    if (m_Filters) {
        m_EditList = new CEditList(m_Filters, &m_ZoneList, IDC_LIST_ADD, -1, IDC_LIST_REMOVE, -1, IDC_ZONE_NAME);
        m_EditList->SetEntryTypeNames(IDS_ZONE_WORD, -1);
        m_EditList->SetDuplicateFlags(FALSE, TRUE);
        // CZoneNameIndexEntry::GetText casts this context back to a CZoneNameList. With 0 here the
        // rows would have empty texts, because a filter holds indices and not names.
        m_EditList->SetContext(reinterpret_cast<UINT_PTR>(m_ZoneNames));
    }
}

CZoneFilterDialog::~CZoneFilterDialog()
{
    delete m_EditList;
}

BOOL CZoneFilterDialog::ListsZones() const
{
    return m_Mode == ZONES_LISTED_ACCESSIBLE || m_Mode == ZONES_LISTED_INACCESSIBLE;
}

BOOL CZoneFilterDialog::OnInitDialog()
{
    // The texts must be in the combo before the base class runs its first data exchange:
    // DDX_CBIndex selects row m_Mode, and an empty combo has no row to select. Their order has to
    // match the mode values 0 to 3.
    for (UINT id : kModeTexts) {
        SendDlgItemMessage(IDC_ZONE_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCSTR(Str(id))));
    }
    BOOL result = CDialog::OnInitDialog();
    if (m_Entry) {
        CString port = m_Entry->IsByName() ? m_Entry->GetPortName() : GetPortTypeName(m_Entry->GetPortNumber());
        CString caption;
        AfxFormatString1(caption, IDS_ZONE_FILTER_CAPTION, port);
        SetWindowText(caption);
    }
    SendDlgItemMessage(IDC_ZONE_NAME, EM_LIMITTEXT, kZoneNameChars);
    // Comes after the base call, since m_ZoneList has no window until DDX_Control has attached it.
    EnableZoneControls(ListsZones());
    if (m_EditList) {
        m_EditList->FillListBox();
    }
    return result;
}

void CZoneFilterDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_ZONE_MODE, m_Mode);
    DDX_Control(dx, IDC_ZONE_LIST, m_ZoneList);
    DDX_Text(dx, IDC_ZONE_NAME, m_ZoneName);
    DDV_ZoneName(dx, m_ZoneName);
}

void CZoneFilterDialog::EnableZoneControls(BOOL enable)
{
    if (m_ZoneList.GetSafeHwnd()) {
        m_ZoneList.EnableWindow(enable);
    }
    if (m_EditList) {
        m_EditList->UpdateButtons(enable);
    }
    for (int id : {IDC_ZONE_LABEL, IDC_ZONE_NAME}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(enable);
        }
    }
    // The chooser has nothing to offer for an empty table or one of the lone wildcard zone.
    BOOL choices = m_ZoneTable && m_ZoneTable->GetCount() > 0 &&
                   !(m_ZoneTable->GetCount() == 1 && m_ZoneTable->GetEntry(0) &&
                     m_ZoneTable->GetEntry(0)->GetText(0) == "*");
    if (CWnd* button = GetDlgItem(IDC_ZONE_LIST_BUTTON)) {
        // Needs both conditions: in mode 2 a table of two zones enables the button, while a table
        // holding just "*" leaves it disabled.
        button->EnableWindow(enable && choices);
    }
}

void CZoneFilterDialog::OnModeChange()
{
    // Reads the combo alone rather than through UpdateData, so a half-typed zone name is not
    // validated when the mode changes.
    m_Mode = static_cast<int>(SendDlgItemMessage(IDC_ZONE_MODE, CB_GETCURSEL));
    EnableZoneControls(ListsZones());
}

void CZoneFilterDialog::OnAdd()
{
    if (UpdateData(TRUE)) {
        AddZoneByName(m_ZoneName);
    }
}

void CZoneFilterDialog::AddZoneByName(const CString& name)
{
    if (!m_ZoneNames || !m_EditList || name.IsEmpty()) {
        return;
    }
    // A known name reuses its index. For an unknown one, if the next free index is 5, the name is
    // stored under 5 and the filter gets a zone entry with index 5. The new name stays in the
    // shared list even if the filter then refuses the zone.
    int index = m_ZoneNames->FindIndexByName(name);
    if (index == -1) {
        index = m_ZoneNames->GetNextFreeIndex();
        m_ZoneNames->AddEntry(new CZoneNameEntry(name, static_cast<WORD>(index)));
    }
    auto* zone = new CZoneNameIndexEntry(static_cast<WORD>(index));
    if (!m_EditList->AddWithMessages(zone)) {
        // A refused entry was not taken over by the list, so it is still ours to delete.
        delete zone;
    }
}

void CZoneFilterDialog::OnZoneList()
{
    CZoneSelectionDialog chooser(m_ZoneTable, IDS_ZONES_CAPTION, IDS_ZONES_PROMPT, nullptr);
    if (chooser.DoModal() != IDOK) {
        return;
    }
    // The texts are the chooser's, so they are used while it is still in scope.
    const CString* chosen = chooser.GetSelTexts();
    for (int i = 0; chosen && i < chooser.GetSelCount(); ++i) {
        AddZoneByName(chosen[i]);
    }
}

void CZoneFilterDialog::OnRemove()
{
    if (m_EditList) {
        m_EditList->RemoveWithConfirm();
    }
}

void CZoneFilterDialog::OnZoneNameChange()
{
    if (m_EditList) {
        // Also runs when the box has just been emptied; AddZoneByName ignores an empty name.
        m_EditList->EnableAddButton(TRUE);
    }
}

void CZoneFilterDialog::OnZoneSelChange()
{
    if (m_EditList) {
        m_EditList->OnSelChange();
    }
}

void CZoneFilterDialog::OnOK()
{
    if (!UpdateData(TRUE)) {
        return;
    }
    // A listed mode needs at least one zone because the record has no other way to express it:
    // mode 2 with no zones would be written as accessible with count 0 and read back as mode 0.
    if (ListsZones() && (!m_Filters || m_Filters->GetCount() == 0)) {
        AfxMessageBox(IDP_NO_ZONES_IN_FILTER, MB_OK);
        return;
    }
    if (m_Entry) {
        m_Entry->SetMode(static_cast<WORD>(m_Mode));
    }
    EndDialog(IDOK);
}
