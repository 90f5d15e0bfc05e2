// List sections: readers, entry parsers and formatters, and writers of the alias, NBP
// filter, zone-name and zone-filter lists of configurations and user lists.
#include "msglib/text/listsect.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "msglib/core/mlmem.h"

namespace {

// Walks the fields of a value: CfgTokenize over what is left.
struct FieldReader {
    // Held by reference, so a reader must not outlive the transfer or the value text it walks.
    const TEXT_TRANSFER& tx;
    const char* text;
    u32 length;
    u32 position = 0;

    FieldReader(const TEXT_TRANSFER& t, const char* v) : tx(t), text(v), length(static_cast<u32>(std::strlen(v))) {}
    u32 Next(char separator, char* field, u32 max)
    {
        u32 size = max;
        // size goes in as the field's limit and comes back as the length found, while the return
        // value is how far to advance. Callers provide one byte more than max.
        position += CfgTokenize(tx.quoting, text + position, length - position, separator, field, &size);
        return size;
    }
    bool Remains() const { return position < length; }
};

bool WordIs(const char* field, const char* word) { return strcasecmp(field, word) == 0; }

// Appends text to out (capacity bytes, NUL included); false when it does not fit.
bool Put(char* out, std::size_t capacity, std::size_t& used, const char* text)
{
    std::size_t n = std::strlen(text);
    // The NUL is counted as well: with capacity 8 and 5 bytes used, "ab" just fits and "abc" does
    // not. On false, out and used are unchanged.
    if (used + n + 1 > capacity) {
        return false;
    }
    std::memcpy(out + used, text, n + 1);
    used += n;
    return true;
}

// Appends a field, quoted for the transfer's mode with the given separator.
bool PutQuoted(const TEXT_TRANSFER& tx, char* out, std::size_t capacity, std::size_t& used, const char* text,
               char separator)
{
    if (!tx.quoting) {
        return Put(out, capacity, used, text);
    }
    // Keeps the unsigned subtraction from wrapping to a huge room.
    std::size_t room = capacity > used ? capacity - used : 0;
    // A negative result counts as not fitting, 0 means the text can stand unquoted and is appended
    // as it is, and a positive one means the quoted text was written.
    int r = CfgQuoteValue(true, text, separator, out + used, room);
    if (r < 0) {
        return false;
    }
    if (r == 0) {
        return Put(out, capacity, used, text);
    }
    // The quoted form may be longer than text, so the advance is measured on the output.
    used += std::strlen(out + used);
    return true;
}

// The record is only lent for the duration of the call: readers pass a local or a block they free
// afterwards, so the callback must copy what it keeps. Without a callback the entry counts as
// accepted.
u32 HandOn(TEXT_TRANSFER& tx, u16 tag, void* record)
{
    if (!tx.itemCallback) {
        return 0;
    }
    VARIABLE_CONFIG_ITEM item{};
    item.version = tx.documentKind;
    item.dataTag = tag;
    item.record = record;
    return tx.itemCallback(0, &item);
}

bool IsUserTag(u16 tag) { return tag == TAG_USER_ZONE_NAME || tag == TAG_USER_ZONE_FILTER || tag == TAG_USER_NBP_FILTER; }

} // namespace

// ---------------------------------------------------------------------------------------
// Entry parsers

