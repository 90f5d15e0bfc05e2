// The grid control driven as the console's windows drive it: property sequences with their
// read-backs, and a person's clicks and keys with the events they fire.
#include "helpers.h"

#include "platform/ui/core/atom.h"
#include "platform/ui/core/spreadsheet.h"

#include <variant>

using namespace ktwtest;

namespace {

// One step of a sequence: set a property, or read one back and compare.
struct Step {
    // Tells Run whether to write the property or to read and compare it. The type held in value
    // then picks the number or the text call.
    enum Kind { Set, Expect } kind;
    std::string name;
    std::variant<LONG, std::string> value;
    int index = 0;
};
// The index matters only for properties that hold several values, such as SortKey and SortOrder;
// others leave it at 0.
Step S(const char* n, LONG v, int i = 0) { return { Step::Set, n, v, i }; }
Step S(const char* n, const char* v) { return { Step::Set, n, std::string(v), 0 }; }
Step E(const char* n, LONG v, int i = 0) { return { Step::Expect, n, v, i }; }
Step E(const char* n, const char* v) { return { Step::Expect, n, std::string(v), 0 }; }

struct Sequence {
    // Shown in the failure trace, to tell the sequences apart.
    const char* what;
    std::vector<Step> steps;
};

struct Event {
    std::string name;
    std::vector<LONG> params;
    bool operator==(const Event&) const = default;
};

// Shared by EventProc and UserListHost::Proc, which have no fixture to write to. The Grid
// constructor empties it, and a test clears it again before an action it wants to see alone.
std::vector<Event>& Events()
{
    static std::vector<Event> e;
    return e;
}

// An event arrives as an atom with an array of numbers. The atom is turned back into its name, and
// the numbers are copied so that the record outlives the message. An atom that is not registered
// would leave the zeroed name empty.
LRESULT EventProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_GRIDEVENT) {
        auto* ev = reinterpret_cast<const GRIDEVENT*>(lParam);
        char name[32] = {};
        GlobalGetAtomName(static_cast<ATOM>(ev->event), name, sizeof name);
        Events().push_back({ name, std::vector<LONG>(ev->values, ev->values + ev->paramCount) });
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Grid : public CoreTest {
protected:
    Grid()
    {
        Events().clear();
        // The names are registered as global atoms before any grid exists. UserListHost finds
        // events with GlobalFindAtom, which gives 0 for an unregistered name.
        for (const char* n : { "BLOCKSELECTED", "SELCHANGE", "CLICK", "DBLCLICK", "KEYPRESS", "MOUSEUP", "KEYUP",
                               "COLWIDTHCHANGE", "QUERYDATA" }) {
            GlobalAddAtom(n);
        }
        host = CreateClassWindow({ .className = "GridHost", .proc = EventProc, .title = "host",
                                   .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 600, .height = 400 });
        NewGrid();
    }
    // A new grid is the way to get the default properties back, so the old one is destroyed first.
    // The position and size are the ones the geometry test reads back.
    void NewGrid()
    {
        if (grid) {
            DestroyWindow(grid);
        }
        grid = CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 4, 30, 550, 250, host,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(2502)), nullptr, nullptr);
    }
    // Plays the steps in order and goes on after a failure, so one run shows every mismatch. Order
    // matters, because Col, Row, Col2 and Row2 choose the cells that the steps after them act on.
    // The trace gives the sequence and the step number, counted from 1.
    void Run(const Sequence& seq)
    {
        SCOPED_TRACE(seq.what);
        int n = 0;
        for (const Step& s : seq.steps) {
            SCOPED_TRACE("step " + std::to_string(++n) + " " + s.name);
            if (s.kind == Step::Set) {
                bool ok = std::holds_alternative<LONG>(s.value)
                              ? ktw::GridSetNumber(grid, s.name, std::get<LONG>(s.value), s.index)
                              : ktw::GridSetText(grid, s.name, std::get<std::string>(s.value));
                EXPECT_TRUE(ok);
            } else if (std::holds_alternative<LONG>(s.value)) {
                // A start value no sequence expects, so that a read which succeeds without storing
                // anything still fails the comparison.
                LONG v = -99;
                EXPECT_TRUE(ktw::GridGetNumber(grid, s.name, v, s.index));
                EXPECT_EQ(v, std::get<LONG>(s.value));
            } else {
                std::string v;
                EXPECT_TRUE(ktw::GridGetText(grid, s.name, v));
                EXPECT_EQ(v, std::get<std::string>(s.value));
            }
        }
    }
    void Apply(std::initializer_list<Step> steps) { Run({ "", steps }); }
    std::string Row(int row, int cols)
    {
        std::string out;
        for (int c = 1; c <= cols; ++c) {
            out += (c > 1 ? "|" : "") + ktw::GridOf(grid)->Cell(c, row);
        }
        return out;
    }
    HWND host = nullptr;
    HWND grid = nullptr;
};

