// The mirror: one widget per core window, made when the window is made and brought up to
// date from the core on every change it announces. Widgets keep no state of their own that
// the core does not hold; a person's input on them is posted to the program's loop as the
// core's user actions.
#include "platform/ui/qt/mirror.h"
#include "platform/ui/qt/painted.h"

#include "platform/ui/core/controls.h"
#include "platform/ui/core/dropfiles.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/menu.h"
#include "platform/ui/core/meter.h"
#include "platform/ui/core/resources.h"
#include "platform/ui/core/spreadsheet.h"
#include "platform/ui/qt/fonts.h"
#include "platform/ui/qt/gridview.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/text.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>

#include <map>

namespace ktw::qt {

std::vector<int> ListTabPixels(HWND list, int count)
{
    std::vector<int> du = ktw::ListTabStops(list);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0));
    int baseX = std::max<int>(1, ktw::FontBaseUnits(font).cx);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        int stop = du.empty() ? 32 * (i + 1) : du.size() == 1 ? du[0] * (i + 1)
                 : i < static_cast<int>(du.size()) ? du[static_cast<std::size_t>(i)]
                                                   : du.back(); // past the last stop: right after the text
        out.push_back(stop * baseX / 4);
    }
    return out;
}

namespace {

std::string ClassOf(HWND h)
{
    char buf[64] = {};
    GetClassName(h, buf, sizeof buf);
    std::string s = buf;
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }
DWORD ExStyle(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_EXSTYLE)); }

std::string TextOf(HWND h)
{
    int n = GetWindowTextLength(h);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    GetWindowText(h, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// A list box's (or combo box's) items for a list view. A list box's delegate places the
// text after each tab at the box's tab stops; a combo box shows tabs as blanks.
class ListItems : public QAbstractListModel {
public:
    ListItems(HWND h, bool keepTabs, QObject* parent)
        : QAbstractListModel(parent)
        , hwnd_(h)
        , keepTabs_(keepTabs)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        ktw::ListModel* m = ktw::ListOf(hwnd_);
        return parent.isValid() || !m ? 0 : m->Count();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        ktw::ListModel* m = ktw::ListOf(hwnd_);
        const auto* item = m ? m->At(index.row()) : nullptr;
        if (!item || role != Qt::DisplayRole) {
            return {};
        }
        QString t = FromCp1252(item->text);
        if (!keepTabs_) {
            t.replace('\t', "    ");
        }
        return t;
    }
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    HWND hwnd_;
    bool keepTabs_;
};

// A list box row is as wide as the box's horizontal extent: that is what its horizontal
// scroll bar covers, whatever the texts' widths (a longer text is cut off at the edge).
class ListRow : public QStyledItemDelegate {
public:
    ListRow(HWND h, QObject* parent)
        : QStyledItemDelegate(parent)
        , hwnd_(h)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(static_cast<int>(SendMessage(hwnd_, LB_GETHORIZONTALEXTENT, 0, 0)));
        return s;
    }

protected:
    HWND hwnd_;
};

// A list box has a scroll bar only where its style asks for one. The vertical one shows when
// there is something to scroll (always with LBS_DISABLENOSCROLL); the horizontal one when the
// core has a range, which Qt's own test would not give for a list without rows.
Qt::ScrollBarPolicy BarPolicy(HWND h, DWORD bit)
{
    DWORD style = Style(h);
    return !(style & bit)                    ? Qt::ScrollBarAlwaysOff
         : (style & LBS_DISABLENOSCROLL)     ? Qt::ScrollBarAlwaysOn
         : bit == WS_VSCROLL                 ? Qt::ScrollBarAsNeeded
         : ktw::ListHorizontalRange(h) > 0   ? Qt::ScrollBarAlwaysOn
                                             : Qt::ScrollBarAlwaysOff;
}

// A list box's view. Its horizontal range is the core's, so that every position the core takes
// is shown as it is (Qt's own range follows its frame and scroll bar widths). Qt gives a view
// whose horizontal bar is off nothing to scroll; a list box without WS_HSCROLL still scrolls
// sideways by messages (a header moved with its rows).
class ListView : public QListView {
public:
    ListView(HWND h, QWidget* parent)
        : QListView(parent)
        , hwnd_(h)
    {
    }

protected:
    void updateGeometries() override
    {
        QListView::updateGeometries();
        if (!(Style(hwnd_) & WS_HSCROLL)) {
            int extent = static_cast<int>(SendMessage(hwnd_, LB_GETHORIZONTALEXTENT, 0, 0));
            resizeContents(std::max(extent, viewport()->width()), contentsSize().height());
        }
        if (horizontalScrollBarPolicy() != BarPolicy(hwnd_, WS_HSCROLL)) {
            setHorizontalScrollBarPolicy(BarPolicy(hwnd_, WS_HSCROLL));
        }
        // Qt's own range may have cut the position short on the way.
        horizontalScrollBar()->setRange(0, ktw::ListHorizontalRange(hwnd_));
        horizontalScrollBar()->setValue(GetScrollPos(hwnd_, SB_HORZ));
    }

private:
    HWND hwnd_;
};

