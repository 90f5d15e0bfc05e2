// The files setup copies, in order.
#pragma once
#include "platform/win/windef.h"

enum SetupDestination : WORD { DEST_INSTALL = 1, DEST_WINDOWS = 2, DEST_SYSTEM = 3 };

struct SetupFileEntry {
    WORD index;
    WORD kind;           // SetupDestination
    const char* name;    // "*.pkg": the first package found, under its own base name
    const char* description;
    WORD disk;
    WORD flag;           // read by nothing
    WORD zero;
};

inline constexpr int kSetupFileCount = 12;
extern const SetupFileEntry SetupFileTable[kSetupFileCount];
