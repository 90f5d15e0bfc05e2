// Zone names, zone filters and the port-ordered filter list, and their records.
#include "devices/config/lists/zonefilters.h"

#include <cstring>

#include "app/shared/helpers.h"
#include "devices/config/lists/portalias.h"
#include "devices/config/lists/resources.h"

// Models zone filters as lists of indices into one shared list of zone names, and converts names
// and filters to and from transfer records. A filter entry owns its index list but not the names,
// so showing a zone's text needs the name list passed as context. Record constructors build
// entries from received data; WriteRecord and GetRecord do the reverse into a buffer the caller
// supplies. The port-ordered list keeps one entry per port and relies on its ascending order when
// inserting.
IMPLEMENT_DYNAMIC(CZoneNameEntry, CIndexedListEntry)
IMPLEMENT_DYNAMIC(CZoneNameList, CIndexedList)
IMPLEMENT_DYNAMIC(CZoneNameIndexEntry, CListEntry)
IMPLEMENT_DYNAMIC(CPortFiltersEntry, CListEntry)
IMPLEMENT_DYNAMIC(CPortZonesFilterEntry, CPortFiltersEntry)
IMPLEMENT_DYNAMIC(CPortFiltersList, CList)

namespace {
constexpr int kZoneNameChars = 32;
constexpr int kRecordPortChars = 32; // what the console writes into a record's port name
constexpr WORD kAllPorts = 2;

// A list's entries cloned, in order, into a new list of its own kind (as held, unsorted).
template <class List>
List* ClonesInto(const CList& from, List* copy)
{
    // Uses Add and not AddEntry, so the order is kept as it stands and the replace and duplicate
    // checks are not run again. The new list owns the clones; empty slots are skipped.
    for (int i = 0; i < from.GetCount(); ++i) {
        if (CListEntry* entry = from.GetEntry(i)) {
            copy->Add(entry->Clone());
        }
    }
    return copy;
}
} // namespace

// ---- zone names ----

CZoneNameEntry::CZoneNameEntry(const ZONE_NAME_RECORD* record) : CIndexedListEntry(record ? record->number : 0)
{
    if (record) {
        m_Name = RecordFieldText(record->zoneName, sizeof record->zoneName);
    }
}

CListEntry* CZoneNameEntry::Clone() const
{
    // The index is kept with the name, so filters that refer to it still resolve against a cloned
    // name list.
    return new CZoneNameEntry(m_Name, GetIndex());
}

CString CZoneNameEntry::GetText(UINT_PTR) const
{
    return m_Name;
}

BOOL CZoneNameEntry::IsEqual(const CListEntry* other) const
{
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CZoneNameEntry))) {
        return FALSE;
    }
    const auto* theirs = static_cast<const CZoneNameEntry*>(other);
    return m_Name == theirs->m_Name && GetIndex() == theirs->GetIndex();
}

void CZoneNameEntry::WriteRecord(ZONE_NAME_RECORD* record) const
{
    if (!record) {
        return;
    }
    // Clearing first leaves zeros behind a name shorter than its field, rather than whatever the
    // buffer held.
    std::memset(record, 0, sizeof *record);
    record->number = GetIndex();
    PutRecordFieldText(record->zoneName, sizeof record->zoneName, m_Name, kZoneNameChars);
}

int CZoneNameList::AddEntry(CListEntry* entry)
{
    CIndexedListEntry* replaced = nullptr;
    if (entry && entry->IsKindOf(RUNTIME_CLASS(CIndexedListEntry))) {
        // Looked up before the insert, while the index still leads to the old entry. If index 5
        // holds "A" and "B" arrives with index 5, "A" is remembered here, replaced by the base
        // class and then deleted, so pointers to it must not be kept.
        replaced = FindByIndex(static_cast<CIndexedListEntry*>(entry)->GetIndex());
    }
    int position = CIndexedList::AddEntry(entry);
    // The second test covers adding an entry that is already held: deleting it would leave the
    // list with a dangling pointer.
    if (replaced && replaced != entry) {
        delete replaced; // no longer in the list, which owns what it holds
    }
    return position;
}

CZoneNameList* CZoneNameList::Clone() const
{
    return ClonesInto(*this, new CZoneNameList);
}

CString CZoneNameList::GetZoneName(WORD index) const
{
    const auto* entry = static_cast<const CZoneNameEntry*>(FindByIndex(index));
    return entry ? entry->GetName() : CString();
}

int CZoneNameList::FindIndexByName(const CString& name) const
{
    // The result is an int so that -1 stays distinct from every WORD index, 65535 included.
    for (int i = 0; i < GetCount(); ++i) {
        const auto* entry = static_cast<const CZoneNameEntry*>(GetEntry(i));
        if (entry && entry->GetName() == name) {
            return entry->GetIndex();
        }
    }
    return -1;
}

