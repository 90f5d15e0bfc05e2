// The typed lists: appending, sorted and indexed insertion, filling controls, cloning.
#include "app/shared/lists.h"

#include "platform/ui/framework/framework.h"

#include <algorithm>

// The framework's CObArray has no class record of its own: CList joins the tree at CObject.
IMPLEMENT_DYNAMIC(CList, CObject)
IMPLEMENT_DYNAMIC(CSortedList, CList)
IMPLEMENT_DYNAMIC(CIndexedList, CList)

CList::~CList()
{
    // The base array frees only its slots, so an owning list must delete the entries here. A list
    // that does not own them leaves them to whoever does.
    if (m_OwnsEntries) {
        DeleteAll();
    }
}

int CList::AddEntry(CListEntry* entry)
{
    if (!entry) {
        return LIST_BAD_ENTRY;
    }
    return static_cast<int>(Add(entry));
}

CListEntry* CList::GetEntry(int position) const
{
    if (position < 0 || position >= GetCount()) {
        return nullptr;
    }
    return static_cast<CListEntry*>(GetAt(position));
}

void CList::DeleteAll()
{
    // This runs whether or not the list owns its entries. Going from the end means RemoveAt has
    // nothing to shift, and emptying the slot before the delete keeps a dead pointer from ever
    // standing in the array.
    for (int i = GetCount() - 1; i >= 0; --i) {
        CObject* entry = GetAt(i);
        RemoveAt(i);
        delete entry;
    }
}

CList* CList::Clone() const
{
    // The copy is a plain CList even when this list is sorted or indexed, so the order is carried
    // over but not the insertion rules. NULL slots and entries whose Clone answers NULL are left
    // out, which can make the copy shorter than the source.
    auto* copy = new CList(TRUE);
    for (int i = 0; i < GetCount(); ++i) {
        CListEntry* entry = GetEntry(i);
        CListEntry* clone = entry ? entry->Clone() : nullptr;
        if (clone) {
            copy->Add(clone);
        }
    }
    return copy;
}

BOOL CList::IsEqual(const CList* other) const
{
    if (!other || other->GetCount() != GetCount()) {
        return FALSE;
    }
    for (int i = 0; i < GetCount(); ++i) {
        CListEntry* mine = GetEntry(i);
        CListEntry* theirs = other->GetEntry(i);
        // One shared pointer, or NULL on both sides, counts as equal without a comparison. The
        // NULL tests stand before IsNotEqual so that it is never called on or with a NULL entry.
        if (mine != theirs && (!mine || !theirs || mine->IsNotEqual(theirs))) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CList::IsNotEqual(const CList* other) const
{
    return !IsEqual(other);
}

namespace {

// One fill for combo and list boxes: they differ only in their message numbers.
struct FillMessages {
    UINT add;
    UINT findExact;
};

void FillControl(const CList& list, CWnd* control, const FillMessages& m, UINT_PTR context, BOOL allowDuplicates)
{
    // A control object whose window is not created yet has no handle to send messages to, so the
    // fill does nothing.
    if (!control || !control->m_hWnd) {
        return;
    }
    for (int i = 0; i < list.GetCount(); ++i) {
        CObject* object = list.GetAt(i);
        if (!object) {
            break;
        }
        // The underlying array can hold any CObject, so the kind is checked before the cast; a
        // foreign object is passed over and the fill goes on.
        if (!object->IsKindOf(RUNTIME_CLASS(CListEntry))) {
            continue;
        }
        // No entry kind draws its own row, so no device context is handed over.
        CString text = static_cast<CListEntry*>(object)->GetListText(nullptr, context);
        if (text.IsEmpty()) {
            continue;
        }
        // The pointer leads into the local text, which is good for this pass only. SendMessage
        // returns after the message is handled, so the text outlives both calls.
        LPARAM lText = reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text));
        // Starting from -1 searches the whole control, and a negative answer means the text was
        // not found. The exact-find messages ignore case, so without duplicates "lobby" is not
        // added after "Lobby".
        if (allowDuplicates || control->SendMessage(m.findExact, static_cast<WPARAM>(-1), lText) < 0) {
            control->SendMessage(m.add, 0, lText);
        }
    }
}

} // namespace

void CList::FillComboBox(CComboBox* combo, UINT_PTR context, BOOL allowDuplicates) const
{
    FillControl(*this, combo, { CB_ADDSTRING, CB_FINDSTRINGEXACT }, context, allowDuplicates);
}

void CList::FillListBox(CListBox* list, UINT_PTR context, BOOL allowDuplicates) const
{
    FillControl(*this, list, { LB_ADDSTRING, LB_FINDSTRINGEXACT }, context, allowDuplicates);
}

