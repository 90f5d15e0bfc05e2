// Each kind of window mirrored offscreen: the widgets against the core (texts, states,
// geometry), and a picture of each in the build folder.
#include "qtfixture.h"

#include "platform/ui/qt/mirror.h"

#include "platform/ui/core/draw.h"
#include "platform/ui/core/meter.h"
#include "platform/ui/core/spreadsheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>

using namespace ktwqt;

namespace {

// Returns TRUE for WM_INITDIALOG, which leaves the initial focus to the dialog code, and FALSE for
// the rest, which leaves those messages to the default handling. The dialog below therefore shows
// what the template and the test's own calls set up.
BOOL QuietDialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class Windows : public QtTest {};

TEST_F(Windows, ADialogOfEveryControl)
{
    using I = ktw::DialogItemTemplate;
    // Positions and sizes in the template are dialog units, not pixels, so the geometry check
    // further down takes its expected values from the core's window rectangles instead of these
    // numbers.
    ktw::DialogTemplate t;
    t.caption = "Every Control";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 240;
    t.cy = 150;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    // An item gives id, class, text, style, extended style, then x, y, width and height. The texts
    // are CP1252 bytes: F6 in the edit's text is an o with diaeresis. WS_GROUP on 104 starts the
    // radio group that 105 continues.
    t.items = {
        I { 100, "STATIC", "Name:", SS_LEFT | WS_VISIBLE, 0, 8, 8, 40, 10 },
        I { 101, "EDIT", "K\xF6ln", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 50, 6, 80, 12 },
        I { 102, "BUTTON", "&Enabled", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 8, 24, 60, 10 },
        I { 103, "BUTTON", "Options", BS_GROUPBOX | WS_VISIBLE, 0, 140, 4, 92, 44 },
        I { 104, "BUTTON", "IPX", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 0, 148, 16, 60, 10 },
        I { 105, "BUTTON", "IP", BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 148, 30, 60, 10 },
        I { 106, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, 8, 40, 120, 60 },
        I { 107, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, 140, 56, 92, 60 },
        I { 108, "SCROLLBAR", "", SBS_HORZ | WS_VISIBLE, 0, 140, 76, 92, 10 },
        I { IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 70, 128, 50, 14 },
        I { IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 0, 130, 128, 50, 14 },
    };
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, QuietDialog, 0);
    ASSERT_NE(dlg, nullptr);
    // The states are set through the core's calls, not on the widgets, so that the checks below
    // prove the way from core to widget.
    CheckDlgButton(dlg, 102, BST_CHECKED);
    // Checks 105 and clears the other buttons from 104 to 105; both results are tested below.
    CheckRadioButton(dlg, 104, 105, 105);
    // List box and combo box get the same three rows. Neither has a sort style, so the rows keep
    // the order of adding: indexes 0, 1 and 2.
    for (const char* s : { "Router 1", "Router 2", "R\xE9seau" }) {
        SendDlgItemMessage(dlg, 106, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendDlgItemMessage(dlg, 107, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    // Indexes count from zero: 1 selects "Router 2" in the list, and 2 selects the accented third
    // row in the combo box.
    SendDlgItemMessage(dlg, 106, LB_SETCURSEL, 1, 0);
    SendDlgItemMessage(dlg, 107, CB_SETCURSEL, 2, 0);
    // The range comes before the position, because a position is clamped into the range in force
    // when it is set. 7 fits into 0 to 10 and arrives unchanged.
    SetScrollRange(GetDlgItem(dlg, 108), SB_CTL, 0, 10, FALSE);
    SetScrollPos(GetDlgItem(dlg, 108), SB_CTL, 7, TRUE);
    ShowWindow(dlg, SW_SHOW);
    Drain();

    auto* d = As<QDialog>(dlg);
    // An assertion that stops the test, since the next lines use the pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Every Control");
    EXPECT_EQ(As<QLabel>(GetDlgItem(dlg, 100))->text(), "Name:");
    // The core holds the single CP1252 byte F6, while the expected text is decoded from UTF-8. The
    // two agree only if the mirror converts the code page.
    EXPECT_EQ(As<QLineEdit>(GetDlgItem(dlg, 101))->text(), QString::fromUtf8("Köln"));
    EXPECT_TRUE(As<QCheckBox>(GetDlgItem(dlg, 102))->isChecked());
    EXPECT_EQ(As<QGroupBox>(GetDlgItem(dlg, 103))->title(), "Options");
    EXPECT_FALSE(As<QRadioButton>(GetDlgItem(dlg, 104))->isChecked());
    EXPECT_TRUE(As<QRadioButton>(GetDlgItem(dlg, 105))->isChecked());
    auto* list = As<QListView>(GetDlgItem(dlg, 106));
    // Stops here on a wrong count, as the next checks address rows 1 and 2 directly.
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), QString::fromUtf8("Réseau"));
    // The row is the index given to LB_SETCURSEL; the empty model index stands for the root of the
    // flat list.
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {}));
    EXPECT_EQ(As<QComboBox>(GetDlgItem(dlg, 107))->currentText(), QString::fromUtf8("Réseau"));
    EXPECT_EQ(As<QScrollBar>(GetDlgItem(dlg, 108))->value(), 7);
    EXPECT_TRUE(As<QPushButton>(GetDlgItem(dlg, IDOK))->isDefault());
    EXPECT_FALSE(As<QPushButton>(GetDlgItem(dlg, IDCANCEL))->isEnabled());
    // Geometry: the core's rectangles in dialog units, as pixels of the parent's client.
    for (int id : { 100, 101, 106, IDOK }) {
        HWND c = GetDlgItem(dlg, id);
        RECT r;
        // GetWindowRect answers in screen coordinates. Only the top left corner needs converting
        // to the dialog's client area, since width and height are differences and stay the same
        // after a move.
        GetWindowRect(c, &r);
        POINT tl { r.left, r.top };
        ScreenToClient(dlg, &tl);
        QRect g = ktw::qt::WidgetOf(c)->geometry();
        // QWidget::geometry is relative to the parent widget, so it can be compared with the
        // client coordinates. The id is added to the message to tell which control is off.
        EXPECT_EQ(g, QRect(tl.x, tl.y, r.right - r.left, r.bottom - r.top)) << id;
    }
    // A change after the window was mirrored. No Drain stands between it and the check, so the
    // label has to follow without one.
    SetDlgItemText(dlg, 100, "Address:");
    EXPECT_EQ(As<QLabel>(GetDlgItem(dlg, 100))->text(), "Address:");
    Png(dlg, "dialog");
}

