// The grid control: its cells, block, formats and selection, the property table, the
// actions, and the events a person's actions fire.
#include "platform/ui/core/spreadsheet.h"

#include "platform/ui/core/atom.h"
#include "platform/ui/core/controls.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/internal.h"
#include "platform/win/cp1252.h"

#include <algorithm>
#include <cstring>

namespace ktw::detail {
// Keeps the cells, formats and selection of a spreadsheet window and offers them as named
// properties. Each window of class "SpreadSheet" owns a GridState, which Model finds from the
// handle; GridSetNumber, GridSetText and their readers look a name up in one static table and run
// the accessor stored there. A program sets Col, Row, Col2 and Row2 first, and then Clip, a format
// or Action works on that block. A successful write notifies the listeners unless Redraw is off.
// Clicks and block selections by a person change the same state and then send WM_GRIDEVENT to the
// parent.
bool PrintGrid(HWND grid); // gridprint.cpp
}

namespace {
// Declared ahead because GridAccess::Table names it in its return type, while the full definition
// needs the model and comes further down.
struct Property;
}

namespace ktw {

// The window holds this through its general model pointer, so its base type lets Model tell a grid
// from another control by dynamic_cast.
struct GridState : detail::ControlModel {
    GridModel m;
};

// The property table and the actions reach the model's fields through this.
struct GridAccess {
    using M = GridModel;

    // Grows the stored rows so that the row exists, then returns its cells. The row must not be
    // negative. The reference holds only until rows_ grows or shrinks again.
    static std::vector<std::string>& RowCells(M& m, int row)
    {
        if (static_cast<int>(m.rows_.size()) <= row) {
            m.rows_.resize(static_cast<std::size_t>(row) + 1);
        }
        return m.rows_[static_cast<std::size_t>(row)];
    }
    static void SetCell(M& m, int col, int row, const std::string& text)
    {
        // Row 0 and column 0 hold the headers, so the valid range is 0 up to and including the
        // limit. A write outside it is dropped without a sign to the caller.
        if (col < 0 || row < 0 || col > m.maxCols_ || row > m.maxRows_) {
            return;
        }
        // Clearing a cell that was never stored needs no work; without this test, writing "" to
        // row 500 of a blank sheet would allocate 501 rows.
        if (text.empty() && (row >= static_cast<int>(m.rows_.size()) ||
                             col >= static_cast<int>(m.rows_[static_cast<std::size_t>(row)].size()))) {
            return;
        }
        auto& cells = RowCells(m, row);
        if (static_cast<int>(cells.size()) <= col) {
            cells.resize(static_cast<std::size_t>(col) + 1);
        }
        cells[static_cast<std::size_t>(col)] = text;
    }
    // Makes the column's own format record on first use. New records start as copies of the
    // default column, so columns passed over while growing keep looking as they did. The reference
    // is good until the next growth.
    static M::Column& Col(M& m, int col)
    {
        if (static_cast<int>(m.columns_.size()) <= col) {
            m.columns_.resize(static_cast<std::size_t>(col) + 1, m.defaultColumn_);
        }
        return m.columns_[static_cast<std::size_t>(col)];
    }

    // The block's columns and rows with -1 resolved; lastRow is where -1 ends (MaxRows for
    // writes, the last data row for reads).
    struct Range {
        // Both ends are inclusive. With no data the last row resolves to 0 while the first is 1,
        // which Empty reports, so loops over the range must not assume one row.
        int c1, r1, c2, r2;
        bool Empty() const { return c2 < c1 || r2 < r1; }
    };
    // Example: Row 3, Row2 -1, MaxRows 100 and 12 data rows give rows 3 to 12 for a read and 3 to
    // 100 for a write. Only the far edges are cut to the grid's limits; a block that starts past a
    // limit therefore comes out empty.
    static Range Resolve(const M& m, int lastRow)
    {
        Range r { m.col_ < 0 ? 1 : m.col_, m.row_ < 0 ? 1 : m.row_, m.col2_ < 0 ? m.maxCols_ : m.col2_,
                  m.row2_ < 0 ? lastRow : m.row2_ };
        r.c2 = std::min(r.c2, m.maxCols_);
        r.r2 = std::min(r.r2, m.maxRows_);
        return r;
    }

    // The columns a format applies to.
    template <class F> static void ForFormatColumns(M& m, F apply)
    {
        // Col -1 outside block mode means the whole sheet: the default changes for columns that
        // have no record yet, and existing records change as well because they no longer look at
        // the default.
        if (m.col_ < 0 && !m.blockMode_) {
            m.defaultColumn_ = [&] {
                M::Column c = m.defaultColumn_;
                apply(c);
                return c;
            }();
            for (auto& c : m.columns_) {
                apply(c);
            }
            return;
        }
        // In block mode Col -1 starts at 0, so the header column is included, unlike Resolve,
        // which starts at 1. Col 2 with Col2 4 formats columns 2, 3 and 4; outside block mode only
        // column 2 is touched, whatever Col2 says.
        int first = m.col_ < 0 ? 0 : m.col_;
        int last = m.blockMode_ ? Resolve(m, m.maxRows_).c2 : first;
        for (int c = first; c <= last && c <= m.maxCols_; ++c) {
            apply(Col(m, c));
        }
    }

