// The mirror of the core's window tree (renderer internals).
#pragma once
#include "platform/ui/core/window.h"

#include <string>
#include <vector>

class QWidget;

namespace ktw::qt {

enum class Kind {
    Frame, Dialog, MdiClient, MdiChild, Generic,
    Static, Button, Check, Radio, Group, Edit, MultiEdit, List, Combo, ScrollBar, Grid, Meter,
};

void OnChange(HWND hwnd, ktw::Change what); // the core's change listener
void MirrorAll();
void FlushPending(); // mirrors the windows made since the last turn                            // windows made before the renderer started
void ForgetAll();
QWidget* MirrorWidget(HWND hwnd);
HWND MirrorWindow(const QWidget* widget);
Kind MirrorKind(HWND hwnd);
// Where a list box's text after its n-th tab starts (pixels from the text's left), for the
// first count tabs: its tab stops in dialog units of its font (one stop: every that many;
// none: every 32).
std::vector<int> ListTabPixels(HWND list, int count);

} // namespace ktw::qt
