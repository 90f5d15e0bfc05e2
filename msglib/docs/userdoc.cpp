// The user-list text document: its sections, the list-wide options, reading users into
// USER_ENTRY records and writing them (the user line itself is userline.cpp's).
#include "msglib/docs/userdoc.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "msglib/core/mlmem.h"

namespace {

// Reading routes each key line by its section: users are parsed into a block and handed to the
// callback, list-wide values go into the record, and unknown option and version keys are kept as
// text. Writing turns the flow round: the same callback is asked for users until it answers end of
// list, and the lines go out in chunks, with a flush closing the document. One user block serves
// all lines of a document read, so a user is valid just for the duration of its callback. The
// transfer's document kind decides which sections are written.
const char* const kUserKeywords[USER_KEYWORD_COUNT] = {
    "[Users]", "[UserOptions]", "DaysPWExpire", "PWAttempts", "GraceLogins", "ARARoamingDelimiter", "zf",
    "[Version]", "FormatVersion",
};
// Positions in kUserKeywords, so the two lists must change together: KW_DAYS is 2 and selects
// "DaysPWExpire".
enum { KW_USERS, KW_OPTIONS, KW_DAYS, KW_ATTEMPTS, KW_GRACE, KW_ARA, KW_ZF, KW_VERSION, KW_FORMAT };

const char* const kSectionHeaders[6] = {
    "[Version]", "[Users]", "[UserOptions]", "[UserNBPFilters]", "[UserZoneFilters]", "[UserZoneNames]",
};
// Runs parallel to kSectionHeaders: "[Users]" stands at index 1 in both and so yields 10000.
constexpr u16 kSectionIds[6] = {
    USER_SECTION_VERSION, USER_SECTION_USERS, USER_SECTION_OPTIONS, USER_SECTION_NBP_FILTERS,
    USER_SECTION_ZONE_FILTERS, USER_SECTION_ZONE_NAMES,
};

} // namespace

const char* UserKeyword(u16 index) { return index < USER_KEYWORD_COUNT ? kUserKeywords[index] : nullptr; }

u16 UserSectionId(const char* header)
{
    for (int k = 0; k < 6; ++k) {
        if (header && strcasecmp(header, kSectionHeaders[k]) == 0) {
            return kSectionIds[k];
        }
    }
    return 0;
}

void UserResetRecord(USER_LIST_RECORD* record, u16 kind)
{
    record->formatVersion = kind;
    // The option fields are not touched, so a document without "PWAttempts" leaves the caller's
    // pwAttempts in place.
    record->kept.clear();
}

// ---------------------------------------------------------------------------------------
// Readers

namespace {

// A block for the users of one read, with room for *capacity device-filter indices.
struct UserBlock {
    USER_ENTRY* user = nullptr;
    u16 capacity = 0;
    UserBlock() = default;
    // The destructor frees the block, so a copy would free it a second time.
    UserBlock(const UserBlock&) = delete;
    UserBlock& operator=(const UserBlock&) = delete;
    ~UserBlock() { MLFree(user); }
};

// Makes the block ready for a user: allocated with the first user; later the indices of an
// earlier user are cleared (the fixed part is cleared by the parser), so that every user is
// read into a block as into a fresh one.
u32 PrepareBlock(UserBlock& b)
{
    if (!b.user) {
        b.capacity = 10;
        b.user = static_cast<USER_ENTRY*>(MLAllocFixed(static_cast<u16>(UserEntrySize(b.capacity))));
        return b.user ? 0u : static_cast<u32>(ML_ERR_NO_MEMORY);
    }
    // Each index takes two bytes. The capacity may have grown with an earlier user: at 20 indices
    // this clears 40 bytes, not the first 20.
    std::memset(reinterpret_cast<u8*>(b.user) + USER_ENTRY_FIXED_SIZE, 0, 2u * b.capacity);
    return 0;
}

// Hands the user read into the block to the callback.
u32 DeliverUser(TEXT_TRANSFER& tx, UserBlock& b)
{
    // Without a callback the user is still parsed, so a bad line is reported, but the user itself
    // is dropped.
    if (!tx.itemCallback) {
        return 0;
    }
    VARIABLE_CONFIG_ITEM item{};
    item.version = tx.documentKind;
    item.dataTag = TAG_USER;
    // This points into the reused block, not to a copy. The next user overwrites it, so the
    // callback must copy whatever it wants to keep.
    item.record = b.user;
    return tx.itemCallback(0, &item);
}

// Reads one user line into the block and hands the user to the callback.
u32 ReadUser(TEXT_TRANSFER& tx, UserBlock& b, const char* key, const char* value)
{
    u32 result = PrepareBlock(b);
    if (result == 0) {
        // Both fields go by address because a long "/nbp" list can move the block; the destructor
        // then frees the current address.
        result = UserEntryParse(tx, key, value, &b.user, &b.capacity);
    }
    return result == 0 ? DeliverUser(tx, b) : result;
}

// The document's state across the lines of one read.
struct UserDocumentRead {
    USER_LIST_RECORD* record;
    UserBlock block;
};

u32 DispatchReadKey(TEXT_TRANSFER& tx, void* r, u16 section, const char* key, const char* value,
                    const char* header)
{
    auto* read = static_cast<UserDocumentRead*>(r);
    // Users are caught here to share the read's block; UserDispatchKey would allocate a new one
    // for each line.
    if (section == USER_SECTION_USERS) {
        return ReadUser(tx, read->block, key, value);
    }
    return UserDispatchKey(tx, read->record, section, key, value, header);
}

} // namespace

