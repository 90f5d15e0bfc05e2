// The edit list: rows, entries and buttons kept in step, with the duplicate and remove
// prompts.
#include "controls/editlist.h"

#include "platform/ui/framework/framework.h"

#include <algorithm>

// Keeps a list box and an array of entries in step and sets the Add, Replace and Remove buttons to
// match. Each row carries its entry's pointer as item data, and the array is searched by that
// pointer, because row numbers and array positions can differ. Changes go to both sides: PutRow
// writes the row, then the array takes the entry, and the count is shown from the array. Methods
// that touch the list box first pass AssertValidEditList or a row check that does. The versions
// with messages wrap the silent ones and add validation, prompts and the button update.
IMPLEMENT_DYNAMIC(CEditList, CObject)
IMPLEMENT_DYNAMIC(CMaxEntriesEditList, CEditList)

namespace {

constexpr UINT IDS_ENTRY_EXISTS_ADD = 4004;
constexpr UINT IDS_ENTRY_EXISTS_REPLACE = 4005;
constexpr UINT IDS_ENTRY = 4006;
constexpr UINT IDS_ENTRIES = 4007;
constexpr UINT IDS_CONFIRM_REMOVE = 4008;
constexpr UINT IDS_THAT_ENTRY_EXISTS = 4009;

} // namespace

CEditList::CEditList(CList* list, CListBox* listBox, int addId, int replaceId, int removeId, int countId, int editId)
    : m_List(list)
    , m_ListBox(listBox)
    , m_CountId(countId)
    , m_AddId(addId)
    , m_ReplaceId(replaceId)
    , m_RemoveId(removeId)
    , m_EditId(editId)
{
    // The list box may have no window yet when the object is built; the parent is then looked up
    // at the first validity check.
    if (HWND lb = ListWnd()) {
        m_ParentWnd = ::GetParent(lb);
    }
}

HWND CEditList::ListWnd() const
{
    return m_ListBox ? m_ListBox->m_hWnd : nullptr;
}

HWND CEditList::Control(int id) const
{
    // An id of -1 stands for a control the dialog doesn't have. Callers test for null and leave
    // out that step, so each button and field is optional.
    return id == -1 || !m_ParentWnd ? nullptr : ::GetDlgItem(m_ParentWnd, id);
}

LRESULT CEditList::ListMessage(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(ListWnd(), msg, wParam, lParam);
}

// Needed before m_List or the list box is used. It also finds the parent window late, so it can
// change the object and must run before Control is expected to find anything.
BOOL CEditList::AssertValidEditList()
{
    if (!m_List) {
        TRACE("CEditList::AssertValidEditList - m_List is NULL and we were going to try to use it.");
        ASSERT(FALSE);
        return FALSE;
    }
    if (!ListWnd()) {
        TRACE("CEditList::AssertValidEditList - m_ListBox is NULL and we were going to try to use it.");
        ASSERT(FALSE);
        return FALSE;
    }
    if (!m_ParentWnd) {
        m_ParentWnd = ::GetParent(ListWnd());
    }
    if (!m_ParentWnd) {
        TRACE("CEditList::AssertValidEditList - m_ParentWnd is NULL and we may try to use it.");
        ASSERT(FALSE);
        return FALSE;
    }
    return TRUE;
}

CListEntry* CEditList::EntryAt(int row) const
{
    if (row < 0) {
        return nullptr;
    }
    // LB_ERR comes back for a row past the end, so callers may pass any row and need only test for
    // null.
    LRESULT data = ListMessage(LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<CListEntry*>(data);
}

// Compares pointers, not texts, so of two entries with the same text the right one is found.
int CEditList::ArrayPosition(const CListEntry* entry) const
{
    for (int i = 0; i < m_List->GetCount(); ++i) {
        if (m_List->GetAt(i) == entry) {
            return i;
        }
    }
    return -1;
}

// A negative row uses LB_ADDSTRING, where a sorted list box picks the place itself; otherwise
// LB_INSERTSTRING puts the text exactly at row without sorting. The answer is where the row
// landed, or negative when the list box refused it, so callers have to use it and not the row they
// asked for.
int CEditList::PutRow(CListEntry* entry, int row)
{
    // No entry kind draws its own row, so no device context is handed over.
    CString text = entry->GetListText(nullptr, m_Context);
    LPARAM lText = reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text));
    int at = static_cast<int>(row < 0 ? ListMessage(LB_ADDSTRING, 0, lText)
                                      : ListMessage(LB_INSERTSTRING, static_cast<WPARAM>(row), lText));
    if (at >= 0) {
        ListMessage(LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
    }
    return at;
}

