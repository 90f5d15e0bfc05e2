// The user-list text document: "[Version]", the list sections, "[UserOptions]" and
// "[Users]" with one user per line (key: the user's name; value: "/" options).
#pragma once
#include "msglib/documents.h"
#include "msglib/userentry.h"
#include "msglib/text/listsect.h"
#include "msglib/text/textcodec.h"

// Section ids (the stream buffer's section word).
enum : u16 {
    USER_SECTION_USERS = 10000,
    USER_SECTION_OPTIONS = 10001,
    USER_SECTION_NBP_FILTERS = 10002,
    USER_SECTION_ZONE_FILTERS = 10003,
    USER_SECTION_ZONE_NAMES = 10004,
    USER_SECTION_VERSION = 10005,
};

// Keyword tables; null past the end.
constexpr u16 USER_KEYWORD_COUNT = 9;
constexpr u16 USER_OPTION_KEYWORD_COUNT = 17;
const char* UserKeyword(u16 index);
const char* UserOptionKeyword(u16 index);

// 10000..10005 for the six headers (case ignored), else 0.
u16 UserSectionId(const char* header);

// Record hooks: formatVersion = kind, retained text cleared.
void UserResetRecord(USER_LIST_RECORD* record, u16 kind);

// Parses one user line into *block (an MLAlloc block with room for *capacity indices; it is
// grown, and so may move, for more). kind and quoting come from tx (outside a transfer pass
// a cleared TEXT_TRANSFER: plain mode). 0 or 0x8035.
u32 UserEntryParse(const TEXT_TRANSFER& tx, const char* name, const char* options, USER_ENTRY** block,
                   u16* capacity);

enum : int {
    USER_FORMAT_OK = 0,
    USER_FORMAT_NO_ROOM = 1,     // the option text's capacity is too small
    USER_FORMAT_UNWRITABLE = 2,  // the user cannot be written in this document (see below)
};
// Formats one user: name (at least CfgQuotedSize(32) bytes) and the option text (capacity
// bytes). USER_FORMAT_UNWRITABLE: a password that cannot be given in the text form (a
// VERSION_1 digest), or a value that the plain mode cannot carry ("/" or CR/LF in the
// dial-back number, "=" or a leading "[" in the name).
int UserEntryFormat(const TEXT_TRANSFER& tx, const USER_ENTRY* user, char* name, char* options, u16 capacity);

// Readers.
u32 UserReadUser(TEXT_TRANSFER& tx, const char* key, const char* value);
void UserReadOptions(TEXT_TRANSFER& tx, USER_LIST_RECORD* record, const char* key, const char* value,
                     const char* header);
void UserReadVersion(TEXT_TRANSFER& tx, USER_LIST_RECORD* record, const char* key, const char* value,
                     const char* header);
u32 UserDispatchKey(TEXT_TRANSFER& tx, void* record, u16 section, const char* key, const char* value,
                    const char* header);

// Reads the user-list document in tx.task's stream buffer into record (reset first), handing
// users (tag 8) and list entries to tx.itemCallback. A rejected line does not end the read:
// every other line is still read, and the first rejection (0x8035 / 0x8036) is returned at
// the end. 0x8002 and a non-zero callback answer end it at once.
u32 UserTextParse(TEXT_TRANSFER& tx, USER_LIST_RECORD* record);
// Writers. baseline may be null (every list-wide value is written).
u32 UserWriteVersion(TEXT_TRANSFER& tx);
u32 UserWriteOptions(TEXT_TRANSFER& tx, const USER_LIST_RECORD* current, const USER_LIST_RECORD* baseline);
// Users the callback hands out become lines of "[Users]"; a user that the document cannot hold
// ends the writer with 0x8035 after it is handed back to the callback once with that result.
u32 UserWriteUsers(TEXT_TRANSFER& tx);
// The whole document without its retained text (the transfer writes that with CfgWriteKept
// in kind 4). 0 or the first failure.
u32 UserTextWrite(TEXT_TRANSFER& tx, const USER_LIST_RECORD* current, const USER_LIST_RECORD* baseline);
