// The atom table of the program (local and global atoms share it: one program runs here).
#include "platform/ui/core/atom.h"

#include "platform/win/cp1252.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    int uses = 0;
};

// Atom numbers come from positions in this table, so slots are neither erased nor reordered; doing
// so would renumber the atoms that programs already hold.
std::vector<Entry> g_atoms; // atom 0xC000 + index; a freed entry keeps its slot empty

bool SameName(const std::string& a, const char* b)
{
    return ktw::EqualNoCase1252(a.data(), a.size(), b, std::strlen(b));
}

Entry* EntryOf(ATOM atom)
{
    // The range test comes first, so the index is valid when the use count is read. A freed slot
    // answers like an unknown atom.
    if (atom < 0xC000 || atom - 0xC000u >= g_atoms.size() || g_atoms[atom - 0xC000u].uses == 0) {
        return nullptr;
    }
    return &g_atoms[atom - 0xC000u];
}

} // namespace

ATOM FindAtom(LPCSTR name)
{
    if (!name || !*name) {
        return 0;
    }
    for (std::size_t i = 0; i < g_atoms.size(); ++i) {
        // Freed slots are skipped. The name at index 2 is answered as 0xC002.
        if (g_atoms[i].uses > 0 && SameName(g_atoms[i].name, name)) {
            return static_cast<ATOM>(0xC000 + i);
        }
    }
    return 0;
}

ATOM AddAtom(LPCSTR name)
{
    if (!name || !*name || std::strlen(name) > 255) {
        return 0;
    }
    if (ATOM a = FindAtom(name)) {
        ++EntryOf(a)->uses;
        return a;
    }
    // At most 0x3FFF slots are made, so the last atom is 0xC000 + 0x3FFE = 0xFFFE and still fits
    // 16 bits. New names take a new slot, so freed ones count towards this limit.
    if (g_atoms.size() >= 0x3FFF) {
        return 0;
    }
    g_atoms.push_back(Entry { name, 1 });
    return static_cast<ATOM>(0xC000 + g_atoms.size() - 1);
}

ATOM DeleteAtom(ATOM atom)
{
    Entry* e = EntryOf(atom);
    if (!e) {
        return atom;
    }
    if (--e->uses == 0) {
        e->name.clear();
    }
    return 0;
}

UINT GetAtomName(ATOM atom, LPSTR buffer, int size)
{
    Entry* e = EntryOf(atom);
    if (!e || !buffer || size <= 0) {
        return 0;
    }
    // One byte is kept for the NUL: "Click" into a buffer of 4 gives "Cli" and the answer 3.
    std::size_t n = std::min(e->name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, e->name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

ATOM GlobalAddAtom(LPCSTR name) { return AddAtom(name); }
ATOM GlobalFindAtom(LPCSTR name) { return FindAtom(name); }
ATOM GlobalDeleteAtom(ATOM atom) { return DeleteAtom(atom); }
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) { return GetAtomName(atom, buffer, size); }

void ktw::detail::ResetAtoms() { g_atoms.clear(); }