    // "Clip" into the block: fields split at tabs, rows at CR LF (a lone LF counts too);
    // what lies outside the block is dropped.
    static void WriteClip(M& m, const std::string& text)
    {
        // Example: "a\tb\r\nc" into a block starting at column 2, row 3 puts a in (2,3), b in
        // (3,3) and c in (2,4). Empty text changes nothing, and cells for which the text has no
        // field keep their contents.
        Range r = Resolve(m, m.maxRows_);
        if (r.Empty() || text.empty()) {
            return;
        }
        int row = r.r1, col = r.c1;
        std::size_t i = 0;
        // The position may equal the text's length: after a trailing tab one more, empty field is
        // still due, and it clears the next cell.
        while (i <= text.size() && row <= r.r2) {
            std::size_t end = text.find_first_of("\t\r\n", i);
            if (end == std::string::npos) {
                end = text.size();
            }
            // Fields past the last column are skipped but still scanned, so that the following
            // line end is found and the next row starts in the right place.
            if (col <= r.c2) {
                SetCell(m, col, row, text.substr(i, end - i));
            }
            if (end == text.size()) {
                break;
            }
            if (text[end] == '\t') {
                ++col;
                i = end + 1;
                continue;
            }
            // CR LF counts as one line end and is stepped over whole; taken singly, the LF would
            // start a further row and leave every second one blank.
            i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
            if (i >= text.size()) {
                break; // a final line end starts no row
            }
            ++row;
            col = r.c1;
        }
    }

    static std::string ReadClip(const M& m)
    {
        // Row2 -1 ends at the last data row here, so reading a whole sheet does not produce a line
        // for each unused row up to MaxRows.
        Range r = Resolve(m, m.DataRowCount());
        std::string out;
        if (r.Empty()) {
            return out;
        }
        for (int row = r.r1; row <= r.r2; ++row) {
            for (int col = r.c1; col <= r.c2; ++col) {
                if (col > r.c1) {
                    out += '\t';
                }
                out += m.Cell(col, row);
            }
            // The last row gets its line end too. WriteClip starts no row after a final line end,
            // so text read from a block can be written back to a block of the same shape.
            out += "\r\n";
        }
        return out;
    }

    // Sets new limits and brings cells, selection, active cell and top row inside them. Negative
    // limits become 0. Column formats, row heights and the gathered selection are not touched.
    static void Resize(M& m, int maxRows, int maxCols)
    {
        m.maxRows_ = std::max(0, maxRows);
        m.maxCols_ = std::max(0, maxCols);
        // The extra one is header row 0: with MaxRows 5, indexes 0 to 5 stay. Cells beyond are
        // discarded, so raising the limit again does not bring them back.
        if (static_cast<int>(m.rows_.size()) > m.maxRows_ + 1) {
            m.rows_.resize(static_cast<std::size_t>(m.maxRows_) + 1);
        }
        for (auto& cells : m.rows_) {
            if (static_cast<int>(cells.size()) > m.maxCols_ + 1) {
                cells.resize(static_cast<std::size_t>(m.maxCols_) + 1);
            }
        }
        // Blocks that start past a limit go, the others are trimmed. With MaxRows cut from 10 to
        // 5, a block over rows 7 to 9 disappears and one over rows 4 to 8 becomes 4 to 5.
        std::erase_if(m.selection_, [&](const GridBlock& b) { return b.row > m.maxRows_ || b.col > m.maxCols_; });
        for (auto& b : m.selection_) {
            b.row2 = std::min<LONG>(b.row2, m.maxRows_);
            b.col2 = std::min<LONG>(b.col2, m.maxCols_);
        }
        // The upper bound is at least 1 because std::clamp needs its low bound not above its high
        // one; a grid with no rows still reports active row 1.
        m.activeRow_ = std::clamp(m.activeRow_, 1, std::max(1, m.maxRows_));
        m.activeCol_ = std::clamp(m.activeCol_, 1, std::max(1, m.maxCols_));
        m.topRow_ = std::clamp(m.topRow_, 1, std::max(1, m.maxRows_));
    }

    // The selection is stored with -1 already replaced by real edges up to MaxRows and MaxCols, so
    // later changes of Col or Row2 do not alter a block already selected.
    static GridBlock BlockOf(const M& m)
    {
        Range r = Resolve(m, m.maxRows_);
        return GridBlock { r.c1, r.r1, r.c2, r.r2 };
    }

    // Empties the texts but keeps the storage and the row positions. Both loops stop at what is
    // stored, since cells beyond that already read as empty.
    static void ClearBlock(M& m, const Range& r)
    {
        for (int row = r.r1; row <= r.r2 && row < static_cast<int>(m.rows_.size()); ++row) {
            auto& cells = m.rows_[static_cast<std::size_t>(row)];
            for (int col = r.c1; col <= r.c2 && col < static_cast<int>(cells.size()); ++col) {
                cells[static_cast<std::size_t>(col)].clear();
            }
        }
    }

    // Rows first..last go; the rows below move up and empty rows come in at the end.
    static void DeleteRows(M& m, int first, int last)
    {
        // Header row 0 cannot be deleted, whatever the block says. An empty range, as on a sheet
        // without data, ends here.
        first = std::max(first, 1);
        last = std::min(last, m.maxRows_);
        if (last < first) {
            return;
        }
        // Erasing the stored rows is enough, since rows past the end of storage read as empty and
        // MaxRows stays as it is. Example: with rows 0 to 4 stored, deleting 2 to 3 makes the old
        // row 4 the new row 2.
        if (first < static_cast<int>(m.rows_.size())) {
            auto b = m.rows_.begin() + first;
            auto e = m.rows_.begin() + std::min<int>(last + 1, static_cast<int>(m.rows_.size()));
            m.rows_.erase(b, e);
        }
    }

