// The zone table's order and network look-up, its chooser, and the zone-name entry.
#include "devices/config/lists/zonetable.h"

#include "devices/config/lists/portalias.h"

// Keeps a router's zones sorted by network range and name, and serves them to look-ups and
// choosers. FindByNetwork depends on that order and on a position the caller holds between calls.
// Filling a combo or list box goes through overrides that show a repeated zone name once, which
// the chooser also uses through the base list type.
IMPLEMENT_DYNAMIC(CATZoneTableEntry, CListEntry)
IMPLEMENT_DYNAMIC(CATZoneTable, CSortedList)

namespace {
constexpr WORD kValidStatus = 1; // zipZoneStatus "valid"
} // namespace

CATZoneTableEntry::CATZoneTableEntry(const ZoneRecord* record)
    : m_NetworkStart(record ? record->netStart : 0)
    , m_NetworkEnd(record ? record->netEnd : 0)
    , m_Valid(record && record->state == kValidStatus ? 1 : 0)
{
    if (record) {
        m_Name = RecordFieldText(record->zoneName, sizeof record->zoneName);
    }
}

short CATZoneTableEntry::Compare(const CListEntry* other) const
{
    // The cast below needs the same class. A foreign entry stops a debug build and otherwise sorts
    // as greater than this one.
    if (!other || !other->IsKindOf(RUNTIME_CLASS(CATZoneTableEntry))) {
        TRACE("CATZoneTableEntry::Compare - attempt to compare with non-CATZoneTableEntry class.\n");
        ASSERT(FALSE);
        return -1;
    }
    const auto* theirs = static_cast<const CATZoneTableEntry*>(other);
    int names = m_Name.Compare(theirs->m_Name);
    if (names == 0 && m_NetworkStart == theirs->m_NetworkStart && m_NetworkEnd == theirs->m_NetworkEnd &&
        m_Valid == theirs->m_Valid) {
        return 0;
    }
    // The keys count in turn: start 10 to 30 is greater than 10 to 20 whatever the names, and for
    // equal ranges "B" is greater than "A".
    if (m_NetworkStart > theirs->m_NetworkStart) {
        return 1;
    }
    if (m_NetworkStart == theirs->m_NetworkStart && m_NetworkEnd > theirs->m_NetworkEnd) {
        return 1;
    }
    if (m_NetworkStart == theirs->m_NetworkStart && m_NetworkEnd == theirs->m_NetworkEnd && names > 0) {
        return 1;
    }
    return -1;
}

CListEntry* CATZoneTableEntry::Clone() const
{
    return new CATZoneTableEntry(m_Name, m_NetworkStart, m_NetworkEnd, m_Valid);
}

CString CATZoneTableEntry::GetText(UINT_PTR) const
{
    return m_Name;
}

void CATZoneTable::FillComboBox(CComboBox* combo, UINT_PTR context, BOOL) const
{
    // The caller's duplicates flag is ignored in favour of FALSE.
    CList::FillComboBox(combo, context, FALSE);
}

void CATZoneTable::FillListBox(CListBox* list, UINT_PTR context, BOOL) const
{
    CList::FillListBox(list, context, FALSE);
}

CATZoneTableEntry* CATZoneTable::FindByNetwork(WORD network, int& position) const
{
    const int count = GetCount();
    if (position < 0) {
        position = 0;
    }
    if (position >= count) {
        position = count;
        return nullptr;
    }
    CATZoneTableEntry* entry = nullptr;
    // The position ends one past the entry read. With starts 10, 20, 30 and position 0, network 20
    // returns the second entry and leaves 2. Network 25 then reads 30, steps back to 2 and returns
    // NULL, so a later probe for 30 still finds it. To search for a lower network, reset the
    // position to 0.
    do {
        entry = static_cast<CATZoneTableEntry*>(GetEntry(position++));
    } while (entry && entry->GetNetworkStart() < network && position < count);
    if (entry && entry->GetNetworkStart() == network) {
        return entry;
    }
    if (entry && entry->GetNetworkStart() > network) {
        --position; // the next probe starts at this entry
        return nullptr;
    }
    position = count;
    return nullptr;
}

void CZoneSelectionDialog::FillListBox()
{
    if (m_ZoneTable) {
        // FALSE is passed for tables of a plain list type, which have no override to impose it.
        m_ZoneTable->FillListBox(&m_List, 0, FALSE);
    }
}

CListEntry* CZoneListEntry::Clone() const
{
    return new CZoneListEntry(*this);
}

CString CZoneListEntry::GetText(UINT_PTR) const
{
    return m_Name;
}

BOOL CZoneListEntry::IsEqual(const CListEntry* other) const
{
    // Asks for the text with context 0, so an entry that needs a context to find its name does not
    // match by that name.
    return other && other->GetText(0) == m_Name;
}
