// The grid's widget: the core's sheet through a table model, the core's formats on the
// headers, and a person's clicks, drags and scrolling posted as the grid's user actions.
#include "platform/ui/qt/gridview.h"

#include "platform/ui/core/spreadsheet.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/text.h"

#include <QAbstractTableModel>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QtMath>
#include <QStyledItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>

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

// A single line of text drawn as one glyph run from the font's character map, inside a
// rectangle, clipped only when it overflows. The grid's texts are CP1252 and need no
// shaping; shaping each cell on every paint was most of a page's painting time.
class LineDrawer {
public:
    void Draw(QPainter* p, const QFont& font, const QRect& r, Qt::Alignment align, const QString& text)
    {
        if (text.isEmpty() || r.isEmpty()) {
            return;
        }
        if (!measured_ || !(font == font_)) {
            font_ = font;
            raw_ = QRawFont::fromFont(font);
            measured_ = true;
        }
        if (!raw_.isValid()) {
            p->drawText(r, static_cast<int>(align) | Qt::TextSingleLine, text);
            return;
        }
        QList<quint32> glyphs = raw_.glyphIndexesForString(text);
        QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
        QList<QPointF> positions(glyphs.size());
        qreal x = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            positions[i] = QPointF(x, 0);
            x += advances[i].x();
        }
        int w = qCeil(x);
        int left = align & Qt::AlignRight ? r.right() + 1 - w : align & Qt::AlignHCenter ? r.left() + (r.width() - w) / 2 : r.left();
        qreal ascent = raw_.ascent(), descent = raw_.descent();
        qreal baseline = r.top() + (r.height() + ascent - descent) / 2;
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        bool overflow = w > r.width();
        if (overflow) {
            p->save();
            p->setClipRect(r, Qt::IntersectClip);
        }
        p->drawGlyphRun(QPointF(left, qRound(baseline)), run);
        if (overflow) {
            p->restore();
        }
    }

private:
    QFont font_;
    QRawFont raw_;
    bool measured_ = false;
};

} // namespace

// Cells are single lines of plain text: drawn straight, without the style's elision and
// decorations. Each cell draws its own right and bottom grid line as one-pixel rectangles:
// the view's own grid lines run the height of the view, which the raster engine blends
// span by span.
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QColor gridColor;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect cell = option.rect;
        p->fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), gridColor);
        p->fillRect(QRect(cell.left(), cell.bottom(), cell.width() - 1, 1), gridColor);
        const QRect r = cell.adjusted(0, 0, -1, -1);
        bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            p->fillRect(r, option.palette.highlight());
        }
        QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            return;
        }
        auto align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
        lines_.Draw(p, option.font, r.adjusted(3, 0, -3, 0), align, text);
    }

private:
    mutable LineDrawer lines_;
};

namespace {

// Header sections drawn flat: a grey cell with a line on its right and bottom and the title,
// without the style's gradients (which cost more than the cells themselves).
class FlatHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

    // Titles are single lines: one section's measure stands for all (the base class measures
    // up to 200 sections after every reset of the view).
    QSize sizeHint() const override
    {
        if (orientation() == Qt::Vertical) {
            return { minimumWidth(), defaultSectionSize() };
        }
        QSize one = count() > 0 ? sectionSizeFromContents(0) : QSize(defaultSectionSize(), fontMetrics().height() + 4);
        return { length(), one.height() };
    }

protected:
    void paintSection(QPainter* p, const QRect& r, int section) const override
    {
        p->fillRect(r, palette().button());
        p->fillRect(QRect(r.right(), r.top(), 1, r.height()), palette().mid());
        p->fillRect(QRect(r.left(), r.bottom(), r.width() - 1, 1), palette().mid());
        QString text = model() ? model()->headerData(section, orientation(), Qt::DisplayRole).toString() : QString();
        if (!text.isEmpty()) {
            p->setPen(palette().color(QPalette::ButtonText));
            lines_.Draw(p, p->font(), r.adjusted(2, 0, -3, -1), Qt::AlignCenter, text);
        }
    }

private:
    mutable LineDrawer lines_;
};

