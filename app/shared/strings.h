// The console's strings as its windows and device objects load them.
#pragma once
#include "platform/ui/framework/text.h"

// The string of the program's string table with this id; empty when there is none.
CString Str(UINT id);