int CSortedList::AddEntry(CListEntry* entry)
{
    if (!entry) {
        TRACE("CSortedList::AddEntry - attempt to add NULL entry\n");
        ASSERT(FALSE);
        return LIST_BAD_ENTRY;
    }
    int p = 0;
    // The walk stops at the first entry that is not smaller, so with duplicates allowed a new
    // entry lands in front of its equals. In a list A, C the entry B stops at 1 and is inserted
    // there; a second C also stops at 1 and is then caught by the equality test.
    while (p < GetCount() && entry->IsGreater(GetEntry(p))) {
        ++p;
    }
    if (p < GetCount() && !m_AllowDuplicates && entry->IsEqual(GetEntry(p))) {
        // The refused entry is neither stored nor deleted, so it stays with the caller.
        return -1;
    }
    InsertAt(p, entry);
    return p;
}

CIndexedListEntry* CIndexedList::IndexedAt(int position) const
{
    return static_cast<CIndexedListEntry*>(GetEntry(position));
}

int CIndexedList::AddEntry(CListEntry* entry)
{
    if (!entry || !entry->IsKindOf(RUNTIME_CLASS(CIndexedListEntry))) {
        TRACE("CIndexedList::AddEntry - Attempt to add NULL or non-CindexedListEntry object.\n");
        ASSERT(FALSE);
        return LIST_BAD_ENTRY;
    }
    // Without sorting, entries are appended with no look at their index, so the same index can
    // occur twice.
    if (!m_KeepSorted || GetCount() == 0) {
        return static_cast<int>(Add(entry));
    }
    // Entries hold distinct indices in rising order, so an entry at a position beyond the
    // index sought has a larger index: the search starts there and walks to the front.
    WORD index = static_cast<CIndexedListEntry*>(entry)->GetIndex();
    // With indices 2, 5, 9 held, adding 7 starts at min(8, 3) = 3, steps back over 9 and inserts
    // at 2. Adding 5 stops at 2 as well, finds 5 at position 1 and answers -2. The shortcut
    // depends on the order staying intact, so the index of a held entry must not be changed
    // through SetIndex in a sorted list.
    int p = std::min(static_cast<int>(index) + 1, GetCount());
    while (p >= 1 && IndexedAt(p - 1)->GetIndex() > index) {
        --p;
    }
    if (p >= 1 && IndexedAt(p - 1)->GetIndex() == index) {
        // SetAt overwrites the only pointer this list has to the old entry, and the answer is the
        // same whether or not a replacement took place. A caller that must delete the old entry
        // has to fetch it beforehand.
        if (m_ReplaceSameIndex) {
            SetAt(p - 1, entry);
        }
        return -p;
    }
    InsertAt(p, entry);
    return p;
}

CIndexedListEntry* CIndexedList::FindByIndex(WORD index, int* position) const
{
    int found = -1;
    if (m_KeepSorted) {
        // This is the same starting bound as in AddEntry, less one to make it a position. For an
        // empty list it gives -1, so the walk and the test after it are both skipped.
        int p = std::min(static_cast<int>(index) + 1, GetCount()) - 1;
        while (p >= 0 && IndexedAt(p)->GetIndex() > index) {
            --p;
        }
        if (p >= 0 && IndexedAt(p)->GetIndex() == index) {
            found = p;
        }
    } else {
        // Nothing is known about the order here, so the scan runs from the front and the first of
        // several equal indices wins.
        for (int p = 0; p < GetCount() && found < 0; ++p) {
            if (IndexedAt(p)->GetIndex() == index) {
                found = p;
            }
        }
    }
    if (position) {
        *position = found;
    }
    return found < 0 ? nullptr : IndexedAt(found);
}

WORD CIndexedList::GetNextFreeIndex() const
{
    if (GetCount() == 0) {
        return 1;
    }
    if (m_KeepSorted) {
        // Rising order puts the highest index last. Gaps are not filled: 1, 2, 9 gives 10.
        return static_cast<WORD>(IndexedAt(GetCount() - 1)->GetIndex() + 1);
    }
    WORD highest = 0;
    for (int p = 0; p < GetCount(); ++p) {
        highest = std::max(highest, IndexedAt(p)->GetIndex());
    }
    return static_cast<WORD>(highest + 1);
}

void CIndexedList::ClearUseCounts()
{
    // Clearing the counts, calling IncrementUseCount for each index still referred to and then
    // calling RemoveUnused drops the entries nobody refers to.
    for (int p = 0; p < GetCount(); ++p) {
        IndexedAt(p)->ClearUseCount();
    }
}

void CIndexedList::IncrementUseCount(WORD index)
{
    if (CIndexedListEntry* entry = FindByIndex(index)) {
        entry->IncrementUseCount();
    }
}

void CIndexedList::RemoveUnused()
{
    // Running backwards, a removal shifts only entries already examined, so none is skipped.
    // Entries of a list that does not own them are taken out but stay alive.
    for (int p = GetCount() - 1; p >= 0; --p) {
        CIndexedListEntry* entry = IndexedAt(p);
        if (entry->GetUseCount() == 0) {
            RemoveAt(p);
            if (GetOwnsEntries()) {
                delete entry;
            }
        }
    }
}
