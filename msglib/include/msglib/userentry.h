// The user record of the console's user lists: a packed fixed part of 148 bytes followed by
// deviceFilterCount 16-bit device-filter indices.
#pragma once
#include <cstddef>

#include "msglib/mltypes.h"

// Bits of USER_ENTRY::flags.
enum : u32 {
    USER_FLAG_DIAL_IN = 0x0001,        // "/di"
    USER_FLAG_DIAL_OUT = 0x0002,       // "/do"
    USER_FLAG_LAN_TO_LAN = 0x0004,     // "/rt"
    USER_FLAG_NO_DIAL_BACK = 0x0008,   // set = no dial-back; cleared by "/fd"
    USER_FLAG_ROAMING = 0x0010,        // "/rd" roaming dial-back
    USER_FLAG_CHANGE_PW = 0x0020,      // "/pw" may change the password
    USER_FLAG_SHELL = 0x0040,          // "/sh" shell access
    USER_FLAG_TIME_LIMITED = 0x0080,   // the console's own; not carried by the documents
    USER_FLAG_CF = 0x0100,             // "/cf", carried without further meaning
    USER_FLAG_EX = 0x0400,             // "/ex", carried without further meaning
};

// Password encodings of USER_ENTRY::passwordEncoding.
enum : u16 {
    USER_PW_PLAIN = 1,
    USER_PW_VERSION_1 = 2,  // MD4 digest, 16 bytes
    USER_PW_VERSION_2 = 3,  // scrambled, 19 bytes
    USER_PW_VERSION_3 = 4,  // scrambled text, 26 characters and a NUL
};

#pragma pack(push, 1)
struct USER_ENTRY {
    u16 formatVersion;       // format version of the list the user came from (the document kind)
    char name[33];           // at most 32 characters, NUL-terminated
    u16 passwordEncoding;    // USER_PW_*
    u8 password[28];         // in that encoding; all zero: no password
    char dialBackNumber[65]; // at most 64 characters
    u8 ipAddress[4];         // network order; 0.0.0.0 none
    u32 maxConnectMinutes;   // 0 unlimited
    u32 flags;               // USER_FLAG_*
    u16 failedLogins;
    u16 zoneFilterIndex;     // 0 none
    u16 deviceFilterCount;   // indices that follow
    u16 deviceFilterIndex[1]; // deviceFilterCount of them (the record is allocated to fit)
};
#pragma pack(pop)

constexpr std::size_t USER_ENTRY_FIXED_SIZE = offsetof(USER_ENTRY, deviceFilterIndex);
static_assert(USER_ENTRY_FIXED_SIZE == 148);
static_assert(sizeof(USER_ENTRY) == 150);

// Bytes of a record with room for n device-filter indices (at least 150).
constexpr std::size_t UserEntrySize(std::size_t n) { return USER_ENTRY_FIXED_SIZE + 2 * (n ? n : 1); }
