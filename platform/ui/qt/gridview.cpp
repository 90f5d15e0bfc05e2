// The grid's widget: the core's sheet through a table model, the core's formats on the
// headers, and a person's clicks, drags and scrolling posted as the grid's user actions.
#include "platform/ui/qt/gridview.h"

#include "platform/ui/core/spreadsheet.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/text.h"

#include <QAbstractTableModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace ktw::qt {

// Rows 1..MaxRows and columns 1..MaxCols of the sheet; row 0 and column 0 are the headers.
class GridTable : public QAbstractTableModel {
public:
    GridTable(HWND grid, QObject* parent)
        : QAbstractTableModel(parent)
        , grid_(grid)
    {
    }
    int rowCount(const QModelIndex& p) const override
    {
        auto* m = GridOf(grid_);
        return p.isValid() || !m ? 0 : m->MaxRows();
    }
    int columnCount(const QModelIndex& p) const override
    {
        auto* m = GridOf(grid_);
        return p.isValid() || !m ? 0 : m->MaxCols();
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        auto* m = GridOf(grid_);
        if (!m) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return FromCp1252(m->Cell(i.column() + 1, i.row() + 1));
        }
        if (role == Qt::TextAlignmentRole) {
            return Align(m->ColumnAt(i.column() + 1).align);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        auto* m = GridOf(grid_);
        if (!m) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            if (o == Qt::Horizontal) {
                const std::string& t = m->Cell(section + 1, 0);
                return t.empty() ? QString(QChar('A' + section % 26)) : FromCp1252(t);
            }
            const std::string& t = m->Cell(0, section + 1);
            return t.empty() ? QString::number(section + 1) : FromCp1252(t);
        }
        if (role == Qt::TextAlignmentRole && o == Qt::Horizontal) {
            return QVariant::fromValue(Qt::AlignCenter);
        }
        return {};
    }
    static QVariant Align(int a)
    {
        Qt::Alignment al = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(al | Qt::AlignVCenter);
    }
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    HWND grid_;
};

namespace {

// Cells are single lines of plain text: drawn straight, clipped to the cell, without the
// style's elision and decorations (most of a page's painting time otherwise).
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            p->fillRect(r, option.palette.highlight());
        }
        QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            return;
        }
        auto align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        const QFontMetrics& fm = option.fontMetrics;
        int w = (align & (Qt::AlignRight | Qt::AlignHCenter)) ? fm.horizontalAdvance(text) : 0;
        int x = align & Qt::AlignRight ? r.right() - 3 - w : align & Qt::AlignHCenter ? r.left() + (r.width() - w) / 2
                                                                                      : r.left() + 3;
        int y = r.top() + (r.height() + fm.ascent() - fm.descent()) / 2;
        p->save();
        p->setClipRect(r);
        p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
        p->drawText(QPoint(x, y), text);
        p->restore();
    }
};

// Header sections drawn flat: a grey cell with a line on its right and bottom and the title,
// without the style's gradients (which cost more than the cells themselves).
class FlatHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void paintSection(QPainter* p, const QRect& r, int section) const override
    {
        p->fillRect(r, palette().button());
        p->setPen(palette().color(QPalette::Mid));
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        QString text = model() ? model()->headerData(section, orientation(), Qt::DisplayRole).toString() : QString();
        if (!text.isEmpty()) {
            p->setPen(palette().color(QPalette::ButtonText));
            p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine, text);
        }
    }
};

} // namespace

