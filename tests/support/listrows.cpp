// Reading a list box's rows: each row's length asked first, so no row is cut or overruns.
#include "tests/support/listrows.h"

#include <algorithm>

namespace ktwtest {

std::string ListRow(HWND list, int row)
{
    LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length == LB_ERR) {
        return {};
    }
    // A list without strings answers with its item data: room for that too.
    std::string text(std::max<std::size_t>(static_cast<std::size_t>(length), sizeof(LPARAM)) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

std::vector<std::string> ListRows(HWND list)
{
    std::vector<std::string> rows;
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        rows.push_back(ListRow(list, i));
    }
    return rows;
}

} // namespace ktwtest
