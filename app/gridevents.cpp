// The grid event atoms, added to the atom table as the program starts.
#include "app/gridevents.h"

#include "platform/ui/core/atom.h"

// Zero marks an event whose name has not been registered yet.
UINT VBN_BLOCKSELECTED = 0;
UINT VBN_SELCHANGE = 0;
UINT VBN_CLICK = 0;
UINT VBN_DBLCLICK = 0;
UINT VBN_KEYPRESS = 0;
UINT VBN_MOUSEUP = 0;
UINT VBN_KEYUP = 0;
UINT VBN_COLWIDTHCHANGE = 0;
UINT VBN_QUERYDATA = 0;

namespace {
const struct {
    const char* name;
    UINT* atom;
} kGridEvents[] = {
    {"BLOCKSELECTED", &VBN_BLOCKSELECTED}, {"SELCHANGE", &VBN_SELCHANGE}, {"CLICK", &VBN_CLICK},
    {"DBLCLICK", &VBN_DBLCLICK},           {"KEYPRESS", &VBN_KEYPRESS},   {"MOUSEUP", &VBN_MOUSEUP},
    {"KEYUP", &VBN_KEYUP},                 {"COLWIDTHCHANGE", &VBN_COLWIDTHCHANGE},
    {"QUERYDATA", &VBN_QUERYDATA},
};
} // namespace

void RegisterGridEvents()
{
    // GlobalAddAtom raises an atom's reference count each time, so a repeated call skips names
    // that are still in the table. A name that has disappeared is added again and its new atom
    // stored.
    for (const auto& e : kGridEvents)
        if (*e.atom == 0 || !GlobalFindAtom(e.name))
            *e.atom = GlobalAddAtom(e.name);
}