// Draws a list box row with the text after the n-th tab at the n-th tab stop.
class TabbedRow : public ListRow {
public:
    using ListRow::ListRow;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            p->fillRect(option.rect, option.palette.highlight());
        }
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QStringList parts = index.data().toString().split('\t');
        std::vector<int> stops = ListTabPixels(hwnd_, static_cast<int>(parts.size()) - 1);
        const QFontMetrics& fm = option.fontMetrics;
        int y = option.rect.top() + (option.rect.height() + fm.ascent() - fm.descent()) / 2;
        int x = option.rect.left() + 2;
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                x = std::max(x + fm.horizontalAdvance(' '), option.rect.left() + 2 + stops[static_cast<std::size_t>(i - 1)]);
            }
            p->drawText(QPoint(x, y), parts[i]);
            x += fm.horizontalAdvance(parts[i]);
        }
    }
};

struct Mirror {
    Kind kind = Kind::Generic;
    QPointer<QWidget> widget; // outer widget (for an MDI child: the sub-window)
    QWidget* client = nullptr; // where the children go
    QMenuBar* menuBar = nullptr;
    ListItems* items = nullptr;
    GridView* grid = nullptr;
};

std::map<HWND, Mirror> g_mirrors;
bool g_syncing = false;

Mirror* M(HWND h)
{
    auto it = g_mirrors.find(h);
    return it == g_mirrors.end() ? nullptr : &it->second;
}

Kind KindOf(HWND h)
{
    std::string cls = ClassOf(h);
    DWORD style = Style(h);
    if (cls == "BUTTON") {
        switch (style & 0x0F) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: return Kind::Check;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return Kind::Radio;
        case BS_GROUPBOX: return Kind::Group;
        default: return Kind::Button;
        }
    }
    if (cls == "STATIC") {
        return Kind::Static;
    }
    if (cls == "EDIT") {
        return (style & ES_MULTILINE) ? Kind::MultiEdit : Kind::Edit;
    }
    if (cls == "LISTBOX") {
        return Kind::List;
    }
    if (cls == "COMBOBOX") {
        return Kind::Combo;
    }
    if (cls == "SCROLLBAR") {
        return Kind::ScrollBar;
    }
    if (cls == "SPREADSHEET") {
        return Kind::Grid;
    }
    if (cls == "CPMETER") {
        return Kind::Meter;
    }
    if (cls == "MDICLIENT") {
        return Kind::MdiClient;
    }
    if (HWND p = GetParent(h); p && M(p) && M(p)->kind == Kind::MdiClient) {
        return Kind::MdiChild;
    }
    if (!(style & WS_CHILD)) {
        return cls == "#32770" ? Kind::Dialog : Kind::Frame;
    }
    return Kind::Generic;
}

QWidget* ParentWidget(HWND h)
{
    HWND p = GetParent(h);
    if (!p || !(Style(h) & WS_CHILD)) {
        return nullptr;
    }
    Mirror* pm = M(p);
    return pm ? pm->client : nullptr;
}

// Qt's key as the virtual key of the window system (0 when it has none).
int VirtualKey(const QKeyEvent* k)
{
    static const std::pair<int, int> keys[] = {
        { Qt::Key_Backspace, VK_BACK }, { Qt::Key_Tab, VK_TAB }, { Qt::Key_Return, VK_RETURN },
        { Qt::Key_Enter, VK_RETURN }, { Qt::Key_Shift, VK_SHIFT }, { Qt::Key_Control, VK_CONTROL },
        { Qt::Key_Alt, VK_MENU }, { Qt::Key_Escape, VK_ESCAPE }, { Qt::Key_Space, VK_SPACE },
        { Qt::Key_PageUp, VK_PRIOR }, { Qt::Key_PageDown, VK_NEXT }, { Qt::Key_End, VK_END },
        { Qt::Key_Home, VK_HOME }, { Qt::Key_Left, VK_LEFT }, { Qt::Key_Up, VK_UP }, { Qt::Key_Right, VK_RIGHT },
        { Qt::Key_Down, VK_DOWN }, { Qt::Key_Insert, VK_INSERT }, { Qt::Key_Delete, VK_DELETE },
    };
    int key = k->key();
    for (auto [q, vk] : keys) {
        if (q == key) {
            return vk;
        }
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return key; // the same codes
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return VK_F1 + (key - Qt::Key_F1);
    }
    return 0;
}