u32 UserReadUser(TEXT_TRANSFER& tx, const char* key, const char* value)
{
    // Lives for this one line and is freed on return, after the callback has seen the user.
    UserBlock block;
    return ReadUser(tx, block, key, value);
}

void UserReadOptions(TEXT_TRANSFER& tx, USER_LIST_RECORD* record, const char* key, const char* value,
                     const char* header)
{
    // CfgKeyEqual answers 0 for a match, as strcmp does.
    if (CfgKeyEqual(key, kUserKeywords[KW_DAYS]) == 0) {
        record->daysPWExpire = CfgParseNumber16(value);
    } else if (CfgKeyEqual(key, kUserKeywords[KW_ATTEMPTS]) == 0) {
        record->pwAttempts = CfgParseNumber16(value);
    } else if (CfgKeyEqual(key, kUserKeywords[KW_GRACE]) == 0) {
        record->graceLogins = CfgParseNumber16(value);
    } else if (CfgKeyEqual(key, kUserKeywords[KW_ARA]) == 0) {
        // The writer quotes a delimiter that the line rules would swallow ('|', a blank).
        char text[8];
        // The value is decoded before its first character is taken; otherwise a quoted delimiter
        // would store the quote mark.
        CfgCopyValue(tx.quoting, value, text, 1);
        record->araRoamingDelimiter = text[0];
    } else {
        CfgKeepUnknown(tx, record->kept, header, key, value);
    }
}

void UserReadVersion(TEXT_TRANSFER& tx, USER_LIST_RECORD* record, const char* key, const char* value,
                     const char* header)
{
    if (CfgKeyEqual(key, kUserKeywords[KW_FORMAT]) == 0) {
        // Replaces the kind that the reset put in the record. The lines are still parsed by
        // tx.documentKind.
        record->formatVersion = CfgParseNumber16(value);
    } else {
        CfgKeepUnknown(tx, record->kept, header, key, value);
    }
}

u32 UserDispatchKey(TEXT_TRANSFER& tx, void* r, u16 section, const char* key, const char* value, const char* header)
{
    auto* record = static_cast<USER_LIST_RECORD*>(r);
    switch (section) {
    case USER_SECTION_USERS:
        return UserReadUser(tx, key, value);
    case USER_SECTION_OPTIONS:
        UserReadOptions(tx, record, key, value, header);
        return 0;
    case USER_SECTION_VERSION:
        UserReadVersion(tx, record, key, value, header);
        return 0;
    case USER_SECTION_NBP_FILTERS:
        // The three list sections do not get the record; what they read does not go through it.
        return CfgReadNbpFilters(tx, key, value, header);
    case USER_SECTION_ZONE_FILTERS:
        return CfgReadZoneFilters(tx, key, value, header);
    case USER_SECTION_ZONE_NAMES:
        return CfgReadZoneNames(tx, key, value, header);
    default:
        return 0;
    }
}