// The windows' set-up and fill sequences, each with what must read back.
TEST_F(Grid, SequencesOfTheWindows)
{
    // In a Clip text, tabs part the cells and "\r\n" the rows; row 0 is the header, and -1 in Col2
    // or Row2 reaches to the end. The sort ignores case and keeps equal texts in order: Warning,
    // Alert, info, Alert in rows t1 to t4 becomes t2, t4, t3, t1. In the user list, row 6 goes
    // before rows 2-3, because removing the lower rows first would move u6 up to row 4; u1, u4, u5
    // and u7 remain.
    const std::vector<Sequence> cases = {
        { "routing table: clear, lay out, header, fill two rows",
          { S("OperationMode", 1), S("Row", -1), S("Col", -1), S("SelectBlockOptions", 0), S("CellType", 5),
            S("BackColor", 0xFFFFFF), S("Redraw", 0), S("MaxRows", 2), S("Col", -1), S("Row", -1), S("Action", 12),
            S("MaxCols", 3), S("Col", 1), S("TypeHAlign", 1), S("ColWidth", 15), S("Col", 3), S("TypeHAlign", 2),
            S("Col", 1), S("Row", 0), S("Col2", 3), S("Row2", 0), S("Clip", "Network\tHops\tVia Node\t"),
            S("Col", 1), S("Row", 1), S("Col2", 3), S("Row2", 1), S("Clip", "0000A001\t1\t00001B\r\n"),
            S("Row", 2), S("Row2", 2), S("Clip", "0000A002\t2\t00002C"), S("Redraw", 1),
            // read back the whole sheet with its header row
            S("Col", 1), S("Col2", -1), S("Row", 0), S("Row2", -1),
            E("Clip", "Network\tHops\tVia Node\r\n0000A001\t1\t00001B\r\n0000A002\t2\t00002C\r\n"),
            E("DataRowCnt", 2), S("Col", 1), E("TypeHAlign", 1), E("ColWidth", 15), S("Col", 3), E("TypeHAlign", 2),
            S("Col", 2), E("TypeHAlign", 0), E("CellType", 5) } },
        { "a clip longer than its block loses only what lies outside",
          { S("MaxCols", 2), S("MaxRows", 2), S("Col", 1), S("Row", 1), S("Col2", 2), S("Row2", 1),
            S("Clip", "a\tb\tc\r\nd\te"), S("Row2", -1), E("Clip", "a\tb\r\n"), E("DataRowCnt", 1) } },
        { "activity log: fill, widths from the widest text, last rows in view",
          { S("MaxCols", 2), S("Col", 1), S("Row", 0), S("Text", "Time"), S("Col", 2), S("Text", "Message"),
            S("Redraw", 0), S("MaxRows", 25), S("Col", 1), S("Col2", 2), S("Row", 1), S("Row2", 1),
            S("Clip", "01/02/97 10:00:00\tBoot"), S("Row", 25), S("Row2", 25), S("Clip", "x\tLink up on port 3"),
            S("Col", 1), E("MaxTextColWidth", 17), S("Col", 2), E("MaxTextColWidth", 17), S("TopRow", 15),
            S("Redraw", 1), E("TopRow", 15), E("DataRowCnt", 25), S("TopRow", 99), E("TopRow", 25) } },
        { "activity log: a header double-click sorts the data rows by that column's text",
          { S("MaxCols", 2), S("MaxRows", 4), S("Col", 1), S("Row", 0), S("Col2", 2), S("Row2", 0),
            S("Clip", "Time\tPriority"), S("Row", 1), S("Row2", 4),
            S("Clip", "t1\tWarning\r\nt2\tAlert\r\nt3\tinfo\r\nt4\tAlert"), S("SortKey", 2, 1), S("SortOrder", 1, 1),
            E("SortKey", 2, 1), S("Col", 1), S("Col2", -1), S("Row", 1), S("Row2", -1), S("Action", 25),
            S("Row", 0), E("Clip", "Time\tPriority\r\nt2\tAlert\r\nt4\tAlert\r\nt3\tinfo\r\nt1\tWarning\r\n") } },
        { "clearing the data block keeps the header; clearing the sheet does not",
          { S("MaxCols", 2), S("MaxRows", 3), S("Col", 1), S("Row", 0), S("Col2", 2), S("Row2", 3),
            S("Clip", "H1\tH2\r\na\tb\r\nc\td"), S("Row", 1), E("DataRowCnt", 2), S("Row2", 2), S("Col2", 2),
            S("Action", 3), E("DataRowCnt", 0), S("Row", 0), S("Row2", 0), E("Clip", "H1\tH2\r\n"),
            S("Col", -1), S("Row", -1), S("Action", 12), S("Row", 0), S("Col", 1), E("Text", "") } },
        { "statistics page: names a row each, hidden first column, MaxRows to the data",
          { S("Col", 0), S("ColHidden", 1), S("ScrollBars", 0), S("MaxCols", 1), S("Col", 1), S("Row", 1),
            S("Col2", 1), S("Row2", 10), S("Clip", "IP\r\nIPX\r\nAppleTalk"), E("DataRowCnt", 3), S("MaxRows", 3),
            E("MaxRows", 3), S("Col", 0), E("ColHidden", 1), S("Col", 1), E("ColHidden", 0), S("Row", 1),
            S("Row2", -1), E("Clip", "IP\r\nIPX\r\nAppleTalk\r\n") } },
        { "statistics page: a block format reaches every column of the block",
          { S("MaxCols", 10), S("Col", 1), S("Col2", 10), S("BlockMode", 1), S("CellType", 5), S("BlockMode", 0),
            S("Col", 10), E("CellType", 5), S("Col", 0), E("CellType", 1) } },
        { "user list: removing rows 2-3 and 6 of 7 from the highest down leaves 4",
          { S("MaxCols", 1), S("MaxRows", 7), S("Col", 1), S("Col2", 1), S("Row", 1), S("Row2", 7),
            S("Clip", "u1\r\nu2\r\nu3\r\nu4\r\nu5\r\nu6\r\nu7"), S("Col2", -1), S("Redraw", 0), S("BlockMode", 1),
            S("Row", 6), S("Row2", 6), S("Action", 14), S("Action", 5), S("Row", 2), S("Row2", 3), S("Action", 14),
            S("Action", 5), S("MaxRows", 4), S("Redraw", 1), S("BlockMode", 0), S("Row", 1), S("Row2", -1),
            E("Clip", "u1\r\nu4\r\nu5\r\nu7\r\n"), E("DataRowCnt", 4) } },
        { "data exchange numbers name the properties",
          { S("MaxCols", 10), S("Col", 1), S("Row", 1), S("Col2", 10), S("Row2", 1), S("Action", 2),
            E("SelBlockCol", 1), E("SelBlockCol2", 10), E("SelBlockRow", 1), E("SelBlockRow2", 1),
            S("Action", 14), E("SelBlockRow", -1) } },
    };
    for (const auto& seq : cases) {
        // Without this, limits, hidden columns and texts from one sequence would leak into the
        // next.
        NewGrid();
        Run(seq);
    }
}

