// The configuration document's pieces that its reading, writing and section dispatch share
// (internal to the library): the readers' state, keyword facts, text and number helpers, and
// the word tables.
#pragma once
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "msglib/docs/cfgdoc.h"
#include "msglib/docs/cfgdoctables.h"
#include "msglib/core/texthelpers.h"

namespace cfgdoc {

inline CFG_READER_STATE g_reader;

inline constexpr u16 OBJECT_CONFIG = TEXT_OBJECT_CONFIG;

inline bool IsKind300(const TEXT_TRANSFER& tx) { return tx.documentKind == TEXT_KIND_CONFIG_300; }

// Signed decimal: leading blanks and a sign allowed, the leading digits read; the result is
// cut to the field's width by the caller.
inline long long ParseDecimal(const char* v)
{
    while (*v == ' ' || *v == '\t') {
        ++v;
    }
    bool negative = false;
    if (*v == '+' || *v == '-') {
        negative = *v == '-';
        ++v;
    }
    long long n = 0;
    while (*v >= '0' && *v <= '9') {
        if (n < 1000000000000LL) {
            n = n * 10 + (*v - '0');
        }
        ++v;
    }
    return negative ? -n : n;
}

inline bool WordEqual(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

inline constexpr const TextFoldTable& kFold = kTextFold;


// n bytes of a and b equal with letters folded: strncasecmp(a, b, n) == 0 when b has n
// characters before its end (a NUL of a ends the walk at a pair that differs).
inline bool EqualFolded(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] && kFold.c[static_cast<u8>(a[i])] != kFold.c[static_cast<u8>(b[i])]) {
            return false;
        }
    }
    return true;
}

// The keywords with their lengths and folded texts, taken once: key lookups and the writer
// need no strlen and no case-blind compare function per keyword.
struct KeywordInfo {
    static constexpr std::size_t kMax = 32; // longer keywords are matched the general way
    const char* text[CFG_KEYWORD_COUNT] = {};
    u8 length[CFG_KEYWORD_COUNT] = {};
    bool plain[CFG_KEYWORD_COUNT] = {}; // short and without blanks or tabs
    char folded[CFG_KEYWORD_COUNT][kMax] = {};
    KeywordInfo()
    {
        for (u16 k = 0; k < CFG_KEYWORD_COUNT; ++k) {
            const char* text = CfgKeyword(k);
            this->text[k] = text;
            std::size_t n = std::strlen(text);
            length[k] = static_cast<u8>(n < 255 ? n : 255);
            plain[k] = n < kMax && std::strpbrk(text, " \t") == nullptr;
            for (std::size_t i = 0; plain[k] && i < n; ++i) {
                folded[k][i] = static_cast<char>(kFold.c[static_cast<u8>(text[i])]);
            }
        }
    }
};

// Built when the library is loaded (the keyword table it reads is constant data).
inline const KeywordInfo g_keywords;

inline const KeywordInfo& Keywords() { return g_keywords; }

inline bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

// Whether key equals keyword kw in CfgKeyEqual's sense. Against a keyword without blanks the
// two walks agree pair by pair until the key shows a blank or tab: a pair that differs before
// that settles it, and only a key with a blank where the walk stands is handed on to
// CfgKeyEqual itself.
inline bool KeyMatches(const char* key, u16 kw)
{
    const KeywordInfo& info = Keywords();
    if (!info.plain[kw]) {
        return CfgKeyEqual(key, info.text[kw]) == 0;
    }
    // Each character as the keyword has it (the common case) or folded to its letter.
    const char* t = info.text[kw];
    const char* f = info.folded[kw];
    const u32 n = info.length[kw];
    for (u32 i = 0;; ++i) {
        const char c = key[i];
        if (i == n) {
            return c == '\0' || (IsBlankChar(c) && CfgKeyEqual(key, t) == 0);
        }
        if (c != t[i] && kFold.c[static_cast<u8>(c)] != static_cast<u8>(f[i])) {
            return IsBlankChar(c) && CfgKeyEqual(key, t) == 0;
        }
    }
}

// strcasecmp(text, keyword kw) == 0 for a text of length characters, with the keyword's
// length and folded text taken once.
inline bool IsWord(const char* text, std::size_t length, u16 kw)
{
    const KeywordInfo& info = Keywords();
    if (!info.plain[kw]) {
        return strcasecmp(text, CfgKeyword(kw)) == 0;
    }
    if (length != info.length[kw]) {
        return false;
    }
    return EqualFolded(text, info.folded[kw], length);
}