u32 CfgParseNbpList(const TEXT_TRANSFER& tx, const char* key, const char* value, NBP_FILTER_RECORD* r)
{
    if (!value || !*value) {
        return ML_ERR_INVALID_DATA;
    }
    // Fields are stored as they are read, so after an error the record may be half filled and must
    // not be used.
    std::memset(r, 0, sizeof *r);
    u16 number = 0;
    if (CfgExpectWord(key, CfgListKeyword(LIST_KW_NBP), &number) != 0) {
        return ML_ERR_INVALID_DATA;
    }
    r->number = number;
    FieldReader f(tx, value);
    char word[32];
    // The fields are first port, second port, the show word, type and name. Each Remains test
    // refuses a value that ends before the name; empty ports and types pass here.
    f.Next(',', r->firstPort, 79);
    if (!f.Remains()) {
        return ML_ERR_INVALID_DATA;
    }
    f.Next(',', r->secondPort, 79);
    if (!f.Remains()) {
        return ML_ERR_INVALID_DATA;
    }
    f.Next(',', word, 31);
    if (!f.Remains()) {
        return ML_ERR_INVALID_DATA;
    }
    f.Next(',', r->nbpType, 32);
    if (!f.Remains()) {
        return ML_ERR_INVALID_DATA;
    }
    f.Next(',', r->nbpName, 32);
    if (r->nbpName[0] == '\0') {
        return ML_ERR_INVALID_DATA; // the last field must not be empty
    }
    // The word is judged only after all the fields are read, and anything but the two keywords is
    // an error.
    if (WordIs(word, CfgListKeyword(LIST_KW_S))) {
        r->show = 1;
    } else if (WordIs(word, CfgListKeyword(LIST_KW_H))) {
        r->show = 0;
    } else {
        return ML_ERR_INVALID_DATA;
    }
    return 0;
}

u32 CfgParseZoneNameList(const TEXT_TRANSFER& tx, const char* key, const char* value, ZONE_NAME_RECORD* r)
{
    if (!value || !*value) {
        return ML_ERR_INVALID_DATA;
    }
    std::memset(r, 0, sizeof *r);
    u16 number = 0;
    if (CfgExpectWord(key, CfgListKeyword(LIST_KW_ZN), &number) != 0) {
        return ML_ERR_INVALID_DATA;
    }
    r->number = number;
    // Number 0 has an error code of its own, so a caller can tell it from a malformed line.
    if (r->number == 0) {
        return ML_ERR_ZONE_FILTERS;
    }
    FieldReader f(tx, value);
    // Separator 0 takes the whole value as one field, which lets a zone name contain commas.
    f.Next(0, r->zoneName, 32);
    // A value that decodes to nothing (a lone double quote) is as empty as no value.
    return r->zoneName[0] != '\0' ? 0u : static_cast<u32>(ML_ERR_INVALID_DATA);
}