TEST_F(Grid, PropertyNamesNumbersAndKinds)
{
    // The data exchange numbers must lead to exactly these names, since callers may know a
    // property only by its number.
    const std::vector<std::pair<int, const char*>> numbers = {
        { 30, "Clip" }, { 31, "Col" }, { 32, "Col2" }, { 50, "Row" }, { 51, "Row2" }, { 22, "ActiveCol" },
        { 23, "ActiveRow" }, { 53, "SelBlockCol" }, { 54, "SelBlockCol2" }, { 55, "SelBlockRow" },
        { 56, "SelBlockRow2" }, { 93, "AllowMultiBlocks" }, { 211, "MultiSelCount" },
    };
    for (auto [n, name] : numbers) {
        ASSERT_NE(ktw::GridPropertyName(n), nullptr) << n;
        EXPECT_STREQ(ktw::GridPropertyName(n), name);
    }
    // A number without a property gives null, so a caller has to check before using the name.
    EXPECT_EQ(ktw::GridPropertyName(7), nullptr);
    LONG v = 0;
    EXPECT_TRUE(ktw::GridGetNumber(grid, "maxrows", v)); // names without regard to case
    EXPECT_FALSE(ktw::GridSetNumber(grid, "NoSuchThing", 1));
    EXPECT_FALSE(ktw::GridSetNumber(grid, "DataRowCnt", 3));    // read only
    EXPECT_FALSE(ktw::GridSetNumber(grid, "Clip", 3));          // a text
    EXPECT_FALSE(ktw::GridSetText(grid, "MaxRows", "3"));       // a number
    EXPECT_FALSE(ktw::GridSetNumber(grid, "Action", 99));       // no such action
    // -1 is accepted and stands for all rows; anything below it is refused.
    EXPECT_FALSE(ktw::GridSetNumber(grid, "Row", -2));
    EXPECT_FALSE(ktw::GridSetNumber(parent, "Row", 1));         // not a grid
    EXPECT_TRUE(ktw::GridIsTextProperty("PrintHeader"));
    EXPECT_FALSE(ktw::GridIsTextProperty("PrintGrid"));
}