GridView::GridView(HWND grid, QWidget* parent)
    : QTableView(parent)
    , grid_(grid)
    , table_(new GridTable(grid, this))
{
    setHorizontalHeader(new FlatHeader(Qt::Horizontal, this));
    setVerticalHeader(new FlatHeader(Qt::Vertical, this));
    setModel(table_);
    setItemDelegate(new CellPainter(this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(NoSelection);
    setVerticalScrollMode(ScrollPerItem);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // rows of one height: no measuring
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, [grid](int c) {
        bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
        PostAction([grid, c, ctrl] { GridClick(grid, c + 1, 0, ctrl); });
    });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked,
            [grid](int c) { PostAction([grid, c] { GridDoubleClick(grid, c + 1, 0); }); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, [this](int v) {
        if (!syncing_) {
            HWND g = grid_;
            PostAction([g, v] { GridScrollTo(g, v + 1); });
        }
    });
}

int GridView::ColumnPixels(int chars) const
{
    QFontMetrics fm(font());
    int ave = std::max(1, fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 52);
    return chars * ave + 8;
}

void GridView::Sync()
{
    GridModel* m = GridOf(grid_);
    if (!m) {
        return;
    }
    syncing_ = true;
    table_->Reset();
    // Each setting only when it changed: a column or palette change relays the whole view.
    for (int c = 1; c <= m->MaxCols(); ++c) {
        const auto& col = m->ColumnAt(c);
        if (isColumnHidden(c - 1) != col.hidden) {
            setColumnHidden(c - 1, col.hidden);
        }
        if (int px = ColumnPixels(col.width); columnWidth(c - 1) != px) {
            setColumnWidth(c - 1, px);
        }
    }
    bool rowHeaders = m->RowHeaders() && !m->ColumnAt(0).hidden;
    if (verticalHeader()->isVisibleTo(this) != rowHeaders) {
        verticalHeader()->setVisible(rowHeaders);
    }
    if (horizontalHeader()->isVisibleTo(this) != m->ColHeaders()) {
        horizontalHeader()->setVisible(m->ColHeaders());
    }
    // As wide as the longest row number: no measuring of every row's title.
    int numberWidth = QFontMetrics(verticalHeader()->font())
                          .horizontalAdvance(QString(QString::number(std::max(1, m->MaxRows())).size() + 1, QChar('0'))) + 8;
    if (verticalHeader()->width() != numberWidth) {
        verticalHeader()->setFixedWidth(numberWidth);
    }
    if (int h = m->RowHeight(0); h && horizontalHeader()->height() != h) {
        horizontalHeader()->setFixedHeight(h);
    }
    int bars = m->ScrollBars();
    auto hPolicy = (bars & 1) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    auto vPolicy = (bars & 2) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != hPolicy) {
        setHorizontalScrollBarPolicy(hPolicy);
    }
    if (verticalScrollBarPolicy() != vPolicy) {
        setVerticalScrollBarPolicy(vPolicy);
    }
    COLORREF back = m->BackColor();
    QColor base(GetRValue(back), GetGValue(back), GetBValue(back));
    if (palette().color(QPalette::Base) != base) {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, base);
        setPalette(pal);
    }
    syncing_ = false;
    SyncSelection();
}

void GridView::SyncSelection()
{
    GridModel* m = GridOf(grid_);
    if (!m) {
        return;
    }
    syncing_ = true;
    setSelectionMode(MultiSelection);
    QItemSelection sel;
    for (const auto& b : m->Selection()) {
        int c2 = std::min<int>(b.col2, m->MaxCols()), r2 = std::min<int>(b.row2, m->MaxRows());
        if (b.col >= 1 && b.row >= 1 && c2 >= b.col && r2 >= b.row) {
            sel.select(table_->index(b.row - 1, b.col - 1), table_->index(r2 - 1, c2 - 1));
        }
    }
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    setSelectionMode(NoSelection);
    verticalScrollBar()->setValue(m->TopRow() - 1);
    syncing_ = false;
}

// Press and release on one cell is a click; on two cells a block; a double click is both.
bool GridView::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        pressed_ = indexAt(me->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        QModelIndex at = indexAt(me->position().toPoint());
        QModelIndex from = pressed_;
        pressed_ = {};
        if (!from.isValid() || !at.isValid()) {
            return true;
        }
        bool ctrl = me->modifiers() & Qt::ControlModifier, shift = me->modifiers() & Qt::ShiftModifier;
        HWND g = grid_;
        if (from == at) {
            int c = at.column() + 1, r = at.row() + 1;
            PostAction([g, c, r, ctrl, shift] { GridClick(g, c, r, ctrl, shift); });
        } else {
            GridBlock b { std::min(from.column(), at.column()) + 1, std::min(from.row(), at.row()) + 1,
                          std::max(from.column(), at.column()) + 1, std::max(from.row(), at.row()) + 1 };
            PostAction([g, b, ctrl] { GridSelectBlock(g, b, ctrl); });
        }
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        QModelIndex at = indexAt(me->position().toPoint());
        if (at.isValid()) {
            HWND g = grid_;
            int c = at.column() + 1, r = at.row() + 1;
            PostAction([g, c, r] { GridDoubleClick(g, c, r); });
        }
        return true;
    }
    default: return QTableView::viewportEvent(e);
    }
}

} // namespace ktw::qt