// Parses into a record that may have to grow. *rec and *capacity follow each reallocation and
// still describe a valid block when an error is returned, so the caller frees *rec in either case
// and must not keep an older pointer.
u32 CfgParseZoneFilterList(const TEXT_TRANSFER& tx, const char* key, const char* value, ZONE_FILTER_RECORD** rec,
                           u16* capacity)
{
    if (!value || !*value) {
        return ML_ERR_INVALID_DATA;
    }
    ZONE_FILTER_RECORD* r = *rec;
    // Only the fixed fields are reset; zoneNumbers has a variable length and is valid only up to
    // zoneCount.
    r->number = 0;
    r->portName[0] = 0;
    r->accessible = 0;
    r->zoneCount = 0;
    u16 number = 0;
    if (CfgExpectWord(key, CfgListKeyword(LIST_KW_ZF), &number) != 0) {
        return ML_ERR_INVALID_DATA;
    }
    r->number = number;
    FieldReader f(tx, value);
    f.Next(',', r->portName, 79);
    if (!f.Remains()) {
        return ML_ERR_INVALID_DATA;
    }
    char word[32];
    f.Next(',', word, 31);
    if (WordIs(word, CfgListKeyword(LIST_KW_A))) {
        r->accessible = 1;
    } else if (WordIs(word, CfgListKeyword(LIST_KW_I))) {
        r->accessible = 0;
    } else {
        return ML_ERR_INVALID_DATA;
    }
    if (!f.Remains()) {
        return ML_ERR_INVALID_DATA;
    }
    // The rest is a '+' list: "3+7+12" ends with zoneCount 3 and the numbers 3, 7, 12. first stays
    // true until a number has been stored.
    bool first = true;
    while (f.Remains()) {
        char piece[32];
        u32 n = f.Next('+', piece, 31);
        // An empty piece is an error at the start of the list but is skipped after a number.
        if (n == 0) {
            if (first) {
                return ML_ERR_INVALID_DATA;
            }
            continue;
        }
        // A star is allowed only in place of numbers. It leaves zoneCount at 0, which
        // CfgFormatZoneFilter writes as a star again.
        if (piece[0] == '*') {
            if (!first) {
                return ML_ERR_INVALID_DATA;
            }
            break;
        }
        first = false;
        if (r->zoneCount >= *capacity) {
            u32 grown = static_cast<u32>(*capacity) + ZONE_FILTER_STEP;
            std::size_t bytes = ZoneFilterSize(grown);
            // MLRealloc is given a 16-bit size, so the list cannot grow past that.
            if (bytes > 0xFFFF) {
                return ML_ERR_NO_MEMORY;
            }
            void* block = r;
            // Works on a local pointer, so *rec still names the old block if this fails.
            u32 rr = MLRealloc(&block, static_cast<u16>(bytes));
            if (rr != 0) {
                return rr;
            }
            r = *rec = static_cast<ZONE_FILTER_RECORD*>(block);
            *capacity = static_cast<u16>(grown);
        }
        u32 v = 0;
        // Reading stops at the first character that is not a digit, so "12a" gives 12.
        for (const char* p = piece; *p >= '0' && *p <= '9'; ++p) {
            v = v * 10u + static_cast<u32>(*p - '0');
        }
        r->zoneNumbers[r->zoneCount++] = static_cast<u16>(v);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Entry formatters

int CfgFormatNbpFilter(const TEXT_TRANSFER& tx, const NBP_FILTER_RECORD* r, char* key, char* value,
                       std::size_t capacity)
{
    // The key is limited to 16 bytes including its NUL. The formatters return 0 when done and 1
    // when value is too small, in which case its content is incomplete and the call must be
    // repeated with a larger buffer.
    std::snprintf(key, 16, "%s%u", CfgListKeyword(LIST_KW_NBP), static_cast<unsigned>(r->number));
    std::size_t used = 0;
    value[0] = 0;
    // Ports are quoted with ',' as separator too, so that a comma in a port text survives.
    bool ok = PutQuoted(tx, value, capacity, used, r->firstPort, ',') && Put(value, capacity, used, ",") &&
              PutQuoted(tx, value, capacity, used, r->secondPort, ',') && Put(value, capacity, used, ",") &&
              Put(value, capacity, used, CfgListKeyword(r->show == 1 ? LIST_KW_S : LIST_KW_H)) &&
              Put(value, capacity, used, ",") && PutQuoted(tx, value, capacity, used, r->nbpType, ',') &&
              Put(value, capacity, used, ",") && PutQuoted(tx, value, capacity, used, r->nbpName, ',');
    return ok ? 0 : 1;
}

int CfgFormatZoneNames(const TEXT_TRANSFER& tx, const ZONE_NAME_RECORD* r, char* key, char* value,
                       std::size_t capacity)
{
    std::snprintf(key, 16, "%s%u", CfgListKeyword(LIST_KW_ZN), static_cast<unsigned>(r->number));
    std::size_t used = 0;
    value[0] = 0;
    // The name is copied and its last byte forced to NUL, because a record supplied from outside
    // may fill the array without a terminator.
    char name[sizeof r->zoneName];
    std::memcpy(name, r->zoneName, sizeof name);
    name[sizeof name - 1] = 0;
    return PutQuoted(tx, value, capacity, used, name, 0) ? 0 : 1;
}

int CfgFormatZoneFilter(const TEXT_TRANSFER& tx, const ZONE_FILTER_RECORD* r, char* key, char* value,
                        std::size_t capacity)
{
    std::snprintf(key, 16, "%s%u", CfgListKeyword(LIST_KW_ZF), static_cast<unsigned>(r->number));
    std::size_t used = 0;
    value[0] = 0;
    char port[sizeof r->portName];
    std::memcpy(port, r->portName, sizeof port);
    port[sizeof port - 1] = 0;
    bool ok = PutQuoted(tx, value, capacity, used, port, ',') && Put(value, capacity, used, ",") &&
              Put(value, capacity, used, CfgListKeyword(r->accessible == 1 ? LIST_KW_A : LIST_KW_I)) &&
              Put(value, capacity, used, ",");
    if (!ok) {
        return 1;
    }
    // No zones is written as a star, since the parser refuses an empty list.
    if (r->zoneCount == 0) {
        return Put(value, capacity, used, "*") ? 0 : 1;
    }
    for (u16 k = 0; k < r->zoneCount; ++k) {
        char number[8];
        // The longest piece, "+65535", takes 7 bytes with its NUL.
        std::snprintf(number, sizeof number, "%s%u", k ? "+" : "", static_cast<unsigned>(r->zoneNumbers[k]));
        if (!Put(value, capacity, used, number)) {
            return 1;
        }
    }
    return 0;
}

// Unlike the numbered lists, an alias uses its name as the key, so the key may need quoting as
// well and has a capacity of its own.
int CfgFormatAlias(const TEXT_TRANSFER& tx, const ALIAS_RECORD* r, char* key, std::size_t keyCapacity, char* value,
                   std::size_t capacity)
{
    char name[sizeof r->aliasName];
    std::memcpy(name, r->aliasName, sizeof name);
    name[sizeof name - 1] = 0;
    char text[sizeof r->aliasText];
    std::memcpy(text, r->aliasText, sizeof text);
    text[sizeof text - 1] = 0;
    int k = CfgQuoteKey(tx.quoting, name, key, keyCapacity);
    if (k < 0) {
        // Without quoting, a name that cannot serve as a key gives 2, which a larger value buffer
        // would not cure; WriteList then stops with an error.
        return tx.quoting ? 1 : 2;
    }
    // Zero means the name needs no quoting and has not been written, so it is copied here.
    if (k == 0) {
        std::size_t used = 0;
        if (!Put(key, keyCapacity, used, name)) {
            return 1;
        }
    }
    std::size_t used = 0;
    value[0] = 0;
    return PutQuoted(tx, value, capacity, used, text, 0) ? 0 : 1;
}

// ---------------------------------------------------------------------------------------
// Readers

u32 CfgReadAliases(TEXT_TRANSFER& tx, const char* key, const char* value, const char*)
{
    if (!tx.itemCallback) {
        return 0;
    }
    // Zeroing the record and copying at most size - 1 characters guarantees that both texts are
    // terminated.
    ALIAS_RECORD r{};
    // The key has been decoded already: copied as it is.
    std::strncpy(r.aliasName, key, sizeof r.aliasName - 1);
    CfgCopyValue(tx.quoting, value, r.aliasText, sizeof r.aliasText - 1);
    return HandOn(tx, TAG_ALIAS, &r);
}

// The section header decides whether the entry belongs to the configuration or to a user list; a
// null header means configuration.
u32 CfgReadNbpFilters(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header)
{
    if (strncasecmp(key, CfgListKeyword(LIST_KW_NBP), 3) != 0) {
        return ML_ERR_INVALID_DATA;
    }
    NBP_FILTER_RECORD r;
    u32 result = CfgParseNbpList(tx, key, value, &r);
    if (result != 0) {
        return result;
    }
    u16 tag = TAG_NBP_FILTER;
    if (header && strcasecmp(header, CfgListKeyword(LIST_KW_USER_NBP_FILTERS)) == 0) {
        tag = TAG_USER_NBP_FILTER;
        // A user filter names exactly one port, so the first must be present and the second empty.
        if (r.firstPort[0] == 0 || r.secondPort[0] != 0) {
            return ML_ERR_INVALID_DATA;
        }
    }
    return HandOn(tx, tag, &r);
}

u32 CfgReadZoneNames(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header)
{
    if (strncasecmp(key, CfgListKeyword(LIST_KW_ZN), 2) != 0) {
        return ML_ERR_INVALID_DATA;
    }
    ZONE_NAME_RECORD r;
    u32 result = CfgParseZoneNameList(tx, key, value, &r);
    if (result != 0) {
        return result;
    }
    bool user = header && strcasecmp(header, CfgListKeyword(LIST_KW_USER_ZONE_NAMES)) == 0;
    return HandOn(tx, user ? TAG_USER_ZONE_NAME : TAG_ZONE_NAME, &r);
}

// The record lives on the heap because the parser may enlarge it while reading zones. All paths
// after the allocation meet at the single MLFree.
u32 CfgReadZoneFilters(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header)
{
    u16 capacity = ZONE_FILTER_STEP;
    auto* r = static_cast<ZONE_FILTER_RECORD*>(MLAllocFixed(static_cast<u16>(ZoneFilterSize(capacity))));
    if (!r) {
        return ML_ERR_NO_MEMORY;
    }
    u32 result = ML_ERR_INVALID_DATA;
    if (strncasecmp(key, CfgListKeyword(LIST_KW_ZF), 2) == 0) {
        result = CfgParseZoneFilterList(tx, key, value, &r, &capacity);
    }
    if (result == 0) {
        u16 tag = TAG_ZONE_FILTER;
        if (header && strcasecmp(header, CfgListKeyword(LIST_KW_USER_ZONE_FILTERS)) == 0) {
            tag = TAG_USER_ZONE_FILTER;
            // A user zone filter is not bound to a port, so a port name makes the entry invalid.
            if (r->portName[0] != 0) {
                result = ML_ERR_INVALID_DATA;
            }
        }
        if (result == 0) {
            result = HandOn(tx, tag, r);
        }
    }
    // r was passed by address, so this is the current block even if the parser moved it.
    MLFree(r);
    return result;
}

// ---------------------------------------------------------------------------------------
// Writers

namespace {

using Formatter = int (*)(const TEXT_TRANSFER& tx, const void* record, char* key, std::size_t keyCapacity,
                          char* value, std::size_t capacity);

// Describes one kind of list for WriteList: the tag to ask for, the header for the text, the
// section to delete on a device, and the formatter.
struct ListForm {
    u16 tag;
    const char* header;
    const char* deviceSection;
    Formatter format;
};

// Asks the callback for one record after another and writes each as a line until it answers
// ML_END_OF_LIST, which counts as success. Any other nonzero answer ends the list and is returned.
// Without a callback nothing is written.
u32 WriteList(TEXT_TRANSFER& tx, const ListForm& form)
{
    if (!tx.itemCallback) {
        return 0;
    }
    u16 objectKind = IsUserTag(form.tag) ? TEXT_OBJECT_USER_LIST : TEXT_OBJECT_CONFIG;
    std::size_t capacity = 256;
    auto* value = static_cast<char*>(MLAllocHuge(static_cast<u32>(capacity)));
    if (!value) {
        return ML_ERR_NO_MEMORY;
    }
    char key[CfgQuotedSize(32)];
    bool headerPending = true;
    u32 result = 0;
    while (result == 0) {
        // A fresh item each time keeps the record and first flag of the previous round from being
        // taken for new ones.
        VARIABLE_CONFIG_ITEM item{};
        item.dataTag = form.tag;
        u32 answer = tx.itemCallback(0, &item);
        if (answer != 0) {
            result = answer == ML_END_OF_LIST ? 0 : answer;
            break;
        }
        // When the output is not a file, the old section is deleted before its replacement is
        // written. Text collected so far is flushed first, so that it goes out ahead of the
        // deletion.
        if (!tx.ToFile() && item.first) {
            result = CfgFlushChunk(tx, objectKind);
            if (result == 0) {
                result = TextSinkDeleteSection(tx, form.deviceSection);
            }
            if (result != 0) {
                break;
            }
        }
        // Tested after the deletion, so a first item without a record still empties the section on
        // the device.
        if (!item.record) {
            continue;
        }
        int f;
        // The buffer grows by 256 bytes at a time, 256, 512, 768, until the entry fits. Each
        // formatter starts again from an empty value, so the old content need not be copied.
        while ((f = form.format(tx, item.record, key, sizeof key, value, capacity)) == 1) {
            std::size_t bigger = capacity + 256;
            auto* grown = static_cast<char*>(MLAllocHuge(static_cast<u32>(bigger)));
            if (!grown) {
                MLFreeHuge(value);
                return ML_ERR_NO_MEMORY;
            }
            MLFreeHuge(value);
            value = grown;
            capacity = bigger;
        }
        if (f != 0) {
            result = ML_ERR_INVALID_DATA;
            break;
        }
        // The header goes out with the first line only, so a list without records leaves no empty
        // section in the text.
        result = CfgWriteLine(tx, key, value, headerPending ? form.header : nullptr, objectKind);
        headerPending = false;
    }
    MLFreeHuge(value);
    return result;
}

// Adapts the typed formatter to the common signature. The key capacity goes unused because
// CfgFormatNbpFilter limits the key itself.
int FormatNbp(const TEXT_TRANSFER& tx, const void* r, char* key, std::size_t, char* value, std::size_t capacity)
{
    return CfgFormatNbpFilter(tx, static_cast<const NBP_FILTER_RECORD*>(r), key, value, capacity);
}
int FormatZoneName(const TEXT_TRANSFER& tx, const void* r, char* key, std::size_t, char* value, std::size_t capacity)
{
    return CfgFormatZoneNames(tx, static_cast<const ZONE_NAME_RECORD*>(r), key, value, capacity);
}
int FormatZoneFilter(const TEXT_TRANSFER& tx, const void* r, char* key, std::size_t, char* value,
                     std::size_t capacity)
{
    return CfgFormatZoneFilter(tx, static_cast<const ZONE_FILTER_RECORD*>(r), key, value, capacity);
}
// The only adapter that passes the key capacity on, since an alias key has no fixed length.
int FormatAlias(const TEXT_TRANSFER& tx, const void* r, char* key, std::size_t keyCapacity, char* value,
                std::size_t capacity)
{
    return CfgFormatAlias(tx, static_cast<const ALIAS_RECORD*>(r), key, keyCapacity, value, capacity);
}

} // namespace

u32 CfgWriteAliases(TEXT_TRANSFER& tx)
{
    return WriteList(tx, {TAG_ALIAS, CfgKeyword(CFG_KW_APPLETALK_ALIASES), "AppleTalk Alias", FormatAlias});
}

// Any tag other than the user one gets the configuration header and section, while the callback is
// still asked with the tag as given.
u32 CfgWriteNbpFilters(TEXT_TRANSFER& tx, u16 tag)
{
    bool user = tag == TAG_USER_NBP_FILTER;
    return WriteList(tx, {tag, CfgListKeyword(user ? LIST_KW_USER_NBP_FILTERS : LIST_KW_NBP_FILTERS),
                          user ? "UserNBPFilters" : "NBPFilters", FormatNbp});
}

u32 CfgWriteZoneNames(TEXT_TRANSFER& tx, u16 tag)
{
    bool user = tag == TAG_USER_ZONE_NAME;
    return WriteList(tx, {tag, CfgListKeyword(user ? LIST_KW_USER_ZONE_NAMES : LIST_KW_ZONE_NAMES),
                          user ? "User Zone Names" : "Zone Names", FormatZoneName});
}

u32 CfgWriteZoneFilters(TEXT_TRANSFER& tx, u16 tag)
{
    bool user = tag == TAG_USER_ZONE_FILTER;
    return WriteList(tx, {tag, CfgListKeyword(user ? LIST_KW_USER_ZONE_FILTERS : LIST_KW_ZONE_FILTERS),
                          user ? "User Zone Filters" : "Zone Filters", FormatZoneFilter});
}