// The value with quotes and escapes resolved (kind 300) into out of max characters.
inline void Decode(const TEXT_TRANSFER& tx, const char* value, char* out, u32 max) { CfgCopyValue(tx.quoting, value, out, max); }

inline std::size_t FieldLength(const char* field, std::size_t width)
{
    const void* end = std::memchr(field, '\0', width);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : width;
}

// 0 when the two texts (each bounded by width) are equal; exact or without letter case.
inline bool TextsDiffer(const char* a, const char* b, std::size_t width, bool exact)
{
    // One walk: the first pair that differs is a difference of the texts or of their
    // lengths (where one has its NUL); a NUL of both ends two equal texts.
    for (std::size_t i = 0; i < width; ++i) {
        if (a[i] != b[i] && (exact || kFold.c[static_cast<u8>(a[i])] != kFold.c[static_cast<u8>(b[i])])) {
            return true;
        }
        if (a[i] == '\0') {
            return false;
        }
    }
    return false;
}

// --- word tables -------------------------------------------------------------------------

// The keyword of the written word of value v, or 0 when v is outside the table.
inline u16 WordKeyword(u8 word, unsigned v)
{
    switch (word) {
    case W_FLOW:
        return v <= 3 ? static_cast<u16>(KW_FLOW_NONE + v) : 0;
    case W_RATE:
        return v <= 6 ? static_cast<u16>(KW_RATE_2400 + v) : 0;
    case W_HOSTTYPE:
        return v == 1 ? KW_IP : v == 2 ? KW_IPX : KW_NONE;
    case W_ACCESS:
        return v <= 3 ? static_cast<u16>(KW_ACCESS_NONE + v) : 0;
    }
    return 0;
}

// The written word of value v, or null when v is outside the table.
inline const char* WordText(u8 word, unsigned v)
{
    u16 kw = WordKeyword(word, v);
    return kw ? CfgKeyword(kw) : nullptr;
}

inline u8 WordValue(u8 word, const char* text)
{
    const std::size_t length = std::strlen(text);
    switch (word) {
    case W_FLOW:
        if (IsWord(text, length, KW_FLOW_NONE)) {
            return 0;
        }
        if (IsWord(text, length, KW_FLOW_NONE + 1)) {
            return 1;
        }
        if (IsWord(text, length, KW_FLOW_NONE + 3)) {
            return 3;
        }
        return 2;
    case W_RATE:
        for (unsigned v = 0; v <= 6; ++v) {
            if (v != 2 && IsWord(text, length, static_cast<u16>(KW_RATE_2400 + v))) {
                return static_cast<u8>(v);
            }
        }
        return 2;
    case W_HOSTTYPE:
        if (IsWord(text, length, KW_IP)) {
            return 1;
        }
        return IsWord(text, length, KW_IPX) ? 2 : 0;
    case W_ACCESS: {
        static const struct {
            u16 kw;
            u8 access;
        } words[] = {
            {KW_ACCESS_NONE + 1, 1}, {KW_RO, 1}, {KW_READ, 1},          {KW_ACCESS_NONE + 2, 2},
            {KW_CLEAR, 2},           {KW_CLEAR_STATS, 2},               {KW_ACCESS_NONE + 3, 3},
            {KW_CONF, 3},            {KW_CONFIG, 3},
        };
        for (const auto& w : words) {
            if (IsWord(text, length, w.kw)) {
                return w.access;
            }
        }
        return 0;
    }
    }
    return 0;
}

inline unsigned GetField(const u8* field, u16 size)
{
    if (size == 1) {
        return *field;
    }
    return size == 2 ? CfgGet16(field) : CfgGet32(field);
}

// Reading (cfgread.cpp).
struct Section;
struct Family;
u32 ReadSection(TEXT_TRANSFER& tx, CfgRecord* rec, const Section& s, u8* base, const char* key, const char* value,
                const char* header);
u32 ReadCommunity(TEXT_TRANSFER& tx, CfgRecord* rec, const char* key, const char* value);
u32 ReadSerial(TEXT_TRANSFER& tx, CfgRecord* rec, const Family& fam, unsigned n, const char* key, const char* value,
               const char* header);

} // namespace cfgdoc
