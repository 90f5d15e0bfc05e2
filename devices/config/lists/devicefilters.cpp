// Device filters, their records and texts, and the ordered edit list.
#include "devices/config/lists/devicefilters.h"

#include <cstring>

#include "app/shared/helpers.h"
#include "app/shared/strings.h"
#include "devices/config/lists/portalias.h"
#include "devices/config/lists/resources.h"

// Carries AppleTalk device filters between transfer records and list rows, and lets the rows be
// reordered. A received NBP_FILTER_RECORD becomes a CDeviceFilterEntry, whose type, name, status
// and port make up a tabbed row; GetRecord writes the same fields out again.
// CPortDeviceFiltersEntry holds the filters of one port or user and sums them up in a phrase.
// CDeviceFilterEditList moves the selected row by taking its entry out and inserting it one place
// away, after which the Move buttons are set from the new selection.
IMPLEMENT_DYNAMIC(CDeviceFilterEntry, CListEntry)
IMPLEMENT_DYNAMIC(CPortDeviceFiltersEntry, CPortFiltersEntry)
IMPLEMENT_DYNAMIC(CDeviceFilterEditList, CEditList)

namespace {
constexpr WORD kAllPorts = 2;
constexpr WORD kNoPort = 1;
constexpr int kRecordTextChars = 32;
constexpr int kTypeUnits = 15;
constexpr int kNameUnits = 20;
constexpr char kAll[] = "="; // an NBP type or name that stands for all

// Cut to a number of characters: no list draws its own rows, so no device context comes.
CString Cut(const CString& text, int units)
{
    CString t(text);
    return TruncateText(t, units, nullptr, TRUE);
}
} // namespace

// ---- one filter ----

CDeviceFilterEntry::CDeviceFilterEntry(WORD ownPort, WORD otherPort, WORD hide, WORD allTypes, const CString& type,
                                       WORD allNames, const CString& name)
    : m_Kind(kPortFilter)
    , m_OtherPort(otherPort)
    , m_OwnPort(ownPort)
    , m_Hide(hide)
    , m_AllTypes(allTypes)
    , m_Type(type)
    , m_AllNames(allNames)
    , m_Name(name)
{
}

CDeviceFilterEntry::CDeviceFilterEntry(WORD hide, WORD allTypes, const CString& type, WORD allNames,
                                       const CString& name)
    : m_Kind(kUserFilter)
    , m_OtherPort(kAllPorts)
    , m_OwnPort(kNoPort)
    , m_Hide(hide)
    , m_AllTypes(allTypes)
    , m_Type(type)
    , m_AllNames(allNames)
    , m_Name(name)
{
}

// Clone relies on this constructor. A field added to the class must be added here too, or copies
// would silently get its default value instead.
CDeviceFilterEntry::CDeviceFilterEntry(const CDeviceFilterEntry& other)
    : CListEntry()
    , m_Kind(other.m_Kind)
    , m_OtherPort(other.m_OtherPort)
    , m_OwnPort(other.m_OwnPort)
    , m_Hide(other.m_Hide)
    , m_AllTypes(other.m_AllTypes)
    , m_Type(other.m_Type)
    , m_AllNames(other.m_AllNames)
    , m_Name(other.m_Name)
{
}

CDeviceFilterEntry::CDeviceFilterEntry(WORD kind, const CPortAliasList* aliases, const NBP_FILTER_RECORD* record)
    : m_Kind(kind)
{
    // Without a record the defaults of the class stay: both ports 0, shown, no flags and empty
    // texts.
    if (!record) {
        return;
    }
    // The first port field carries the port the filter concerns and the second its owner;
    // GetRecord writes them in the same order.
    m_OtherPort = RecordPortNumber(RecordFieldText(record->firstPort, sizeof record->firstPort), aliases);
    m_OwnPort = RecordPortNumber(RecordFieldText(record->secondPort, sizeof record->secondPort), aliases);
    // The record says "show" where the entry says "hide", so the value is inverted: show 0 gives
    // hide 1, and a non-zero show gives hide 0.
    m_Hide = record->show == 0 ? 1 : 0;
    m_Name = RecordFieldText(record->nbpName, sizeof record->nbpName);
    m_Type = RecordFieldText(record->nbpType, sizeof record->nbpType);
    // The flags are derived from the texts just read, so this must follow them. A name of "=" sets
    // m_AllNames, and GetNameText then gives the "all names" text instead of the sign.
    m_AllNames = m_Name == kAll ? 1 : 0;
    m_AllTypes = m_Type == kAll ? 1 : 0;
}

