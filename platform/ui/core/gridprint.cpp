// Printing the grid (Action 13): placeholder until the printer context exists.
#include "platform/ui/core/spreadsheet.h"

namespace ktw::detail {
bool PrintGrid(HWND) { return false; }
}
