// Replays a window's recorded paint (rectangles, fills, text, icons, inverted areas) on the
// mirror widget, so a program's own window class looks on the desktop as it drew itself.
#include "platform/ui/qt/painted.h"

#include "platform/ui/core/draw.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/qt/fonts.h"
#include "platform/ui/qt/mirror.h"
#include "platform/ui/qt/text.h"

#include <QPainter>

namespace ktw::qt {
namespace {

// COLORREF keeps red in its low byte, the reverse of Qt's packed RGB, so the channels are taken
// out one by one: 0x0000FF is red here.
QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A Win32 RECT excludes its right and bottom edges, while QRect's corner points are both inside.
// Left 10 and right 20 become pixels 10 to 19, a width of 10.
QRect Rect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

void Fill(QPainter& p, const RECT& r, const ktw::DrawBrush& brush)
{
    if (!brush.hollow) {
        p.fillRect(Rect(r), Colour(brush.color));
    }
}

void Text(QPainter& p, const ktw::DrawCall& c)
{
    const QFont font = QtFont(ktw::FontOf(c.font));
    p.setFont(font);
    const QString text = FromCp1252(c.text);
    const QFontMetrics fm(font);
    if (c.hasRect && (c.options & ETO_OPAQUE)) {
        p.fillRect(Rect(c.rect), Colour(c.bkColor));
    }
    int x = c.at.x;
    // TA_CENTER contains the TA_RIGHT bit, so it needs the full comparison and has to be tested
    // first. For text 40 pixels wide at x 100, centred starts at 80 and right-aligned at 60.
    if ((c.textAlign & TA_CENTER) == TA_CENTER) {
        x -= fm.horizontalAdvance(text) / 2;
    } else if (c.textAlign & TA_RIGHT) {
        x -= fm.horizontalAdvance(text);
    }
    // drawText wants the baseline, so a point at the text's top moves down by the ascent and one
    // at its bottom moves up by the descent.
    const int y = (c.textAlign & TA_BOTTOM) ? c.at.y - fm.descent() : c.at.y + fm.ascent();
    // Skipped when the opaque rectangle has already laid down the background colour.
    if (c.bkMode == OPAQUE && !(c.hasRect && (c.options & ETO_OPAQUE))) {
        p.fillRect(QRect(x, y - fm.ascent(), fm.horizontalAdvance(text), fm.height()), Colour(c.bkColor));
    }
    // Keeps the clip and the pen from leaking into the calls replayed after this one.
    p.save();
    if (c.hasRect && (c.options & ETO_CLIPPED)) {
        p.setClipRect(Rect(c.rect));
    }
    p.setPen(Colour(c.textColor));
    p.drawText(QPoint(x, y), text);
    p.restore();
}

} // namespace

PaintedWidget::PaintedWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {}

// Replays the recorded calls in order, so later ones cover earlier ones. The list is fetched anew
// on each paint and not kept in the widget.
void PaintedWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (const ktw::DrawCall& c : ktw::LastPaint(hwnd_)) {
        switch (c.kind) {
        case ktw::DrawKind::Rectangle:
            Fill(p, c.rect, c.brush);
            if (!c.pen.null) {
                p.setPen(QPen(Colour(c.pen.color), c.pen.width));
                p.setBrush(Qt::NoBrush);
                // With a one-pixel pen Qt's outline covers one pixel more than the given size;
                // taking 1 off keeps it inside the RECT. For 0 to 100 it draws pixels 0 to 99.
                p.drawRect(QRect(c.rect.left, c.rect.top, c.rect.right - c.rect.left - 1, c.rect.bottom - c.rect.top - 1));
            }
            break;
        case ktw::DrawKind::FillRect: Fill(p, c.rect, c.brush); break;
        case ktw::DrawKind::Text: Text(p, c); break;
        case ktw::DrawKind::Icon:
            p.setPen(Qt::black);
            p.drawRect(c.at.x, c.at.y, 31, 31); // the programs' icons have no picture here
            break;
        case ktw::DrawKind::InvertRect:
            // XOR with white flips each colour channel, so inverting the same area twice restores
            // it. The mode has to be set back, or later calls would be XORed too.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(Rect(c.rect), Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        }
    }
}

void WatchPaints(bool on)
{
    if (!on) {
        ktw::SetPaintListener({});
        return;
    }
    // The listener ignores the calls it is handed and just schedules a repaint; paintEvent then
    // reads them through LastPaint. Several updates before Qt repaints merge into one.
    ktw::SetPaintListener([](HWND hwnd, const std::vector<ktw::DrawCall>&) {
        if (QWidget* w = MirrorWidget(hwnd)) {
            w->update();
        }
    });
}

} // namespace ktw::qt