CListEntry* CDeviceFilterEntry::Clone() const
{
    return new CDeviceFilterEntry(*this);
}

CString CDeviceFilterEntry::GetListText(CDC*, UINT_PTR) const
{
    // The tab after the status is written for both kinds, so a user's filter has an empty fourth
    // column.
    CString text = Cut(GetTypeText(), kTypeUnits) + "\t" + Cut(GetNameText(), kNameUnits) + "\t" +
                   GetStatusText() + "\t";
    if (m_Kind == kPortFilter) {
        text += GetPortTypeName(m_OtherPort);
    }
    return text;
}

CString CDeviceFilterEntry::GetText(UINT_PTR context) const
{
    return GetListText(nullptr, context);
}

CString CDeviceFilterEntry::GetDisplayText(UINT_PTR, CDC*) const
{
    return CString();
}

BOOL CDeviceFilterEntry::IsEqual(const CListEntry* other) const
{
    // The runtime class check is what makes the cast below valid, as a list can hold other kinds
    // of CListEntry.
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CDeviceFilterEntry))) {
        return FALSE;
    }
    const auto* theirs = static_cast<const CDeviceFilterEntry*>(other);
    return m_Kind == theirs->m_Kind && m_OtherPort == theirs->m_OtherPort && m_OwnPort == theirs->m_OwnPort &&
           m_Hide == theirs->m_Hide && m_Type == theirs->m_Type && m_Name == theirs->m_Name;
}

CString CDeviceFilterEntry::GetTypeText() const
{
    return m_AllTypes ? Str(IDS_ALL_TYPES) : m_Type;
}

CString CDeviceFilterEntry::GetNameText() const
{
    return m_AllNames ? Str(IDS_ALL_NAMES) : m_Name;
}

CString CDeviceFilterEntry::GetStatusText() const
{
    return Str(m_Hide ? IDS_HIDE : IDS_SHOW);
}

void CDeviceFilterEntry::GetRecord(NBP_FILTER_RECORD* record, const CPortAliasList* aliases) const
{
    if (!record) {
        return;
    }
    // Clearing the whole record first leaves no old bytes in it, whatever the caller's buffer
    // held.
    std::memset(record, 0, sizeof *record);
    record->number = 0;
    PutRecordFieldText(record->firstPort, sizeof record->firstPort, RecordPortName(m_OtherPort, aliases),
                       kRecordTextChars);
    PutRecordFieldText(record->secondPort, sizeof record->secondPort, RecordPortName(m_OwnPort, aliases),
                       kRecordTextChars);
    record->show = m_Hide == 0 ? 1 : 0;
    // The flag wins over the stored text: with m_AllNames set, "=" goes out whatever m_Name holds.
    // The type below works the same way.
    PutRecordFieldText(record->nbpName, sizeof record->nbpName, m_AllNames ? CString(kAll) : m_Name,
                       kRecordTextChars);
    PutRecordFieldText(record->nbpType, sizeof record->nbpType, m_AllTypes ? CString(kAll) : m_Type,
                       kRecordTextChars);
    record->end = 0;
}

// ---- the filters of a port or a user ----

CListEntry* CPortDeviceFiltersEntry::Clone() const
{
    // The copy is given the cloned list, not this entry's pointer, so that the two entries do not
    // share one list.
    CList* filters = m_Filters ? m_Filters->Clone() : nullptr;
    if (IsByName()) {
        return new CPortDeviceFiltersEntry(m_PortName, filters);
    }
    return new CPortDeviceFiltersEntry(m_PortNumber, filters);
}

BOOL CPortDeviceFiltersEntry::IsEqual(const CListEntry* other) const
{
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CPortDeviceFiltersEntry))) {
        return FALSE;
    }
    const auto* theirs = static_cast<const CPortDeviceFiltersEntry*>(other);
    return m_PortNumber == theirs->m_PortNumber && m_Filters && m_Filters->IsEqual(theirs->m_Filters);
}