u32 UserTextParse(TEXT_TRANSFER& tx, USER_LIST_RECORD* record)
{
    if (!record) {
        return ML_ERR_NO_BUFFER;
    }
    UserResetRecord(record, tx.documentKind);
    // The block is empty until the first user line and is freed when this function returns,
    // whatever the result.
    UserDocumentRead read{record, {}};
    TEXT_DOCUMENT_READER reader;
    reader.record = &read;
    reader.kept = &record->kept;
    reader.sectionId = [](void*, const char* header) { return UserSectionId(header); };
    reader.dispatchKey = DispatchReadKey;
    // A kind 3 document may start with user lines directly, before any header.
    reader.initialSection = tx.documentKind == TEXT_KIND_USERS_3 ? USER_SECTION_USERS : 0;
    reader.continueOnInvalid = true;
    return TextParseDocument(tx, reader);
}

// ---------------------------------------------------------------------------------------
// Writers

u32 UserWriteVersion(TEXT_TRANSFER& tx)
{
    char number[8];
    // A u16 has at most five digits, so with the NUL it needs 6 of the 8 bytes.
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(tx.documentKind));
    return CfgWriteLine(tx, kUserKeywords[KW_FORMAT], number, kUserKeywords[KW_VERSION], TEXT_OBJECT_USER_LIST);
}

u32 UserWriteOptions(TEXT_TRANSFER& tx, const USER_LIST_RECORD* current, const USER_LIST_RECORD* baseline)
{
    const char* header = kUserKeywords[KW_OPTIONS];
    // With a baseline, just the differences are written: if both records hold the same pwAttempts,
    // no line appears.
    if (!baseline || baseline->pwAttempts != current->pwAttempts) {
        char number[8];
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(current->pwAttempts));
        u32 r = CfgWriteLine(tx, kUserKeywords[KW_ATTEMPTS], number, header, TEXT_OBJECT_USER_LIST);
        if (r != 0) {
            return r;
        }
        // The header goes out with the first line written. If the attempts were skipped, the
        // delimiter line still carries it.
        header = nullptr;
    }
    if (!baseline || baseline->araRoamingDelimiter != current->araRoamingDelimiter) {
        char one[2] = {current->araRoamingDelimiter, 0};
        char quoted[CfgQuotedSize(1)];
        int q = CfgQuoteValue(tx.quoting, one, 0, quoted, sizeof quoted);
        // A positive q means that quoted holds the text to write; otherwise the bare character
        // goes out.
        return CfgWriteLine(tx, kUserKeywords[KW_ARA], q > 0 ? quoted : one, header, TEXT_OBJECT_USER_LIST);
    }
    return 0;
}

u32 UserWriteUsers(TEXT_TRANSFER& tx)
{
    if (!tx.itemCallback) {
        return 0;
    }
    u16 capacity = 256;
    // The buffer is kept between users, so room gained for one long user also serves those after
    // it.
    auto* options = static_cast<char*>(MLAllocFixed(capacity));
    if (!options) {
        return ML_ERR_NO_MEMORY;
    }
    char name[CfgQuotedSize(32)];
    const char* header = kUserKeywords[KW_USERS];
    u32 result = 0;
    while (result == 0) {
        // A fresh item for each request: first, record and version are zero unless the callback
        // sets them.
        VARIABLE_CONFIG_ITEM item{};
        item.dataTag = TAG_USER;
        u32 answer = tx.itemCallback(0, &item);
        if (answer != 0) {
            result = answer == ML_END_OF_LIST ? 0 : answer;
            break;
        }
        // On an upload the old user list must go before the new lines arrive. The version set by
        // the callback, not tx.documentKind, decides between the whole object and the section.
        if (!tx.ToFile() && item.first) {
            result = item.version == TEXT_KIND_USERS_3 ? TextSinkDeleteObject(tx, "Users")
                                                       : TextSinkDeleteSection(tx, "Users");
            if (result != 0) {
                break;
            }
        }
        // An answer of 0 without a record writes no line and asks for the next user; with first
        // set, it has still deleted the old list.
        if (!item.record) {
            continue;
        }
        int f;
        // Every attempt formats the user from the beginning, so the larger buffer needs nothing
        // copied from the old one.
        while ((f = UserEntryFormat(tx, static_cast<const USER_ENTRY*>(item.record), name, options, capacity)) ==
               USER_FORMAT_NO_ROOM) {
            // Capacity is a u16 and grows in steps of 256. At 65280 the next step would be 65536
            // and wrap to 0, so the user counts as unwritable instead.
            if (capacity > 0xFFFF - 256) {
                f = USER_FORMAT_UNWRITABLE;
                break;
            }
            auto* grown = static_cast<char*>(MLAllocFixed(static_cast<u16>(capacity + 256)));
            if (!grown) {
                // This return skips the MLFree at the end, so the old buffer is released here.
                MLFree(options);
                return ML_ERR_NO_MEMORY;
            }
            MLFree(options);
            options = grown;
            capacity = static_cast<u16>(capacity + 256);
        }
        if (f != USER_FORMAT_OK) {
            // The caller is told which user the document cannot hold; its answer is not used.
            result = ML_ERR_INVALID_DATA;
            tx.itemCallback(result, &item);
            break;
        }
        result = CfgWriteLine(tx, name, options, header, TEXT_OBJECT_USER_LIST);
        // Later users continue the same "[Users]" section without repeating its header.
        header = nullptr;
    }
    MLFree(options);
    return result;
}