// Keys on a grid or the frame go to the core as key messages, through the loop.
class KeyForwarder : public QObject {
public:
    explicit KeyForwarder(HWND h, QObject* parent)
        : QObject(parent)
        , hwnd_(h)
    {
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            int vk = VirtualKey(k);
            HWND h = hwnd_;
            bool down = e->type() == QEvent::KeyPress;
            std::string chars = ToCp1252(k->text());
            PostAction([h, vk, down, chars] {
                if (vk) {
                    SendMessage(h, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), 0);
                }
                if (down) {
                    for (unsigned char c : chars) {
                        if (c >= 0x20 || c == '\r' || c == 0x1B) {
                            SendMessage(h, WM_CHAR, c, 0);
                        }
                    }
                }
            });
            return true;
        }
        if (e->type() == QEvent::Close) {
            HWND h = hwnd_;
            PostAction([h] { PostMessage(h, WM_CLOSE, 0, 0); });
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::DragEnter) {
            auto* d = static_cast<QDragEnterEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
        }
        if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            std::vector<std::string> files;
            for (const QUrl& u : d->mimeData()->urls()) {
                if (u.isLocalFile()) {
                    files.push_back(ToCp1252(u.toLocalFile()));
                }
            }
            HWND h = hwnd_;
            PostAction([h, files] { ktw::DropFiles(h, ktw::qt::DosPaths(files)); });
            d->acceptProposedAction();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    HWND hwnd_;
};

