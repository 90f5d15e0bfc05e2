// A router's AppleTalk zone table (one entry per zone and network range, ordered by range
// and name), the multiple-choice zone chooser over it, and the zone-name entry of the
// routing window's zone list.
#pragma once
#include "app/shared/lists.h"
#include "controls/selectiondialogs.h"
#include "msglib/records_info.h"

class CATZoneTableEntry : public CListEntry {
    DECLARE_DYNAMIC(CATZoneTableEntry)
public:
    CATZoneTableEntry(const CString& name, WORD networkStart, WORD networkEnd, WORD valid)
        : m_Name(name), m_NetworkStart(networkStart), m_NetworkEnd(networkEnd), m_Valid(valid)
    {
    }
    // Valid when the record's status is 1; a NULL record gives an empty entry.
    explicit CATZoneTableEntry(const ZoneRecord* record);

    // By range start, then range end, then name; 0 only for equal entries. Entries that
    // differ only in the valid flag are never equal and never greater than each other.
    short Compare(const CListEntry* other) const override;
    CListEntry* Clone() const override;
    CString GetText(UINT_PTR context) const override;

    CString GetZoneName() const { return m_Name; }
    WORD GetNetworkStart() const { return m_NetworkStart; }
    WORD GetNetworkEnd() const { return m_NetworkEnd; }
    WORD IsValid() const { return m_Valid; }

private:
    CString m_Name;
    WORD m_NetworkStart;
    WORD m_NetworkEnd;
    WORD m_Valid;
};

// The zone table of one router in Compare order, duplicates allowed; owns its entries. Its
// Compare is not a strict weak order, so the table keeps the sorted list's ordered insert.
class CATZoneTable : public CSortedList {
    DECLARE_DYNAMIC(CATZoneTable)
public:
    CATZoneTable() : CSortedList(TRUE, TRUE) {}
    // A zone of several ranges is listed once.
    void FillComboBox(CComboBox* combo, UINT_PTR context, BOOL allowDuplicates) const override;
    void FillListBox(CListBox* list, UINT_PTR context, BOOL allowDuplicates) const override;
    // The entry whose range starts at the network, or NULL. The position walks forward, so
    // that probing rising network numbers with one position reads the table once; a position
    // at or past the end reads nothing and stays at the count.
    CATZoneTableEntry* FindByNetwork(WORD network, int& position) const;
};

// The chooser of zones: every zone name of a table (any list of CATZoneTableEntry) once.
class CZoneSelectionDialog : public CMultiSelectionListDialog {
public:
    CZoneSelectionDialog(const CList* zoneTable, UINT captionId, UINT promptId, CWnd* parent)
        : CMultiSelectionListDialog(captionId, promptId, parent), m_ZoneTable(zoneTable)
    {
    }
    void FillListBox() override;

private:
    const CList* m_ZoneTable;
};

class CZoneListEntry : public CListEntry {
public:
    explicit CZoneListEntry(const CString& name) : m_Name(name) {}
    CZoneListEntry(const CZoneListEntry& other) : CListEntry(), m_Name(other.m_Name) {}
    CListEntry* Clone() const override;
    CString GetText(UINT_PTR context) const override;
    // The other entry's text equals the name exactly, whatever kind of entry it is.
    BOOL IsEqual(const CListEntry* other) const override;

private:
    CString m_Name;
};