TEST_F(Windows, ListBoxTextAfterTabsStandsAtTheTabStops)
{
    HWND frame = ktwtest::CreateClassWindow({ .className = "KtwTestFrame", .title = "Disconnect User",
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 360, .height = 160 });
    // LBS_USETABSTOPS makes the list box expand tab characters in its rows; the stops set below
    // depend on that style.
    HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_USETABSTOPS, 8, 8, 320, 100, frame,
                             IdOf(155), nullptr, nullptr);
    // Tab stops are given in dialog units, measured from the left edge of the text.
    int stops[] = { 40, 100 };
    SendMessage(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    // The blanks before the second tab belong to the text. FC is a u with diaeresis in CP1252.
    for (const char* row : { "Port 1\tIdle    \tguest", "Port 2\tDialin  \tM\xFCller" }) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    Drain();
    // A horizontal dialog unit is a quarter of the font's base width, so pixels are units * bx /
    // 4. With a base width of 8, for example, 40 units make 80 pixels and 100 units make 200.
    int bx = ktw::FontBaseUnits(nullptr).cx;
    // Three positions are asked for but two stops are set: the third repeats the last stop. With a
    // base width of 8 the answer would be 80, 200, 200.
    EXPECT_EQ(ktw::qt::ListTabPixels(list, 3), (std::vector<int> { 40 * bx / 4, 100 * bx / 4, 100 * bx / 4 }));
    int one[] = { 16 };
    SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(one)); // every 16
    // A single stop is an interval, not a position: the second tab stands at twice 16 units. With
    // a base width of 8 that is 32 and 64 pixels.
    EXPECT_EQ(ktw::qt::ListTabPixels(list, 2), (std::vector<int> { 16 * bx / 4, 32 * bx / 4 }));
    // Puts the two stops back, so that the picture shows the rows in their intended columns.
    SendMessage(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    Png(frame, "list-tabs");
}