    // Stable sort of the block's rows by the sort keys (text order of the list boxes).
    static void Sort(M& m)
    {
        Range r = Resolve(m, m.DataRowCount());
        if (r.Empty() || r.r2 <= r.r1) {
            return;
        }
        std::vector<std::pair<int, int>> keys; // column, order (1 ascending, 2 descending)
        // Key i is paired with order i. A key with no order, an order of 0 or a column below 1
        // takes no part, and the remaining keys count in list order.
        for (std::size_t i = 0; i < m.sortKeys_.size(); ++i) {
            int order = i < m.sortOrders_.size() ? m.sortOrders_[i] : 0;
            if (m.sortKeys_[i] > 0 && order != 0) {
                keys.emplace_back(m.sortKeys_[i], order);
            }
        }
        if (keys.empty()) {
            return;
        }
        // Called only to make storage reach the last row of the block: Row2 may lie past the
        // stored data, and the loops below index rows_ directly.
        RowCells(m, r.r2);
        std::vector<std::vector<std::string>> block;
        for (int row = r.r1; row <= r.r2; ++row) {
            auto& cells = m.rows_[static_cast<std::size_t>(row)];
            // Short rows are filled up to the last column so that the copies below have c1 to c2
            // in every row. The max keeps cells to the right of the block from being cut off.
            cells.resize(std::max<std::size_t>(cells.size(), static_cast<std::size_t>(r.c2) + 1));
            block.emplace_back(cells.begin() + r.c1, cells.begin() + r.c2 + 1);
        }
        auto cellOf = [&](const std::vector<std::string>& cells, int col) -> const std::string& {
            static const std::string none;
            // Sort keys are sheet columns, while the copied rows start at the block's first
            // column: in a block from column 3, key 5 is index 2. A key outside the block compares
            // as empty text in all rows and so decides nothing.
            int i = col - r.c1;
            return i >= 0 && i < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(i)] : none;
        };
        std::stable_sort(block.begin(), block.end(), [&](const auto& a, const auto& b) {
            for (auto [col, order] : keys) {
                int c = Collate1252(cellOf(a, col), cellOf(b, col));
                if (c != 0) {
                    return order == 2 ? c > 0 : c < 0;
                }
            }
            // Rows equal under all keys must compare as not less in both directions, as the sort
            // requires; being stable, it then leaves them in their former order.
            return false;
        });
        // Only the block's own columns are written back. Cells of the same rows to the left or
        // right stay where they were.
        for (int row = r.r1; row <= r.r2; ++row) {
            auto& cells = m.rows_[static_cast<std::size_t>(row)];
            std::copy(block[static_cast<std::size_t>(row - r.r1)].begin(), block[static_cast<std::size_t>(row - r.r1)].end(),
                      cells.begin() + r.c1);
        }
    }

    // Runs one action on the current block. The result goes back through the "Action" property, so
    // an unknown action makes GridSetNumber answer false and no listener is told.
    static bool Action(HWND grid, M& m, LONG action)
    {
        switch (action) {
        case SS_ACTION_SELECT_BLOCK: m.selection_ = { BlockOf(m) }; return true;
        case SS_ACTION_ADD_MULTIBLOCK:
            // Without multiple blocks an added block replaces the old selection, so at most one is
            // left.
            if (!m.allowMultiBlocks_) {
                m.selection_.clear();
            }
            m.selection_.push_back(BlockOf(m));
            return true;
        case SS_ACTION_DESELECT: m.selection_.clear(); return true;
        case SS_ACTION_GET_MULTI_SELECTION:
            // A copy is taken so that a program can step through the blocks with MultiSelIndex
            // while the live selection changes. MultiSelCount and MultiSelIndex look at this copy,
            // so this action has to come before them.
            m.gathered_ = m.selection_;
            m.multiSelIndex_ = 0;
            return true;
        case SS_ACTION_CLEAR: ClearBlock(m, Resolve(m, m.DataRowCount())); return true;
        case SS_ACTION_DELETE_ROW: {
            Range r = Resolve(m, m.DataRowCount());
            DeleteRows(m, r.r1, r.r2);
            return true;
        }
        case SS_ACTION_CLEAR_SHEET:
            m.rows_.clear();
            m.selection_.clear();
            return true;
        case SS_ACTION_SORT: Sort(m); return true;
        case SS_ACTION_PRINT: return detail::PrintGrid(grid);
        default: return false;
        }
    }

    static std::vector<Property> Table();

    // Answers in average character widths of the grid's font, header row included. The division
    // rounds up: a widest text of 50 pixels with an average of 7 gives 56 / 7 = 8 characters,
    // where 7 would cut it short.
    static int TextColWidth(HWND grid, const M& m, int col)
    {
        detail::Window* w = detail::Get(grid);
        HDC dc = GetDC(grid);
        SelectObject(dc, w ? w->font : nullptr);
        TEXTMETRIC tm {};
        GetTextMetrics(dc, &tm);
        int widest = 0;
        for (int row = 0; row < static_cast<int>(m.rows_.size()); ++row) {
            const std::string& t = m.Cell(col, row);
            if (!t.empty()) {
                SIZE s {};
                GetTextExtentPoint(dc, t.c_str(), static_cast<int>(t.size()), &s);
                widest = std::max<int>(widest, s.cx);
            }
        }
        ReleaseDC(grid, dc);
        int ave = std::max<int>(1, tm.tmAveCharWidth);
        return (widest + ave - 1) / ave;
    }
};

} // namespace ktw

using ktw::GridAccess;
using ktw::GridModel;