// Scroll bars drawn flat in opaque fills at the style's own part positions (so a click hits
// what is drawn): the style's gradients run the height of the bar, which the raster engine
// hands to worker threads span by span on every paint.
class FlatScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Midlight));
        auto part = [&](QStyle::SubControl sc) { return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this); };
        auto pressed = [&](QStyle::SubControl sc) { return (opt.activeSubControls & sc) && (opt.state & QStyle::State_Sunken); };
        QRect sub = part(QStyle::SC_ScrollBarSubLine), add = part(QStyle::SC_ScrollBarAddLine);
        Button(p, sub, pressed(QStyle::SC_ScrollBarSubLine));
        Button(p, add, pressed(QStyle::SC_ScrollBarAddLine));
        bool vertical = orientation() == Qt::Vertical;
        Arrow(p, sub, vertical ? Qt::UpArrow : Qt::LeftArrow);
        Arrow(p, add, vertical ? Qt::DownArrow : Qt::RightArrow);
        if (isEnabled() && maximum() > minimum()) {
            Button(p, part(QStyle::SC_ScrollBarSlider), false);
        }
    }

private:
    void Button(QPainter& p, const QRect& r, bool sunken) const
    {
        if (r.width() < 2 || r.height() < 2) {
            return;
        }
        const QPalette& pal = palette();
        QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark);
        if (sunken) {
            std::swap(light, dark);
        }
        p.fillRect(r, pal.color(QPalette::Button));
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    }
    void Arrow(QPainter& p, const QRect& r, Qt::ArrowType type) const
    {
        int n = std::max(2, std::min(r.width(), r.height()) / 4);
        QPoint c = r.center();
        QPolygon tri;
        switch (type) {
        case Qt::UpArrow: tri << QPoint(c.x() - n, c.y() + n / 2) << QPoint(c.x() + n, c.y() + n / 2) << QPoint(c.x(), c.y() - n / 2); break;
        case Qt::DownArrow: tri << QPoint(c.x() - n, c.y() - n / 2) << QPoint(c.x() + n, c.y() - n / 2) << QPoint(c.x(), c.y() + n / 2); break;
        case Qt::LeftArrow: tri << QPoint(c.x() + n / 2, c.y() - n) << QPoint(c.x() + n / 2, c.y() + n) << QPoint(c.x() - n / 2, c.y()); break;
        default: tri << QPoint(c.x() - n / 2, c.y() - n) << QPoint(c.x() - n / 2, c.y() + n) << QPoint(c.x() + n / 2, c.y()); break;
        }
        QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(tri);
    }
};

} // namespace

