// The atom table: names kept once and known by a 16-bit number (0xC000 and up), matched
// without regard to case. The programs register the grid's event names here at start, and
// the grid fires its events under those atoms.
#pragma once
#include "platform/win/windef.h"

ATOM AddAtom(LPCSTR name);      // the same name again gives the same atom and counts a use
ATOM FindAtom(LPCSTR name);     // 0 when the name is not in the table
ATOM DeleteAtom(ATOM atom);     // 0 on success, the atom when it was not there
UINT GetAtomName(ATOM atom, LPSTR buffer, int size);
ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalFindAtom(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);

namespace ktw::detail {
void ResetAtoms();
}