namespace {

using M = GridModel;

// Null for a handle without a window and for a window that is not a grid; callers test for this
// instead of checking the window class.
GridModel* Model(HWND hwnd)
{
    auto* w = ktw::detail::Get(hwnd);
    auto* s = w ? dynamic_cast<ktw::GridState*>(w->model.get()) : nullptr;
    return s ? &s->m : nullptr;
}

// Looks the model up afresh instead of taking a pointer. With Redraw off the change is made but
// nobody is told, and it is not queued either.
void Changed(HWND grid, ktw::Change what)
{
    GridModel* m = Model(grid);
    if (m && m->Redraw()) {
        ktw::NotifyChange(grid, what);
    }
}

// One row of the property table. get/set are empty for a property that cannot be read or
// written that way.
struct Property {
    const char* name;
    // The number by which GridPropertyName finds the name.
    int number; // 0: none
    bool text;
    // The last argument is the index, used by the list properties such as "SortKey" and ignored by
    // the others. False means that the value could not be read or set.
    std::function<bool(HWND, M&, LONG&, int)> getNum;
    std::function<bool(HWND, M&, LONG, int)> setNum;
    std::function<bool(HWND, M&, std::string&)> getText;
    std::function<bool(HWND, M&, const std::string&)> setText;
    // Passed to the listeners after a successful write, so that they know what kind of change took
    // place.
    ktw::Change change = ktw::Change::Content;
};

// A plain numeric field of the model.
template <class T> Property Field(const char* name, int number, T GridModel::*field, ktw::Change change)
{
    Property p { name, number, false, {}, {}, {}, {}, change };
    p.getNum = [field](HWND, M& m, LONG& v, int) {
        v = static_cast<LONG>(m.*field);
        return true;
    };
    // Stores the value with no range check. Properties with limits or side effects, such as
    // "TopRow" and "MaxRows", keep this getter and replace the setter.
    p.setNum = [field](HWND, M& m, LONG v, int) {
        m.*field = static_cast<T>(v);
        return true;
    };
    return p;
}

// Leaves setNum empty, and GridSetNumber takes that as a refusal.
Property ReadOnly(const char* name, int number, std::function<LONG(HWND, M&)> get)
{
    Property p { name, number, false, {}, {}, {}, {}, ktw::Change::Content };
    p.getNum = [get](HWND h, M& m, LONG& v, int) {
        v = get(h, m);
        return true;
    };
    return p;
}

// Reads one column's format but writes to all the columns ForFormatColumns chooses. With Col at -1
// the block starts at column 1, so a read answers for that column.
template <class T> Property ColumnFormat(const char* name, T GridModel::Column::*field)
{
    Property p { name, 0, false, {}, {}, {}, {}, ktw::Change::Content };
    p.getNum = [field](HWND, M& m, LONG& v, int) {
        v = static_cast<LONG>(m.ColumnAt(std::max<LONG>(0, GridAccess::BlockOf(m).col)).*field);
        return true;
    };
    p.setNum = [field](HWND, M& m, LONG v, int) {
        GridAccess::ForFormatColumns(m, [&](GridModel::Column& c) { c.*field = static_cast<T>(v); });
        return true;
    };
    return p;
}

// A list counted from 1. Reading past its end gives 0, the value that Sort ignores; writing grows
// it with zeros, up to index 64.
Property Indexed(const char* name, std::vector<LONG> GridModel::*field)
{
    Property p { name, 0, false, {}, {}, {}, {}, ktw::Change::Content };
    p.getNum = [field](HWND, M& m, LONG& v, int i) {
        if (i < 1) {
            return false;
        }
        auto& list = m.*field;
        v = static_cast<std::size_t>(i) <= list.size() ? list[static_cast<std::size_t>(i) - 1] : 0;
        return true;
    };
    p.setNum = [field](HWND, M& m, LONG v, int i) {
        if (i < 1 || i > 64) {
            return false;
        }
        auto& list = m.*field;
        if (list.size() < static_cast<std::size_t>(i)) {
            list.resize(static_cast<std::size_t>(i), 0);
        }
        list[static_cast<std::size_t>(i) - 1] = v;
        return true;
    };
    return p;
}

Property TextField(const char* name, std::string GridModel::*field)
{
    Property p { name, 0, true, {}, {}, {}, {}, ktw::Change::Content };
    p.getText = [field](HWND, M& m, std::string& v) {
        v = m.*field;
        return true;
    };
    p.setText = [field](HWND, M& m, const std::string& v) {
        m.*field = v;
        return true;
    };
    return p;
}

// The window's rectangle in its parent's client pixels.
Property Geometry(const char* name, int RECT::*edge)
{
    Property p { name, 0, false, {}, {}, {}, {}, ktw::Change::Geometry };
    auto rectOf = [](HWND h) {
        auto* w = ktw::detail::Get(h);
        return w ? w->rect : RECT {};
    };
    p.getNum = [rectOf, edge](HWND h, M&, LONG& v, int) {
        RECT r = rectOf(h);
        // The member pointers right and bottom serve as marks for width and height. A window from
        // left 10 to right 110 reads Width 100.
        if (edge == &RECT::left || edge == &RECT::top) {
            v = r.*edge;
        } else {
            v = edge == &RECT::right ? r.right - r.left : r.bottom - r.top;
        }
        return true;
    };
    // Only one of the four values is replaced, so setting Left moves the window at its old size
    // and setting Width keeps its corner. Negative sizes become 0.
    p.setNum = [rectOf, edge](HWND h, M&, LONG v, int) {
        RECT r = rectOf(h);
        int x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
        if (edge == &RECT::left) {
            x = v;
        } else if (edge == &RECT::top) {
            y = v;
        } else if (edge == &RECT::right) {
            cx = std::max<LONG>(0, v);
        } else {
            cy = std::max<LONG>(0, v);
        }
        return MoveWindow(h, x, y, cx, cy, TRUE) != FALSE;
    };
    return p;
}

// Lets -1 through, which stands for an open edge that Resolve fills in, and refuses anything
// lower. Field's own setter is copied first because the new one calls it.
Property BlockEdge(const char* name, int number, LONG GridModel::*field)
{
    Property p = Field(name, number, field, ktw::Change::Content);
    auto set = p.setNum;
    p.setNum = [set](HWND h, M& m, LONG v, int i) { return v >= -1 && set(h, m, v, i); };
    return p;
}

// The selected block's edges (the last block of the selection; -1 without one).
Property SelEdge(const char* name, int number, LONG ktw::GridBlock::*edge)
{
    // The type is plain text of the last block: after several blocks were added, these edges
    // describe the newest one only.
    return ReadOnly(name, number, [edge](HWND, M& m) {
        return m.Selection().empty() ? -1 : m.Selection().back().*edge;
    });
}

} // namespace

