// The user line of the user-list document: a user's name as the key and its options as the
// value, read into a USER_ENTRY and formatted from one.
#include "msglib/docs/userdoc.h"

#include <array>
#include <cstring>

#include "msglib/core/mlmem.h"
#include "msglib/password.h"
#include "msglib/core/texthelpers.h"

namespace {

// "zf", the word of the zone-filter value.
const char* const kUserKeywords[] = {"zf"};
enum { KW_ZF };

constexpr const char* kOptionKeywords[USER_OPTION_KEYWORD_COUNT] = {
    "/di", "/do", "/rt", "/sh", "/pw", "/fd", "/rd", "/cf", "/ex", "/zf", "/nbp", "/ppw", "/db", "/max", "/ip",
    "/pwd", "/fail",
};
enum {
    OPT_DI, OPT_DO, OPT_RT, OPT_SH, OPT_PW, OPT_FD, OPT_RD, OPT_CF, OPT_EX, OPT_ZF, OPT_NBP, OPT_PPW, OPT_DB,
    OPT_MAX, OPT_IP, OPT_PWD, OPT_FAIL,
};

// Flag bit of each option without a value (0 for the options with a value).
constexpr u32 kOptionFlag[USER_OPTION_KEYWORD_COUNT] = {
    USER_FLAG_DIAL_IN, USER_FLAG_DIAL_OUT, USER_FLAG_LAN_TO_LAN, USER_FLAG_SHELL, USER_FLAG_CHANGE_PW,
    USER_FLAG_NO_DIAL_BACK, USER_FLAG_ROAMING, USER_FLAG_CF, USER_FLAG_EX, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Clears a user block for a new user and sets its name (n characters, cut to the field).
void UserEntryBegin(const TEXT_TRANSFER& tx, USER_ENTRY* u, const char* name, std::size_t n)
{
    std::memset(u, 0, USER_ENTRY_FIXED_SIZE);
    u->formatVersion = tx.documentKind;
    u->passwordEncoding = USER_PW_PLAIN;
    u->flags = USER_FLAG_NO_DIAL_BACK;
    TextCopyCut(u->name, name, n, sizeof u->name - 1);
}

// Options by what reading them takes: a flag to set, "/fd", a value, the raw list of "/nbp".
enum : u8 { OA_FLAG, OA_FD, OA_VALUE, OA_LIST };
constexpr u8 kOptionAction[USER_OPTION_KEYWORD_COUNT] = {
    OA_FLAG, OA_FLAG, OA_FLAG, OA_FLAG, OA_FLAG, OA_FD, OA_FLAG, OA_FLAG, OA_FLAG, OA_VALUE, OA_LIST, OA_VALUE,
    OA_VALUE, OA_VALUE, OA_VALUE, OA_VALUE, OA_VALUE,
};

// Appends text to out within capacity (NUL included).
bool Put(char* out, u16 capacity, std::size_t& used, const char* text)
{
    std::size_t n = std::strlen(text);
    if (used + n + 1 > capacity) {
        return false;
    }
    std::memcpy(out + used, text, n + 1);
    used += n;
    return true;
}

// An option value: in quoting mode quoted with '/' as separator where needed, so that
// neither a '/' nor a line break can change the line; plain mode refuses such values.
// 0 written, USER_FORMAT_NO_ROOM, or USER_FORMAT_UNWRITABLE.
int PutValue(const TEXT_TRANSFER& tx, char* out, u16 capacity, std::size_t& used, const char* value)
{
    if (!tx.quoting) {
        if (std::strpbrk(value, "/\r\n")) {
            return USER_FORMAT_UNWRITABLE;
        }
        return Put(out, capacity, used, value) ? USER_FORMAT_OK : USER_FORMAT_NO_ROOM;
    }
    char quoted[CfgQuotedSize(64)];
    int r = CfgQuoteValue(true, value, '/', quoted, sizeof quoted);
    if (r < 0) {
        return USER_FORMAT_UNWRITABLE;
    }
    return Put(out, capacity, used, r ? quoted : value) ? USER_FORMAT_OK : USER_FORMAT_NO_ROOM;
}

bool AllZero(const u8* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i]) {
            return false;
        }
    }
    return true;
}