// On FALSE the entry is in neither the list box nor the array and still belongs to the caller; on
// TRUE the list holds the pointer itself, not a copy.
BOOL CEditList::AddEntry(CListEntry* entry, BOOL updateCount)
{
    if (!entry || !AssertValidEditList()) {
        return FALSE;
    }
    int found = -1;
    if (!m_AllowDuplicates && FindEntry(entry, &found)) {
        return FALSE;
    }
    int row = PutRow(entry, -1);
    if (row < 0) {
        return FALSE;
    }
    // The array follows the place the list box chose. The limit keeps the index valid when there
    // are more rows than array entries: row 5 with 3 entries inserts at 3.
    m_List->InsertAt(std::min(row, m_List->GetCount()), entry);
    ListMessage(LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    if (updateCount) {
        UpdateCount();
    }
    return TRUE;
}

// Unlike AddEntry, this looks for no duplicate and leaves the selection as it is.
BOOL CEditList::InsertEntry(CListEntry* entry, int row, BOOL updateCount)
{
    if (!entry || !AssertValidEditList()) {
        return FALSE;
    }
    int at = PutRow(entry, row);
    if (at < 0) {
        return FALSE;
    }
    m_List->InsertAt(std::min(at, m_List->GetCount()), entry);
    if (updateCount) {
        UpdateCount();
    }
    return TRUE;
}

BOOL CEditList::FindEntry(CListEntry* entry, int* row)
{
    int found = -1;
    if (entry && AssertValidEditList()) {
        CString text = entry->GetDisplayText(m_Context, nullptr);
        // Starting at -1 searches from the first row. LB_FINDSTRING accepts a row that merely
        // begins with the text, so "AB" finds "ABC"; the exact search needs the whole text.
        // Neither looks at case.
        found = static_cast<int>(ListMessage(m_ExactSearch ? LB_FINDSTRINGEXACT : LB_FINDSTRING,
                                             static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text))));
        found = found < 0 ? -1 : found;
    }
    if (row) {
        *row = found;
    }
    return found >= 0;
}

int CEditList::GetCurSel()
{
    if (!AssertValidEditList()) {
        return -1;
    }
    LRESULT sel = ListMessage(LB_GETCURSEL, 0, 0);
    return sel < 0 ? -1 : static_cast<int>(sel);
}

CListEntry* CEditList::GetSelectedEntry(int* row, BOOL clone)
{
    int sel = GetCurSel();
    if (row) {
        *row = sel;
    }
    CListEntry* entry = EntryAt(sel);
    // Without clone the caller gets the pointer the list still holds, which a later replace or
    // remove with deletion makes invalid.
    return entry && clone ? entry->Clone() : entry;
}

