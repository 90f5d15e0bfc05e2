// Reading a list box's rows as the user sees them.
#pragma once
#include "platform/ui/core/user.h"

#include <string>
#include <vector>

namespace ktwtest {

// The text of one row, however long; empty for a row that is not there.
std::string ListRow(HWND list, int row);
// Every row, top to bottom.
std::vector<std::string> ListRows(HWND list);

} // namespace ktwtest