TEST_F(Windows, MdiFrameWithChildrenAndMenu)
{
    // An entry gives flags, command id, text and the entries below it. The popups carry id 0, as
    // they are reached by position, while the commands have ids for EnableMenuItem to find.
    HMENU menu = ktw::CreateMenuFromTemplate({
        { MF_POPUP, 0, "&File", { { 0, 57601, "&Open...\tCtrl+O", {} }, { MF_SEPARATOR, 0, "", {} }, { 0, 57665, "E&xit", {} } } },
        { MF_POPUP, 0, "&Window", { { 0, 57650, "&Cascade", {} } } },
    });
    HWND frame = ktwtest::CreateClassWindow({ .className = "KtwTestFrame", .title = "K490 Management Facility",
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 10, .y = 10,
                                              .width = 640, .height = 420, .menu = menu });
    // Taken after the frame exists with its menu, so the MDI client is given the size that remains
    // inside the frame.
    RECT c;
    GetClientRect(frame, &c);
    HWND client = ktwtest::CreateClassWindow({ .className = "MDICLIENT", .style = WS_CHILD | WS_VISIBLE,
                                               .width = c.right, .height = c.bottom, .parent = frame });
    // The parent is the MDI client, not the frame; that is what makes this window and the next one
    // sub-windows of the area.
    HWND a = ktwtest::CreateClassWindow({ .className = "KtwTestChild", .title = "Device List",
                                          .style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, .width = 300,
                                          .height = 200, .parent = client });
    HWND b = ktwtest::CreateClassWindow({ .className = "KtwTestChild", .title = "Router 1 - Routing Table",
                                          .style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, .x = 40, .y = 40,
                                          .width = 300, .height = 200, .parent = client });
    // A control inside the first child. It must not count as a sub-window, which the expected
    // count of 2 confirms.
    CreateWindow("STATIC", "3 devices", WS_CHILD | WS_VISIBLE, 10, 10, 120, 16, a, nullptr, nullptr, nullptr);
    Drain();
    auto* area = As<QMdiArea>(client);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(As<QMdiSubWindow>(b)->windowTitle(), "Router 1 - Routing Table");
    QWidget* top = ktw::qt::WidgetOf(frame);
    EXPECT_EQ(top->windowTitle(), "K490 Management Facility");
    auto* bar = top->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    // Without MF_BYPOSITION the number is a command id, and the search goes down into the popups.
    // The handle of the whole bar is therefore enough to reach "E&xit" under "&File".
    EnableMenuItem(menu, 57665, MF_GRAYED);
    // Announces the change of the menu; the actions are read straight afterwards, with no Drain.
    DrawMenuBar(frame);
    // Fetched after the change, so the list holds the current actions: 0 is Open, 1 the separator,
    // 2 Exit.
    auto file = bar->actions()[0]->menu()->actions();
    ASSERT_EQ(file.size(), 3);
    EXPECT_TRUE(file[1]->isSeparator());
    EXPECT_FALSE(file[2]->isEnabled());
    // Destroying one child must take its sub-window out of the area at once and leave the other:
    // the count goes from 2 to 1 before a further Drain.
    DestroyWindow(a);
    EXPECT_EQ(area->subWindowList().size(), 1);
    Png(frame, "mdi-frame");
}

