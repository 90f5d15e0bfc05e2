#include "helpers.h"
#include "platform/ui/core/controls.h"
#include "platform/ui/core/gdi.h"

using namespace ktwtest;

namespace {

TEST(Collation, OneRuleForCp1252Text)
{
    struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        { "apple", "Banana", -1 },       // letters without regard to case
        { "ABC", "abc", 0 },             // case only: equal
        { "abc", "abcd", -1 },           // a prefix first
        { "\xE9t\xE9", "ete", 1 },       // accent after the plain letter ...
        { "\xE9t\xE9", "etf", -1 },      // ... but only once the letters agree
        { "\xC4rger", "Arger", 1 },
        { "\xC4rger", "Brot", -1 },      // A umlaut sorts with A
        { "Stra\xDF" "e", "Strasse", 0 }, // sharp s as "ss"
        { "\xC6sir", "Aesir", 0 },       // AE as "ae"
        { "\xDEorn", "Zebra", 1 },       // thorn after z
        { "9lives", "alpha", -1 },       // digits before letters
        { "-dash", "0zero", -1 },        // punctuation before digits
        { " space", "!bang", -1 },       // blank first among symbols
        { "\x01" "ctl", " space", -1 },  // control characters lowest
        { "x\xB2", "x2", 1 },            // superscript two after two
        { "x\xB2", "x3", -1 },
        { "Port 10", "Port 9", -1 },     // text order, not numeric
    };
    for (const auto& c : cases) {
        int r = ktw::Collate1252(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        int back = ktw::Collate1252(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

class ListBox : public CoreTest {};

TEST_F(ListBox, SortedInsertKeepsTheCollationAndEqualItemsInArrivalOrder)
{
    HWND lb = Child("LISTBOX", LBS_SORT | LBS_NOTIFY, 100);
    const char* adds[] = { "delta", "Alpha", "\xC4rger", "charlie", "alpha", "Bravo", "10", "" };
    for (const char* a : adds) {
        EXPECT_GE(SendMessage(lb, LB_ADDSTRING, 0, Str(a)), 0);
    }
    EXPECT_EQ(ListRows(lb), (std::vector<std::string> { "", "10", "Alpha", "alpha", "\xC4rger", "Bravo", "charlie", "delta" }));
    // LB_INSERTSTRING does not sort.
    EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 0, Str("zulu")), 0);
    EXPECT_EQ(ListRow(lb, 0), "zulu");
}

TEST_F(ListBox, FindsWithoutRegardToCase)
{
    HWND lb = Child("LISTBOX", 0, 100);
    for (const char* a : { "Router One", "router two", "Modem", "ROUTER" }) {
        SendMessage(lb, LB_ADDSTRING, 0, Str(a));
    }
    struct {
        UINT msg;
        int start;
        const char* text;
        LRESULT expected;
    } cases[] = {
        { LB_FINDSTRING, -1, "router", 0 },
        { LB_FINDSTRING, 0, "router", 1 },        // searches after the start ...
        { LB_FINDSTRING, 3, "router", 0 },        // ... and wraps to the top
        { LB_FINDSTRING, -1, "MOD", 2 },
        { LB_FINDSTRING, -1, "", 0 },
        { LB_FINDSTRING, -1, "switch", LB_ERR },
        { LB_FINDSTRINGEXACT, -1, "router", 3 },
        { LB_FINDSTRINGEXACT, -1, "router two", 1 },
        { LB_FINDSTRINGEXACT, -1, "Rout", LB_ERR },
        { LB_FINDSTRINGEXACT, 99, "modem", 2 },   // a start past the end searches it all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessage(lb, c.msg, static_cast<WPARAM>(c.start), Str(c.text)), c.expected) << c.text << " from " << c.start;
    }
    EXPECT_EQ(SendMessage(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), Str("mo")), 2);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
    // Accents matter to finds.
    SendMessage(lb, LB_ADDSTRING, 0, Str("\xE9t\xE9"));
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Str("ete")), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), Str("\xC9T\xC9")), 4);
}

