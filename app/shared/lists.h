// Typed arrays of list entries: in arrival order (CList), in compare order (CSortedList)
// and in index order (CIndexedList), owning their entries or not.
#pragma once
#include "app/shared/listentry.h"
#include "platform/ui/framework/collections.h"

class CComboBox;
class CListBox;

// AddEntry's answer for a NULL entry or one of the wrong kind; kept apart from -1, which
// a sorted list answers for an entry it already holds (at position 0 for the indexed list).
constexpr int LIST_BAD_ENTRY = -32768;

class CList : public CObArray {
    DECLARE_DYNAMIC(CList)
public:
    explicit CList(BOOL ownsEntries = TRUE) : m_OwnsEntries(ownsEntries) {}
    ~CList() override;

    // The position of the new entry; LIST_BAD_ENTRY for NULL.
    virtual int AddEntry(CListEntry* entry);
    // Adds each entry's list text in order (stopping at a NULL slot, skipping empty
    // texts and, without allowDuplicates, texts the control already holds).
    virtual void FillComboBox(CComboBox* combo, UINT_PTR context, BOOL allowDuplicates) const;
    virtual void FillListBox(CListBox* list, UINT_PTR context, BOOL allowDuplicates) const;
    virtual BOOL IsEqual(const CList* other) const;
    virtual BOOL IsNotEqual(const CList* other) const;

    // NULL for a position outside the array.
    CListEntry* GetEntry(int position) const;
    int GetCount() const { return static_cast<int>(GetSize()); }
    // Removes and deletes every entry, last to first.
    void DeleteAll();
    // A new owning list of clones of every entry, in order.
    CList* Clone() const;
    BOOL GetOwnsEntries() const { return m_OwnsEntries; }

private:
    BOOL m_OwnsEntries;
};

class CSortedList : public CList {
    DECLARE_DYNAMIC(CSortedList)
public:
    explicit CSortedList(BOOL allowDuplicates = FALSE, BOOL ownsEntries = TRUE)
        : CList(ownsEntries), m_AllowDuplicates(allowDuplicates)
    {
    }
    // In front of the first entry it is not greater than; -1 for an equal entry when
    // duplicates are not allowed (nothing is added).
    int AddEntry(CListEntry* entry) override;
    BOOL GetAllowDuplicates() const { return m_AllowDuplicates; }
    void SetAllowDuplicates(BOOL allow) { m_AllowDuplicates = allow; }

private:
    BOOL m_AllowDuplicates;
};

// A list of CIndexedListEntry. Kept sorted, an entry whose index is already held is not
// added: the answer is minus one more than the held entry's position, and with
// replacing on the new entry takes its place (the old one is the caller's to delete).
class CIndexedList : public CList {
    DECLARE_DYNAMIC(CIndexedList)
public:
    explicit CIndexedList(BOOL keepSorted = TRUE, BOOL replaceSameIndex = FALSE, BOOL ownsEntries = TRUE)
        : CList(ownsEntries), m_KeepSorted(keepSorted), m_ReplaceSameIndex(replaceSameIndex)
    {
    }
    int AddEntry(CListEntry* entry) override;
    // The entry with that index and its position; NULL and -1 when none has it.
    virtual CIndexedListEntry* FindByIndex(WORD index, int* position = nullptr) const;
    // 1 for an empty list, else one more than the highest index.
    virtual WORD GetNextFreeIndex() const;

    void ClearUseCounts();
    void IncrementUseCount(WORD index);
    // Removes (and, when owning, deletes) every entry that nothing uses.
    void RemoveUnused();

private:
    CIndexedListEntry* IndexedAt(int position) const;

    BOOL m_KeepSorted;
    BOOL m_ReplaceSameIndex;
};