TEST_F(Windows, FormPageWithDialogBarToolbarAndStatusBar)
{
    HWND frame = ktwtest::CreateClassWindow({ .className = "KtwTestFrame", .title = "Users - Router 1",
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 520, .height = 300 });
    // Toolbar, dialog bar and page are plain child windows of the frame's own class, so the test
    // covers controls nested two levels deep without special bar classes.
    HWND toolbar = CreateWindow("KtwTestFrame", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 504, 28, frame, nullptr,
                                nullptr, nullptr);
    // The buttons are 50 wide and 52 apart, which leaves a gap of 2: they start at 4, 56, 108 and
    // 160.
    int x = 4;
    for (const char* t : { "New", "Open", "Save", "Print" }) {
        CreateWindow("BUTTON", t, WS_CHILD | WS_VISIBLE, x, 2, 50, 22, toolbar, nullptr, nullptr, nullptr);
        x += 52;
    }
    // The strips are stacked by hand. This one starts at 28, the toolbar's height, and the page at
    // 28 + 30 = 58.
    HWND bar = CreateWindow("KtwTestFrame", "", WS_CHILD | WS_VISIBLE, 0, 28, 504, 30, frame, nullptr, nullptr, nullptr);
    CreateWindow("STATIC", "Users", WS_CHILD | WS_VISIBLE, 6, 8, 40, 16, bar, nullptr, nullptr, nullptr);
    // SS_RIGHT is what the alignment check below looks for; the id lets GetDlgItem find the label
    // through its direct parent, the bar.
    CreateWindow("STATIC", "7", WS_CHILD | WS_VISIBLE | SS_RIGHT, 50, 8, 30, 16, bar, IdOf(3020), nullptr, nullptr);
    CreateWindow("BUTTON", "Add...", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 100, 4, 70, 22, bar, IdOf(3001), nullptr, nullptr);
    CreateWindow("BUTTON", "Remove", WS_CHILD | WS_VISIBLE, 176, 4, 70, 22, bar, IdOf(3005), nullptr, nullptr);
    HWND page = CreateWindow("KtwTestFrame", "", WS_CHILD | WS_VISIBLE, 0, 58, 504, 170, frame, nullptr, nullptr, nullptr);
    CreateWindow("STATIC", "Dial-in users of this router:", WS_CHILD | WS_VISIBLE, 8, 8, 300, 16, page, nullptr,
                 nullptr, nullptr);
    CreateWindow("EDIT", "guest", WS_CHILD | WS_VISIBLE | WS_BORDER, 8, 30, 160, 22, page, nullptr, nullptr, nullptr);
    HWND status = CreateWindow("STATIC", "Ready", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 238, 504, 20, frame, nullptr,
                               nullptr, nullptr);
    Drain();
    EXPECT_EQ(As<QLabel>(GetDlgItem(bar, 3020))->text(), "7");
    // QLabel's alignment also holds vertical flags, so they are masked out before comparing.
    EXPECT_EQ(As<QLabel>(GetDlgItem(bar, 3020))->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(As<QLabel>(status)->text(), "Ready");
    // The page has no border and its parent's client area begins at 0, 0, so the widget's geometry
    // equals the numbers given at creation.
    EXPECT_EQ(ktw::qt::WidgetOf(page)->geometry(), QRect(0, 58, 504, 170));
    ShowWindow(GetDlgItem(bar, 3005), SW_HIDE);
    // isVisibleTo asks whether the button would show if the frame did, so the answer depends on
    // the hiding and not on whether the frame is on the screen.
    EXPECT_FALSE(ktw::qt::WidgetOf(GetDlgItem(bar, 3005))->isVisibleTo(ktw::qt::WidgetOf(frame)));
    // Shown again so that the picture has the complete bar.
    ShowWindow(GetDlgItem(bar, 3005), SW_SHOW);
    Png(frame, "form-page");
}

TEST_F(Windows, GridShowsTheSheetAfterRedraw)
{
    HWND frame = ktwtest::CreateClassWindow({ .className = "KtwTestFrame", .title = "Router 1 - Routing Table",
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 560, .height = 300 });
    HWND g = CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 4, 4, 530, 250, frame, IdOf(2500), nullptr, nullptr);
    auto* view = As<QTableView>(g);
    ASSERT_NE(view, nullptr);
    int resets = 0;
    // Counts how often the model is rebuilt; the count proves that changes are held back and then
    // delivered together.
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // From here until Redraw is set to 1 the sheet collects changes without passing them to the
    // view.
    ktw::GridSetNumber(g, "Redraw", 0);
    ktw::GridSetNumber(g, "MaxCols", 3);
    ktw::GridSetNumber(g, "MaxRows", 30);
    // Properties are written to the cell or column chosen before them, so the order of these calls
    // matters. Column 0 is the row header; hiding it must hide the view's vertical header.
    ktw::GridSetNumber(g, "Col", 0);
    ktw::GridSetNumber(g, "ColHidden", 1);
    ktw::GridSetNumber(g, "Col", 1);
    // Aligns column 1, which the check below expects as Qt::AlignRight. The model counts data
    // columns from 0, so this is its column 0.
    ktw::GridSetNumber(g, "TypeHAlign", 1);
    ktw::GridSetNumber(g, "ColWidth", 15);
    // Sheet column 3 becomes model column 2, the one tested with isColumnHidden(2).
    ktw::GridSetNumber(g, "Col", 3);
    ktw::GridSetNumber(g, "ColHidden", 1);
    // Col, Row, Col2 and Row2 span the block that "Clip" fills, tabs separating the columns. Here
    // it is row 0, the column headers, over columns 1 to 3.
    ktw::GridSetNumber(g, "Col", 1);
    ktw::GridSetNumber(g, "Row", 0);
    ktw::GridSetNumber(g, "Col2", 3);
    ktw::GridSetNumber(g, "Row2", 0);
    ktw::GridSetText(g, "Clip", "Network\tHops\tHidden");
    // Col and Col2 keep their values 1 and 3, so moving both row numbers is enough to fill one
    // row. Row 1 gets "0000A011", "1", "x" and row 30 gets "0000A040", "0", "x".
    for (int r = 1; r <= 30; ++r) {
        ktw::GridSetNumber(g, "Row", r);
        ktw::GridSetNumber(g, "Row2", r);
        ktw::GridSetText(g, "Clip", "0000A0" + std::to_string(10 + r) + "\t" + std::to_string(r % 5) + "\tx");
    }
    EXPECT_EQ(resets, 0); // nothing reached the view while Redraw was off
    // Scrolling and selecting are also done while Redraw is off. They must survive the rebuild of
    // the model, which in Qt clears a view's selection.
    ktw::GridSetNumber(g, "TopRow", 11);
    // The block is sheet rows 12 and 13, which are model rows 11 and 12.
    ktw::GridSetNumber(g, "Row", 12);
    ktw::GridSetNumber(g, "Row2", 13);
    ktw::GridSetNumber(g, "Col", 1);
    ktw::GridSetNumber(g, "Col2", 3);
    ktw::GridSetNumber(g, "Action", SS_ACTION_SELECT_BLOCK);
    ktw::GridSetNumber(g, "Redraw", 1);
    Drain();
    // A single reset delivers the whole series of changes, not one per property.
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(view->model()->rowCount(), 30);
    // The header text comes from sheet row 0, which is no row of the model: it still counts 30
    // rows.
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Network");
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "0000A011");
    EXPECT_EQ(view->model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_TRUE(view->isColumnHidden(2));
    EXPECT_FALSE(view->verticalHeader()->isVisible());
    // The row at the top pixel of the view. Sheet rows count from 1 and model rows from 0, so 11
    // becomes 10.
    EXPECT_EQ(view->rowAt(0), 10); // TopRow 11
    EXPECT_TRUE(view->selectionModel()->isSelected(view->model()->index(11, 0)));
    // Model row 13 is sheet row 14, the first one past the block; it guards against a selection
    // that is one row too long.
    EXPECT_FALSE(view->selectionModel()->isSelected(view->model()->index(13, 0)));
    EXPECT_GT(view->columnWidth(0), view->columnWidth(1)); // 15 characters against 9
    Png(frame, "grid");
}