TEST_F(Grid, GeometryPropertiesAreTheWindowsRectangleInItsParent)
{
    // The first four values are those NewGrid passed to CreateWindow. Setting Width and Height
    // resizes the window itself, and as it has no border its client area has the same size.
    Apply({ E("Left", 4), E("Top", 30), E("Width", 550), E("Height", 250), S("Width", 592), S("Height", 300) });
    RECT r;
    GetClientRect(grid, &r);
    EXPECT_EQ(r.right, 592);
    EXPECT_EQ(r.bottom, 300);
}

TEST_F(Grid, NothingIsToldWhileRedrawIsOffThenOnce)
{
    std::vector<ktw::Change> heard;
    // The listener refers to the local list, so it is taken off again at the end of the test.
    ktw::SetChangeListener(grid, [&](HWND, ktw::Change c) { heard.push_back(c); });
    // Several of these steps change what the grid shows, yet none is reported while Redraw is off.
    // Turning it on reports them all as a single Content change.
    Apply({ S("Redraw", 0), S("MaxRows", 100), S("Col", 1), S("Row", 1), S("Clip", "a"), S("TopRow", 50) });
    EXPECT_TRUE(heard.empty());
    Apply({ S("Redraw", 1) });
    EXPECT_EQ(heard, std::vector<ktw::Change> { ktw::Change::Content });
    heard.clear();
    // An explicit refresh reports a change even though nothing was altered.
    ASSERT_TRUE(ktw::GridRefresh(grid));
    EXPECT_EQ(heard, std::vector<ktw::Change> { ktw::Change::Content });
    ktw::SetChangeListener(grid, {});
}

