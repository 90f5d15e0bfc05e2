// AppleTalk zone filtering in memory: the shared zone names (by index), the entry that holds
// the filters of one port or one dial-in user, the zone filter with its mode, and a
// port-ordered list of such entries; with their conversion to and from the library's list
// records of a user-list transfer.
#pragma once
#include <cstddef>

#include "app/shared/lists.h"
#include "msglib/documents.h"

class CPortAliasList;

class CZoneNameEntry : public CIndexedListEntry {
    DECLARE_DYNAMIC(CZoneNameEntry)
public:
    CZoneNameEntry(const CString& name, WORD index) : CIndexedListEntry(index), m_Name(name) {}
    // A NULL record gives an empty name and index 0.
    explicit CZoneNameEntry(const ZONE_NAME_RECORD* record);

    CListEntry* Clone() const override;
    CString GetText(UINT_PTR context) const override;
    // The same name (letter case counts) and the same index.
    BOOL IsEqual(const CListEntry* other) const override;

    CString GetName() const { return m_Name; }
    // The record cleared, then the index and the name (at most 32 characters).
    void WriteRecord(ZONE_NAME_RECORD* record) const;

private:
    CString m_Name;
};

// Sorted by index; an entry added with an index already held replaces that entry, which is
// deleted (the list owns its entries).
class CZoneNameList : public CIndexedList {
    DECLARE_DYNAMIC(CZoneNameList)
public:
    CZoneNameList() : CIndexedList(TRUE, TRUE, TRUE) {}
    int AddEntry(CListEntry* entry) override;
    virtual CZoneNameList* Clone() const;

    // Empty when no entry has the index.
    CString GetZoneName(WORD index) const;
    // The index of the first entry with exactly that name; -1 when none.
    int FindIndexByName(const CString& name) const;
};

// One zone of a filter, by its index into the zone names; the list's context value is the
// CZoneNameList that gives the names.
class CZoneNameIndexEntry : public CListEntry {
    DECLARE_DYNAMIC(CZoneNameIndexEntry)
public:
    explicit CZoneNameIndexEntry(WORD index) : m_Index(index) {}
    CListEntry* Clone() const override;
    CString GetText(UINT_PTR context) const override;
    BOOL IsEqual(const CListEntry* other) const override;
    WORD GetIndex() const { return m_Index; }

private:
    WORD m_Index;
};

// The filters of one port (by port type code) or of one dial-in user (by name, port 1).
// The entry owns its filter list.
class CPortFiltersEntry : public CListEntry {
    DECLARE_DYNAMIC(CPortFiltersEntry)
public:
    // Without a list an empty owning one is made.
    explicit CPortFiltersEntry(WORD portNumber, CList* filters = nullptr);
    explicit CPortFiltersEntry(const CString& portName, CList* filters = nullptr);
    ~CPortFiltersEntry() override;
    CPortFiltersEntry(const CPortFiltersEntry&) = delete;
    CPortFiltersEntry& operator=(const CPortFiltersEntry&) = delete;

    // The port's name, a tab, the filter description.
    CString GetText(UINT_PTR context) const override;
    virtual CString GetFilterDescription() const = 0;

    BOOL IsByName() const { return m_Kind == kByName; }
    WORD GetPortNumber() const { return m_PortNumber; }
    CString GetPortName() const { return m_PortName; }
    CList* GetFilters() const { return m_Filters; }
    // NULL outside 0 to count - 1.
    CListEntry* GetFilter(int position) const;
    int GetFilterCount() const { return m_Filters ? m_Filters->GetCount() : 0; }

protected:
    static constexpr WORD kByNumber = 0;
    static constexpr WORD kByName = 1;
    WORD m_Kind;
    WORD m_PortNumber;
    CString m_PortName;
    CList* m_Filters;
};

// Zone filter modes, as the dialog's mode combo lists them.
enum : WORD {
    ZONES_ALL_ACCESSIBLE = 0,
    ZONES_ALL_INACCESSIBLE = 1,
    ZONES_LISTED_ACCESSIBLE = 2,
    ZONES_LISTED_INACCESSIBLE = 3,
};

// A zone filter: its mode and the zones it lists (CZoneNameIndexEntry).
class CPortZonesFilterEntry : public CPortFiltersEntry {
    DECLARE_DYNAMIC(CPortZonesFilterEntry)
public:
    CPortZonesFilterEntry(WORD portNumber, WORD mode, CList* filters = nullptr)
        : CPortFiltersEntry(portNumber, filters), m_Mode(mode)
    {
    }
    CPortZonesFilterEntry(const CString& portName, WORD mode, CList* filters = nullptr)
        : CPortFiltersEntry(portName, filters), m_Mode(mode)
    {
    }
    // A received record: keyed by the port its name gives (port 2 for a NULL record).
    CPortZonesFilterEntry(const ZONE_FILTER_RECORD* record, const CPortAliasList* aliases);

    CListEntry* Clone() const override;
    // The same mode, port number and zones; kind and name are not compared.
    BOOL IsEqual(const CListEntry* other) const override;
    CString GetFilterDescription() const override;

    WORD GetMode() const { return m_Mode; }
    void SetMode(WORD mode) { m_Mode = mode; }
    // The bytes GetRecord writes: the record with one index per zone.
    std::size_t GetRecordSize() const { return ZoneFilterSize(static_cast<std::size_t>(GetFilterCount())); }
    // Writes GetRecordSize() bytes: index 0, the port's name, accessible, the zone indices.
    void GetRecord(ZONE_FILTER_RECORD* record, const CPortAliasList* aliases) const;
    // Counts each zone of the filter as a use of its name; answers the number of zones.
    int CountZoneUses(CIndexedList* zoneNames) const;

private:
    WORD m_Mode;
};

// Port filter entries in ascending port order, one per port; owns its entries.
class CPortFiltersList : public CList {
    DECLARE_DYNAMIC(CPortFiltersList)
public:
    CPortFiltersList() : CList(TRUE) {}
    // The position given; -1 for NULL, another kind of entry, or a port already held.
    int AddEntry(CListEntry* entry) override;
    virtual CPortFiltersList* Clone() const;
    virtual CPortFiltersEntry* FindByPort(WORD portNumber) const;
};
