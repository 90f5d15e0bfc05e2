/*
 * Keeps the names and filter flags of SAP server types in a linked list that owns its entries,
 * with a vector sorted by stored type for binary search. Profile values are parsed and handed to
 * AddType, which changes the list, reports the change through OnTypeAdded and rebuilds the index.
 * The list-box class overrides that hook and keeps an entry pointer as the item data of each row.
 * A row must therefore go before its entry is deleted, and the index must be rebuilt before the
 * next search.
 */
#include "devicelist/devicetypes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "devicelist/byteorder.h"
#include "platform/ui/core/messages.h"
#include "platform/win/profile.h"

CDeviceTypeTable::~CDeviceTypeTable()
{
    while (first_) {
        // The link is read first because the delete destroys it.
        DeviceTypeEntry* n = first_->next;
        delete first_;
        first_ = n;
    }
}

namespace {

// A [Devices] value: hexadecimal after "0x" in any case, else decimal; false when it is no number.
bool ParseTypeValue(const char* text, std::uint16_t* type)
{
    std::string v = text;
    // The cast to unsigned char matters: toupper is undefined for negative char values, which
    // accented letters can have.
    for (char& c : v)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int base = 10;
    std::size_t at = 0;
    // "0x0751" is read from its third character in base 16 and gives 1873. A bare "0x" is too
    // short for this branch, so it is parsed as decimal, stops at the X and is refused.
    if (v.size() > 2 && v[0] == '0' && v[1] == 'X') {
        base = 16;
        at = 2;
    }
    if (at >= v.size())
        return false;
    char* end = nullptr;
    unsigned long n = std::strtoul(v.c_str() + at, &end, base);
    // Refuses text with no digits and text with anything after them, so "12AB" without a prefix is
    // not taken as 12.
    if (end == v.c_str() + at || *end != 0)
        return false;
    *type = static_cast<std::uint16_t>(n);
    return true;
}

} // namespace

void CDeviceTypeTable::LoadFromProfile(const char* iniPath)
{
    if (!iniPath)
        return;
    std::vector<char> keys(8196);
    // A null key name asks for all key names of the section, each ended by a null, with one more
    // null after the last.
    DWORD n = GetPrivateProfileString("Devices", nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), iniPath);
    for (DWORD at = 0; at < n && keys[at];) {
        std::string key = keys.data() + at;
        // The extra one steps over the null that ends this key.
        at += static_cast<DWORD>(key.size()) + 1;
        char value[12] = {};
        GetPrivateProfileString("Devices", key.c_str(), "", value, sizeof value, iniPath);
        if (key.size() > 18)
            key.resize(18); // the value is read under the whole key; the name shown is cut
        std::uint16_t type = 0;
        if (!ParseTypeValue(value, &type))
            continue; // a value that is no number names no type
        AddType(type, key.c_str(), 0, false);
    }
}

void CDeviceTypeTable::AddType(std::uint16_t hostType, const char* name, int mode, bool selected)
{
    // The table works in network order throughout, so 0x0751 is searched and kept as 0x5107.
    std::uint16_t stored = SwapBytes16(hostType);
    DeviceTypeEntry* e = nullptr;
    FindType(stored, &e);
    if (mode == 2) {
        if (!e)
            return;
        // The hook runs while the entry is still alive, because an override needs the pointer to
        // find its row.
        OnTypeAdded(2, e);
        (e->prev ? e->prev->next : first_) = e->next;
        if (e->next)
            e->next->prev = e->prev;
        delete e;
        --count_;
        // The index still holds the deleted pointer until this call, so no search may come
        // between.
        RebuildIndex();
        return;
    }
    if (!e) {
        if (mode == 1)
            return;
        e = new DeviceTypeEntry;
        e->next = first_;
        if (first_)
            first_->prev = e;
        // New entries go to the front, so First returns the latest one added.
        first_ = e;
        ++count_;
    }
    e->name = name ? name : "";
    e->type = stored;
    e->selected = selected ? 1 : 0;
    e->queryPending = 0;
    // Called after the fields are filled, since the hook shows the name, but before the index is
    // rebuilt: FindType inside the hook would not yet find a new entry.
    OnTypeAdded(mode, e);
    RebuildIndex();
}

void CDeviceTypeTable::RebuildIndex()
{
    sorted_.clear();
    for (DeviceTypeEntry* e = first_; e; e = e->next)
        sorted_.push_back(e);
    // The order is that of the swapped values, the same one FindType compares by.
    std::sort(sorted_.begin(), sorted_.end(), [](auto* a, auto* b) { return a->type < b->type; });
}

