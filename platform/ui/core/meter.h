// The meter control, window class "CPMeter": a bar showing a position within a range.
//   CPM_SETRANGE (0x0FC8)  wParam the range (100 until set); the position is kept in it
//   CPM_SETPOS   (0x0FCA)  wParam the position, kept between 0 and the range
//   CPM_GETPOS   (0x0FCB)  answers the position
// Before it draws its bar the meter sends its parent CPM_NOTIFY (0x0FC0) with its handle in
// wParam and MAKELPARAM(1, 7) in lParam, so that the parent can choose the bar's colour.
// A meter taller than wide is vertical. The library's operations: MeterSetBarColor
// (ordinal 8), MeterLibraryOpen and MeterLibraryClose (ordinals 20 and 21, which only count).
#pragma once
#include "platform/ui/core/window.h"

#define CPM_NOTIFY 0x0FC0
#define CPM_SETRANGE 0x0FC8
#define CPM_SETPOS 0x0FCA
#define CPM_GETPOS 0x0FCB
#define CPM_NOTIFY_DRAWBAR 7

BOOL MeterSetBarColor(HWND meter, int reserved, COLORREF color);
int MeterLibraryOpen();
int MeterLibraryClose();

namespace ktw {

struct MeterState {
    int range = 100;
    int pos = 0;
    COLORREF bar = 0x800000; // dark blue until the parent chooses
    bool vertical = false;
};
const MeterState* MeterOf(HWND meter); // nullptr for other windows
int MeterLibraryUsers();               // opens less closes

} // namespace ktw