// A scroll of a list box by its own horizontal scroll bar, as the window system sends it.
void PostHScroll(HWND h, WORD code, int pos)
{
    PostAction([h, code, pos] {
        if (IsWindow(h)) {
            SendMessage(h, WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
        }
    });
}

QWidget* Make(HWND h, Mirror& m)
{
    QWidget* parent = ParentWidget(h);
    switch (m.kind) {
    case Kind::Frame:
    case Kind::Dialog:
    case Kind::Generic: {
        QWidget* w = m.kind == Kind::Dialog ? static_cast<QWidget*>(new QDialog(parent))
            : m.kind == Kind::Generic          ? new PaintedWidget(h, parent)
                                               : new QWidget(parent);
        if (m.kind != Kind::Generic) {
            w->setWindowFlag(Qt::Window);
        }
        m.client = w;
        if (m.kind != Kind::Generic) {
            m.client = new QWidget(w);
            w->installEventFilter(new KeyForwarder(h, w));
        }
        return w;
    }
    case Kind::MdiClient: {
        auto* area = new QMdiArea(parent);
        m.client = area;
        return area;
    }
    case Kind::MdiChild: {
        auto* area = qobject_cast<QMdiArea*>(ParentWidget(h));
        auto* sub = new QMdiSubWindow;
        m.client = new QWidget;
        sub->setWidget(m.client);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->installEventFilter(new KeyForwarder(h, sub));
        if (area) {
            area->addSubWindow(sub);
        }
        return sub;
    }
    case Kind::Static: return new QLabel(parent);
    case Kind::Button: {
        auto* b = new QPushButton(parent);
        QObject::connect(b, &QPushButton::clicked, [h] { PostAction([h] { ktw::Click(h); }); });
        return b;
    }
    case Kind::Check: {
        auto* b = new QCheckBox(parent);
        QObject::connect(b, &QCheckBox::clicked, [h] { PostAction([h] { ktw::Click(h); }); });
        return b;
    }
    case Kind::Radio: {
        auto* b = new QRadioButton(parent);
        b->setAutoExclusive(false); // the core decides the group
        QObject::connect(b, &QRadioButton::clicked, [h] { PostAction([h] { ktw::Click(h); }); });
        return b;
    }
    case Kind::Group: return new QGroupBox(parent);
    case Kind::Edit: {
        auto* e = new QLineEdit(parent);
        QObject::connect(e, &QLineEdit::textEdited, [h](const QString& t) {
            std::string text = ToCp1252(t);
            PostAction([h, text] {
                SendMessage(h, EM_SETSEL, 0, -1);
                ktw::TypeText(h, text);
            });
        });
        return e;
    }
    case Kind::MultiEdit: {
        auto* e = new QPlainTextEdit(parent);
        e->setReadOnly((Style(h) & ES_READONLY) != 0);
        return e;
    }
    case Kind::List: {
        auto* v = new ListView(h, parent);
        m.items = new ListItems(h, (Style(h) & LBS_USETABSTOPS) != 0, v);
        v->setModel(m.items);
        v->setItemDelegate((Style(h) & LBS_USETABSTOPS) ? new TabbedRow(h, v) : new ListRow(h, v));
        // Every row is one line of the box's font and as wide as its extent: the view measures
        // one row, not each row at each change (a list of 1,000 rows filled one by one).
        v->setUniformItemSizes(true);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setSelectionMode(QAbstractItemView::NoSelection); // the core's selection is shown
        v->setTextElideMode(Qt::ElideNone);
        v->setAutoScroll(false); // the core's top index and horizontal position place the rows
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // A person moving the horizontal scroll bar scrolls the core's list box, which may pass
        // it on (a header list box moving with it); the core's position then comes back.
        QScrollBar* hbar = v->horizontalScrollBar();
        QObject::connect(hbar, &QScrollBar::actionTriggered, [h, hbar](int action) {
            if (g_syncing) {
                return;
            }
            WORD code = SB_ENDSCROLL;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
            case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
            case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
            case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
            case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
            case QAbstractSlider::SliderMove: code = hbar->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION; break;
            default: return;
            }
            PostHScroll(h, code, hbar->sliderPosition());
        });
        QObject::connect(hbar, &QScrollBar::sliderReleased, [h, hbar] {
            if (!g_syncing) {
                PostHScroll(h, SB_THUMBPOSITION, hbar->sliderPosition());
            }
        });
        QObject::connect(v, &QListView::pressed, [h](const QModelIndex& i) {
            auto mods = QApplication::keyboardModifiers();
            bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
            int row = i.row();
            PostAction([h, row, shift, ctrl] { ktw::ClickListRow(h, row, shift, ctrl); });
        });
        QObject::connect(v, &QListView::doubleClicked, [h](const QModelIndex& i) {
            int row = i.row();
            PostAction([h, row] { ktw::DoubleClickListRow(h, row); });
        });
        return v;
    }
    case Kind::Combo: {
        auto* c = new QComboBox(parent);
        m.items = new ListItems(h, false, c);
        c->setModel(m.items);
        c->setEditable((Style(h) & 0x3) == CBS_DROPDOWN || (Style(h) & 0x3) == CBS_SIMPLE);
        QObject::connect(c, QOverload<int>::of(&QComboBox::activated),
                         [h](int row) { PostAction([h, row] { ktw::SelectComboRow(h, row); }); });
        return c;
    }
    case Kind::ScrollBar: {
        auto* s = new QScrollBar((Style(h) & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        QObject::connect(s, &QScrollBar::valueChanged, [h](int v) {
            if (!g_syncing) {
                PostAction([h, v] { ktw::Scroll(h, SB_THUMBPOSITION, v); });
            }
        });
        return s;
    }
    case Kind::Grid: {
        m.grid = new GridView(h, parent);
        m.grid->installEventFilter(new KeyForwarder(h, m.grid));
        return m.grid;
    }
    case Kind::Meter: {
        auto* p = new QProgressBar(parent);
        p->setTextVisible(false);
        return p;
    }
    }
    return new QWidget(parent);
}

QPalette::ColorRole BarRole() { return QPalette::Highlight; }

// The menu bar from the core's menu, each item posting its command to the window. A popup's
// state carries its item count in the high byte: only the low byte holds its flags.
struct MenuEntry {
    HMENU sub = nullptr;
    UINT id = 0;
    UINT state = 0;
    QString text;
};

MenuEntry ReadEntry(HMENU menu, int i)
{
    MenuEntry e;
    char buf[256] = {};
    GetMenuString(menu, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
    e.text = FromCp1252(buf); // the accelerator text stays after the tab
    e.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    e.sub = GetSubMenu(menu, i);
    if (e.sub) {
        e.state &= 0xFF;
    } else {
        e.id = GetMenuItemID(menu, i);
    }
    return e;
}

bool IsSeparator(const MenuEntry& e) { return !e.sub && (e.state & MF_SEPARATOR); }

// Texts and states of one action from the core's item.
void ApplyEntry(QAction* a, const MenuEntry& e)
{
    a->setText(e.text);
    a->setEnabled(!(e.state & (MF_GRAYED | MF_DISABLED)));
    if (!e.sub) {
        a->setCheckable((e.state & MF_CHECKED) != 0);
        a->setChecked((e.state & MF_CHECKED) != 0);
    }
}

void FillMenu(HWND owner, QWidget* into, HMENU menu);

// Before a popup opens its owner hears WM_INITMENUPOPUP in the program's loop; what the
// handler changes comes back through the core's menu change.
QMenu* MakePopup(HWND owner, QWidget* into, HMENU sub, int pos)
{
    auto* qm = new QMenu(into);
    QObject::connect(qm, &QMenu::aboutToShow, [owner, sub, pos] {
        PostAction([owner, sub, pos] {
            if (IsWindow(owner) && IsMenu(sub)) {
                SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(pos, FALSE));
            }
        });
    });
    FillMenu(owner, qm, sub);
    return qm;
}

void ClearMenu(QWidget* w)
{
    for (QAction* a : w->actions()) {
        w->removeAction(a);
        if (QMenu* sub = a->menu()) {
            sub->deleteLater(); // it may be the popup open now
        } else if (a->parent() == w) {
            delete a;
        }
    }
}

void FillMenu(HWND owner, QWidget* into, HMENU menu)
{
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        MenuEntry e = ReadEntry(menu, i);
        if (IsSeparator(e)) {
            if (qobject_cast<QMenu*>(into)) {
                auto* a = new QAction(into);
                a->setSeparator(true);
                a->setProperty("ktwId", e.id);
                into->addAction(a);
            }
            continue;
        }
        QAction* a = nullptr;
        if (e.sub) {
            a = MakePopup(owner, into, e.sub, i)->menuAction();
        } else {
            a = new QAction(into);
            QObject::connect(a, &QAction::triggered, [owner, id = e.id] {
                PostAction([owner, id] { PostMessage(owner, WM_COMMAND, id, 0); });
            });
        }
        a->setProperty("ktwMenu", QVariant::fromValue(reinterpret_cast<quintptr>(e.sub)));
        a->setProperty("ktwId", e.id);
        ApplyEntry(a, e);
        into->addAction(a);
    }
}

// The actions of a widget brought up to the core's menu: in place while the items are the
// same kinds in the same order (an open popup stays open), otherwise that level is made anew.
void RefreshMenu(HWND owner, QWidget* into, HMENU menu)
{
    const bool popup = qobject_cast<QMenu*>(into) != nullptr;
    std::vector<MenuEntry> entries;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        MenuEntry e = ReadEntry(menu, i);
        if (popup || !IsSeparator(e)) {
            entries.push_back(e);
        }
    }
    QList<QAction*> actions = into->actions();
    bool same = actions.size() == static_cast<qsizetype>(entries.size());
    for (std::size_t i = 0; same && i < entries.size(); ++i) {
        QAction* a = actions[static_cast<qsizetype>(i)];
        const MenuEntry& e = entries[i];
        same = a->isSeparator() == IsSeparator(e) && (a->menu() != nullptr) == (e.sub != nullptr) &&
               a->property("ktwMenu").value<quintptr>() == reinterpret_cast<quintptr>(e.sub) &&
               a->property("ktwId").toUInt() == e.id;
    }
    if (!same) {
        ClearMenu(into);
        FillMenu(owner, into, menu);
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction* a = actions[static_cast<qsizetype>(i)];
        if (a->isSeparator()) {
            continue;
        }
        ApplyEntry(a, entries[i]);
        if (entries[i].sub) {
            RefreshMenu(owner, a->menu(), entries[i].sub);
        }
    }
}