// Lets the parent choose the bar's colour while the meter draws. The notification carries the
// meter's handle in wParam and its code in the high word of lParam, and it is answered here only
// if the low word is not zero. The position is read back from the meter, so 14 gives red and 15
// gives blue. Other messages go to the default handling.
LRESULT MonitorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == CPM_NOTIFY && HIWORD(lParam) == CPM_NOTIFY_DRAWBAR && LOWORD(lParam)) {
        HWND m = reinterpret_cast<HWND>(wParam);
        MeterSetBarColor(m, 0, SendMessage(m, CPM_GETPOS, 0, 0) < 15 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Windows, MeterTurnsRedBelowFifteenPercent)
{
    // The meter's parent must use MonitorProc, since the meter sends its colour request there.
    HWND dlg = ktwtest::CreateClassWindow({ .className = "KtwTestMonitor", .proc = MonitorProc,
                                            .title = "System-wide Resource Status",
                                            .style = WS_POPUP | WS_CAPTION | WS_VISIBLE, .width = 200, .height = 220 });
    HWND m = CreateWindow("CPMeter", "Memory", WS_CHILD | WS_VISIBLE, 20, 20, 24, 150, dlg, IdOf(177), nullptr, nullptr);
    CreateWindow("STATIC", "System Resources Available", WS_CHILD | WS_VISIBLE, 60, 20, 120, 40, dlg, nullptr, nullptr,
                 nullptr);
    auto* bar = As<QProgressBar>(m);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    // The two values on either side of the limit, in one window, so the colour must also change
    // back from red between two paints.
    for (int percent : { 14, 15 }) {
        SendMessage(m, CPM_SETPOS, static_cast<WPARAM>(percent), 0);
        Drain(); // the meter paints, asking its parent for the colour
        EXPECT_EQ(bar->value(), percent);
        QImage img = ktw::qt::Grab(m);
        // Samples the middle of the bar, just above the bottom edge. A vertical bar fills from the
        // bottom, so this pixel is filled even at a low position.
        QColor low = img.pixelColor(img.width() / 2, img.height() - 3);
        if (percent < 15) {
            // Compares with limits instead of exact colours, which leaves room for shading by the
            // widget style.
            EXPECT_GT(low.red(), 200) << percent;
            EXPECT_LT(low.blue(), 80) << percent;
            Png(dlg, "meter-red");
        } else {
            EXPECT_GT(low.blue(), 200) << percent;
            EXPECT_LT(low.red(), 80) << percent;
            Png(dlg, "meter-blue");
        }
    }
}

// Paints the left 50 of 100 pixels red and writes a text into the right half. BeginPaint and
// EndPaint must enclose the drawing: they supply the device context and mark the area as painted,
// without which WM_PAINT would keep coming.
LRESULT HalfBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The right and bottom edges are exclusive, so columns 0 to 49 are filled.
        RECT left { 0, 0, 50, 20 };
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &left, red);
        // The brush was passed to FillRect and not selected into the device context, so it can be
        // deleted right after its use.
        DeleteObject(red);
        // Keeps the text from filling its background with the background colour.
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, 60, 2, "50%", 3);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Windows, AWindowOfTheProgramsOwnClassShowsWhatItsPaintDrew)
{
    // Comes before the CreateWindow call below, which uses the same class name and needs the class
    // to exist.
    HWND w = ktwtest::CreateClassWindow(
        { .className = "KtwTestHalfBar", .proc = HalfBarProc, .style = WS_POPUP | WS_VISIBLE, .width = 100, .height = 20 });
    // A child as large as its parent and of the same class; the image checked is the child's own.
    HWND bar = CreateWindow("KtwTestHalfBar", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, w, nullptr, nullptr, nullptr);
    // Marks the whole child for painting, so that Drain brings its WM_PAINT.
    InvalidateRect(bar, nullptr, TRUE);
    Drain();
    QImage img = ktw::qt::Grab(bar);
    ASSERT_FALSE(img.isNull());
    // Column 10 lies inside the filled half and column 90 outside it. The second check asks only
    // for a colour other than red, since text or background may stand there.
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_NE(img.pixelColor(90, 10), QColor(255, 0, 0));
    Png(w, "own-class");
}

} // namespace

