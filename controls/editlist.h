// The binding of a typed list to a list box with Add, Replace and Remove buttons, an
// optional edit field and an optional count text. Every row carries its entry as item
// data, so a sorted list box or a row the fill skipped never makes an operation act on
// another entry; the array keeps the rows' order as the list box reports it.
#pragma once
#include "app/shared/lists.h"

class CListBox;
class CWnd;

class CEditList : public CObject {
    DECLARE_DYNAMIC(CEditList)
public:
    // -1 for a control that does not exist.
    CEditList(CList* list, CListBox* listBox, int addId = -1, int replaceId = -1, int removeId = -1,
              int countId = -1, int editId = -1);
    ~CEditList() override = default;

    virtual BOOL AddEntry(CListEntry* entry, BOOL updateCount = TRUE);
    virtual int GetCurSel();
    // The selected row's entry (NULL without a selection), or a clone of it.
    virtual CListEntry* GetSelectedEntry(int* row = nullptr, BOOL clone = FALSE);
    virtual BOOL InsertEntry(CListEntry* entry, int row, BOOL updateCount = TRUE);
    virtual BOOL FindEntry(CListEntry* entry, int* row);
    // The removed entry is handed back through removed (the caller deletes it).
    virtual BOOL RemoveSelected(BOOL updateCount = TRUE, CListEntry** removed = nullptr);
    virtual BOOL ReplaceEntry(CListEntry* entry, int row = -1);
    virtual CList* SetList(CList* list, BOOL deleteOld = FALSE);
    virtual void RefreshItem(int row = -1);
    virtual void EnableAddButton(BOOL enable);
    virtual void UpdateButtons(BOOL enable);
    virtual void EnableWindow(BOOL enable);
    virtual void EnableRemoveButton(BOOL enable);
    virtual void FillListBox();
    virtual BOOL CanAdd();
    virtual void UpdateCount();
    virtual BOOL AddWithMessages(CListEntry* entry);
    virtual void RemoveWithConfirm();
    virtual void OnSelChange();
    virtual void SetFocus();
    virtual BOOL AssertValidEditList();

    void SetButtonIds(int addId, int replaceId, int removeId);
    void SetEntryTypeNames(int singularId, int pluralId);
    void SetEditField(int editId, BOOL clearAfterAdd = TRUE);
    void SetDuplicateFlags(BOOL allowDuplicates, BOOL exactSearch);
    void SetContext(UINT_PTR context) { m_Context = context; }
    void SetHeader(int headerId, UINT stringId);
    void SetTabStops(int count, const int* stops);
    CString GetEntryTypeName(BOOL plural);
    CList* GetList() const { return m_List; }

protected:
    CList* m_List;
    CListBox* m_ListBox;
    HWND m_ParentWnd = nullptr;

private:
    HWND ListWnd() const;
    HWND Control(int id) const;
    LRESULT ListMessage(UINT msg, WPARAM wParam, LPARAM lParam) const;
    CListEntry* EntryAt(int row) const;
    int ArrayPosition(const CListEntry* entry) const;
    // Adds (row -1) or inserts the row with the entry's list text and item data.
    int PutRow(CListEntry* entry, int row);
    void ShowDuplicate(UINT stringId, CListEntry* entry);

    int m_CountId;
    int m_HeaderId = -1;
    int m_AddId;
    int m_ReplaceId;
    int m_RemoveId;
    int m_EditId;
    BOOL m_ClearAfterAdd = TRUE;
    int m_SingularId = -1;
    int m_PluralId = -1;
    UINT_PTR m_Context = 0;
    BOOL m_AllowDuplicates = FALSE;
    BOOL m_ExactSearch = FALSE;
};

// An edit list that holds at most a given number of entries: Add is disabled at the cap.
class CMaxEntriesEditList : public CEditList {
    DECLARE_DYNAMIC(CMaxEntriesEditList)
public:
    CMaxEntriesEditList(int maxEntries, CList* list, CListBox* listBox, int addId = -1, int replaceId = -1,
                        int removeId = -1, int countId = -1, int editId = -1)
        : CEditList(list, listBox, addId, replaceId, removeId, countId, editId), m_MaxEntries(maxEntries)
    {
    }
    BOOL AddEntry(CListEntry* entry, BOOL updateCount = TRUE) override;
    void EnableAddButton(BOOL enable) override;
    int GetMaxEntries() const { return m_MaxEntries; }

private:
    int m_MaxEntries;
};