// The password in the scrambled text form: 0 with text (empty: no password), or
// USER_FORMAT_UNWRITABLE when it cannot be given in that form.
int PasswordText(const USER_ENTRY* user, char* text)
{
    text[0] = 0;
    u8 stored[sizeof user->password];
    std::memcpy(stored, user->password, sizeof stored);
    if (AllZero(stored, sizeof stored)) {
        return USER_FORMAT_OK;
    }
    u16 form = user->passwordEncoding;
    if (form == USER_PW_VERSION_3) {
        std::memcpy(text, stored, 27);
        text[27] = 0;
        return USER_FORMAT_OK;
    }
    char plain[32] = {};
    if (form == USER_PW_PLAIN) {
        std::size_t length = strnlen(reinterpret_cast<const char*>(stored), sizeof stored);
        if (length == 0 && AllZero(stored, 16)) {
            return USER_FORMAT_OK;
        }
        if (length > 16) {
            return USER_FORMAT_UNWRITABLE; // the scrambled forms hold 16 characters
        }
    } else if (form == USER_PW_VERSION_2) {
        PasswordToPlain(form, stored, plain, 16);
        if (plain[0] == 0) {
            return USER_FORMAT_OK;
        }
    } else {
        return USER_FORMAT_UNWRITABLE; // a digest, or no known form
    }
    u8 out[32] = {};
    if (PasswordConvert(form, USER_PW_VERSION_3, stored, out) == 0) {
        return USER_FORMAT_UNWRITABLE;
    }
    std::memcpy(text, out, 27);
    text[27] = 0;
    return USER_FORMAT_OK;
}

// The end of the option piece that p starts: the next '/' (in quoting mode one outside double
// quotes and not behind a backslash), or end. *decodes: the piece holds a quote or an escape
// that the field reader would take out (quoting mode only).
const char* PieceEnd(bool quoting, const char* p, const char* end, bool* decodes)
{
    bool inQuotes = false;
    *decodes = false;
    for (; p < end; ++p) {
        if (quoting && *p == '\\') {
            *decodes = true;
            if (end - p < 2) {
                return end;
            }
            ++p; // the escaped character belongs to the piece
        } else if (quoting && *p == '"') {
            *decodes = true;
            inQuotes = !inQuotes;
        } else if (*p == '/' && !inQuotes) {
            return p;
        }
    }
    return end;
}

// The lengths of the option words without their '/'.
constexpr std::size_t OptionLength(const char* word)
{
    std::size_t n = 0;
    while (word[n + 1]) {
        ++n;
    }
    return n;
}
constexpr auto kOptionLength = [] {
    std::array<std::size_t, USER_OPTION_KEYWORD_COUNT> lengths{};
    for (int k = 0; k < USER_OPTION_KEYWORD_COUNT; ++k) {
        lengths[k] = OptionLength(kOptionKeywords[k]);
    }
    return lengths;
}();

// The option a piece's word selects, or -1: compared with the option words in table order,
// without regard to case and over the word's own length. A word followed by "=" may be the
// start of its option; a word without one must be the whole option.
int MatchOption(const char* word, std::size_t n, bool hasValue)
{
    for (int k = 0; k < USER_OPTION_KEYWORD_COUNT; ++k) {
        const char* option = kOptionKeywords[k] + 1; // without its '/'
        const std::size_t length = kOptionLength[k];
        if (n > length || (!hasValue && n != length)) {
            continue;
        }
        std::size_t i = 0;
        while (i < n && kTextFold.c[static_cast<u8>(word[i])] == kTextFold.c[static_cast<u8>(option[i])]) {
            ++i;
        }
        if (i == n) {
            return k;
        }
    }
    return -1;
}

// Appends one device-filter index, growing the block by room for ten more when it is full.
// 0, or 0x8035 when it cannot grow.
u32 AddDeviceFilter(USER_ENTRY** block, u16* capacity, u16 index)
{
    USER_ENTRY* u = *block;
    if (u->deviceFilterCount >= *capacity) {
        std::size_t bytes = UserEntrySize(static_cast<std::size_t>(*capacity) + 10);
        void* grown = u;
        if (bytes > 0xFFFF || MLRealloc(&grown, static_cast<u16>(bytes)) != 0) {
            return ML_ERR_INVALID_DATA;
        }
        u = *block = static_cast<USER_ENTRY*>(grown);
        *capacity = static_cast<u16>(*capacity + 10);
    }
    std::memcpy(reinterpret_cast<u8*>(u) + USER_ENTRY_FIXED_SIZE + 2u * u->deviceFilterCount, &index, 2);
    ++u->deviceFilterCount;
    return 0;
}

// "/nbp": the value cut at '+', each piece's leading digits one index.
u32 ReadDeviceFilters(const TEXT_TRANSFER& tx, const char* value, u32 length, USER_ENTRY** block, u16* capacity)
{
    u32 at = 0;
    while (at < length) {
        char number[32];
        u32 n = 31;
        at += CfgTokenize(tx.quoting, value + at, length - at, '+', number, &n);
        if (u32 r = AddDeviceFilter(block, capacity, static_cast<u16>(TextLeadingDecimal(number, n))); r != 0) {
            return r;
        }
    }
    return 0;
}