u32 UserTextWrite(TEXT_TRANSFER& tx, const USER_LIST_RECORD* current, const USER_LIST_RECORD* baseline)
{
    if (!current) {
        return ML_ERR_NO_BUFFER;
    }
    tx.fill = 0;
    u32 r = 0;
    // An upload carries no "[Version]" section; it is written to files alone.
    if (tx.ToFile()) {
        r = UserWriteVersion(tx);
    }
    // Other kinds go straight on to the users. In kind 4 the lists and options come first, each
    // step running only if the one before it succeeded.
    if (r == 0 && tx.documentKind == TEXT_KIND_USERS_4) {
        r = CfgWriteZoneNames(tx, TAG_USER_ZONE_NAME);
        if (r == 0) {
            r = CfgWriteZoneFilters(tx, TAG_USER_ZONE_FILTER);
        }
        if (r == 0) {
            r = CfgWriteNbpFilters(tx, TAG_USER_NBP_FILTER);
        }
        if (r == 0) {
            r = UserWriteOptions(tx, current, baseline);
        }
    }
    if (r == 0) {
        r = UserWriteUsers(tx);
    }
    if (r == 0) {
        // Sends the last, partly filled chunk; without it the final lines would stay in the
        // buffer. After a failure it is skipped.
        r = CfgFlushChunk(tx, TEXT_OBJECT_USER_LIST);
    }
    return r;
}

namespace {

u32 ReadUsers(TEXT_TRANSFER& tx, void* record) { return UserTextParse(tx, static_cast<USER_LIST_RECORD*>(record)); }

struct UserWrite {
    const USER_LIST_RECORD* record;
    const USER_LIST_RECORD* baseline;
};

// As a file transfer writes: the document, and in kind 4 the retained text after it.
u32 WriteUsers(TEXT_TRANSFER& tx, void* document)
{
    const UserWrite& w = *static_cast<UserWrite*>(document);
    u32 r = UserTextWrite(tx, w.record, w.baseline);
    // Kept text follows only after the document has been written and flushed without error; in
    // other kinds it is left out.
    if (r == 0 && tx.documentKind == TEXT_KIND_USERS_4) {
        r = CfgWriteKept(tx, w.record->kept, TEXT_OBJECT_USER_LIST);
    }
    return r;
}

} // namespace

u32 UserReadDocument(const char* text, std::size_t length, u16 kind, USER_LIST_RECORD* record,
                     ML_RECORD_CALLBACK callback)
{
    return TextReadInMemory(text, length, kind, callback, ReadUsers, record);
}

u32 UserWriteDocument(const USER_LIST_RECORD* record, const USER_LIST_RECORD* baseline, u16 kind, TextSink* sink,
                      u16 chunkSize, ML_RECORD_CALLBACK callback)
{
    // Bundles both records behind the single pointer that the writer callback receives; WriteUsers
    // must cast it back to this same type.
    UserWrite w{record, baseline};
    return TextWriteInMemory(kind, sink, chunkSize, callback, WriteUsers, &w);
}