TEST_F(ListBox, ErrorReturns)
{
    HWND lb = Child("LISTBOX", 0, 100);
    SendMessage(lb, LB_ADDSTRING, 0, Str("one"));
    char buf[16];
    struct {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT expected;
    } cases[] = {
        { LB_GETTEXT, 5, reinterpret_cast<LPARAM>(buf), LB_ERR },
        { LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0, LB_ERR },
        { LB_DELETESTRING, 1, 0, LB_ERR },
        { LB_INSERTSTRING, 3, Str("x"), LB_ERR },
        { LB_SETITEMDATA, 2, 7, LB_ERR },
        { LB_GETITEMDATA, 2, 0, LB_ERR },
        { LB_SETCURSEL, 4, 0, LB_ERR },
        { LB_SETCURSEL, static_cast<WPARAM>(-1), 0, LB_ERR }, // clears, and says LB_ERR
        { LB_GETCURSEL, 0, 0, LB_ERR },
        { LB_SETSEL, TRUE, 0, LB_ERR },                       // multiple-selection messages
        { LB_GETSELCOUNT, 0, 0, LB_ERR },
        { LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(buf), LB_ERR },
        { LB_GETSEL, 9, 0, LB_ERR },
        { LB_DELETESTRING, 0, 0, 0 },                         // the remaining count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessage(lb, c.msg, c.w, c.l), c.expected) << std::hex << c.msg;
    }
    ktw::SetListBoxCapacity(2);
    Notes().clear();
    HWND full = Child("LISTBOX", LBS_NOTIFY, 101);
    EXPECT_EQ(SendMessage(full, LB_ADDSTRING, 0, Str("a")), 0);
    EXPECT_EQ(SendMessage(full, LB_ADDSTRING, 0, Str("b")), 1);
    EXPECT_EQ(SendMessage(full, LB_ADDSTRING, 0, Str("c")), LB_ERRSPACE);
    EXPECT_EQ(SendMessage(full, LB_INSERTSTRING, 0, Str("c")), LB_ERRSPACE);
    EXPECT_EQ(SendMessage(full, LB_GETCOUNT, 0, 0), 2);
    ktw::SetListBoxCapacity(0);
    ASSERT_EQ(Notes().size(), 2u);
    EXPECT_EQ(Notes()[0], (Note { 101, static_cast<WORD>(LBN_ERRSPACE) }));
}

TEST_F(ListBox, SelectionModes)
{
    HWND single = Child("LISTBOX", LBS_NOTIFY, 1);
    HWND multiple = Child("LISTBOX", LBS_NOTIFY | LBS_MULTIPLESEL, 2);
    HWND extended = Child("LISTBOX", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_MULTIPLESEL, 3);
    for (HWND lb : { single, multiple, extended }) {
        for (const char* a : { "a", "b", "c", "d", "e" }) {
            SendMessage(lb, LB_ADDSTRING, 0, Str(a));
        }
    }
    auto sel = [](HWND lb) {
        int items[8];
        LRESULT n = SendMessage(lb, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
        return n < 0 ? std::vector<int> { -1 } : std::vector<int>(items, items + n);
    };
    struct Step {
        HWND lb;
        int row;
        bool shift, ctrl;
        std::vector<int> expected;
    } steps[] = {
        { multiple, 1, false, false, { 1 } },
        { multiple, 3, false, false, { 1, 3 } }, // a click adds
        { multiple, 1, false, false, { 3 } },    // and a second click takes away
        { extended, 1, false, false, { 1 } },
        { extended, 3, true, false, { 1, 2, 3 } },  // shift extends from the anchor
        { extended, 0, false, true, { 0, 1, 2, 3 } }, // ctrl adds one
        { extended, 4, false, false, { 4 } },    // a plain click selects one
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(ktw::ClickListRow(s.lb, s.row, s.shift, s.ctrl));
        EXPECT_EQ(sel(s.lb), s.expected) << "row " << s.row;
    }
    EXPECT_EQ(SendMessage(extended, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessage(extended, LB_GETCURSEL, 0, 0), 4); // the caret item

    // Select all, as the logger does it; then clear one.
    EXPECT_EQ(SendMessage(multiple, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 4)), LB_OKAY);
    EXPECT_EQ(SendMessage(multiple, LB_GETSELCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(multiple, LB_SETSEL, FALSE, 2), LB_OKAY);
    EXPECT_EQ(sel(multiple), (std::vector<int> { 0, 1, 3, 4 }));
    EXPECT_EQ(SendMessage(multiple, LB_SETSEL, FALSE, -1), LB_OKAY);
    EXPECT_EQ(SendMessage(multiple, LB_GETSELCOUNT, 0, 0), 0);

    // Single selection: clicks notify only on a change; messages never notify.
    Notes().clear();
    ktw::ClickListRow(single, 2);
    ktw::ClickListRow(single, 2);
    SendMessage(single, LB_SETCURSEL, 4, 0);
    EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), 4);
    ASSERT_TRUE(ktw::DoubleClickListRow(single, 1));
    EXPECT_EQ(Notes(), (std::vector<Note> { { 3, LBN_KILLFOCUS }, { 1, LBN_SETFOCUS }, { 1, LBN_SELCHANGE }, { 1, LBN_SELCHANGE }, { 1, LBN_DBLCLK } }));
    // Deleting rows moves the selection with them.
    SendMessage(single, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), 0);
    SendMessage(single, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBox, ItemDataTabStopsAndExtent)
{
    HWND lb = Child("LISTBOX", LBS_SORT | LBS_USETABSTOPS | WS_HSCROLL, 100);
    int b = static_cast<int>(SendMessage(lb, LB_ADDSTRING, 0, Str("b")));
    SendMessage(lb, LB_SETITEMDATA, static_cast<WPARAM>(b), 0x1234567890LL);
    SendMessage(lb, LB_ADDSTRING, 0, Str("a")); // moves "b" down; its data goes with it
    EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 1, 0), 0x1234567890LL);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 0, 0), 0);

    int tabs[] = { 36, 76, 160, 192 };
    EXPECT_TRUE(SendMessage(lb, LB_SETTABSTOPS, 4, reinterpret_cast<LPARAM>(tabs)));
    EXPECT_EQ(ktw::ListTabStops(lb), (std::vector<int> { 36, 76, 160, 192 }));
    SendMessage(lb, LB_SETHORIZONTALEXTENT, 90 * 8, 0);
    EXPECT_EQ(SendMessage(lb, LB_GETHORIZONTALEXTENT, 0, 0), 720);
    SendMessage(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(lb, LB_GETHORIZONTALEXTENT, 0, 0), 720);
}