// The user list's handling of the grid's events, as its window does it.
struct UserListHost {
    // The state is static because a window procedure has no object. The test must set this handle
    // before the first event, since SelectRows and the KEYUP branch use it.
    static inline HWND grid = nullptr;
    static inline bool ctrlFlag = false;
    static inline bool space = false;
    static inline int clickedRow = 0;
    // Selects columns 1 to 10 of the given rows; a last of 0 means just the one row, so (5, 0)
    // gives the block 1, 5, 10, 5. With ctrlFlag set the block is added to the selection,
    // otherwise it replaces it. BlockMode is on only around the adding, so later property changes
    // are not applied to a block.
    static void SelectRows(LONG first, LONG last)
    {
        ktw::GridSetNumber(grid, "Col", 1);
        ktw::GridSetNumber(grid, "Col2", 10);
        ktw::GridSetNumber(grid, "Row", first);
        ktw::GridSetNumber(grid, "Row2", last ? last : first);
        if (ctrlFlag) {
            ktw::GridSetNumber(grid, "BlockMode", 1);
            ktw::GridSetNumber(grid, "Action", SS_ACTION_ADD_MULTIBLOCK);
            ktw::GridSetNumber(grid, "BlockMode", 0);
        } else {
            ktw::GridSetNumber(grid, "Action", SS_ACTION_SELECT_BLOCK);
        }
    }
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_GRIDEVENT) {
            // Recorded first, so the tests see the same events that this window acts on.
            EventProc(hwnd, msg, wParam, lParam);
            auto* ev = reinterpret_cast<const GRIDEVENT*>(lParam);
            LONG active = 0;
            if (ev->event == GlobalFindAtom("CLICK")) {
                // GetKeyState is negative while the key is down. The flag outlives the click,
                // because a block event that follows has to know whether to add or replace.
                ctrlFlag = GetKeyState(VK_CONTROL) < 0;
                clickedRow = ev->values[1];
                // Row 0 is the header and must not be selected as a user.
                if (clickedRow != 0) {
                    SelectRows(clickedRow, 0);
                }
            } else if (ev->event == GlobalFindAtom("BLOCKSELECTED")) {
                // The values are col, row, col2, row2. A block that stops short of column 10 is
                // widened to whole rows: 2, 3, 4, 4 posts rows 3 and 4. Posting leaves the grid's
                // own selection in place until the queue runs. A block already reaching column 10,
                // or one starting in the header, posts nothing.
                if (ev->values[1] != 0 && ev->values[2] < 10) {
                    PostMessage(hwnd, WM_USER + 1, static_cast<WPARAM>(ev->values[1]), ev->values[3]);
                }
            } else if (ev->event == GlobalFindAtom("KEYPRESS")) {
                // The space is only remembered here. The row is selected on KEYUP, after which the
                // flag is cleared so that other keys do not select.
                space = space || ev->values[0] == 32;
            } else if (ev->event == GlobalFindAtom("KEYUP") && space) {
                ktw::GridGetNumber(grid, "ActiveRow", active);
                SelectRows(active, 0);
                space = false;
            }
            return 0;
        }
        if (msg == WM_USER + 1) {
            SelectRows(static_cast<LONG>(wParam), static_cast<LONG>(lParam));
            // The Ctrl state is used up by this block, so the next one replaces the selection
            // unless a new Ctrl+click comes first.
            ctrlFlag = false;
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
};

// Reads the selection back as a list of blocks. The action comes first and the count after it;
// then each index, from 0, makes Col, Row, Col2 and Row2 return that block's corners. An empty
// selection gives an empty list.
std::vector<ktw::GridBlock> Gathered(HWND grid)
{
    ktw::GridSetNumber(grid, "Action", SS_ACTION_GET_MULTI_SELECTION);
    LONG n = 0;
    ktw::GridGetNumber(grid, "MultiSelCount", n);
    std::vector<ktw::GridBlock> out;
    ktw::GridSetNumber(grid, "BlockMode", 1);
    for (LONG i = 0; i < n; ++i) {
        ktw::GridBlock b;
        // Must be set before the four reads, which otherwise would not return this block.
        ktw::GridSetNumber(grid, "MultiSelIndex", i);
        ktw::GridGetNumber(grid, "Col", b.col);
        ktw::GridGetNumber(grid, "Row", b.row);
        ktw::GridGetNumber(grid, "Col2", b.col2);
        ktw::GridGetNumber(grid, "Row2", b.row2);
        out.push_back(b);
    }
    ktw::GridSetNumber(grid, "BlockMode", 0);
    return out;
}

