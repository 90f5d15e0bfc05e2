// The grid's view beyond the plain sheet: frozen columns and rows that stay while the rest
// scrolls, and a person's column resize that becomes the core's ColWidth.
#include "qtfixture.h"

#include "platform/ui/core/spreadsheet.h"
#include "platform/ui/qt/gridview.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

using namespace ktwqt;

namespace {

class Grid : public QtTest {
protected:
    Grid()
    {
        frame = ktwtest::CreateClassWindow({ .className = "KtwGridFrame", .title = "Router 1 - Port Status",
                                             .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 460, .height = 280 });
        g = CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 4, 4, 440, 230, frame, IdOf(2500), nullptr, nullptr);
    }
    // Ports down the rows, ten columns across, titles in row 0.
    void Fill(int rows, int colsFrozen, int rowsFrozen)
    {
        ktw::GridSetNumber(g, "Redraw", 0);
        ktw::GridSetNumber(g, "MaxCols", 10);
        ktw::GridSetNumber(g, "MaxRows", rows);
        ktw::GridSetNumber(g, "ColsFrozen", colsFrozen);
        ktw::GridSetNumber(g, "RowsFrozen", rowsFrozen);
        ktw::GridSetNumber(g, "Col", 1);
        ktw::GridSetNumber(g, "Col2", 10);
        ktw::GridSetNumber(g, "Row", 0);
        ktw::GridSetNumber(g, "Row2", 0);
        ktw::GridSetText(g, "Clip", "Port\tUser\tConnect\tIdle\tBPS\tCD\tDSR\tDTR\tRTS\tCTS\t");
        for (int r = 1; r <= rows; ++r) {
            ktw::GridSetNumber(g, "Row", r);
            ktw::GridSetNumber(g, "Row2", r);
            std::string line = "Port " + std::to_string(r);
            for (int c = 2; c <= 10; ++c) {
                line += "\t" + std::to_string(r * 10 + c);
            }
            ktw::GridSetText(g, "Clip", line);
        }
        ktw::GridSetNumber(g, "Redraw", 1);
        Drain();
    }
    ktw::qt::GridView* View() { return dynamic_cast<ktw::qt::GridView*>(ktw::qt::WidgetOf(g)); }
    // What a person sees of a part of the grid.
    QImage Seen(const QRect& r) { return ktw::qt::Grab(g).copy(r); }
    LONG ColWidth(int col)
    {
        LONG v = 0;
        ktw::GridSetNumber(g, "Col", col);
        ktw::GridGetNumber(g, "ColWidth", v);
        return v;
    }
    HWND frame = nullptr, g = nullptr;
};

TEST_F(Grid, FrozenColumnsAndRowsStayWhileTheRestScrolls)
{
    Fill(100, 1, 1);
    auto* view = View();
    ASSERT_NE(view, nullptr);
    QTableView *left = view->FrozenColumns(), *top = view->FrozenRows(), *corner = view->FrozenCorner();
    ASSERT_TRUE(left && top && corner);
    EXPECT_EQ(left->geometry().width(), view->viewport()->x() - view->contentsRect().x() + view->columnWidth(0));
    EXPECT_EQ(top->geometry().height(), view->viewport()->y() - view->contentsRect().y() + view->rowHeight(0));

    // Down: the title row and row 1 stay, the rest moves; TopRow is the first row below them.
    const QRect topPart = top->geometry(), below = view->viewport()->geometry().adjusted(0, topPart.height(), 0, 0);
    QImage topBefore = Seen(topPart), belowBefore = Seen(below);
    ktw::GridSetNumber(g, "TopRow", 50);
    Drain();
    EXPECT_EQ(Seen(topPart), topBefore);
    EXPECT_NE(Seen(below), belowBefore);
    EXPECT_EQ(top->rowAt(1), 0);
    EXPECT_EQ(left->rowAt(view->rowViewportPosition(49) + 1), 49); // the frozen column follows the rows
    EXPECT_EQ(view->rowAt(view->rowHeight(0) + 1), 49);             // row 50 right below the frozen row

    // Across: column 1 stays, the rest moves.
    const QRect leftPart = left->geometry();
    QImage leftBefore = Seen(leftPart);
    view->horizontalScrollBar()->setValue(4);
    Drain();
    EXPECT_EQ(Seen(leftPart), leftBefore);
    EXPECT_EQ(top->horizontalScrollBar()->value(), 4);
    EXPECT_EQ(left->columnAt(1), 0);
    EXPECT_EQ(corner->rowAt(1), 0);
    EXPECT_EQ(corner->columnAt(1), 0);
    Png(frame, "grid-frozen");

    // A click on the frozen column is a click on the sheet's cell there.
    QRect cell = left->visualRect(left->model()->index(51, 0));
    QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, cell.center());
    Drain();
    EXPECT_EQ(ktw::GridOf(g)->ActiveCol(), 1);
    EXPECT_EQ(ktw::GridOf(g)->ActiveRow(), 52);

    // Unfrozen, the panes go.
    ktw::GridSetNumber(g, "ColsFrozen", 0);
    ktw::GridSetNumber(g, "RowsFrozen", 0);
    Drain();
    EXPECT_EQ(view->FrozenColumns(), nullptr);
    EXPECT_EQ(view->FrozenRows(), nullptr);
    EXPECT_EQ(view->FrozenCorner(), nullptr);
}

TEST_F(Grid, ColumnResizedByAPersonBecomesItsColWidth)
{
    Fill(5, 1, 0);
    auto* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ColWidth(2), 9);
    const int ave = (view->columnWidth(1) - 8) / 9; // the default width is 9 characters

    view->horizontalHeader()->resizeSection(1, view->columnWidth(1) + 5 * ave);
    Drain();
    EXPECT_EQ(ColWidth(2), 14);

    // Dragged by the mouse on the frozen column's header: the grid and the pane both widen.
    QHeaderView* header = view->FrozenColumns()->horizontalHeader();
    QPoint edge(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(3 * ave, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(3 * ave, 0));
    Drain();
    EXPECT_EQ(ColWidth(1), 12);
    EXPECT_EQ(view->columnWidth(0), view->FrozenColumns()->columnWidth(0));

    // With UserResize 0 the headers do not give.
    ktw::GridSetNumber(g, "UserResize", 0);
    Drain();
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(view->FrozenColumns()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(ktw::GridResizeColumn(g, 2, 30));
    EXPECT_EQ(ColWidth(2), 14);
}

} // namespace
