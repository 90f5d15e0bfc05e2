// Resource text of the first-generation configuration pages the second generation builds on.
#pragma once
#include <string>

#include "platform/ui/core/resources.h"

extern const char kQDConfigResources[];
// Adds them to a module (the program's own for NULL); false with the reason on error.
bool LoadQDConfigResources(HINSTANCE inst = nullptr, std::string* error = nullptr);