// A frozen part of the grid (its first columns, first rows, or the corner of both): a view
// of the same model and selection laid over the grid's edge, scrolled with the grid along
// the free direction and held at its start along the frozen one.
class FrozenPane : public QTableView {
public:
    FrozenPane(GridView* owner, bool holdColumns, bool holdRows)
        : QTableView(owner)
        , owner_(owner)
    {
        owner->SetUpView(this);
        setModel(owner->model());
        setSelectionModel(owner->selectionModel());
        setFrameStyle(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (holdColumns) {
            connect(horizontalScrollBar(), &QScrollBar::valueChanged, [this](int v) {
                if (v != 0) {
                    horizontalScrollBar()->setValue(0);
                }
            });
        }
        if (holdRows) {
            connect(verticalScrollBar(), &QScrollBar::valueChanged, [this](int v) {
                if (v != 0) {
                    verticalScrollBar()->setValue(0);
                }
            });
        }
    }

protected:
    bool viewportEvent(QEvent* e) override { return owner_->PointerEvent(this, e) || QTableView::viewportEvent(e); }

private:
    GridView* owner_;
};

GridView::GridView(HWND grid, QWidget* parent)
    : QTableView(parent)
    , grid_(grid)
    , table_(new GridTable(grid, this))
{
    setHorizontalScrollBar(new FlatScrollBar(Qt::Horizontal, this));
    setVerticalScrollBar(new FlatScrollBar(Qt::Vertical, this));
    cells_ = new CellPainter(this);
    SetUpView(this);
    setModel(table_);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, [this](int v) {
        if (left_) {
            left_->verticalScrollBar()->setValue(v);
        }
        if (!syncing_) {
            HWND g = grid_;
            int top = v + 1 + frozenRows_;
            PostAction([g, top] { GridScrollTo(g, top); });
        }
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, [this](int v) {
        if (top_) {
            top_->horizontalScrollBar()->setValue(v);
        }
    });
}

GridView::~GridView()
{
    // The panes share this view's selection model: they go first.
    delete corner_;
    delete top_;
    delete left_;
}

// What the grid and its frozen panes have in common: flat headers, the cell painter, no
// editing or selecting of Qt's own, rows of one height, and the headers' clicks and drags
// passed to the core.
void GridView::SetUpView(QTableView* v)
{
    v->setHorizontalHeader(new FlatHeader(Qt::Horizontal, v));
    v->setVerticalHeader(new FlatHeader(Qt::Vertical, v));
    v->setItemDelegate(cells_);
    v->setShowGrid(false); // the cells draw it
    v->setEditTriggers(NoEditTriggers);
    v->setSelectionMode(NoSelection);
    v->setVerticalScrollMode(ScrollPerItem);
    v->setWordWrap(false);
    v->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // rows of one height: no measuring
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->horizontalHeader()->setHighlightSections(false);
    HWND grid = grid_;
    connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, [grid](int c) {
        bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
        PostAction([grid, c, ctrl] { GridClick(grid, c + 1, 0, ctrl); });
    });
    connect(v->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [grid](int c) { PostAction([grid, c] { GridDoubleClick(grid, c + 1, 0); }); });
    connect(v->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int c, int, int px) { ColumnResized(c, px); });
}

// The font's average character width, measured once per font (shaping the sample on every
// sync cost more than the reset itself).
int GridView::AverageCharWidth() const
{
    if (aveChar_ == 0) {
        QFontMetrics fm(font());
        aveChar_ = std::max(1, fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 52);
    }
    return aveChar_;
}

int GridView::ColumnPixels(int chars) const { return chars * AverageCharWidth() + 8; }

void GridView::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange) {
        aveChar_ = 0;
        for (QTableView* pane : Panes()) {
            pane->setFont(font());
        }
    }
    QTableView::changeEvent(e);
}

// A person dragged a column's edge (on this view or a pane): every view takes the width,
// and the core hears it in characters.
void GridView::ColumnResized(int column, int px)
{
    if (syncing_ || resizing_ || px <= 0) {
        return;
    }
    resizing_ = true;
    if (columnWidth(column) != px) {
        setColumnWidth(column, px);
    }
    for (QTableView* pane : Panes()) {
        if (pane->columnWidth(column) != px) {
            pane->setColumnWidth(column, px);
        }
    }
    resizing_ = false;
    PlacePanes();
    HWND g = grid_;
    int ave = AverageCharWidth();
    int chars = std::max(1, (px - 8 + ave / 2) / ave);
    PostAction([g, column, chars] { GridResizeColumn(g, column + 1, chars); });
}