namespace {
// A frame whose menu bar holds popups of many sizes: a popup's state carries its item count
// in the high byte, which must not read as a separator or any other flag.
HWND FrameWithMenu(HMENU menu)
{
    return ktwtest::CreateClassWindow({ .className = "KtwTestFrame", .title = "Menus",
                                        .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 10, .y = 10, .width = 640,
                                        .height = 300, .menu = menu });
}

// Gives the titles in bar order with their ampersands. A hidden entry gets a mark instead of being
// left out, so a comparison fails and shows which one it was. A window without a menu bar gives an
// empty list. The bar is looked up on each call, so the result does not depend on an earlier
// pointer.
std::vector<std::string> BarTitles(HWND frame)
{
    auto* bar = ktw::qt::WidgetOf(frame)->findChild<QMenuBar*>();
    std::vector<std::string> out;
    if (bar) {
        for (QAction* a : bar->actions()) {
            out.push_back(a->text().toStdString() + (a->isVisible() ? "" : " (hidden)"));
        }
    }
    return out;
}
} // namespace

TEST_F(Windows, EveryPopupOfTheMenuShowsAlsoAfterTheMenuChanges)
{
    // 8, 3 and 16 items: counts of 8 and 16 set bits 11 and 12 of a popup's state.
    std::vector<ktw::MenuItemTemplate> eight, three, sixteen;
    // Ids 100 to 107; the later popups are made from these same entries. Ids repeat between and
    // inside popups, which does no harm here, as the test counts entries and finds none by id.
    for (int i = 0; i < 8; ++i) {
        eight.push_back({ 0, static_cast<UINT>(100 + i), "Item", {} });
    }
    three.assign(eight.begin(), eight.begin() + 3);
    sixteen = eight;
    sixteen.insert(sixteen.end(), eight.begin(), eight.end());
    HMENU menu = ktw::CreateMenuFromTemplate({ { MF_POPUP, 0, "&File", eight }, { MF_POPUP, 0, "&Options", three },
                                               { MF_POPUP, 0, "&Actions", sixteen } });
    HWND frame = FrameWithMenu(menu);
    Drain();
    EXPECT_EQ(BarTitles(frame), (std::vector<std::string> { "&File", "&Options", "&Actions" }));
    auto* bar = ktw::qt::WidgetOf(frame)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions()[0]->menu()->actions().size(), 8);

    // Extended after the window was mirrored, as the framework adds to a window list.
    HMENU window = CreatePopupMenu();
    for (int i = 0; i < 8; ++i) {
        AppendMenu(window, MF_STRING, 200 + i, "Child");
    }
    // With MF_POPUP the id argument carries the popup's handle, hence the cast. From then on the
    // popup belongs to the menu and is destroyed with it.
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
    // No DrawMenuBar is called: the new popup has to appear after a Drain alone.
    Drain();
    EXPECT_EQ(BarTitles(frame), (std::vector<std::string> { "&File", "&Options", "&Actions", "&Window" }));

    // Replaced by another menu.
    HMENU other = ktw::CreateMenuFromTemplate({ { MF_POPUP, 0, "&Edit", eight }, { MF_POPUP, 0, "&Help", three } });
    // SetMenu only detaches the former menu and does not destroy it, so it is still this test's to
    // free.
    SetMenu(frame, other);
    Drain();
    EXPECT_EQ(BarTitles(frame), (std::vector<std::string> { "&Edit", "&Help" }));
    Png(frame, "menu-bar");
    // Destroying the window frees the menu attached to it, the second one. The first was detached
    // and is destroyed by hand, along with the popup appended to it.
    DestroyWindow(frame);
    DestroyMenu(menu);
}

