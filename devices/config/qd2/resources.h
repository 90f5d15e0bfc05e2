// Resource text of the second-generation configuration: the frame's bar, the General and
// NetWare pages (each with its Ethernet or Token-Ring, Dial-Out or no Dial-Out form), and the
// document's and pages' strings.
#pragma once
#include <string>

#include "platform/ui/core/resources.h"

extern const char kQD2ConfigResources[];
// Adds them to a module (the program's own for NULL); false with the reason on error.
bool LoadQD2ConfigResources(HINSTANCE inst = nullptr, std::string* error = nullptr);