// Builds the rows of the table. It is a member of GridAccess so that the pointers to the model's
// fields are formed here and handed to the helpers above. Names should stay unique, since Find
// stops at the first match.
std::vector<Property> ktw::GridAccess::Table()
{
    using G = GridModel;
    {
        std::vector<Property> t;
        t.push_back(BlockEdge("Col", 31, &G::col_));
        t.push_back(BlockEdge("Row", 50, &G::row_));
        t.push_back(BlockEdge("Col2", 32, &G::col2_));
        t.push_back(BlockEdge("Row2", 51, &G::row2_));
        t.push_back(Field("BlockMode", 0, &G::blockMode_, ktw::Change::Content));
        {
            Property p { "Clip", 30, true, {}, {}, {}, {}, ktw::Change::Content };
            p.getText = [](HWND, M& m, std::string& v) {
                v = GridAccess::ReadClip(m);
                return true;
            };
            p.setText = [](HWND, M& m, const std::string& v) {
                GridAccess::WriteClip(m, v);
                return true;
            };
            t.push_back(p);
        }
        {
            Property p { "Text", 0, true, {}, {}, {}, {}, ktw::Change::Content };
            p.getText = [](HWND, M& m, std::string& v) {
                v = m.Cell(m.col_, m.row_);
                // "Text" is a single cell, the one at Col and Row; Col2 and Row2 do not matter. An
                // open edge names no cell, so both reading and writing fail then.
                return m.col_ >= 0 && m.row_ >= 0;
            };
            p.setText = [](HWND, M& m, const std::string& v) {
                if (m.col_ < 0 || m.row_ < 0) {
                    return false;
                }
                GridAccess::SetCell(m, m.col_, m.row_, v);
                return true;
            };
            t.push_back(p);
        }
        {
            Property p = Field("MaxRows", 0, &G::maxRows_, ktw::Change::Content);
            // Goes through Resize rather than storing the number, because cells, selection and
            // active cell must be brought inside the new limit at once.
            p.setNum = [](HWND, M& m, LONG v, int) {
                GridAccess::Resize(m, v, m.maxCols_);
                return true;
            };
            t.push_back(p);
            p = Field("MaxCols", 0, &G::maxCols_, ktw::Change::Content);
            p.setNum = [](HWND, M& m, LONG v, int) {
                GridAccess::Resize(m, m.maxRows_, v);
                return true;
            };
            t.push_back(p);
        }
        t.push_back(ReadOnly("DataRowCnt", 0, [](HWND, M& m) { return m.DataRowCount(); }));
        t.push_back(ReadOnly("MaxTextColWidth", 0, [](HWND h, M& m) {
            return GridAccess::TextColWidth(h, m, std::max<LONG>(0, m.col_));
        }));
        t.push_back(ColumnFormat("ColWidth", &G::Column::width));
        t.push_back(ColumnFormat("TypeHAlign", &G::Column::align));
        t.push_back(ColumnFormat("CellType", &G::Column::cellType));
        t.push_back(ColumnFormat("ColHidden", &G::Column::hidden));
        {
            Property p { "RowHeight", 0, false, {}, {}, {}, {}, ktw::Change::Content };
            p.getNum = [](HWND, M& m, LONG& v, int) {
                v = m.RowHeight(std::max<LONG>(0, m.row_));
                return true;
            };
            p.setNum = [](HWND, M& m, LONG v, int) {
                // With Row at -1 the height is that of header row 0. Rows skipped while the list
                // grows get 0, the same answer RowHeight gives for a row with no entry.
                int row = m.row_ < 0 ? 0 : m.row_;
                if (m.rowHeights_.size() <= static_cast<std::size_t>(row)) {
                    m.rowHeights_.resize(static_cast<std::size_t>(row) + 1, 0);
                }
                m.rowHeights_[static_cast<std::size_t>(row)] = std::max<LONG>(0, v);
                return true;
            };
            t.push_back(p);
        }
        {
            Property p { "Redraw", 0, false, {}, {}, {}, {}, ktw::Change::Content };
            p.getNum = [](HWND, M& m, LONG& v, int) {
                v = m.redraw_ ? 1 : 0;
                return true;
            };
            // The flag is set before GridSetNumber calls Changed: turning it off silences that
            // very notice, turning it on lets it through.
            p.setNum = [](HWND, M& m, LONG v, int) {
                m.redraw_ = v != 0;
                return true;
            };
            t.push_back(p);
        }
        {
            Property p = Field("TopRow", 0, &G::topRow_, ktw::Change::Scroll);
            p.setNum = [](HWND, M& m, LONG v, int) {
                m.topRow_ = std::clamp<LONG>(v, 1, std::max(1, m.maxRows_));
                return true;
            };
            t.push_back(p);
        }
        t.push_back(Field("ColsFrozen", 0, &G::colsFrozen_, ktw::Change::Content));
        t.push_back(Field("RowsFrozen", 0, &G::rowsFrozen_, ktw::Change::Content));
        t.push_back(Field("ScrollBars", 0, &G::scrollBars_, ktw::Change::Content));
        t.push_back(Field("DisplayRowHeaders", 0, &G::rowHeaders_, ktw::Change::Content));
        t.push_back(Field("UserResize", 0, &G::userResize_, ktw::Change::Content));
        t.push_back(Field("OperationMode", 0, &G::operationMode_, ktw::Change::Content));
        t.push_back(Field("SelectBlockOptions", 0, &G::selectBlockOptions_, ktw::Change::Content));
        t.push_back(Field("AllowMultiBlocks", 93, &G::allowMultiBlocks_, ktw::Change::Selection));
        t.push_back(Field("RetainSelBlock", 0, &G::retainSelBlock_, ktw::Change::Selection));
        t.push_back(ReadOnly("MultiSelCount", 211, [](HWND, M& m) { return static_cast<LONG>(m.gathered_.size()); }));
        {
            Property p = Field("MultiSelIndex", 0, &G::multiSelIndex_, ktw::Change::Selection);
            p.setNum = [](HWND, M& m, LONG v, int) {
                // Counts from 0 into the gathered blocks. Choosing one copies its edges into Col,
                // Row, Col2 and Row2, so that the next "Clip" or "Action" works on it.
                if (v < 0 || v >= static_cast<LONG>(m.gathered_.size())) {
                    return false;
                }
                m.multiSelIndex_ = v;
                const ktw::GridBlock& b = m.gathered_[static_cast<std::size_t>(v)];
                m.col_ = b.col;
                m.row_ = b.row;
                m.col2_ = b.col2;
                m.row2_ = b.row2;
                return true;
            };
            t.push_back(p);
        }
        {
            Property p = Field("ActiveCol", 22, &G::activeCol_, ktw::Change::Selection);
            p.setNum = [](HWND, M& m, LONG v, int) {
                m.activeCol_ = std::clamp<LONG>(v, 1, std::max(1, m.maxCols_));
                return true;
            };
            t.push_back(p);
            p = Field("ActiveRow", 23, &G::activeRow_, ktw::Change::Selection);
            p.setNum = [](HWND, M& m, LONG v, int) {
                m.activeRow_ = std::clamp<LONG>(v, 1, std::max(1, m.maxRows_));
                return true;
            };
            t.push_back(p);
        }
        t.push_back(SelEdge("SelBlockCol", 53, &ktw::GridBlock::col));
        t.push_back(SelEdge("SelBlockCol2", 54, &ktw::GridBlock::col2));
        t.push_back(SelEdge("SelBlockRow", 55, &ktw::GridBlock::row));
        t.push_back(SelEdge("SelBlockRow2", 56, &ktw::GridBlock::row2));
        t.push_back(Field("CursorType", 0, &G::cursorType_, ktw::Change::Content));
        t.push_back(Field("CursorStyle", 0, &G::cursorStyle_, ktw::Change::Content));
        t.push_back(Field("SortBy", 0, &G::sortBy_, ktw::Change::Content));
        t.push_back(Indexed("SortKey", &G::sortKeys_));
        t.push_back(Indexed("SortOrder", &G::sortOrders_));
        t.push_back(Field("BackColor", 0, &G::backColor_, ktw::Change::Content));
        t.push_back(Field("GrayAreaBackColor", 0, &G::grayBack_, ktw::Change::Content));
        t.push_back(Field("GrayAreaForeColor", 0, &G::grayFore_, ktw::Change::Content));
        t.push_back(Geometry("Left", &RECT::left));
        t.push_back(Geometry("Top", &RECT::top));
        t.push_back(Geometry("Width", &RECT::right));
        t.push_back(Geometry("Height", &RECT::bottom));
        t.push_back(TextField("PrintAbortMsg", &G::printAbortMsg_));
        t.push_back(TextField("PrintJobName", &G::printJobName_));
        t.push_back(TextField("PrintHeader", &G::printHeader_));
        t.push_back(Field("PrintBorder", 0, &G::printBorder_, ktw::Change::Content));
        t.push_back(Field("PrintColHeaders", 0, &G::printColHeaders_, ktw::Change::Content));
        t.push_back(Field("PrintGrid", 0, &G::printGrid_, ktw::Change::Content));
        {
            // Can only be written: with no getter, GridGetNumber answers false. Edges and sort
            // keys must be set beforehand, since writing this runs the action at once.
            Property p { "Action", 0, false, {}, {}, {}, {}, ktw::Change::Content };
            p.setNum = [](HWND h, M& m, LONG v, int) { return GridAccess::Action(h, m, v); };
            t.push_back(p);
        }
        return t;
    }
}