TEST_F(ListBox, WithRedrawOffABatchChangesUnseenAndIsReportedOnceWhenRedrawComesOn)
{
    HWND lb = Child("LISTBOX", LBS_SORT | LBS_EXTENDEDSEL, 100);
    std::vector<ktw::Change> seen;
    ktw::SetChangeListener(lb, [&](HWND, ktw::Change c) { seen.push_back(c); });
    SendMessage(lb, WM_SETREDRAW, FALSE, 0);
    for (const char* row : { "c", "a", "b" }) {
        SendMessage(lb, LB_ADDSTRING, 0, Str(row));
        SendMessage(lb, LB_SETCARETINDEX, 0, 0);
        SendMessage(lb, LB_SETTOPINDEX, 0, 0);
    }
    SendMessage(lb, LB_DELETESTRING, 2, 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 2); // the box itself is up to date
    SendMessage(lb, WM_SETREDRAW, TRUE, 0);
    EXPECT_EQ(seen, (std::vector<ktw::Change> { ktw::Change::Content, ktw::Change::Selection, ktw::Change::Scroll }));
    seen.clear();
    SendMessage(lb, WM_SETREDRAW, TRUE, 0); // nothing left to report
    SendMessage(lb, LB_ADDSTRING, 0, Str("d"));
    EXPECT_EQ(seen, (std::vector<ktw::Change> { ktw::Change::Content }));
    ktw::SetChangeListener(lb, {});
}

// A control's client area: the vertical bar of a list box takes its room only while the rows
// do not fit (always with LBS_DISABLENOSCROLL), and the bit that a dialog reads as
// DS_MODALFRAME (LBS_USETABSTOPS, ES_AUTOHSCROLL) is no frame on a control.
TEST_F(ListBox, ClientAreaCountsOnlyTheBarsAndBorderThatAreThere)
{
    const int h = ktw::FontBaseUnits(nullptr).cy;
    const int fit = 98 / h; // rows in the 200 x 100 child inside its border
    struct {
        const char* cls;
        DWORD style;
        int rows;
        LONG width, height;
    } cases[] = {
        { "LISTBOX", WS_BORDER | WS_VSCROLL, 0, 198, 98 },
        { "LISTBOX", WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS, fit, 198, 98 },
        { "LISTBOX", WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS, fit + 1, 182, 98 },
        { "LISTBOX", WS_BORDER | WS_VSCROLL | LBS_DISABLENOSCROLL, 0, 182, 98 },
        { "LISTBOX", WS_BORDER | LBS_NOINTEGRALHEIGHT, fit + 5, 198, 98 },
        { "LISTBOX", WS_BORDER | WS_VSCROLL | WS_HSCROLL, (98 - 16) / h + 1, 182, 82 },
        { "LISTBOX", LBS_USETABSTOPS, 0, 200, 100 },
        { "EDIT", WS_BORDER | ES_AUTOHSCROLL, 0, 198, 98 },
    };
    int id = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " style " << std::hex << c.style << std::dec << ", " << c.rows << " rows");
        HWND w = Child(c.cls, c.style, id++);
        for (int i = 0; i < c.rows; ++i) {
            SendMessage(w, LB_ADDSTRING, 0, Str("row"));
        }
        RECT r {};
        GetClientRect(w, &r);
        EXPECT_EQ(r.right, c.width);
        EXPECT_EQ(r.bottom, c.height);
    }
}

