// The console's toolbar bitmap (IDB_TOOLBAR): one 16x15 image for each of its buttons, in their order.
#pragma once
#include "platform/ui/core/resources.h"

// Adds it to a module (the program's own for NULL).
void AddToolbarBitmap(HINSTANCE inst = nullptr);
// The strip itself; empty if a picture below is malformed.
ktw::BitmapImage ToolbarBitmap();