namespace {
// Grays item 101 and checks 102 whenever a popup is about to open, counting the calls.
int g_initPopups = 0;
LRESULT InitPopupProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_INITMENUPOPUP) {
        ++g_initPopups;
        // wParam is the handle of the popup about to open. Its items are addressed by command id,
        // so separators and positions make no difference.
        HMENU popup = reinterpret_cast<HMENU>(w);
        EnableMenuItem(popup, 101, MF_BYCOMMAND | MF_GRAYED);
        CheckMenuItem(popup, 102, MF_BYCOMMAND | MF_CHECKED);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}
TEST_F(Windows, AStaticShowsItsMnemonicMarkOnlyWithNoPrefix)
{
    HWND w = ktwtest::CreateClassWindow(
        { .className = "KtwTestPlain", .style = WS_POPUP | WS_VISIBLE, .width = 200, .height = 60 });
    // A single ampersand marks a mnemonic and is dropped, a double one stands for one ampersand,
    // and SS_NOPREFIX leaves the text as written.
    const struct {
        LPCSTR text;
        DWORD style;
        const char* shown;
    } cases[] = {
        { "Devices &Selected", 0, "Devices Selected" },
        { "Save && Exit", 0, "Save & Exit" },
        { "Devices &Selected", SS_NOPREFIX, "Devices &Selected" },
    };
    for (const auto& c : cases) {
        HWND s = CreateWindow("STATIC", c.text, WS_CHILD | WS_VISIBLE | c.style, 0, 0, 180, 20, w, nullptr, nullptr, nullptr);
        Drain();
        auto* label = As<QLabel>(s);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), c.shown) << c.text;
        // The statics share one position, so the old one is removed before the next is made.
        DestroyWindow(s);
    }
}

} // namespace

