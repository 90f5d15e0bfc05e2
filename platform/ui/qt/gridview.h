// The grid's widget: a table view over the core's grid model. It hears nothing while the
// grid's Redraw is off; a Sync afterwards resets it once.
#pragma once
#include "platform/ui/core/window.h"

#include <QTableView>

namespace ktw::qt {

class GridTable;
class CellPainter;

class GridView : public QTableView {
public:
    GridView(HWND grid, QWidget* parent);
    void Sync();          // cells, formats, scrolling and selection from the core
    void SyncSelection(); // selection and top row only
    HWND Grid() const { return grid_; }

protected:
    bool viewportEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    int AverageCharWidth() const;
    int ColumnPixels(int chars) const;
    HWND grid_;
    GridTable* table_;
    CellPainter* cells_;
    QModelIndex pressed_;
    bool syncing_ = false;
    mutable int aveChar_ = 0; // 0: not measured for the current font
};

} // namespace ktw::qt