void SyncMenu(HWND h, Mirror& m)
{
    if (m.kind != Kind::Frame && m.kind != Kind::Dialog) {
        return;
    }
    HMENU menu = GetMenu(h);
    if (!menu) {
        delete m.menuBar;
        m.menuBar = nullptr;
        return;
    }
    if (!m.menuBar) {
        m.menuBar = new QMenuBar(m.widget);
    }
    RefreshMenu(h, m.menuBar, menu);
}

void SyncGeometry(HWND h, Mirror& m)
{
    RECT client {};
    GetClientRect(h, &client);
    if (m.kind == Kind::Frame || m.kind == Kind::Dialog) {
        POINT o { 0, 0 };
        ClientToScreen(h, &o);
        int menuH = m.menuBar ? 20 : 0;
        m.widget->setGeometry(o.x, o.y - menuH, client.right, client.bottom + menuH);
        if (m.menuBar) {
            m.menuBar->setGeometry(0, 0, client.right, menuH);
        }
        m.client->setGeometry(0, menuH, client.right, client.bottom);
        return;
    }
    RECT r {};
    GetWindowRect(h, &r);
    POINT tl { r.left, r.top };
    if (HWND p = GetParent(h)) {
        ScreenToClient(p, &tl);
    }
    int height = r.bottom - r.top;
    if (m.kind == Kind::Combo && (Style(h) & 0x3) != CBS_SIMPLE) {
        height = std::min(height, m.widget->sizeHint().height()); // the core's height holds the list
    }
    m.widget->setGeometry(tl.x, tl.y, r.right - r.left, height);
}