TEST_F(Grid, UserListSelectionByClicksBlocksAndKeys)
{
    HWND view = CreateClassWindow({ .className = "UserListHost", .proc = UserListHost::Proc,
                                    .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 600, .height = 400 });
    grid = CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 300, view,
                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(3000)), nullptr, nullptr);
    // From here on both the fixture's helpers and the window procedure work on the same new grid.
    UserListHost::grid = grid;
    Apply({ S("OperationMode", 0), S("SelectBlockOptions", 6), S("AllowMultiBlocks", 1), S("MaxRows", 7),
            S("MaxCols", 10) });
    using B = ktw::GridBlock;

    ASSERT_TRUE(ktw::GridClick(grid, 1, 2)); // the name cell of user 2: the row, whole
    // CLICK carries column and row. The click hit one cell, and it is the window's handler that
    // turns it into the block of columns 1 to 10.
    EXPECT_EQ(Events(), (std::vector<Event> { { "CLICK", { 1, 2 } }, { "MOUSEUP", {} } }));
    EXPECT_EQ(Gathered(grid), (std::vector<B> { { 1, 2, 10, 2 } }));

    ASSERT_TRUE(ktw::GridClick(grid, 3, 5, true)); // Ctrl+click adds row 5
    EXPECT_EQ(Gathered(grid), (std::vector<B> { { 1, 2, 10, 2 }, { 1, 5, 10, 5 } }));
    EXPECT_GE(GetKeyState(VK_CONTROL), 0); // Ctrl was down only during the click

    // The Ctrl+click left ctrlFlag set. Without this plain click the widened block below would be
    // added to the rows already selected instead of replacing them.
    ASSERT_TRUE(ktw::GridClick(grid, 1, 1)); // a plain click ends the Ctrl selection
    Events().clear();
    ASSERT_TRUE(ktw::GridSelectBlock(grid, { 2, 3, 4, 4 })); // a partial block widens to whole rows
    EXPECT_EQ(Events(), (std::vector<Event> { { "BLOCKSELECTED", { 2, 3, 4, 4 } }, { "SELCHANGE", {} } }));
    // The message that widens the block is still in the queue, so the selection is as it was
    // dragged. It becomes 1, 3, 10, 4 once Drain has let the window handle it.
    EXPECT_EQ(Gathered(grid), (std::vector<B> { { 2, 3, 4, 4 } }));
    driver.Drain();
    EXPECT_EQ(Gathered(grid), (std::vector<B> { { 1, 3, 10, 4 } }));

    ASSERT_TRUE(ktw::GridSelectBlock(grid, { 1, 6, 10, 7 })); // all ten columns: nothing posted
    // The block's last column is 10, which fails the test for values below 10 in the handler.
    EXPECT_EQ(ktw::QueueLength(), 0u);

    ASSERT_TRUE(ktw::GridClick(grid, 1, 0)); // a header click selects nothing
    EXPECT_TRUE(Gathered(grid).empty());

    Events().clear();
    // The key event carries no row, so the handler takes it from ActiveRow.
    ktw::GridSetNumber(grid, "ActiveRow", 6);
    SetFocus(grid);
    ASSERT_TRUE(driver.Key(VK_SPACE));
    EXPECT_EQ(Events(), (std::vector<Event> { { "KEYPRESS", { 32 } }, { "KEYUP", { VK_SPACE, 0 } } }));
    // One block and not two: the header click before it left ctrlFlag clear, so the row replaces
    // the selection.
    EXPECT_EQ(Gathered(grid), (std::vector<B> { { 1, 6, 10, 6 } }));
    // Destroys the grid as well, since it is a child of this window.
    DestroyWindow(view);
}

TEST_F(Grid, ReadOnlyModeMovesNothingButStillFires)
{
    // With OperationMode at 1 the grid only shows data, as the routing table sequence sets it up.
    Apply({ S("OperationMode", 1), S("SelectBlockOptions", 0), S("MaxRows", 5), S("MaxCols", 2) });
    ASSERT_TRUE(ktw::GridClick(grid, 2, 3));
    ASSERT_TRUE(ktw::GridDoubleClick(grid, 2, 0));
    // The double-click on the header, row 0, is reported as a single event, with no MOUSEUP after
    // it.
    EXPECT_EQ(Events(), (std::vector<Event> { { "CLICK", { 2, 3 } }, { "MOUSEUP", {} }, { "DBLCLICK", { 2, 0 } } }));
    // The click was on row 3, yet the active row is still the first.
    EXPECT_EQ(ktw::GridOf(grid)->ActiveRow(), 1);
    EXPECT_FALSE(ktw::GridSelectBlock(grid, { 1, 1, 2, 2 }));
    // A disabled grid takes no click at all, unlike the read-only one, which still reports it.
    EnableWindow(grid, FALSE);
    EXPECT_FALSE(ktw::GridClick(grid, 1, 1));
}

} // namespace