// The effect of an option with a value on the user (value: decoded, NUL-terminated). 0 or 0x8035.
u32 ApplyValue(int option, const char* value, USER_ENTRY* u)
{
    const std::size_t n = std::strlen(value);
    switch (option) {
    case OPT_ZF: {
        u16 number = 0;
        if (CfgExpectWord(value, kUserKeywords[KW_ZF], &number) != 0) {
            return ML_ERR_INVALID_DATA;
        }
        u->zoneFilterIndex = number;
        return 0;
    }
    case OPT_PWD:
        u->passwordEncoding = USER_PW_VERSION_3;
        [[fallthrough]];
    case OPT_PPW:
        std::memset(u->password, 0, sizeof u->password);
        TextCopyCut(reinterpret_cast<char*>(u->password), value, n, 27);
        return 0;
    case OPT_DB:
        TextCopyCut(u->dialBackNumber, value, n, 64);
        return 0;
    case OPT_MAX:
        u->maxConnectMinutes = TextLeadingSigned16(value, n);
        return 0;
    case OPT_IP: {
        char ip[17];
        TextCopyCut(ip, value, n, 16);
        CfgParseIpAddress(ip, u->ipAddress);
        return 0;
    }
    default: // OPT_FAIL
        u->failedLogins = static_cast<u16>(TextLeadingDecimal(value, n));
        return 0;
    }
}