namespace {

const std::vector<Property>& Properties()
{
    // Built at the first use and never changed afterwards, so the pointers that Find returns stay
    // good.
    static const std::vector<Property> table = GridAccess::Table();
    return table;
}

const Property* Find(const std::string& name)
{
    for (const auto& p : Properties()) {
        if (ktw::EqualNoCase1252(name, p.name)) {
            return &p;
        }
    }
    return nullptr;
}

// Fires an event at the grid's parent, under the atom of its registered name.
void Fire(HWND grid, const char* name, std::initializer_list<LONG> params = {})
{
    HWND parent = GetParent(grid);
    if (!parent) {
        return;
    }
    // The event lives on this stack frame and SendMessage returns only after the parent has
    // handled it. A receiver that wants the values or the params pointer later must copy them.
    GRIDEVENT ev {};
    ev.control = grid;
    ev.id = GetDlgCtrlID(grid);
    ev.event = GlobalFindAtom(name);
    ev.name = name;
    for (LONG p : params) {
        // The event has room for four values; further ones are left out.
        if (ev.paramCount < 4) {
            ev.values[ev.paramCount++] = p;
        }
    }
    ev.params = ev.values;
    SendMessage(parent, WM_GRIDEVENT, static_cast<WPARAM>(ev.id), reinterpret_cast<LPARAM>(&ev));
}

// The test for what a person could do: a disabled or hidden grid takes no clicks, selections or
// scrolling. Property writes by the program do not pass through it.
bool Usable(HWND grid) { return Model(grid) && IsWindowEnabled(grid) && IsWindowVisible(grid); }

// A sum of bits: Shift 1, Ctrl 2, Alt 4, so Ctrl and Shift together give 3. GetKeyState is
// negative while a key is down.
LONG ShiftState()
{
    return ((GetKeyState(VK_SHIFT) < 0) ? 1 : 0) | ((GetKeyState(VK_CONTROL) < 0) ? 2 : 0) |
           ((GetKeyState(VK_MENU) < 0) ? 4 : 0);
}

// Arrow and page keys move the active cell; the view follows it.
void MoveActive(HWND grid, int vk)
{
    // The caller must have made sure that the window has a grid model.
    GridModel* m = Model(grid);
    int row = m->ActiveRow(), col = m->ActiveCol();
    const int page = 10;
    switch (vk) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_HOME: row = 1; break;
    case VK_END: row = std::max(1, m->DataRowCount()); break;
    default: return;
    }
    // The setters do the clamping: Up in row 1 asks for row 0 and stays in row 1. Going through
    // the properties also tells the listeners.
    ktw::GridSetNumber(grid, "ActiveRow", row);
    ktw::GridSetNumber(grid, "ActiveCol", col);
    // The active row is read again because it may have been clamped. With TopRow 20, moving to row
    // 15 makes 15 the top row.
    if (m->ActiveRow() < m->TopRow()) {
        ktw::GridSetNumber(grid, "TopRow", m->ActiveRow());
    }
}

