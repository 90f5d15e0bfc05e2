// The resources of the shared windows: the page bars, the selection and status dialogs,
// the IP address error dialog, the preferences page and their strings.
#pragma once
#include "platform/ui/core/resources.h"

// Resource text of the shared windows (the core's resource text format).
extern const char kSharedWindowResources[];
// Adds them to a module (the program's own for NULL); false with the reason on error.
bool LoadSharedWindowResources(HINSTANCE inst = nullptr, std::string* error = nullptr);
