// The grid control, window class "SpreadSheet": a sheet of text cells driven through named
// properties (and their numbers, for data exchange), actions and the Refresh method, that
// fires named events to its parent. The renderer shows it over a table view; tests and the
// programs drive it headless.
//
// Cells: rows 0 (column titles) to MaxRows, columns 0 (row titles) to MaxCols. The block of
// "Col", "Row", "Col2", "Row2" is what "Clip", "Action" and block formats work on; -1 in Col
// or Row means from the first column or row, -1 in Col2 or Row2 up to the last one (the last
// data row for reads, sorting and clearing); a block whose end lies before its start is empty.
// Formats ("TypeHAlign", "CellType", "ColWidth", "ColHidden") belong to the column "Col"
// (every column for -1), or to the columns Col..Col2 while "BlockMode" is 1. "RowHeight" is
// in pixels, "ColWidth" in average characters of the grid's font.
//
// While "Redraw" is 0 the grid tells its listeners nothing; setting it to 1 tells them once.
//
// Events reach the parent as WM_GRIDEVENT (wParam the control id, lParam a GRIDEVENT), under
// the atom of the event's name (0 when the program did not register the name); params points
// to the values, in the order the event declares them:
//   CLICK, DBLCLICK          column, row
//   BLOCKSELECTED            column, row, last column, last row
//   KEYPRESS                 character code
//   KEYUP                    virtual key, shift state (1 Shift, 2 Ctrl, 4 Alt)
//   MOUSEUP, SELCHANGE       none
#pragma once
#include "platform/ui/core/window.h"

#include <string>
#include <vector>

#define WM_GRIDEVENT 0x0360

struct GRIDEVENT {
    HWND control;
    int event;     // the atom
    LPVOID params; // LONG[paramCount]: values
    int id;
    LPCSTR name;
    int paramCount;
    LONG values[4];
};

// Actions ("Action" property)
#define SS_ACTION_SELECT_BLOCK 2
#define SS_ACTION_CLEAR 3
#define SS_ACTION_DELETE_ROW 5
#define SS_ACTION_CLEAR_SHEET 12
#define SS_ACTION_PRINT 13
#define SS_ACTION_DESELECT 14
#define SS_ACTION_ADD_MULTIBLOCK 17
#define SS_ACTION_GET_MULTI_SELECTION 18
#define SS_ACTION_SORT 25

#define SS_CELLTYPE_STATIC_TEXT 5

namespace ktw {

// Property access by name (names compare without regard to case). Each answers false for
// an unknown name, a value of the wrong kind, a read-only property written, or a window
// that is not a grid. Indexed properties ("SortKey", "SortOrder") take index 1 and up.
bool GridSetNumber(HWND grid, const std::string& name, LONG value, int index = 0);
bool GridGetNumber(HWND grid, const std::string& name, LONG& value, int index = 0);
bool GridSetText(HWND grid, const std::string& name, const std::string& value);
bool GridGetText(HWND grid, const std::string& name, std::string& value);
bool GridIsTextProperty(const std::string& name);
// The name of a property by its number (data exchange); nullptr when it has none.
const char* GridPropertyName(int number);
bool GridRefresh(HWND grid); // the Refresh method: listeners hear of every cell

struct GridBlock {
    LONG col = 0, row = 0, col2 = 0, row2 = 0;
    bool operator==(const GridBlock&) const = default;
};

// What the renderer and tests read of a grid.
class GridModel {
public:
    struct Column {
        int width = 9;   // characters
        int align = 0;   // 0 left, 1 right, 2 centred
        int cellType = 1;
        bool hidden = false;
    };
    int MaxRows() const { return maxRows_; }
    int MaxCols() const { return maxCols_; }
    const std::string& Cell(int col, int row) const;
    const Column& ColumnAt(int col) const;
    int RowHeight(int row) const; // 0: the default height
    int DataRowCount() const;
    const std::vector<GridBlock>& Selection() const { return selection_; }
    int ActiveCol() const { return activeCol_; }
    int ActiveRow() const { return activeRow_; }
    int TopRow() const { return topRow_; }
    bool Redraw() const { return redraw_; }
    int ColsFrozen() const { return colsFrozen_; }
    int RowsFrozen() const { return rowsFrozen_; }
    int ScrollBars() const { return scrollBars_; }
    bool RowHeaders() const { return rowHeaders_; }
    bool ColHeaders() const { return colHeaders_; }
    int OperationMode() const { return operationMode_; }
    int SelectBlockOptions() const { return selectBlockOptions_; }
    bool UserResize() const { return userResize_; }
    COLORREF BackColor() const { return backColor_; }
    COLORREF GrayAreaBackColor() const { return grayBack_; }
    COLORREF GrayAreaForeColor() const { return grayFore_; }

private:
    friend struct GridAccess;
    std::vector<std::vector<std::string>> rows_; // grown as cells are written
    std::vector<Column> columns_;                // index 0 = the row-title column
    std::vector<int> rowHeights_;
    Column defaultColumn_;
    int maxRows_ = 500, maxCols_ = 500;
    LONG col_ = 1, row_ = 1, col2_ = 1, row2_ = 1;
    bool blockMode_ = false;
    std::vector<GridBlock> selection_;
    std::vector<GridBlock> gathered_;
    int multiSelIndex_ = 0;
    int activeCol_ = 1, activeRow_ = 1;
    int topRow_ = 1;
    bool redraw_ = true;
    int colsFrozen_ = 0, rowsFrozen_ = 0;
    int scrollBars_ = 3;
    bool rowHeaders_ = true, colHeaders_ = true;
    int operationMode_ = 0;
    int selectBlockOptions_ = 15;
    bool allowMultiBlocks_ = false, retainSelBlock_ = false, userResize_ = true;
    int cursorType_ = 0, cursorStyle_ = 0, sortBy_ = 0;
    std::vector<LONG> sortKeys_, sortOrders_;
    COLORREF backColor_ = 0xFFFFFF, grayBack_ = 0xC0C0C0, grayFore_ = 0;
    std::string printAbortMsg_, printJobName_, printHeader_;
    bool printBorder_ = true, printColHeaders_ = true, printGrid_ = true;
};

GridModel* GridOf(HWND grid); // nullptr for other windows

// A person's actions on a grid (renderer, test driver), with the events they fire. Each
// answers false when the window is not a grid or is disabled or hidden.
bool GridClick(HWND grid, int col, int row, bool ctrl = false, bool shift = false);
bool GridDoubleClick(HWND grid, int col, int row);
bool GridSelectBlock(HWND grid, const GridBlock& block, bool ctrl = false);
bool GridScrollTo(HWND grid, int topRow);
// A person dragged a column's edge ("UserResize" on): its width, in characters, becomes
// the column's "ColWidth"; no event is raised.
bool GridResizeColumn(HWND grid, int col, int chars);

// The grid's print settings and the lines it prints, for the print path.
struct GridPrintSettings {
    std::string abortMsg, jobName, header;
    bool border = true, colHeaders = true, grid = true;
};
GridPrintSettings GridPrintSettingsOf(HWND grid);

} // namespace ktw