std::vector<QTableView*> GridView::Panes() const
{
    std::vector<QTableView*> panes;
    for (QTableView* p : { left_, top_, corner_ }) {
        if (p) {
            panes.push_back(p);
        }
    }
    return panes;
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
    if (userResize_ != m->UserResize()) {
        userResize_ = m->UserResize();
        horizontalHeader()->setSectionResizeMode(userResize_ ? QHeaderView::Interactive : QHeaderView::Fixed);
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
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    cells_->gridColor = QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    SyncPanes(*m);
    syncing_ = false;
    SyncSelection();
}

// The frozen panes as the core's ColsFrozen and RowsFrozen ask, each a copy of this view's
// columns, headers and colours.
void GridView::SyncPanes(const GridModel& m)
{
    frozenCols_ = std::clamp(m.ColsFrozen(), 0, m.MaxCols());
    frozenRows_ = std::clamp(m.RowsFrozen(), 0, m.MaxRows());
    auto want = [this](FrozenPane*& pane, bool on, bool holdColumns, bool holdRows) {
        if (on && !pane) {
            pane = new FrozenPane(this, holdColumns, holdRows);
            pane->setFont(font());
            pane->show();
        } else if (!on && pane) {
            delete pane;
            pane = nullptr;
        }
    };
    want(left_, frozenCols_ > 0, true, false);
    want(top_, frozenRows_ > 0, false, true);
    want(corner_, frozenCols_ > 0 && frozenRows_ > 0, true, true);
    for (QTableView* pane : Panes()) {
        for (int c = 0; c < m.MaxCols(); ++c) {
            if (pane->isColumnHidden(c) != isColumnHidden(c)) {
                pane->setColumnHidden(c, isColumnHidden(c));
            }
            if (pane->columnWidth(c) != columnWidth(c)) {
                pane->setColumnWidth(c, columnWidth(c));
            }
        }
        QHeaderView* vh = pane->verticalHeader();
        QHeaderView* hh = pane->horizontalHeader();
        if (vh->isVisibleTo(pane) != verticalHeader()->isVisibleTo(this)) {
            vh->setVisible(verticalHeader()->isVisibleTo(this));
        }
        if (hh->isVisibleTo(pane) != horizontalHeader()->isVisibleTo(this)) {
            hh->setVisible(horizontalHeader()->isVisibleTo(this));
        }
        if (vh->width() != verticalHeader()->width()) {
            vh->setFixedWidth(verticalHeader()->width());
        }
        if (int h = m.RowHeight(0); h && hh->height() != h) {
            hh->setFixedHeight(h);
        }
        hh->setSectionResizeMode(userResize_ ? QHeaderView::Interactive : QHeaderView::Fixed);
        if (pane->palette() != palette()) {
            pane->setPalette(palette());
        }
    }
    PlacePanes();
}

// Each pane over the grid's top-left corner: as wide as the row titles and the frozen
// columns (or the whole view), as high as the column titles and the frozen rows.
void GridView::PlacePanes()
{
    if (!left_ && !top_) {
        return;
    }
    const QRect inner = contentsRect();
    const QRect port = viewport()->geometry();
    int titlesWidth = port.left() - inner.left(), titlesHeight = port.top() - inner.top();
    int colsWidth = 0, rowsHeight = 0;
    for (int c = 0; c < frozenCols_; ++c) {
        colsWidth += isColumnHidden(c) ? 0 : columnWidth(c);
    }
    for (int r = 0; r < frozenRows_; ++r) {
        rowsHeight += rowHeight(r);
    }
    colsWidth = std::min(colsWidth, port.width());
    rowsHeight = std::min(rowsHeight, port.height());
    auto place = [&](QTableView* pane, int w, int h) {
        if (pane) {
            QRect r(inner.left(), inner.top(), titlesWidth + w, titlesHeight + h);
            if (pane->geometry() != r) {
                pane->setGeometry(r);
            }
            pane->raise();
        }
    };
    place(left_, colsWidth, port.height());
    place(top_, port.width(), rowsHeight);
    place(corner_, colsWidth, rowsHeight);
    if (left_) {
        left_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    }
    if (top_) {
        top_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    }
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    PlacePanes();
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
    // TopRow is the first row shown below the frozen ones.
    verticalScrollBar()->setValue(std::max(0, m->TopRow() - 1 - frozenRows_));
    syncing_ = false;
}

// Press and release on one cell is a click; on two cells a block; a double click is both.
// The same on the grid and on its frozen panes.
bool GridView::PointerEvent(QAbstractItemView* v, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        pressed_ = v->indexAt(me->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        QModelIndex at = v->indexAt(me->position().toPoint());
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
        QModelIndex at = v->indexAt(me->position().toPoint());
        if (at.isValid()) {
            HWND g = grid_;
            int c = at.column() + 1, r = at.row() + 1;
            PostAction([g, c, r] { GridDoubleClick(g, c, r); });
        }
        return true;
    }
    default: return false;
    }
}

bool GridView::viewportEvent(QEvent* e) { return PointerEvent(this, e) || QTableView::viewportEvent(e); }

QTableView* GridView::FrozenColumns() const { return left_; }
QTableView* GridView::FrozenRows() const { return top_; }
QTableView* GridView::FrozenCorner() const { return corner_; }

} // namespace ktw::qt