// The image a button shows from its bitmap strip; null when it has none.
QPixmap ButtonPixmap(HWND h)
{
    UINT bitmapId = 0;
    int index = 0;
    if (!ktw::ButtonImage(h, &bitmapId, &index)) {
        return {};
    }
    const ktw::BitmapImage* strip = ktw::FindBitmapImage(nullptr, MAKEINTRESOURCE(bitmapId));
    const int w = ktw::kButtonImageWidth;
    if (!strip || index < 0 || (index + 1) * w > strip->width || strip->height <= 0 ||
        strip->pixels.size() != static_cast<std::size_t>(strip->width) * static_cast<std::size_t>(strip->height)) {
        return {};
    }
    QImage image(w, strip->height, QImage::Format_RGB32);
    for (int y = 0; y < strip->height; ++y) {
        for (int x = 0; x < w; ++x) {
            COLORREF c = strip->pixels[static_cast<std::size_t>(y * strip->width + index * w + x)];
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    }
    return QPixmap::fromImage(image);
}

void SyncContent(HWND h, Mirror& m)
{
    QWidget* w = m.widget;
    DWORD style = Style(h);
    switch (m.kind) {
    case Kind::Static: {
        auto* l = static_cast<QLabel*>(w);
        // A static's "&" marks its mnemonic (shown underlined, not as a character) unless it
        // has SS_NOPREFIX; "&&" stands for one "&".
        std::string text = TextOf(h);
        if (!(style & SS_NOPREFIX)) {
            std::string shown;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '&' && i + 1 < text.size()) {
                    ++i;
                }
                shown += text[i];
            }
            text = shown;
        }
        l->setText(FromCp1252(text));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
        l->setAlignment((style & 0x3) == SS_CENTER ? Qt::AlignHCenter | Qt::AlignTop
                        : (style & 0x3) == SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                                    : Qt::AlignLeft | Qt::AlignTop);
        break;
    }
    case Kind::Button: {
        auto* b = static_cast<QPushButton*>(w);
        // A button with an image from a bitmap strip (a toolbar's) shows the image and has
        // its text as the tool tip.
        QPixmap image = ButtonPixmap(h);
        if (!image.isNull()) {
            b->setIcon(QIcon(image));
            b->setIconSize(image.size());
            b->setText({});
            b->setToolTip(FromCp1252(TextOf(h)));
        } else {
            b->setText(FromCp1252(TextOf(h)));
        }
        b->setDefault((style & 0x0F) == BS_DEFPUSHBUTTON);
        break;
    }
    case Kind::Check:
    case Kind::Radio: {
        auto* b = static_cast<QAbstractButton*>(w);
        b->setText(FromCp1252(TextOf(h)));
        if (auto* c = qobject_cast<QCheckBox*>(b)) {
            LRESULT s = SendMessage(h, BM_GETCHECK, 0, 0);
            c->setTristate((style & 0x0F) == BS_3STATE || (style & 0x0F) == BS_AUTO3STATE);
            c->setCheckState(s == 2 ? Qt::PartiallyChecked : s ? Qt::Checked : Qt::Unchecked);
        } else {
            b->setChecked(SendMessage(h, BM_GETCHECK, 0, 0) != 0);
        }
        break;
    }
    case Kind::Group: static_cast<QGroupBox*>(w)->setTitle(FromCp1252(TextOf(h))); break;
    case Kind::Edit: {
        auto* e = static_cast<QLineEdit*>(w);
        QString t = FromCp1252(TextOf(h));
        if (e->text() != t) {
            e->setText(t);
        }
        e->setEchoMode((style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        e->setReadOnly((style & ES_READONLY) != 0);
        e->setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
        break;
    }
    case Kind::MultiEdit: {
        auto* e = static_cast<QPlainTextEdit*>(w);
        QString t = FromCp1252(TextOf(h));
        t.replace("\r\n", "\n");
        if (e->toPlainText() != t) {
            e->setPlainText(t);
        }
        break;
    }
    case Kind::List: {
        m.items->Reset();
        break;
    }
    case Kind::Combo: {
        auto* c = static_cast<QComboBox*>(w);
        m.items->Reset();
        int sel = static_cast<int>(SendMessage(h, CB_GETCURSEL, 0, 0));
        c->setCurrentIndex(sel);
        if (c->isEditable()) {
            c->setEditText(FromCp1252(TextOf(h)));
        }
        break;
    }
    case Kind::ScrollBar: {
        auto* s = static_cast<QScrollBar*>(w);
        int mn = 0, mx = 0;
        GetScrollRange(h, SB_CTL, &mn, &mx);
        s->setRange(mn, mx);
        s->setValue(GetScrollPos(h, SB_CTL));
        break;
    }
    case Kind::Grid: m.grid->Sync(); break;
    case Kind::Meter: {
        auto* p = static_cast<QProgressBar*>(w);
        const ktw::MeterState* s = ktw::MeterOf(h);
        if (!s) {
            break;
        }
        p->setOrientation(s->vertical ? Qt::Vertical : Qt::Horizontal);
        p->setRange(0, s->range);
        p->setValue(s->pos);
        QPalette pal = p->palette();
        pal.setColor(BarRole(), QColor(GetRValue(s->bar), GetGValue(s->bar), GetBValue(s->bar)));
        p->setPalette(pal);
        // The style paints the chunk in the palette's highlight only with a plain style sheet.
        p->setStyleSheet(QString("QProgressBar::chunk { background: %1; }")
                             .arg(QColor(GetRValue(s->bar), GetGValue(s->bar), GetBValue(s->bar)).name()));
        break;
    }
    case Kind::Frame:
    case Kind::Dialog:
    case Kind::MdiChild: w->setWindowTitle(FromCp1252(TextOf(h))); break;
    default: break;
    }
}

void SyncSelection(HWND h, Mirror& m)
{
    if (m.kind == Kind::List) {
        m.items->Reset(); // the delegate draws the core's selection
        auto* v = static_cast<QListView*>(m.widget.data());
        ktw::ListModel* lm = ktw::ListOf(h);
        if (lm) {
            v->setSelectionMode(QAbstractItemView::MultiSelection);
            v->clearSelection();
            for (int i = 0; i < lm->Count(); ++i) {
                if (lm->At(i)->selected || (lm->mode == ktw::ListModel::Mode::Single && lm->CurSel() == i)) {
                    v->selectionModel()->select(m.items->index(i), QItemSelectionModel::Select);
                }
            }
            v->setSelectionMode(QAbstractItemView::NoSelection);
            v->doItemsLayout(); // the rows' width is the extent now, before the offset is set
            if (lm->top >= 0 && lm->top < lm->Count()) {
                v->scrollTo(m.items->index(lm->top), QAbstractItemView::PositionAtTop);
            }
            v->horizontalScrollBar()->setValue(GetScrollPos(h, SB_HORZ));
        }
    } else if (m.kind == Kind::Grid) {
        m.grid->SyncSelection();
    } else {
        SyncContent(h, m);
    }
}

void SyncFont(HWND h, Mirror& m)
{
    HFONT f = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
    if (f) {
        m.widget->setFont(QtFont(ktw::FontOf(f)));
    }
}

void SyncScrollBars(HWND h, Mirror& m)
{
    auto* v = static_cast<QAbstractScrollArea*>(m.widget.data());
    v->setVerticalScrollBarPolicy(BarPolicy(h, WS_VSCROLL));
    v->setHorizontalScrollBarPolicy(BarPolicy(h, WS_HSCROLL));
}

void SyncState(HWND h, Mirror& m)
{
    m.widget->setEnabled(IsWindowEnabled(h) != FALSE);
    bool visible = (Style(h) & WS_VISIBLE) != 0;
    if (m.kind == Kind::List) {
        SyncScrollBars(h, m);
    }
    if (m.kind == Kind::Frame || m.kind == Kind::Dialog) {
        m.widget->setAcceptDrops((ExStyle(h) & WS_EX_ACCEPTFILES) != 0);
        if (IsIconic(h)) {
            m.widget->showMinimized();
            return;
        }
    }
    if (m.kind == Kind::Combo || m.kind == Kind::Button) {
        SyncContent(h, m);
    }
    m.widget->setVisible(visible);
}

void Create(HWND h)
{
    if (M(h)) {
        return;
    }
    Mirror m;
    m.kind = KindOf(h);
    m.widget = Make(h, m);
    if (!m.client) {
        m.client = m.widget;
    }
    m.widget->setProperty("ktwHwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
    m.widget->setFocusPolicy((Style(h) & WS_TABSTOP) ? Qt::StrongFocus : m.widget->focusPolicy());
    auto& stored = g_mirrors[h] = m;
    SyncMenu(h, stored);
    SyncFont(h, stored);
    SyncGeometry(h, stored);
    SyncContent(h, stored);
    SyncSelection(h, stored);
    SyncState(h, stored);
}

void Destroy(HWND h)
{
    auto it = g_mirrors.find(h);
    if (it == g_mirrors.end()) {
        return;
    }
    QPointer<QWidget> w = it->second.widget;
    g_mirrors.erase(it);
    if (!w) {
        return;
    }
    // Children of the window are destroyed by the core first; the widget goes with Qt's parent.
    for (auto c = g_mirrors.begin(); c != g_mirrors.end();) {
        if (c->second.widget && w->isAncestorOf(c->second.widget)) {
            c = g_mirrors.erase(c);
        } else {
            ++c;
        }
    }
    delete w.data();
}

void CreateTree(HWND h)
{
    Create(h);
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        CreateTree(c);
    }
}

} // namespace