// ---- the zones of a filter ----

CListEntry* CZoneNameIndexEntry::Clone() const
{
    return new CZoneNameIndexEntry(m_Index);
}

CString CZoneNameIndexEntry::GetText(UINT_PTR context) const
{
    const auto* names = reinterpret_cast<const CZoneNameList*>(context);
    return names ? names->GetZoneName(m_Index) : CString();
}

BOOL CZoneNameIndexEntry::IsEqual(const CListEntry* other) const
{
    // Compares indices and not names, so the answer has meaning only for filters that use the same
    // name list.
    return other && other->IsKindOf(RUNTIME_CLASS(CZoneNameIndexEntry)) &&
           static_cast<const CZoneNameIndexEntry*>(other)->m_Index == m_Index;
}

// ---- the filters of a port or a user ----

CPortFiltersEntry::CPortFiltersEntry(WORD portNumber, CList* filters)
    : m_Kind(kByNumber), m_PortNumber(portNumber), m_Filters(filters ? filters : new CList(TRUE))
{
}

// Takes over the given list, as the constructor by number does. Each user entry gets port 1, so
// the port number cannot tell two users apart; the name has to.
CPortFiltersEntry::CPortFiltersEntry(const CString& portName, CList* filters)
    : m_Kind(kByName), m_PortNumber(1), m_PortName(portName), m_Filters(filters ? filters : new CList(TRUE))
{
}

CPortFiltersEntry::~CPortFiltersEntry()
{
    // The list is deleted with the entry, so one list must not be given to two entries. Copying is
    // disabled for the same reason, and Clone makes a list of its own.
    delete m_Filters;
}

CString CPortFiltersEntry::GetText(UINT_PTR) const
{
    return GetPortTypeName(m_PortNumber) + "\t" + GetFilterDescription();
}

CListEntry* CPortFiltersEntry::GetFilter(int position) const
{
    return m_Filters ? m_Filters->GetEntry(position) : nullptr;
}

// ---- zone filters ----

CPortZonesFilterEntry::CPortZonesFilterEntry(const ZONE_FILTER_RECORD* record, const CPortAliasList* aliases)
    : CPortFiltersEntry(kAllPorts), m_Mode(ZONES_ALL_ACCESSIBLE)
{
    if (!record) {
        return;
    }
    m_PortNumber = RecordPortNumber(RecordFieldText(record->portName, sizeof record->portName), aliases);
    bool accessible = record->accessible != 0;
    // The record carries no mode, just a flag and a count, and the two together give it.
    // Accessible with 3 zones is mode 2; not accessible with 0 zones is mode 1.
    if (record->zoneCount == 0) {
        m_Mode = accessible ? ZONES_ALL_ACCESSIBLE : ZONES_ALL_INACCESSIBLE;
    } else {
        m_Mode = accessible ? ZONES_LISTED_ACCESSIBLE : ZONES_LISTED_INACCESSIBLE;
    }
    for (u16 k = 0; k < record->zoneCount; ++k) {
        // Read through a byte copy: the indices run past the struct's one declared slot.
        u16 index = 0;
        // ZoneFilterSize(k) is the size of a record with k indices, which is also the offset of
        // index k. Index 0 therefore sits at ZoneFilterSize(0), right behind the fixed part.
        std::memcpy(&index, reinterpret_cast<const u8*>(record) + ZoneFilterSize(k), sizeof index);
        m_Filters->AddEntry(new CZoneNameIndexEntry(index));
    }
}

CListEntry* CPortZonesFilterEntry::Clone() const
{
    // The zones are cloned too, so edits to the copy leave this entry's list alone. The
    // constructor is then picked by kind, as the one by number would lose the user's name.
    CList* filters = m_Filters ? m_Filters->Clone() : nullptr;
    if (IsByName()) {
        return new CPortZonesFilterEntry(m_PortName, m_Mode, filters);
    }
    return new CPortZonesFilterEntry(m_PortNumber, m_Mode, filters);
}

BOOL CPortZonesFilterEntry::IsEqual(const CListEntry* other) const
{
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CPortZonesFilterEntry))) {
        return FALSE;
    }
    const auto* theirs = static_cast<const CPortZonesFilterEntry*>(other);
    // Two user entries both have port 1, so they compare equal when mode and zones agree, even
    // under different names.
    return m_Mode == theirs->m_Mode && m_PortNumber == theirs->m_PortNumber && m_Filters &&
           m_Filters->IsEqual(theirs->m_Filters);
}