BOOL CDeviceTypeTable::FindType(std::uint16_t storedType, DeviceTypeEntry** entry) const
{
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), storedType,
                               [](const DeviceTypeEntry* e, std::uint16_t t) { return e->type < t; });
    // lower_bound gives the first entry not below the type, which may be the end or a larger type,
    // so both are tested.
    bool found = it != sorted_.end() && (*it)->type == storedType;
    if (entry)
        *entry = found ? *it : nullptr;
    return found;
}

BOOL CDeviceTypeTable::IsTypeShown(std::uint16_t storedType, BOOL knownFamily) const
{
    // An empty table filters nothing out; in state TYPES_MAKER the caller's family flag decides.
    if (count_ == 0 || state_ == TYPES_ALL || (state_ == TYPES_MAKER && knownFamily))
        return TRUE;
    if (state_ != TYPES_SELECTED)
        return FALSE;
    DeviceTypeEntry* e = nullptr;
    return FindType(storedType, &e) && e->selected;
}

const char* CDeviceTypeTable::GetTypeName(std::uint16_t storedType) const
{
    DeviceTypeEntry* e = nullptr;
    // The text belongs to the entry, so the pointer lasts only until that entry is renamed or
    // removed.
    return FindType(storedType, &e) ? e->name.c_str() : nullptr;
}

void CDeviceTypeTable::SetTypeSelected(std::uint16_t storedType, bool selected)
{
    DeviceTypeEntry* e = nullptr;
    if (FindType(storedType, &e))
        SetEntrySelected(e, selected);
}

void CDeviceTypeTable::SetEntrySelected(DeviceTypeEntry* e, bool selected)
{
    if (!e)
        return;
    // Only the change from unselected to selected asks for a query; selecting again leaves the
    // flag as it was.
    if (selected && !e->selected)
        e->queryPending = 1;
    e->selected = selected ? 1 : 0;
}

CDeviceTypeList::CDeviceTypeList(HWND listBox, const char* iniPath) : listBox_(listBox)
{
    SendMessage(listBox_, WM_SETREDRAW, FALSE, 0);
    // Called from this constructor, not the base one, so AddType reaches this class's OnTypeAdded
    // and fills the box.
    LoadFromProfile(iniPath);
    SendMessage(listBox_, WM_SETREDRAW, TRUE, 0);
    if (rowsChanged_)
        InvalidateRect(listBox_, nullptr, TRUE);
    rowsChanged_ = false;
}

int CDeviceTypeList::FindRow(const DeviceTypeEntry* entry) const
{
    int n = static_cast<int>(SendMessage(listBox_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        LRESULT d = SendMessage(listBox_, LB_GETITEMDATA, i, 0);
        if (d == LB_ERR)
            return -1;
        if (reinterpret_cast<const DeviceTypeEntry*>(d) == entry)
            return i;
    }
    return -1;
}

void CDeviceTypeList::MarkSelectedRows()
{
    int n = static_cast<int>(SendMessage(listBox_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETSEL gives a positive value for a selected row, zero for an unselected one and a
        // negative one on error.
        if (SendMessage(listBox_, LB_GETSEL, i, 0) <= 0)
            continue;
        LRESULT d = SendMessage(listBox_, LB_GETITEMDATA, i, 0);
        if (d != LB_ERR && d != 0)
            reinterpret_cast<DeviceTypeEntry*>(d)->queryPending = 1;
    }
}

void CDeviceTypeList::OnTypeAdded(int mode, DeviceTypeEntry* entry)
{
    int row = -1;
    if (mode == 1 || mode == 2) {
        row = FindRow(entry);
        entry->selected = 0;
        if (row >= 0) {
            SendMessage(listBox_, LB_DELETESTRING, row, 0);
            rowsChanged_ = true;
        }
        if (mode == 2)
            return;
    }
    // In mode 1 the text goes back to the row it was deleted from; if there was none, row is -1
    // and LB_INSERTSTRING appends.
    LRESULT r = mode == 0 ? SendMessage(listBox_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name.c_str()))
                          : SendMessage(listBox_, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(entry->name.c_str()));
    if (r == LB_ERR || r == LB_ERRSPACE)
        return;
    // FindRow recognises a row by this pointer, so a row without it could not be found again.
    SendMessage(listBox_, LB_SETITEMDATA, r, reinterpret_cast<LPARAM>(entry));
    rowsChanged_ = true;
}
