// The grid's widget: a table view over the core's grid model. It hears nothing while the
// grid's Redraw is off; a Sync afterwards resets it once.
#pragma once
#include "platform/ui/core/window.h"

#include <QTableView>
#include <vector>

namespace ktw {
class GridModel;
}

namespace ktw::qt {

class GridTable;
class CellPainter;
class FrozenPane;

class GridView : public QTableView {
public:
    GridView(HWND grid, QWidget* parent);
    ~GridView() override;
    void Sync();          // cells, formats, frozen panes, scrolling and selection from the core
    void SyncSelection(); // selection and top row only
    HWND Grid() const { return grid_; }
    // The panes that show the frozen columns, rows and their corner (null when none).
    QTableView* FrozenColumns() const;
    QTableView* FrozenRows() const;
    QTableView* FrozenCorner() const;

protected:
    bool viewportEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void updateGeometries() override;

private:
    friend class FrozenPane;
    void SetUpView(QTableView* v);
    bool PointerEvent(QAbstractItemView* v, QEvent* e);
    void ColumnResized(int column, int px);
    void SyncPanes(const GridModel& m);
    void PlacePanes();
    std::vector<QTableView*> Panes() const;
    int AverageCharWidth() const;
    int ColumnPixels(int chars) const;
    HWND grid_;
    GridTable* table_;
    CellPainter* cells_;
    FrozenPane* left_ = nullptr;
    FrozenPane* top_ = nullptr;
    FrozenPane* corner_ = nullptr;
    int frozenCols_ = 0, frozenRows_ = 0;
    QModelIndex pressed_;
    bool syncing_ = false;
    bool resizing_ = false;
    bool userResize_ = false; // the headers' resize mode: Interactive or Fixed
    mutable int aveChar_ = 0; // 0: not measured for the current font
};

} // namespace ktw::qt