CString CPortZonesFilterEntry::GetFilterDescription() const
{
    struct Texts {
        UINT one, several;
    };
    // Indexed by mode, so the rows must follow the ZONES_ values. The first two rows repeat one
    // text because those modes do not depend on a count.
    static const Texts kTexts[] = {
        {IDS_ALL_ZONES_ACCESSIBLE, IDS_ALL_ZONES_ACCESSIBLE},
        {IDS_ALL_ZONES_INACCESSIBLE, IDS_ALL_ZONES_INACCESSIBLE},
        {IDS_ONE_ZONE_ACCESSIBLE, IDS_ZONES_ACCESSIBLE},
        {IDS_ONE_ZONE_INACCESSIBLE, IDS_ZONES_INACCESSIBLE},
    };
    if (m_Mode >= sizeof kTexts / sizeof kTexts[0]) {
        return CString();
    }
    int count = GetFilterCount();
    CString text;
    // In mode 2, one zone gives IDS_ONE_ZONE_ACCESSIBLE, and three give IDS_ZONES_ACCESSIBLE with
    // "3" put in. A count of 0 takes the second branch as well.
    if (count == 1) {
        text.LoadString(kTexts[m_Mode].one);
    } else {
        CString number;
        number.Format("%d", count);
        AfxFormatString1(text, kTexts[m_Mode].several, number);
    }
    return text;
}

void CPortZonesFilterEntry::GetRecord(ZONE_FILTER_RECORD* record, const CPortAliasList* aliases) const
{
    if (!record) {
        return;
    }
    // The length depends on the number of zones, so the caller's buffer must have GetRecordSize()
    // bytes; sizeof the struct is not enough for a long list. This has to precede the field
    // writes, which it would otherwise erase.
    std::memset(record, 0, GetRecordSize());
    record->number = 0;
    PutRecordFieldText(record->portName, sizeof record->portName, RecordPortName(m_PortNumber, aliases),
                       kRecordPortChars);
    // Modes 0 and 2 give 1, modes 1 and 3 give 0. Whether zones are listed is told by the count
    // alone.
    record->accessible = m_Mode == ZONES_ALL_ACCESSIBLE || m_Mode == ZONES_LISTED_ACCESSIBLE ? 1 : 0;
    int count = GetFilterCount();
    record->zoneCount = static_cast<u16>(count);
    for (int k = 0; k < count; ++k) {
        const auto* zone = static_cast<const CZoneNameIndexEntry*>(GetFilter(k));
        // An empty slot is still written, as 0, so that the number of indices matches zoneCount.
        u16 index = zone ? zone->GetIndex() : 0;
        std::memcpy(reinterpret_cast<u8*>(record) + ZoneFilterSize(static_cast<std::size_t>(k)), &index, sizeof index);
    }
}

int CPortZonesFilterEntry::CountZoneUses(CIndexedList* zoneNames) const
{
    if (!m_Filters || !zoneNames) {
        return 0;
    }
    // Adds to the counts already there, so a name used by two filters is counted twice.
    for (int k = 0; k < GetFilterCount(); ++k) {
        if (const auto* zone = static_cast<const CZoneNameIndexEntry*>(GetFilter(k))) {
            zoneNames->IncrementUseCount(zone->GetIndex());
        }
    }
    return GetFilterCount();
}

// ---- the port-ordered list ----

int CPortFiltersList::AddEntry(CListEntry* entry)
{
    if (!entry || !entry->IsKindOf(RUNTIME_CLASS(CPortFiltersEntry))) {
        return -1;
    }
    WORD port = static_cast<CPortFiltersEntry*>(entry)->GetPortNumber();
    // Walks to the first larger port. With ports 1 and 4 held, port 3 goes in at position 1, port
    // 6 is appended, and a second 4 is refused. On -1 the list has not taken the entry, and the
    // caller still owns it.
    for (int i = 0; i < GetCount(); ++i) {
        WORD held = static_cast<CPortFiltersEntry*>(GetEntry(i))->GetPortNumber();
        if (held == port) {
            return -1;
        }
        if (held > port) {
            InsertAt(i, entry);
            return i;
        }
    }
    return static_cast<int>(Add(entry));
}

CPortFiltersList* CPortFiltersList::Clone() const
{
    return ClonesInto(*this, new CPortFiltersList);
}

CPortFiltersEntry* CPortFiltersList::FindByPort(WORD portNumber) const
{
    for (int i = 0; i < GetCount(); ++i) {
        auto* entry = static_cast<CPortFiltersEntry*>(GetEntry(i));
        if (entry && entry->GetPortNumber() == portNumber) {
            return entry;
        }
    }
    return nullptr;
}