TEST_F(Windows, OpeningAPopupLetsTheOwnerRefreshItsItemsFirst)
{
    HMENU menu = ktw::CreateMenuFromTemplate(
        { { MF_POPUP, 0, "&Actions", { { 0, 101, "&Get", {} }, { MF_SEPARATOR, 0, "", {} }, { 0, 102, "&Set", {} } } } });
    HWND frame = ktwtest::CreateClassWindow({ .className = "KtwTestInitPopup", .proc = InitPopupProc, .title = "Menus",
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 10, .y = 10,
                                              .width = 400, .height = 200, .menu = menu });
    Drain();
    auto* bar = ktw::qt::WidgetOf(frame)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* actions = bar->actions()[0]->menu();
    ASSERT_NE(actions, nullptr);
    // A QPointer turns null when its action is deleted, which tells a refresh in place from a
    // rebuilt popup.
    QPointer<QAction> get = actions->actions()[0];
    EXPECT_TRUE(get->isEnabled());
    // Set back just before opening, so that the count covers this opening and no earlier message.
    g_initPopups = 0;
    // QMenu::popup returns at once, where exec would wait for the menu to close and block the
    // test.
    actions->popup(QPoint(10, 30)); // as a click on the bar opens it
    Drain();
    EXPECT_EQ(g_initPopups, 1);
    ASSERT_TRUE(get); // refreshed in place: the open popup keeps its actions
    EXPECT_FALSE(get->isEnabled());
    // Index 2 is item 102, because the separator takes index 1.
    EXPECT_TRUE(actions->actions()[2]->isChecked());
    EXPECT_TRUE(actions->isVisible());
    // Closes the popup before its owner window goes away.
    actions->hide();
    DestroyWindow(frame);
}