namespace {
// Windows announced but not yet mirrored: a window is made once its creation is over, so
// that its control model is there to read.
std::vector<HWND> g_pending;
bool g_flushQueued = false;
} // namespace

void FlushPending()
{
    g_flushQueued = false;
    while (!g_pending.empty()) {
        std::vector<HWND> now;
        now.swap(g_pending);
        for (HWND h : now) {
            if (IsWindow(h) && (!(Style(h) & WS_CHILD) || M(GetParent(h)))) {
                Create(h);
            }
        }
    }
}

void OnChange(HWND h, ktw::Change what)
{
    if (what == ktw::Change::Created) {
        if (ClassOf(h) != "KTWRENDERERSINK") {
            g_pending.push_back(h);
            if (!g_flushQueued) {
                g_flushQueued = true;
                QMetaObject::invokeMethod(qApp, [] { FlushPending(); }, Qt::QueuedConnection);
            }
        }
        return;
    }
    if (what == ktw::Change::Destroyed) {
        std::erase(g_pending, h);
        Destroy(h);
        return;
    }
    Mirror* m = M(h);
    if (!m) {
        return;
    }
    QSignalBlocker block(m->widget);
    g_syncing = true;
    switch (what) {
    case ktw::Change::Text:
    case ktw::Change::Content:
    case ktw::Change::Check: SyncContent(h, *m); break;
    case ktw::Change::Style: SyncState(h, *m); break;
    case ktw::Change::Geometry: SyncGeometry(h, *m); break;
    case ktw::Change::Parent: {
        QWidget* p = ParentWidget(h);
        if (p) {
            m->widget->setParent(p);
            SyncGeometry(h, *m);
            SyncState(h, *m);
        }
        break;
    }
    case ktw::Change::Selection:
    case ktw::Change::Scroll: SyncSelection(h, *m); break;
    case ktw::Change::Focus:
        if (GetFocus() == h) {
            m->widget->setFocus(Qt::OtherFocusReason);
        }
        break;
    case ktw::Change::Activation:
        if (GetActiveWindow() == h) {
            m->widget->activateWindow();
            m->widget->raise();
        }
        break;
    case ktw::Change::Menu:
        SyncMenu(h, *m);
        SyncGeometry(h, *m);
        break;
    case ktw::Change::Font: SyncFont(h, *m); break;
    case ktw::Change::Paint:
        if (m->kind == Kind::Meter) {
            SyncContent(h, *m);
        }
        m->widget->update();
        break;
    default: break;
    }
    g_syncing = false;
}

void MirrorAll()
{
    for (HWND t = GetTopWindow(nullptr); t; t = GetWindow(t, GW_HWNDNEXT)) {
        if (ClassOf(t) != "KTWRENDERERSINK") {
            CreateTree(t);
        }
    }
}

void ForgetAll()
{
    g_pending.clear();
    std::vector<QPointer<QWidget>> tops;
    for (auto& [h, m] : g_mirrors) {
        if (m.widget && !m.widget->parentWidget()) {
            tops.push_back(m.widget);
        }
    }
    g_mirrors.clear();
    for (auto& w : tops) {
        delete w.data();
    }
}

QWidget* MirrorWidget(HWND h)
{
    FlushPending();
    Mirror* m = M(h);
    return m ? m->widget : nullptr;
}

HWND MirrorWindow(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property("ktwHwnd");
        if (v.isValid()) {
            return reinterpret_cast<HWND>(v.value<quintptr>());
        }
    }
    return nullptr;
}

Kind MirrorKind(HWND h)
{
    Mirror* m = M(h);
    return m ? m->kind : Kind::Generic;
}

} // namespace ktw::qt