LRESULT GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCREATE:
        // The model is created here, before other messages need it. A FALSE answer to this message
        // would make the window's creation fail.
        if (auto* w = ktw::detail::Get(hwnd)) {
            w->model = std::make_unique<ktw::GridState>();
        }
        return TRUE;
    // Inside a dialog the arrow keys would otherwise move the focus between controls and never
    // reach WM_KEYDOWN here.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (Model(hwnd)) {
            MoveActive(hwnd, static_cast<int>(wParam));
        }
        return 0;
    case WM_CHAR: Fire(hwnd, "KEYPRESS", { static_cast<LONG>(wParam & 0xFF) }); return 0;
    case WM_KEYUP: Fire(hwnd, "KEYUP", { static_cast<LONG>(wParam), ShiftState() }); return 0;
    case WM_SETFONT: {
        // The default handling comes first, so that listeners are told only after the new font has
        // been dealt with.
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        Changed(hwnd, ktw::Change::Font);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but the pair is needed: it marks the area as painted, and without it
        // Windows would keep sending WM_PAINT.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace ktw {

// Any position may be asked for; one outside the stored cells gives a shared empty string. The
// reference to a stored cell is good only until the cells change.
const std::string& GridModel::Cell(int col, int row) const
{
    static const std::string none;
    if (row < 0 || col < 0 || row >= static_cast<int>(rows_.size())) {
        return none;
    }
    const auto& cells = rows_[static_cast<std::size_t>(row)];
    return col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(col)] : none;
}

// Reads without creating a record, unlike GridAccess::Col, so asking about a column leaves it tied
// to the default.
const GridModel::Column& GridModel::ColumnAt(int col) const
{
    return col >= 0 && col < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(col)] : defaultColumn_;
}

