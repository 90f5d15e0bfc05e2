// Resource text of the device objects and device documents: the Enter Administrator Password
// dialog and the strings of the logins, the template titles and the configuration commands.
#pragma once
#include <string>

#include "platform/ui/core/resources.h"

extern const char kDeviceCoreResources[];
// Adds them to a module (the program's own for NULL); false with the reason on error.
bool LoadDeviceCoreResources(HINSTANCE inst = nullptr, std::string* error = nullptr);
