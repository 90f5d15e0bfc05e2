// Windows of the programs' own classes, drawn on the desktop as their last paint drew them:
// the drawing record of the window system replayed on a Qt painter.
#pragma once
#include "platform/ui/core/window.h"

#include <QWidget>

namespace ktw::qt {

class PaintedWidget : public QWidget {
public:
    PaintedWidget(HWND hwnd, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HWND hwnd_;
};

// Repaints the mirror of a window whose paint has ended (the drawing record's listener).
void WatchPaints(bool on);

} // namespace ktw::qt