CString CPortDeviceFiltersEntry::GetFilterDescription() const
{
    int count = GetFilterCount();
    if (count == 1) {
        const auto* only = static_cast<const CDeviceFilterEntry*>(GetFilter(0));
        // The two "all devices" phrases are kept for entries by port number; a single filter of an
        // entry by name is described as one filter, even when it shows or hides all.
        if (!IsByName() && only && only->IsShowAll()) {
            return Str(IDS_ALL_DEVICES_ACCESSIBLE);
        }
        if (!IsByName() && only && only->IsHideAll()) {
            return Str(IDS_ALL_DEVICES_INACCESSIBLE);
        }
        return Str(IDS_ONE_FILTER);
    }
    // Counts other than 1 end here, 0 included, with the number put into the text in place of its
    // %1.
    CString number, text;
    number.Format("%d", count);
    AfxFormatString1(text, IDS_FILTERS, number);
    return text;
}

// ---- the ordered edit list ----

void CDeviceFilterEditList::SetMoveButtons(int upId, int downId)
{
    m_UpId = upId;
    m_DownId = downId;
}

void CDeviceFilterEditList::Move(BOOL up)
{
    if (!AssertValidEditList()) {
        return;
    }
    int row = GetCurSel();
    int target = up ? row - 1 : row + 1;
    // A row that would leave the list stays where it is.
    if (row < 0 || target < 0 || target >= m_ListBox->GetCount()) {
        return;
    }
    // The target needs no correction for the removed row. With rows A, B, C and B selected, moving
    // down aims at row 2; removal leaves A, C, and inserting at 2 gives A, C, B. Moving up aims at
    // row 0 and gives B, A, C.
    CListEntry* moved = nullptr;
    if (!RemoveSelected(FALSE, &moved) || !moved) {
        return;
    }
    if (!InsertEntry(moved, target, FALSE)) {
        // Put back where it was rather than lose it.
        if (!InsertEntry(moved, row, FALSE)) {
            // Neither insertion took the entry, so it belongs to no list and is freed here.
            delete moved;
        }
        return;
    }
    m_ListBox->SetCurSel(target);
    UpdateCount();
}

void CDeviceFilterEditList::MoveUp()
{
    Move(TRUE);
    // Move changes the selection but not the buttons, so they are set afterwards, when the row may
    // have become the first or last.
    UpdateButtons(TRUE);
}

void CDeviceFilterEditList::MoveDown()
{
    Move(FALSE);
    UpdateButtons(TRUE);
}

BOOL CDeviceFilterEditList::FindEntry(CListEntry* entry, int* row)
{
    int found = -1;
    if (entry && AssertValidEditList()) {
        // The search stops at the first match, so of equal filters the topmost row is reported;
        // without a match the row stays -1.
        for (int r = 0; r < m_ListBox->GetCount() && found < 0; ++r) {
            const auto* held = reinterpret_cast<const CListEntry*>(m_ListBox->GetItemData(r));
            if (held && held->IsEqual(entry)) {
                found = r;
            }
        }
    }
    if (row) {
        *row = found;
    }
    return found >= 0;
}

void CDeviceFilterEditList::UpdateButtons(BOOL enable)
{
    CEditList::UpdateButtons(enable);
    if (!AssertValidEditList()) {
        return;
    }
    int row = GetCurSel();
    int rows = m_ListBox->GetCount();
    // The base class has already set its own buttons; these two also depend on the row. Of three
    // rows, row 0 can only go down, row 2 only up and row 1 both ways; with no selection (-1) both
    // are disabled.
    if (HWND up = m_UpId == -1 ? nullptr : ::GetDlgItem(m_ParentWnd, m_UpId)) {
        ::EnableWindow(up, enable && row > 0);
    }
    if (HWND down = m_DownId == -1 ? nullptr : ::GetDlgItem(m_ParentWnd, m_DownId)) {
        ::EnableWindow(down, enable && row >= 0 && row < rows - 1);
    }
}
