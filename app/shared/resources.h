// The console's own resources: string tables, and later its menus and dialogs.
#pragma once
#include <string>

#include "platform/ui/core/resources.h"

extern const char kConsoleResources[];
// Adds them to a module (the program's own for NULL); false with the reason on error.
bool LoadConsoleResources(HINSTANCE inst = nullptr, std::string* error = nullptr);