// Sideways a list box goes from 0 to its extent less its client width, whatever the scroll
// code asks; a box without a horizontal bar (a header moved by its program) goes as far as its
// extent. Emptied, a list box starts again at its left edge.
TEST_F(ListBox, HorizontalScrollingStaysWithinTheRange)
{
    const int step = ktw::FontBaseUnits(nullptr).cx;
    HWND lb = Child("LISTBOX", WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 100);
    HWND bare = Child("LISTBOX", LBS_NOINTEGRALHEIGHT, 101);
    for (HWND l : { lb, bare }) {
        SendMessage(l, LB_ADDSTRING, 0, Str("row"));
        SendMessage(l, LB_SETHORIZONTALEXTENT, 500, 0);
    }
    const int range = 500 - 198;
    EXPECT_EQ(ktw::ListHorizontalRange(lb), range);
    EXPECT_EQ(ktw::ListHorizontalRange(bare), 500);
    struct {
        HWND list;
        WPARAM code;
        int pos;
    } steps[] = {
        { lb, SB_LINEDOWN, step },
        { lb, SB_PAGEDOWN, step * 9 },
        { lb, SB_BOTTOM, range },
        { lb, SB_LINEDOWN, range },
        { lb, SB_LINEUP, range - step },
        { lb, MAKEWPARAM(SB_THUMBPOSITION, 1000), range },
        { lb, SB_PAGEDOWN, range },
        { lb, SB_TOP, 0 },
        { lb, SB_LINEUP, 0 },
        { lb, MAKEWPARAM(SB_THUMBTRACK, 120), 120 },
        { bare, SB_BOTTOM, 500 },
        { bare, MAKEWPARAM(SB_THUMBPOSITION, 480), 480 },
        { bare, MAKEWPARAM(SB_THUMBPOSITION, 600), 500 },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.list == lb ? "rows" : "bare") << " code " << LOWORD(s.code));
        SendMessage(s.list, WM_HSCROLL, s.code, 0);
        EXPECT_EQ(GetScrollPos(s.list, SB_HORZ), s.pos);
    }
    // Rows beyond the height bring the vertical bar: the client area narrows, the range grows.
    for (int i = 0; i < 20; ++i) {
        SendMessage(lb, LB_ADDSTRING, 0, Str("row"));
    }
    EXPECT_EQ(ktw::ListHorizontalRange(lb), range + 16);
    SendMessage(lb, WM_HSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(GetScrollPos(lb, SB_HORZ), range + 16);
    // A smaller extent brings the position within it.
    SendMessage(lb, LB_SETHORIZONTALEXTENT, 300, 0);
    EXPECT_EQ(GetScrollPos(lb, SB_HORZ), 300 - 182);
    SendMessage(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(GetScrollPos(lb, SB_HORZ), 0);
    // Without an extent there is nothing to scroll.
    SendMessage(lb, LB_SETHORIZONTALEXTENT, 0, 0);
    SendMessage(lb, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    EXPECT_EQ(GetScrollPos(lb, SB_HORZ), 0);
}

TEST_F(ListBox, DisabledListTakesNoClicks)
{
    HWND lb = Child("LISTBOX", LBS_NOTIFY, 100);
    SendMessage(lb, LB_ADDSTRING, 0, Str("a"));
    EnableWindow(lb, FALSE);
    EXPECT_FALSE(ktw::ClickListRow(lb, 0));
    EnableWindow(lb, TRUE);
    EXPECT_FALSE(ktw::ClickListRow(lb, 1)); // no such row
    EXPECT_TRUE(ktw::ClickListRow(lb, 0));
}

} // namespace