// Takes the entry out of both sides but doesn't delete it. The caller receives it through removed
// and is then the one to free it.
BOOL CEditList::RemoveSelected(BOOL updateCount, CListEntry** removed)
{
    if (removed) {
        *removed = nullptr;
    }
    int sel = GetCurSel();
    if (sel < 0) {
        return FALSE;
    }
    // Read before the row is deleted, since the item data goes with the row.
    CListEntry* entry = EntryAt(sel);
    ListMessage(LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
    int at = ArrayPosition(entry);
    if (at >= 0) {
        m_List->RemoveAt(at);
    }
    int rows = static_cast<int>(ListMessage(LB_GETCOUNT, 0, 0));
    if (rows > 0) {
        // Selects the row that moved up, or the new last one. With three rows, removing row 2
        // selects min(2, 1) = 1, and removing row 0 selects row 0 again.
        ListMessage(LB_SETCURSEL, static_cast<WPARAM>(std::min(sel, rows - 1)), 0);
    }
    if (updateCount) {
        UpdateCount();
    }
    if (removed) {
        *removed = entry;
    }
    return TRUE;
}

void CEditList::ShowDuplicate(UINT stringId, CListEntry* entry)
{
    CString word = GetEntryTypeName(FALSE);
    CString shown = entry->GetDisplayText(m_Context, nullptr);
    CString text;
    // An entry without display text gets the message that names only its type, as there is nothing
    // to quote.
    if (shown.IsEmpty()) {
        AfxFormatString1(text, IDS_THAT_ENTRY_EXISTS, word);
    } else {
        AfxFormatString2(text, stringId, word, shown);
    }
    AfxMessageBox(text, MB_OK);
}

// On TRUE the old entry has been deleted and the new one is held in its place, so pointers to the
// old one are invalid. On FALSE nothing has changed and the caller keeps the new entry. A row of
// -1 means the selected one.
BOOL CEditList::ReplaceEntry(CListEntry* entry, int row)
{
    if (!entry || !AssertValidEditList()) {
        return FALSE;
    }
    int sel = GetCurSel();
    if (row == -1) {
        row = sel;
    }
    CListEntry* old = EntryAt(row);
    if (!old) {
        return FALSE;
    }
    int found = -1;
    // A match on the row being replaced is no duplicate, so an entry can be edited without
    // changing its text: replacing row 2 is refused when the search finds row 0, but not when it
    // finds row 2.
    if (!m_AllowDuplicates && FindEntry(entry, &found) && found != row) {
        ShowDuplicate(IDS_ENTRY_EXISTS_REPLACE, entry);
        return FALSE;
    }
    int at = ArrayPosition(old);
    if (at >= 0) {
        m_List->SetAt(at, entry);
    }
    // The row must point to the new entry before the old one is deleted, because RefreshItem reads
    // the entry back from the item data.
    ListMessage(LB_SETITEMDATA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(entry));
    delete old;
    RefreshItem(row);
    return TRUE;
}

CList* CEditList::SetList(CList* list, BOOL deleteOld)
{
    // Setting the same list again stops here; otherwise deleteOld would delete the very list that
    // is to be kept.
    if (list == m_List || !AssertValidEditList()) {
        return m_List;
    }
    if (deleteOld) {
        delete m_List;
    }
    m_List = list;
    // The rows still hold pointers to the old list's entries, so they go before the new list fills
    // the box.
    ListMessage(LB_RESETCONTENT, 0, 0);
    if (m_List) {
        FillListBox();
    }
    return m_List;
}

// A list box has no message to change a row's text, so the row is deleted and put back at the same
// place. The entry is fetched first and the selection set again afterwards, since deleting the row
// loses both.
void CEditList::RefreshItem(int row)
{
    if (!AssertValidEditList()) {
        return;
    }
    int sel = GetCurSel();
    if (row == -1) {
        row = sel;
    }
    CListEntry* entry = EntryAt(row);
    if (!entry) {
        return;
    }
    ListMessage(LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    PutRow(entry, row);
    ListMessage(LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

// Adds to whatever rows are there, so SetList empties the box first. A null element ends the
// filling, while objects of another class and entries with empty text are passed over. These stay
// in the array without a row, which is why rows and positions must not be taken for the same
// number.
void CEditList::FillListBox()
{
    if (!AssertValidEditList()) {
        return;
    }
    for (int i = 0; i < m_List->GetCount(); ++i) {
        CObject* object = m_List->GetAt(i);
        if (!object) {
            break;
        }
        if (!object->IsKindOf(RUNTIME_CLASS(CListEntry))) {
            continue;
        }
        auto* entry = static_cast<CListEntry*>(object);
        if (!entry->GetListText(nullptr, m_Context).IsEmpty()) {
            PutRow(entry, -1);
        }
    }
    UpdateCount();
}

void CEditList::UpdateCount()
{
    if (!AssertValidEditList()) {
        return;
    }
    if (HWND count = Control(m_CountId)) {
        CString text;
        // Counts the array, so entries without a row are included.
        text.Format("%d", m_List->GetCount());
        ::SetWindowText(count, text);
    }
}

BOOL CEditList::CanAdd()
{
    HWND edit = Control(m_EditId);
    // Without an edit field there is nothing to wait for, and adding is possible at once.
    return !edit || ::GetWindowTextLength(edit) > 0;
}

// enable is a wish, not an order: TRUE still leaves the button off while the edit field is empty.
void CEditList::EnableAddButton(BOOL enable)
{
    if (HWND add = Control(m_AddId)) {
        ::EnableWindow(add, enable && CanAdd());
    }
}

void CEditList::EnableRemoveButton(BOOL enable)
{
    if (HWND remove = Control(m_RemoveId)) {
        ::EnableWindow(remove, enable && GetCurSel() != -1);
    }
}

void CEditList::UpdateButtons(BOOL enable)
{
    if (!AssertValidEditList()) {
        return;
    }
    EnableAddButton(enable);
    // Replacing and removing both need a selected row, so TRUE leaves their buttons off without
    // one.
    if (HWND replace = Control(m_ReplaceId)) {
        ::EnableWindow(replace, enable && GetCurSel() != -1);
    }
    EnableRemoveButton(enable);
}

void CEditList::EnableWindow(BOOL enable)
{
    if (!AssertValidEditList()) {
        return;
    }
    ::EnableWindow(ListWnd(), enable);
    UpdateButtons(enable);
}

void CEditList::OnSelChange()
{
    UpdateButtons(TRUE);
}

void CEditList::SetFocus()
{
    if (AssertValidEditList()) {
        ::SetFocus(ListWnd());
    }
}

// The entry is validated before the list is touched. After TRUE the list holds it; after FALSE it
// is still the caller's.
BOOL CEditList::AddWithMessages(CListEntry* entry)
{
    if (!entry || !AssertValidEditList() || !entry->Validate(TRUE)) {
        return FALSE;
    }
    if (!AddEntry(entry, TRUE)) {
        ShowDuplicate(IDS_ENTRY_EXISTS_ADD, entry);
        return FALSE;
    }
    // Done before the buttons are updated, so that Add sees the empty field and goes off until
    // something is typed.
    if (m_ClearAfterAdd) {
        if (HWND edit = Control(m_EditId)) {
            ::SetWindowText(edit, "");
            ::SetFocus(edit);
        }
    }
    UpdateButtons(TRUE);
    return TRUE;
}

void CEditList::RemoveWithConfirm()
{
    // Tested before the question, so the user isn't asked to confirm when no row is selected.
    if (!AssertValidEditList() || GetCurSel() < 0) {
        return;
    }
    CString text;
    AfxFormatString1(text, IDS_CONFIRM_REMOVE, GetEntryTypeName(FALSE));
    if (AfxMessageBox(text, MB_OKCANCEL) != IDOK) {
        return;
    }
    CListEntry* removed = nullptr;
    RemoveSelected(TRUE, &removed);
    // RemoveSelected hands the entry over, and this is where it is freed; a null pointer does no
    // harm.
    delete removed;
    UpdateButtons(TRUE);
}

void CEditList::SetButtonIds(int addId, int replaceId, int removeId)
{
    m_AddId = addId;
    m_ReplaceId = replaceId;
    m_RemoveId = removeId;
}

void CEditList::SetEntryTypeNames(int singularId, int pluralId)
{
    m_SingularId = singularId;
    m_PluralId = pluralId;
}

void CEditList::SetEditField(int editId, BOOL clearAfterAdd)
{
    m_EditId = editId;
    m_ClearAfterAdd = clearAfterAdd;
}

void CEditList::SetDuplicateFlags(BOOL allowDuplicates, BOOL exactSearch)
{
    m_AllowDuplicates = allowDuplicates;
    m_ExactSearch = exactSearch;
}

void CEditList::SetHeader(int headerId, UINT stringId)
{
    // Kept even when no text is loaded, because SetTabStops uses it to find the header.
    m_HeaderId = headerId;
    CString text;
    if (headerId != -1 && text.LoadString(stringId) && !text.IsEmpty()) {
        if (HWND header = Control(headerId)) {
            ::SetWindowText(header, text);
        }
    }
}

void CEditList::SetTabStops(int count, const int* stops)
{
    if (!AssertValidEditList()) {
        return;
    }
    ListMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops));
    ::InvalidateRect(ListWnd(), nullptr, TRUE);
    // The header gets the same stops so that its columns line up with the rows. It must be an edit
    // control to understand the message, and SetHeader has to have run before.
    if (HWND header = Control(m_HeaderId)) {
        ::SendMessage(header, EM_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops));
        ::InvalidateRect(header, nullptr, TRUE);
    }
}

// Falls back step by step, so a name is found without both ids. For the plural, a singular "User"
// without a plural string becomes "Users"; with neither, the general word for entries is used.
CString CEditList::GetEntryTypeName(BOOL plural)
{
    CString name;
    if (!plural) {
        if (m_SingularId == -1 || !name.LoadString(static_cast<UINT>(m_SingularId))) {
            name.LoadString(IDS_ENTRY);
        }
        return name;
    }
    if (m_PluralId != -1 && name.LoadString(static_cast<UINT>(m_PluralId))) {
        return name;
    }
    if (m_SingularId != -1 && name.LoadString(static_cast<UINT>(m_SingularId))) {
        return name + "s";
    }
    name.LoadString(IDS_ENTRIES);
    return name;
}

BOOL CMaxEntriesEditList::AddEntry(CListEntry* entry, BOOL updateCount)
{
    BOOL added = CEditList::AddEntry(entry, updateCount);
    // Runs after the add, whatever its result, so that the button is judged by the new count.
    EnableAddButton(TRUE);
    return added;
}

void CMaxEntriesEditList::EnableAddButton(BOOL enable)
{
    // The limit works through the button: with a maximum of 5 it can be on at 4 entries and goes
    // off at 5. The base method still applies its own test of the edit field.
    CEditList::EnableAddButton(enable && m_List && m_List->GetCount() < m_MaxEntries);
}