int GridModel::RowHeight(int row) const
{
    return row >= 0 && row < static_cast<int>(rowHeights_.size()) ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

// Searches upwards from the last stored row for a cell with text. Headers do not count, nor do
// cells that were stored and later emptied: with text in rows 2 and 7 and row 9 cleared, the
// answer is 7.
int GridModel::DataRowCount() const
{
    for (int row = std::min<int>(static_cast<int>(rows_.size()) - 1, maxRows_); row >= 1; --row) {
        const auto& cells = rows_[static_cast<std::size_t>(row)];
        for (int col = 1; col < static_cast<int>(cells.size()) && col <= maxCols_; ++col) {
            if (!cells[static_cast<std::size_t>(col)].empty()) {
                return row;
            }
        }
    }
    return 0;
}

GridModel* GridOf(HWND grid) { return Model(grid); }

// False for an unknown name as well, so it cannot tell a numeric property from a missing one.
bool GridIsTextProperty(const std::string& name)
{
    const Property* p = Find(name);
    return p && p->text;
}

bool GridSetNumber(HWND grid, const std::string& name, LONG value, int index)
{
    GridModel* m = Model(grid);
    const Property* p = Find(name);
    // The setter runs as the last part of the test, so an unknown name, a read-only property or a
    // refused value all end here with no notice sent.
    if (!m || !p || !p->setNum || !p->setNum(grid, *m, value, index)) {
        return false;
    }
    Changed(grid, p->change); // "Redraw" 1 tells the listeners once here
    return true;
}

bool GridGetNumber(HWND grid, const std::string& name, LONG& value, int index)
{
    GridModel* m = Model(grid);
    const Property* p = Find(name);
    return m && p && p->getNum && p->getNum(grid, *m, value, index);
}

bool GridSetText(HWND grid, const std::string& name, const std::string& value)
{
    GridModel* m = Model(grid);
    const Property* p = Find(name);
    if (!m || !p || !p->setText || !p->setText(grid, *m, value)) {
        return false;
    }
    Changed(grid, p->change);
    return true;
}

bool GridGetText(HWND grid, const std::string& name, std::string& value)
{
    GridModel* m = Model(grid);
    const Property* p = Find(name);
    return m && p && p->getText && p->getText(grid, *m, value);
}

const char* GridPropertyName(int number)
{
    // Properties without a number carry 0; without this test, asking for 0 would give the first of
    // them, "BlockMode".
    if (number <= 0) {
        return nullptr;
    }
    for (const auto& p : Properties()) {
        if (p.number == number) {
            return p.name;
        }
    }
    return nullptr;
}

bool GridRefresh(HWND grid)
{
    if (!Model(grid)) {
        return false;
    }
    // Calls NotifyChange directly rather than through Changed, so the listeners are told even
    // while Redraw is off.
    ktw::NotifyChange(grid, Change::Content);
    return true;
}

bool GridClick(HWND grid, int col, int row, bool ctrl, bool shift)
{
    if (!Usable(grid)) {
        return false;
    }
    GridModel* m = Model(grid);
    SetFocus(grid);
    if (m->OperationMode() != 1) {
        // A click on a header, row or column 0, leaves the active cell alone but still fires
        // "CLICK" with that position.
        if (row >= 1 && col >= 1) {
            GridSetNumber(grid, "ActiveCol", col);
            GridSetNumber(grid, "ActiveRow", row);
        }
        if (!ctrl && !m->Selection().empty()) {
            GridSetNumber(grid, "Action", SS_ACTION_DESELECT);
        }
    }
    // The parent's handler may ask GetKeyState for the modifiers, so the key table shows those of
    // this click while the events run and gets its former state back afterwards.
    bool oldCtrl = GetKeyState(VK_CONTROL) < 0, oldShift = GetKeyState(VK_SHIFT) < 0;
    SetKeyDown(VK_CONTROL, ctrl);
    SetKeyDown(VK_SHIFT, shift);
    if (IsWindow(grid)) {
        Fire(grid, "CLICK", { col, row });
    }
    // The handler of "CLICK" may have destroyed the grid, so the window is tested again before the
    // next event.
    if (IsWindow(grid)) {
        Fire(grid, "MOUSEUP");
    }
    SetKeyDown(VK_CONTROL, oldCtrl);
    SetKeyDown(VK_SHIFT, oldShift);
    return true;
}

bool GridDoubleClick(HWND grid, int col, int row)
{
    if (!Usable(grid)) {
        return false;
    }
    Fire(grid, "DBLCLICK", { col, row });
    return true;
}

bool GridSelectBlock(HWND grid, const GridBlock& block, bool ctrl)
{
    GridModel* m = Model(grid);
    // Usable comes first because it also rejects a null model, which the tests after it would read
    // through.
    if (!Usable(grid) || m->OperationMode() == 1 || m->SelectBlockOptions() == 0) {
        return false;
    }
    // The selection is made the way a program makes it, so Col, Row, Col2 and Row2 keep these
    // values afterwards. The event carries the edges as passed in, with -1 not resolved.
    GridSetNumber(grid, "Col", block.col);
    GridSetNumber(grid, "Row", block.row);
    GridSetNumber(grid, "Col2", block.col2);
    GridSetNumber(grid, "Row2", block.row2);
    GridSetNumber(grid, "Action", ctrl ? SS_ACTION_ADD_MULTIBLOCK : SS_ACTION_SELECT_BLOCK);
    Fire(grid, "BLOCKSELECTED", { block.col, block.row, block.col2, block.row2 });
    if (IsWindow(grid)) {
        Fire(grid, "SELCHANGE");
    }
    return true;
}

bool GridScrollTo(HWND grid, int topRow)
{
    return Usable(grid) && GridSetNumber(grid, "TopRow", topRow);
}

bool GridResizeColumn(HWND grid, int col, int chars)
{
    GridModel* m = Model(grid);
    if (!Usable(grid) || !m->UserResize() || col < 0 || col > m->MaxCols()) {
        return false;
    }
    // The view already shows the new width; telling the listeners would reset it mid-drag.
    GridAccess::Col(*m, col).width = std::max(1, chars);
    return true;
}

GridPrintSettings GridPrintSettingsOf(HWND grid)
{
    // A window that is not a grid gets the default settings. The values are read through the
    // property table, by the names a program uses to set them.
    GridPrintSettings s;
    if (GridModel* m = Model(grid)) {
        GridGetText(grid, "PrintAbortMsg", s.abortMsg);
        GridGetText(grid, "PrintJobName", s.jobName);
        GridGetText(grid, "PrintHeader", s.header);
        LONG v = 0;
        GridGetNumber(grid, "PrintBorder", v);
        s.border = v != 0;
        GridGetNumber(grid, "PrintColHeaders", v);
        s.colHeaders = v != 0;
        GridGetNumber(grid, "PrintGrid", v);
        s.grid = v != 0;
        (void)m;
    }
    return s;
}

} // namespace ktw

namespace ktw::detail {
void RegisterGridClass()
{
    WNDCLASS wc {};
    // CS_DBLCLKS makes Windows send double-click messages to the window, and CS_GLOBALCLASS lets
    // all modules of the process use the class. Registration has to come before the first grid is
    // created.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = GridProc;
    wc.lpszClassName = "SpreadSheet";
    RegisterClass(&wc);
}
} // namespace ktw::detail
