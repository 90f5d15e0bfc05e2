// The rules of the IP address controls: reading dotted-decimal text into its parts, when
// a typed dot is allowed, reserved addresses and network masks.
#pragma once
#include "platform/win/windef.h"

struct IPTextParts {
    short count = 0; // parts read, 0 to 4
    BYTE bytes[4] = {};
};

// Parts in text order up to the first empty, non-decimal or too large (256 or more) part.
IPTextParts ParseIPText(const char* text);
// A dot may follow a non-empty text that does not end in one and holds fewer than three.
bool CanAddIPDot(const char* text);
// 0, 127 and 224 and above in the first byte; 128.0, 191.255, 192.0.0 and 223.255.255.
bool IsReservedIPAddress(const BYTE bytes[4]);
// A mask starts with 255 and its set bits are contiguous through the third byte.
bool IsBadIPMask(const BYTE bytes[4]);
