// The spreadsheet control's events, by the atoms the console registers for their names at
// program start; the grid windows' message maps name them.
#pragma once
#include "platform/win/windef.h"

extern UINT VBN_BLOCKSELECTED;
extern UINT VBN_SELCHANGE;
extern UINT VBN_CLICK;
extern UINT VBN_DBLCLICK;
extern UINT VBN_KEYPRESS;
extern UINT VBN_MOUSEUP;
extern UINT VBN_KEYUP;
extern UINT VBN_COLWIDTHCHANGE;
extern UINT VBN_QUERYDATA;

// Adds the names to the atom table once and keeps their atoms (the application object
// does so as it is constructed, at program start).
void RegisterGridEvents();