// Reads the options of a user line into *block, piece by piece, in the order they stand.
u32 ReadOptions(const TEXT_TRANSFER& tx, const char* text, USER_ENTRY** block, u16* capacity)
{
    const char* end = text + std::strlen(text);
    for (const char* p = text; p < end;) {
        bool decodes = false;
        const char* pieceEnd = PieceEnd(tx.quoting, p, end, &decodes);
        const char* piece = p;
        p = pieceEnd < end ? pieceEnd + 1 : end;
        if (piece == pieceEnd) {
            continue; // an empty piece
        }
        // The word: the piece up to its first '='. One holding a double quote or a backslash
        // names no option.
        const char* wordEnd = piece;
        bool quoted = false;
        while (wordEnd < pieceEnd && *wordEnd != '=') {
            quoted = quoted || *wordEnd == '"' || *wordEnd == '\\';
            ++wordEnd;
        }
        const bool hasValue = wordEnd < pieceEnd;
        int option = quoted ? -1 : MatchOption(piece, static_cast<std::size_t>(wordEnd - piece), hasValue);
        if (option < 0) {
            continue; // a word of no option
        }
        const char* value = hasValue ? wordEnd + 1 : pieceEnd;
        const u32 valueLength = static_cast<u32>(pieceEnd - value);
        u32 result = 0;
        switch (kOptionAction[option]) {
        case OA_FLAG:
            (*block)->flags |= kOptionFlag[option];
            break;
        case OA_FD:
            (*block)->flags &= ~USER_FLAG_NO_DIAL_BACK;
            break;
        case OA_LIST:
            result = ReadDeviceFilters(tx, value, valueLength, block, capacity);
            break;
        default: {
            // The value as the field reader gives it (at most 255 characters); one without
            // quotes and escapes is its own text.
            char decoded[256];
            if (decodes) {
                u32 size = 255;
                CfgTokenize(tx.quoting, value, valueLength, 0, decoded, &size);
            } else {
                TextCopyCut(decoded, value, valueLength, 255);
            }
            result = ApplyValue(option, decoded, *block);
            break;
        }
        }
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

} // namespace

const char* UserOptionKeyword(u16 index)
{
    return index < USER_OPTION_KEYWORD_COUNT ? kOptionKeywords[index] : nullptr;
}

u32 UserEntryParse(const TEXT_TRANSFER& tx, const char* name, const char* options, USER_ENTRY** block,
                   u16* capacity)
{
    if (!options || !*options) {
        return ML_ERR_INVALID_DATA;
    }
    // The key has been decoded by the line reader already: copied as it is.
    name = name ? name : "";
    UserEntryBegin(tx, *block, name, strnlen(name, sizeof(*block)->name - 1));
    return ReadOptions(tx, options, block, capacity);
}

int UserEntryFormat(const TEXT_TRANSFER& tx, const USER_ENTRY* user, char* name, char* options, u16 capacity)
{
    char n[sizeof user->name];
    std::memcpy(n, user->name, sizeof n);
    n[sizeof n - 1] = 0;
    int q = CfgQuoteKey(tx.quoting, n, name, CfgQuotedSize(32));
    if (q < 0) {
        return USER_FORMAT_UNWRITABLE;
    }
    if (q == 0) {
        std::strcpy(name, n);
    }
    std::size_t used = 0;
    if (capacity == 0) {
        return USER_FORMAT_NO_ROOM;
    }
    options[0] = 0;
    char text[64];
    int r = PasswordText(user, text);
    if (r != USER_FORMAT_OK) {
        return r;
    }
    auto option = [&](const char* word, const char* value) -> int {
        if (!Put(options, capacity, used, word)) {
            return USER_FORMAT_NO_ROOM;
        }
        if (!value) {
            return USER_FORMAT_OK;
        }
        if (!Put(options, capacity, used, "=")) {
            return USER_FORMAT_NO_ROOM;
        }
        return PutValue(tx, options, capacity, used, value);
    };
#define KTW_OPTION(word, value)                                                                                      \
    do {                                                                                                             \
        int rc_ = option(word, value);                                                                               \
        if (rc_ != USER_FORMAT_OK) {                                                                                 \
            return rc_;                                                                                              \
        }                                                                                                            \
    } while (0)
    if (text[0]) {
        KTW_OPTION(kOptionKeywords[OPT_PWD], text);
    }
    u32 flags = user->flags;
    if (flags & USER_FLAG_DIAL_IN) KTW_OPTION(kOptionKeywords[OPT_DI], nullptr);
    if (flags & USER_FLAG_DIAL_OUT) KTW_OPTION(kOptionKeywords[OPT_DO], nullptr);
    if (flags & USER_FLAG_LAN_TO_LAN) KTW_OPTION(kOptionKeywords[OPT_RT], nullptr);
    if (!(flags & USER_FLAG_NO_DIAL_BACK)) KTW_OPTION(kOptionKeywords[OPT_FD], nullptr);
    if (flags & USER_FLAG_ROAMING) KTW_OPTION(kOptionKeywords[OPT_RD], nullptr);
    if (flags & USER_FLAG_CHANGE_PW) KTW_OPTION(kOptionKeywords[OPT_PW], nullptr);
    if (flags & USER_FLAG_SHELL) KTW_OPTION(kOptionKeywords[OPT_SH], nullptr);
    if (flags & USER_FLAG_CF) KTW_OPTION(kOptionKeywords[OPT_CF], nullptr);
    if (flags & USER_FLAG_EX) KTW_OPTION(kOptionKeywords[OPT_EX], nullptr);
    char db[sizeof user->dialBackNumber];
    std::memcpy(db, user->dialBackNumber, sizeof db);
    db[sizeof db - 1] = 0;
    if (db[0]) KTW_OPTION(kOptionKeywords[OPT_DB], db);
    char number[40];
    if (user->maxConnectMinutes > 0) {
        auto limit = static_cast<i16>(user->maxConnectMinutes & 0xFFFF);
        TextFormatDecimal(limit, number);
        KTW_OPTION(kOptionKeywords[OPT_MAX], number);
    }
    u8 ip[4];
    std::memcpy(ip, user->ipAddress, 4);
    if (!AllZero(ip, 4)) {
        CfgFormatIpAddress(ip, number);
        KTW_OPTION(kOptionKeywords[OPT_IP], number);
    }
    if (tx.documentKind >= TEXT_KIND_USERS_4) {
        u16 count = user->deviceFilterCount;
        if (count) {
            KTW_OPTION(kOptionKeywords[OPT_NBP], "");
            for (u16 k = 0; k < count; ++k) {
                u16 index;
                std::memcpy(&index, reinterpret_cast<const u8*>(user) + USER_ENTRY_FIXED_SIZE + 2u * k, 2);
                if (k) {
                    number[0] = '+';
                }
                TextFormatDecimal(index, number + (k ? 1 : 0));
                if (!Put(options, capacity, used, number)) {
                    return USER_FORMAT_NO_ROOM;
                }
            }
        }
        if (user->zoneFilterIndex) {
            number[0] = 'z';
            number[1] = 'f';
            TextFormatDecimal(user->zoneFilterIndex, number + 2);
            KTW_OPTION(kOptionKeywords[OPT_ZF], number);
        }
        if (user->failedLogins) {
            TextFormatDecimal(user->failedLogins, number);
            KTW_OPTION(kOptionKeywords[OPT_FAIL], number);
        }
    }
    // A user without any option would be refused by every reader: "/max=0" says "no limit",
    // which is what the empty option text meant.
    if (used == 0) {
        KTW_OPTION(kOptionKeywords[OPT_MAX], "0");
    }
#undef KTW_OPTION
    return USER_FORMAT_OK;
}
