// Communities: their texts, the case-blind search of the edit list, and the edit dialog.
#include "devices/config/lists/communities.h"

#include "app/shared/helpers.h"
#include "app/shared/ids.h"
#include "app/shared/strings.h"
#include "devices/config/lists/resources.h"
#include "devices/core/ddx.h"

IMPLEMENT_DYNAMIC(CSNMPCommunityListEntry, CListEntry)

namespace {
constexpr int kPermanentRows = 4; // the default communities
constexpr int kNameUnits = 16;
constexpr int kNameChars = 71;

// The access texts of the list rows, by access value.
constexpr UINT kAccessTexts[] = {IDS_NO_ACCESS, IDS_READ_ONLY, IDS_CLEAR_STATISTICS, IDS_CONFIGURE};
} // namespace

// ---- one community ----

CListEntry* CSNMPCommunityListEntry::Clone() const
{
    return new CSNMPCommunityListEntry(m_SecondValue, m_Name, m_Access);
}

CString CSNMPCommunityListEntry::GetListText(CDC*, UINT_PTR) const
{
    // No list draws its own rows, so the name is cut to a number of characters.
    CString name(m_Name);
    return TruncateText(name, kNameUnits, nullptr, TRUE) + "\t" + GetAccessText();
}

CString CSNMPCommunityListEntry::GetText(UINT_PTR context) const
{
    return GetListText(nullptr, context);
}

CString CSNMPCommunityListEntry::GetDisplayText(UINT_PTR, CDC*) const
{
    return m_Name;
}

BOOL CSNMPCommunityListEntry::IsEqual(const CListEntry* other) const
{
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CSNMPCommunityListEntry))) {
        return FALSE;
    }
    const auto* theirs = static_cast<const CSNMPCommunityListEntry*>(other);
    return m_Access == theirs->m_Access && m_SecondValue == theirs->m_SecondValue && m_Name == theirs->m_Name;
}

CString CSNMPCommunityListEntry::GetAccessText() const
{
    return m_Access < sizeof kAccessTexts / sizeof kAccessTexts[0] ? Str(kAccessTexts[m_Access]) : CString();
}

// ---- the edit list ----

CSNMPCommunityEditList::CSNMPCommunityEditList(CList* list, CListBox* listBox, int addId, int replaceId, int removeId)
    : CEditList(list, listBox, addId, replaceId, removeId), m_RemoveButton(removeId)
{
    SetDuplicateFlags(FALSE, TRUE);
}

BOOL CSNMPCommunityEditList::FindEntry(CListEntry* entry, int* row)
{
    int found = -1;
    if (entry && AssertValidEditList()) {
        CString wanted = entry->GetDisplayText(0, nullptr);
        int start = -1;
        while (found < 0) {
            // The list box's own search: the next row that begins with the text, any case.
            int at = static_cast<int>(
                m_ListBox->SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(LPCSTR(wanted))));
            if (at < 0 || at <= start) {
                break; // none, or the search came round again
            }
            CString text;
            m_ListBox->GetText(at, text);
            int tab = text.Find('\t');
            if ((tab < 0 ? text : text.Left(tab)).CompareNoCase(wanted) == 0) {
                found = at;
            }
            start = at;
        }
    }
    if (row) {
        *row = found;
    }
    return found >= 0;
}

void CSNMPCommunityEditList::EnableRemoveButton(BOOL enable)
{
    if (m_RemoveButton == -1 || !AssertValidEditList()) {
        return;
    }
    if (HWND remove = ::GetDlgItem(m_ParentWnd, m_RemoveButton)) {
        ::EnableWindow(remove, enable && GetCurSel() >= kPermanentRows);
    }
}

// ---- the dialog ----

BEGIN_MESSAGE_MAP(CSNMPCommunityEditDialog, CDialog)
END_MESSAGE_MAP()

CSNMPCommunityEditDialog::CSNMPCommunityEditDialog(CSNMPCommunityListEntry* entry, CWnd* parent)
    : CDialog(IDD_SNMP_COMMUNITY, parent), m_Entry(entry)
{
    if (entry) {
        m_Name = entry->GetName();
        m_Access = entry->GetAccess();
    } else {
        TRACE("CSNMPCommunityEditDialog - Invalid entry in constructor.\n");
    }
}

BOOL CSNMPCommunityEditDialog::OnInitDialog()
{
    // The access choices, in access order, before the first exchange selects one.
    for (UINT id : {IDS_COMBO_NO_ACCESS, IDS_COMBO_READ_ONLY, IDS_COMBO_CLEAR_STATISTICS, IDS_COMBO_CONFIGURE}) {
        SendDlgItemMessage(IDC_COMMUNITY_ACCESS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCSTR(Str(id))));
    }
    BOOL result = CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_COMMUNITY_NAME, EM_LIMITTEXT, kNameChars);
    return result;
}

void CSNMPCommunityEditDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_COMMUNITY_ACCESS, m_Access);
    DDX_Text(dx, IDC_COMMUNITY_NAME, m_Name);
    DDV_RequiredField(dx, IDC_COMMUNITY_NAME, 0);
}

void CSNMPCommunityEditDialog::OnOK()
{
    if (!UpdateData(TRUE)) {
        return;
    }
    if (m_Entry) {
        m_Entry->SetName(m_Name);
        m_Entry->SetAccess(static_cast<WORD>(m_Access));
    }
    EndDialog(IDOK);
}
