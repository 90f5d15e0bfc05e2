// The user-list text document: sections, the user line and its options, list-wide options,
// reading into USER_ENTRY records and writing from them.
#include "msglib/docs/userdoc.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "msglib/core/mlmem.h"
#include "msglib/snmp/password.h"
#include "msglib/text/textscan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char* const kUserKeywords[USER_KEYWORD_COUNT] = {
    "[Users]", "[UserOptions]", "DaysPWExpire", "PWAttempts", "GraceLogins", "ARARoamingDelimiter", "zf",
    "[Version]", "FormatVersion",
};
enum { KW_USERS, KW_OPTIONS, KW_DAYS, KW_ATTEMPTS, KW_GRACE, KW_ARA, KW_ZF, KW_VERSION, KW_FORMAT };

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

const char* const kSectionHeaders[6] = {
    "[Version]", "[Users]", "[UserOptions]", "[UserNBPFilters]", "[UserZoneFilters]", "[UserZoneNames]",
};
constexpr u16 kSectionIds[6] = {
    USER_SECTION_VERSION, USER_SECTION_USERS, USER_SECTION_OPTIONS, USER_SECTION_NBP_FILTERS,
    USER_SECTION_ZONE_FILTERS, USER_SECTION_ZONE_NAMES,
};

// Copies n bytes (at most 64), reading and writing none beside them: a few overlapping moves
// of fixed size in place of a call for the short texts of a user line.
inline void SmallCopy(char* out, const char* in, std::size_t n)
{
    if (n >= 16) {
        std::memcpy(out, in, 16);
        if (n > 32) {
            std::memcpy(out + 16, in + 16, 16);
            std::memcpy(out + n - 32, in + n - 32, 16);
        }
        std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n > 0) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    }
}

// Copies the n characters of in, cut to max, and a NUL.
[[gnu::always_inline]] inline void CopyCut(char* out, const char* in, std::size_t n, std::size_t max)
{
    if (n > max) {
        n = max;
    }
    if (n <= 64) {
        SmallCopy(out, in, n);
    } else {
        std::memcpy(out, in, n);
    }
    out[n] = 0;
}

// The decimal number of the leading digits of text[0..n) (none gives 0), wrapping like the
// 32-bit accumulator it is.
[[gnu::always_inline]] inline u32 LeadingDecimal(const char* p, std::size_t n)
{
    u32 v = 0;
    for (std::size_t i = 0; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
        v = v * 10u + static_cast<u32>(p[i] - '0');
    }
    return v;
}

// A signed 16-bit decimal number (a sign and leading digits) of text[0..n), widened to 32 bits.
inline u32 LeadingSigned16(const char* p, std::size_t n)
{
    bool negative = false;
    if (n > 0 && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
        --n;
    }
    u32 v = LeadingDecimal(p, n);
    auto s = static_cast<i16>(static_cast<u16>(negative ? 0u - v : v));
    return static_cast<u32>(static_cast<i32>(s));
}

// DottedQuad (below) of a text whose byte after its n characters is neither a digit nor a dot,
// so that no step needs to look at the length.
[[gnu::always_inline]] inline bool DottedQuadEnded(const char* p, u32 n, u8* address)
{
    if (n < 7 || n > 15) {
        return false;
    }
    u32 bytes = 0; // the numbers, the first in the low byte
    const char* q = p;
    for (int k = 0; k < 4; ++k) {
        if (k) {
            if (*q != '.') {
                return false;
            }
            ++q;
        }
        u32 v = static_cast<u8>(*q) - u32{'0'};
        if (v > 9) {
            return false;
        }
        ++q;
        u32 d = static_cast<u8>(*q) - u32{'0'};
        if (d <= 9) {
            v = v * 10 + d;
            ++q;
            d = static_cast<u8>(*q) - u32{'0'};
            if (d <= 9) {
                v = v * 10 + d;
                ++q;
                if (static_cast<u8>(*q) - u32{'0'} <= 9) {
                    return false; // a fourth digit
                }
            }
        }
        if (v > 255) {
            return false;
        }
        bytes |= v << (8 * k);
    }
    if (q != p + n) {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        address[k] = static_cast<u8>(bytes >> (8 * k));
    }
    return true;
}

// Reads an address of exactly four numbers of 1 to 3 digits, each at most 255, separated by
// single dots, into address: what CfgParseIpAddress makes of such a text. False (address
// untouched) for any other text, which is left to it.
[[gnu::always_inline]] inline bool DottedQuad(const char* p, u32 n, u8* address)
{
    if (n < 7 || n > 15) {
        return false;
    }
    // Read from a copy ended by NULs.
    char text[16] = {};
    SmallCopy(text, p, n);
    return DottedQuadEnded(text, n, address);
}

// Letters packed into a number, the first in the low byte.
constexpr u32 PackLetters(const char* letters, u32 n)
{
    u32 packed = 0;
    for (u32 i = 0; i < n; ++i) {
        packed |= static_cast<u32>(static_cast<u8>(letters[i])) << (8 * i);
    }
    return packed;
}

// An option word without its '/': its letters packed, its length and its option.
struct OptionWord {
    u32 letters = 0;
    u32 length = 0;
    int option = -1;
};

// The option words by their first letter, each row in table order and ended by an entry of
// length 0 (three options at most share a letter).
struct OptionWordsByLetter {
    OptionWord rows[26][4] = {};
    constexpr OptionWordsByLetter()
    {
        u32 used[26] = {};
        for (int k = 0; k < USER_OPTION_KEYWORD_COUNT; ++k) {
            const char* w = kOptionKeywords[k] + 1;
            u32 n = 0;
            while (w[n]) {
                ++n;
            }
            u32 row = static_cast<u32>(w[0] - 'a');
            rows[row][used[row]++] = OptionWord{PackLetters(w, n), n, k};
        }
    }
};
constexpr OptionWordsByLetter kOptionWords;

constexpr bool OptionWordsFit()
{
    for (const auto& row : kOptionWords.rows) {
        for (const OptionWord& w : row) {
            if (w.length > 4) {
                return false;
            }
        }
        if (row[3].length != 0) {
            return false;
        }
    }
    return true;
}
static_assert(OptionWordsFit(), "MatchOption packs a word into 32 bits; a row ends with length 0");

// The option a word selects (the text of a piece before its first '=', without the '/'):
// with a value, the first option that "/word" abbreviates; without one, the one it equals.
// Letters match without regard to case. -1 for none.
int MatchOption(const char* word, std::size_t wordLength, bool hasValue)
{
    if (wordLength == 0) {
        return hasValue ? OPT_DI : -1; // "/" abbreviates every option: the first one
    }
    if (wordLength > 4) {
        return -1; // longer than any option word
    }
    u32 n = static_cast<u32>(wordLength);
    // Setting bit 5 makes capitals small and turns no other byte into a small letter.
    u32 folded = PackLetters(word, n) | (0x20202020u >> (8 * (4 - n)));
    u8 first = static_cast<u8>(folded);
    if (first < 'a' || first > 'z') {
        return -1;
    }
    u32 mask = 0xFFFFFFFFu >> (8 * (4 - n));
    for (const OptionWord* w = kOptionWords.rows[first - 'a']; w->length != 0; ++w) {
        if ((w->letters & mask) == folded && (hasValue ? w->length >= n : w->length == n)) {
            return w->option;
        }
    }
    return -1;
}

// The option words whole, by a perfect hash of their packed (small) letters: a word that equals
// an option word selects that option with or without a value (no option word is the start of
// an earlier one), so MatchOption is left for abbreviations and words of no option.
constexpr u32 kOptionHashMultiplier = 0x2C599859u;
constexpr u32 OptionHash(u32 letters) { return (letters * kOptionHashMultiplier) >> 27; }
struct OptionHashTable {
    u32 letters[32] = {};
    signed char option[32] = {};
    bool perfect = true;
    constexpr OptionHashTable()
    {
        for (auto& o : option) {
            o = -1;
        }
        for (int k = 0; k < USER_OPTION_KEYWORD_COUNT; ++k) {
            const char* w = kOptionKeywords[k] + 1;
            u32 n = 0;
            while (w[n]) {
                ++n;
            }
            u32 packed = PackLetters(w, n);
            u32 h = OptionHash(packed);
            if (option[h] >= 0) {
                perfect = false;
            }
            letters[h] = packed;
            option[h] = static_cast<signed char>(k);
        }
    }
};
constexpr OptionHashTable kOptionHash;
static_assert(kOptionHash.perfect, "the option words must not share a hash slot");

constexpr bool NoWordStartsAnEarlierOne()
{
    for (int k = 0; k < USER_OPTION_KEYWORD_COUNT; ++k) {
        for (int j = 0; j < k; ++j) {
            const char* a = kOptionKeywords[k];
            const char* b = kOptionKeywords[j];
            while (*a && *a == *b) {
                ++a;
                ++b;
            }
            if (*a == 0) {
                return false; // kOptionKeywords[k] abbreviates the earlier kOptionKeywords[j]
            }
        }
    }
    return true;
}
static_assert(NoWordStartsAnEarlierOne(), "a whole word would then select an earlier option with a value");

// The option of a word of 1 to 4 bytes given packed (first byte low): the fast path of
// MatchOption for whole words, falling back to it for the rest.
inline int MatchPackedOption(const char* word, u32 n, u32 packed, bool hasValue)
{
    // Setting bit 5 makes capitals small and turns no other byte into a small letter.
    u32 folded = packed | (0x20202020u >> (8 * (4 - n)));
    u32 h = OptionHash(folded);
    if (kOptionHash.letters[h] == folded) { // an empty slot holds 0, which no word folds to
        return kOptionHash.option[h];
    }
    return MatchOption(word, n, hasValue);
}

// The index (0 to 8, 8 for none) of the first byte of v (first byte low) that is '/', '=', '"'
// or '\\'. The lowest flagged byte of the zero-byte test is exact; borrows only flag bytes
// above it.
inline u32 FirstWordStop(std::uint64_t v)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    auto zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    std::uint64_t hits = zero(v ^ (ones * '/')) | zero(v ^ (ones * '=')) | zero(v ^ (ones * '"')) | zero(v ^ (ones * '\\'));
    return hits ? static_cast<u32>(__builtin_ctzll(hits)) / 8 : 8;
}

// Byte classes of the option reader, as bits: the scans stop at a byte of the classes they name.
enum : u8 {
    OC_SLASH = 1,   // '/': ends a piece (in quoting mode outside double quotes)
    OC_QUOTING = 2, // '"' and '\\': quotes and escapes of the quoting mode
    OC_EQUALS = 4,  // '=': ends the word of a piece
};
struct OptionClasses {
    u8 c[256] = {};
    constexpr OptionClasses()
    {
        c[static_cast<u8>('/')] = OC_SLASH;
        c[static_cast<u8>('"')] = c[static_cast<u8>('\\')] = OC_QUOTING;
        c[static_cast<u8>('=')] = OC_EQUALS;
    }
};
constexpr OptionClasses kOptionClass;

// A value as the option reader gives it: length characters at text (no NUL among them).
struct OptionValue {
    const char* text;
    u32 length;
};

// Reads the option text of a user line in one pass, piece by piece. Pieces are separated by
// '/'; in quoting mode a '/' between double quotes or behind a backslash belongs to the piece.
// A piece is "word" or "word=value". After NextPiece the reader stands at the end of the word;
// one of SkipPiece, TakeValue or TakeRaw then passes over the rest of the piece.
class OptionReader {
public:
    OptionReader(bool quoting, const char* text, std::size_t length)
        : quoting_(quoting), p_(text), end_(text + length)
    {
    }

    // Moves to the next non-empty piece and reads its word: false when none is left.
    // *option: the option the word selects, -1 for none (a word holding a double quote or a
    // backslash names none, in either mode).
    bool NextPiece(int* option)
    {
        const char* p = p_;
        while (p < end_ && *p == '/') {
            ++p;
        }
        if (p == end_) {
            p_ = p;
            return false;
        }
        const char* word = p;
        if constexpr (std::endian::native == std::endian::little) {
            if (end_ - p >= 8) {
                std::uint64_t v;
                std::memcpy(&v, p, 8);
                u32 n = FirstWordStop(v);
                if (n > 4) {
                    // Longer than any option word; the word holds no quote, so the rest of
                    // the piece is found from its start.
                    *option = -1;
                    p_ = p;
                    return true;
                }
                p += n;
                char c = *p;
                bool hasValue = c == '=';
                if (c == '"' || c == '\\') {
                    *option = -1;
                } else if (n == 0) {
                    *option = hasValue ? 0 : -1;
                } else {
                    u32 packed = static_cast<u32>(v) & (0xFFFFFFFFu >> (8 * (4 - n)));
                    *option = MatchPackedOption(word, n, packed, hasValue);
                }
                p_ = p;
                return true;
            }
        }
        p = Scan(p, OC_SLASH | OC_EQUALS | OC_QUOTING);
        bool hasValue = p < end_ && *p == '=';
        bool wordEnded = p == end_ || *p == '/' || hasValue;
        *option = wordEnded ? MatchOption(word, static_cast<std::size_t>(p - word), hasValue) : -1;
        p_ = p;
        return true;
    }

    // Passes over the rest of the piece; inQuotes: whether the reader stands inside quotes.
    void SkipPiece(bool inQuotes = false) { p_ = PieceEnd(p_, inQuotes); }

    // Passes over the rest of a flag's piece: mostly nothing, the next '/' stands there.
    void SkipFlag()
    {
        if (p_ != end_ && *p_ != '/') {
            p_ = PieceEnd(p_, false);
        }
    }

    // The value of the piece as the field reader decodes a field without separator (quoting
    // mode: double quotes removed, escapes decoded; at most 255 characters; a CR ends it), cut
    // at the first NUL. A value that needs no decoding is given where it stands in the text;
    // any other is decoded into buffer (256 bytes).
    [[gnu::always_inline]] OptionValue TakeValue(char* buffer)
    {
        const char* start = p_ < end_ && *p_ == '=' ? p_ + 1 : p_;
        const char* stop = Plain(start);
        if (stop == end_ || *stop == '/') {
            p_ = stop;
            u32 length = static_cast<u32>(stop - start);
            return {start, length < 255 ? length : 255};
        }
        p_ = start;
        return {buffer, Decode(buffer)};
    }

    // The value of the piece as it stands in the text (empty without '='); passes over the piece.
    void TakeRaw(const char** raw, u32* length)
    {
        const char* start = p_ < end_ && *p_ == '=' ? p_ + 1 : p_;
        p_ = PieceEnd(start, false);
        *raw = start;
        *length = static_cast<u32>(p_ - start);
    }

private:
    // The end of the run of characters at p that a value takes as they are: the next '/', CR,
    // and in quoting mode double quote or backslash.
    const char* Plain(const char* p) const
    {
        return quoting_ ? TextFindAny<'/', '\r', '"', '\\'>(p, end_) : TextFindAny<'/', '\r'>(p, end_);
    }

    // Decodes the value at the reader's position into value; returns its length.
    [[gnu::noinline]] u32 Decode(char* value)
    {
        const char* p = p_;
        u32 n = 0;
        bool inQuotes = false;
        for (;;) {
            // A CR ends the value (the field reader's rule); a NUL cannot stand in the text.
            const char* run = p;
            p = Plain(p);
            u32 take = static_cast<u32>(p - run);
            if (take > 255 - n) {
                take = 255 - n;
            }
            std::memcpy(value + n, run, take);
            n += take;
            if (p == end_) {
                break;
            }
            char c = *p;
            if (c == '/' && !inQuotes) {
                break;
            }
            if (c == '"') {
                inQuotes = !inQuotes;
                ++p;
                continue;
            }
            char b = c;
            if (c == '\\') {
                b = static_cast<char>(CfgDecodeEscape(&p, end_));
            } else if (c == '/') {
                ++p; // a '/' between quotes
            } else {
                b = 0; // a CR
            }
            if (b == 0) {
                p = PieceEnd(p, inQuotes); // the value ends; the piece goes on
                break;
            }
            if (n < 255) {
                value[n++] = b;
            }
        }
        value[n] = 0;
        p_ = p;
        return n;
    }

    // The end of the piece that p is in: the next '/' outside quotes (inQuotes: whether p
    // stands inside them), or the end of the text.
    const char* PieceEnd(const char* p, bool inQuotes) const
    {
        if (!quoting_) {
            const void* slash = std::memchr(p, '/', static_cast<std::size_t>(end_ - p));
            return slash ? static_cast<const char*>(slash) : end_;
        }
        for (;;) {
            p = Scan(p, OC_SLASH | OC_QUOTING);
            if (p == end_) {
                return p;
            }
            char c = *p;
            if (c == '\\') {
                p = end_ - p > 2 ? p + 2 : end_; // the escaped character belongs to the piece
                continue;
            }
            if (c == '"') {
                inQuotes = !inQuotes;
            } else if (!inQuotes) {
                return p; // the '/' that ends the piece
            }
            ++p;
        }
    }

    // Passes over the bytes of none of the classes in stops: words and what follows a flag's
    // word, runs of a few characters. Values, which may be long, are scanned 16 bytes a step.
    const char* Scan(const char* p, u8 stops) const
    {
        while (p < end_ && !(kOptionClass.c[static_cast<u8>(*p)] & stops)) {
            ++p;
        }
        return p;
    }

    bool quoting_;
    const char* p_;
    const char* end_;
};

// A user line as the one-pass reader sees it, for the lines that the general reader would take
// where they stand and pass on unchanged: a bit mask of the bytes that end words, 64 bytes a
// word, and the positions of the pieces' ends and of the quotes in order. Everything the
// option reader needs is then found with bit scans and by stepping through the positions.
struct UserLine {
    static constexpr u32 kWords = 4; // lines of up to 256 bytes; longer ones go the general way
    // Where each piece ends: at a '/' (in quoting mode: outside quotes), the last at the line's
    // end (a line taken is under 256 bytes). Room for a word's positions stored at once behind
    // the last.
    u8 pieceEnds[64 * kWords + 64];
    u8 quoteAt[64 * kWords + 64]; // the positions of the quotes in order, then 255
    // What ends a word: '/', '=', '"', and the end of the line. (A piece starts outside quotes,
    // so its word ends at its first '=' or quote, or with the piece.) Bits past the line's end
    // are clear.
    std::uint64_t wordEnds[kWords + 1];
    u32 length = 0; // the line without its line end
    u32 equals = 0; // the '=' after the name
};

// The bytes of a line that decide how it is read, as masks: what ClassifyBytes finds.
struct LineBytes {
    std::uint64_t slash[UserLine::kWords];
    std::uint64_t equals[UserLine::kWords];
    std::uint64_t quote[UserLine::kWords];
    std::uint64_t blank[UserLine::kWords];
    std::uint64_t special; // any '\\', '|', tab or LF: lines the general reader changes or must look at
    u32 length;            // up to the first CR or NUL, or the end of the text
    bool ended;            // false: no line end within 256 bytes
};

// The masks of t[0..available) up to its first CR or NUL, 16 bytes a step (fewer at the end of
// the text, as if NULs followed).
[[gnu::always_inline]] inline void ClassifyBytes16(const char* t, u32 available, LineBytes& out)
{
    out = LineBytes{};
    for (u32 at = 0; at < 64 * UserLine::kWords; at += 16) {
        if (at >= available) {
            out.length = available;
            out.ended = true;
            return;
        }
        char block[16] = {};
        const char* p = t + at;
        if (available - at < 16) {
            std::memcpy(block, p, available - at);
            p = block;
        }
        u32 end, slash, equals, quote, blank, special;
#if defined(__SSE2__)
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto eq = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        auto bits = [](__m128i m) { return static_cast<u32>(_mm_movemask_epi8(m)); };
        end = bits(_mm_or_si128(eq('\r'), eq('\0')));
        slash = bits(eq('/'));
        equals = bits(eq('='));
        quote = bits(eq('"'));
        blank = bits(eq(' '));
        special = bits(_mm_or_si128(_mm_or_si128(eq('\\'), eq('|')), _mm_or_si128(eq('\t'), eq('\n'))));
#else
        end = slash = equals = quote = blank = special = 0;
        for (u32 i = 0; i < 16; ++i) {
            char c = p[i];
            u32 bit = 1u << i;
            end |= (c == '\r' || c == 0) ? bit : 0;
            slash |= c == '/' ? bit : 0;
            equals |= c == '=' ? bit : 0;
            quote |= c == '"' ? bit : 0;
            blank |= c == ' ' ? bit : 0;
            special |= (c == '\\' || c == '|' || c == '\t' || c == '\n') ? bit : 0;
        }
#endif
        // Only the bytes before the line end count.
        u32 keep = end ? (end & (0u - end)) - 1 : 0xFFFFu;
        u32 w = at >> 6;
        u32 shift = at & 63;
        out.slash[w] |= static_cast<std::uint64_t>(slash & keep) << shift;
        out.equals[w] |= static_cast<std::uint64_t>(equals & keep) << shift;
        out.quote[w] |= static_cast<std::uint64_t>(quote & keep) << shift;
        out.blank[w] |= static_cast<std::uint64_t>(blank & keep) << shift;
        out.special |= special & keep;
        if (end) {
            out.length = at + static_cast<u32>(__builtin_ctz(end));
            out.ended = true;
            return;
        }
    }
}

// Each bit set from a bit of q up to the next one (that one left clear): the bytes inside
// double quotes, the opening quote included. carry: inside quotes at the start of the word;
// updated for the next word.
inline std::uint64_t InsideQuotes(std::uint64_t q, std::uint64_t& carry)
{
    q ^= q << 1;
    q ^= q << 2;
    q ^= q << 4;
    q ^= q << 8;
    q ^= q << 16;
    q ^= q << 32;
    q ^= carry;
    carry = (q >> 63) ? ~0ull : 0;
    return q;
}

// The name of a classified line: up to its first byte that ends a word, which must be an '='
// with options after it. A name that holds a '/' or a quote goes the general way (a quote
// would need decoding, and could hide the '='). False for such a line.
[[gnu::always_inline]] inline bool FindUserName(const char* t, UserLine& line)
{
    u32 w = 0;
    while (line.wordEnds[w] == 0) {
        ++w; // wordEnds holds the line's end
    }
    u32 equals = 64 * w + static_cast<u32>(__builtin_ctzll(line.wordEnds[w]));
    if (t[equals] != '=' || equals + 1 >= line.length) {
        return false;
    }
    line.equals = equals;
    return true;
}

// ClassifyUserLine (below), 16 bytes a step.
[[gnu::always_inline]] inline bool ClassifyUserLine16(bool quoting, const char* t, u32 available, UserLine& line)
{
    LineBytes bytes;
    ClassifyBytes16(t, available, bytes);
    if (!bytes.ended || bytes.special) {
        return false;
    }
    line.length = bytes.length;
    std::uint64_t carry = 0;
    std::uint64_t outside = 0; // blanks outside quotes
    std::uint64_t delimiters[UserLine::kWords];
    for (u32 w = 0; w < UserLine::kWords; ++w) {
        std::uint64_t quotes = bytes.quote[w];
        if (quoting) {
            std::uint64_t inside = InsideQuotes(quotes, carry);
            delimiters[w] = bytes.slash[w] & ~inside;
            outside |= bytes.blank[w] & ~inside;
        } else {
            delimiters[w] = bytes.slash[w];
        }
        line.wordEnds[w] = bytes.slash[w] | bytes.equals[w] | quotes;
    }
    line.wordEnds[UserLine::kWords] = 0;
    line.wordEnds[line.length >> 6] |= 1ull << (line.length & 63);
    if (outside) {
        return false;
    }
    {
        u32 k = 0;
        for (u32 w = 0; w < UserLine::kWords; ++w) {
            for (std::uint64_t d = delimiters[w]; d; d &= d - 1) {
                line.pieceEnds[k++] = static_cast<u8>(64 * w + static_cast<u32>(__builtin_ctzll(d)));
            }
        }
        line.pieceEnds[k] = static_cast<u8>(line.length);
        k = 0;
        for (u32 w = 0; w < UserLine::kWords; ++w) {
            for (std::uint64_t d = bytes.quote[w]; d; d &= d - 1) {
                line.quoteAt[k++] = static_cast<u8>(64 * w + static_cast<u32>(__builtin_ctzll(d)));
            }
        }
        line.quoteAt[k] = 255;
    }
    return FindUserName(t, line);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KTW_USER_LINE_AVX512 1
// The positions of a 64-byte word's bytes, from which compressing by a mask gives the positions
// of the mask's bytes in order.
struct BytePositions {
    alignas(64) u8 at[64];
    constexpr BytePositions() : at{}
    {
        for (int i = 0; i < 64; ++i) {
            at[i] = static_cast<u8>(i);
        }
    }
};
constexpr BytePositions kBytePositions;

// ClassifyUserLine16 64 bytes a step, where the processor has AVX-512 (BW, VBMI2) and carry-less
// multiplication: a masked load reads no byte past the text; each byte's class is looked up by
// its two nibbles; the bytes inside quotes are the prefix parity of the quotes, a carry-less
// product with all ones; the positions of the pieces' ends and of the quotes are the byte
// positions compressed by their masks.
[[gnu::target("avx512f,avx512bw,avx512vbmi2,pclmul")]] bool ClassifyUserLine64(bool quoting, const char* t,
                                                                               u32 available, UserLine& line)
{
    for (std::uint64_t& word : line.wordEnds) {
        word = 0;
    }
    std::uint64_t special = 0;
    std::uint64_t outside = 0;
    std::uint64_t carry = 0;
    bool ended = false;
    const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
    // Byte classes as bits, by nibble (a byte's classes are those of its low nibble and of its
    // high nibble in common): CR and NUL end the line; tab, LF, '\\' and '|' are special.
    constexpr char kEnd = 1, kSpecialLow = 2, kBlank = 4, kQuote = 8, kSlash = 16, kEquals = 32, kSpecialHigh = 64;
    constexpr char kSpecial = kSpecialLow | kSpecialHigh;
    // The nibble tables, a copy for each 16-byte lane of the shuffle.
    alignas(64) static constexpr char kNibbles[2][64] = {
#define KTW_LOW                                                                                                        \
    kEnd | kBlank, 0, kQuote, 0, 0, 0, 0, 0, 0, kSpecialLow, kSpecialLow, 0, kSpecialHigh, kEnd | kEquals, 0, kSlash
#define KTW_HIGH                                                                                                       \
    kEnd | kSpecialLow, 0, kBlank | kQuote | kSlash, kEquals, 0, kSpecialHigh, 0, kSpecialHigh, 0, 0, 0, 0, 0, 0, 0, 0
        {KTW_LOW, KTW_LOW, KTW_LOW, KTW_LOW},
        {KTW_HIGH, KTW_HIGH, KTW_HIGH, KTW_HIGH},
#undef KTW_LOW
#undef KTW_HIGH
    };
    const __m512i low = _mm512_load_si512(kNibbles[0]);
    const __m512i high = _mm512_load_si512(kNibbles[1]);
    __m512i positions = _mm512_load_si512(kBytePositions.at);
    u32 pieces = 0;
    u32 quotes = 0;
    for (u32 w = 0; w < UserLine::kWords; ++w) {
        u32 at = 64 * w;
        if (at >= available) {
            line.wordEnds[w] = 1; // the end of the text
            line.length = available;
            ended = true;
            break;
        }
        u32 n = available - at;
        __m512i v = n >= 64 ? _mm512_loadu_si512(t + at) : _mm512_maskz_loadu_epi8((1ull << n) - 1, t + at);
        __m512i classes = _mm512_and_si512(
            _mm512_shuffle_epi8(low, v),
            _mm512_shuffle_epi8(high, _mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F))));
#define KTW_IS(c) static_cast<std::uint64_t>(_mm512_test_epi8_mask(classes, _mm512_set1_epi8(c)))
        std::uint64_t end = KTW_IS(kEnd);
        std::uint64_t keep = end ? (end & (0ull - end)) - 1 : ~0ull;
        std::uint64_t sl = KTW_IS(kSlash) & keep;
        std::uint64_t qu = KTW_IS(kQuote) & keep;
        special |= KTW_IS(kSpecial) & keep;
        std::uint64_t inside = 0;
        if (quoting) {
            inside = static_cast<std::uint64_t>(_mm_cvtsi128_si64(
                         _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(qu)), ones, 0))) ^
                     carry;
            carry = (inside >> 63) ? ~0ull : 0;
            outside |= KTW_IS(kBlank) & keep & ~inside;
        }
        line.wordEnds[w] = (KTW_IS(kSlash | kEquals | kQuote) & keep) | (end & (0ull - end));
#undef KTW_IS
        std::uint64_t delimiters = sl & ~inside;
        _mm512_storeu_si512(line.pieceEnds + pieces, _mm512_maskz_compress_epi8(delimiters, positions));
        pieces += static_cast<u32>(__builtin_popcountll(delimiters));
        _mm512_storeu_si512(line.quoteAt + quotes, _mm512_maskz_compress_epi8(qu, positions));
        quotes += static_cast<u32>(__builtin_popcountll(qu));
        positions = _mm512_add_epi8(positions, _mm512_set1_epi8(64));
        if (end) {
            line.length = at + static_cast<u32>(__builtin_ctzll(end));
            ended = true;
            break;
        }
    }
    if (!ended || special || outside) {
        return false;
    }
    line.pieceEnds[pieces] = static_cast<u8>(line.length);
    line.quoteAt[quotes] = 255;
    return FindUserName(t, line);
}

bool g_userLinesWideScan = true; // the widest scan the processor has; off: 16 bytes a step

bool HasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("pclmul");
    return has;
}
#endif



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

// Decimal text of v (with a leading '-' when negative is set) into out; returns out.
char* Decimal(u32 v, char* out, bool negative = false)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    char* o = out;
    if (negative) {
        *o++ = '-';
    }
    while (n) {
        *o++ = digits[--n];
    }
    *o = 0;
    return out;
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

} // namespace

const char* UserKeyword(u16 index) { return index < USER_KEYWORD_COUNT ? kUserKeywords[index] : nullptr; }

const char* UserOptionKeyword(u16 index)
{
    return index < USER_OPTION_KEYWORD_COUNT ? kOptionKeywords[index] : nullptr;
}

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
    record->kept.clear();
}

namespace {

// Clears a user block for a new user and sets its name (n characters, cut to the field).
[[gnu::always_inline]] inline void UserEntryBegin(const TEXT_TRANSFER& tx, USER_ENTRY* u, const char* name,
                                                  std::size_t n)
{
    // Cleared by copying a cleared block: compilers make a memset of this size a string
    // instruction that is slow to start, and this runs once per user line.
    static constexpr u8 kCleared[USER_ENTRY_FIXED_SIZE] = {};
    std::memcpy(u, kCleared, sizeof kCleared);
    u->formatVersion = tx.documentKind;
    u->passwordEncoding = USER_PW_PLAIN;
    u->flags = USER_FLAG_NO_DIAL_BACK;
    CopyCut(u->name, name, n, sizeof u->name - 1);
}

// Options by what reading them takes: a flag to set, "/fd", a value, the raw list of "/nbp".
enum : u8 { OA_FLAG, OA_FD, OA_VALUE, OA_LIST };
constexpr u8 kOptionAction[USER_OPTION_KEYWORD_COUNT] = {
    OA_FLAG, OA_FLAG, OA_FLAG, OA_FLAG, OA_FLAG, OA_FD, OA_FLAG, OA_FLAG, OA_FLAG, OA_VALUE, OA_LIST, OA_VALUE,
    OA_VALUE, OA_VALUE, OA_VALUE, OA_VALUE, OA_VALUE,
};
static_assert(kOptionAction[OPT_NBP] == OA_LIST, "the one list option");

// The device filters of "/nbp": numbers separated by '+', each a field of its own (raw: the
// text of the piece after its '='). 0 or 0x8035 (a record that cannot grow). Out of line: the
// one pass reads the usual lists itself (LineDeviceFilters).
[[gnu::noinline]] u32 AddDeviceFilters(const TEXT_TRANSFER& tx, const char* raw, u32 rawLength, USER_ENTRY** block,
                                       u16* capacity)
{
    auto add = [block, capacity](u16 index) -> u32 {
        USER_ENTRY* u = *block;
        if (u->deviceFilterCount >= *capacity) {
            std::size_t bytes = UserEntrySize(static_cast<std::size_t>(*capacity) + 10);
            if (bytes > 0xFFFF) {
                return ML_ERR_INVALID_DATA;
            }
            void* grown = u;
            if (MLRealloc(&grown, static_cast<u16>(bytes)) != 0) {
                return ML_ERR_INVALID_DATA;
            }
            u = *block = static_cast<USER_ENTRY*>(grown);
            *capacity = static_cast<u16>(*capacity + 10);
        }
        std::memcpy(reinterpret_cast<u8*>(u) + USER_ENTRY_FIXED_SIZE + 2u * u->deviceFilterCount, &index, 2);
        ++u->deviceFilterCount;
        return 0;
    };
    u16 before = (*block)->deviceFilterCount;
    // A list of digits and '+' is read in one pass: a field is read for its first 31
    // characters, as the field reader keeps them, and an empty last field gives nothing.
    u32 v = 0;
    u32 digits = 0;
    u32 i = 0;
    for (; i < rawLength; ++i) {
        u32 d = static_cast<u8>(raw[i]) - u32{'0'};
        if (d <= 9) {
            if (digits < 31) {
                v = v * 10u + d;
            }
            ++digits;
        } else if (raw[i] == '+') {
            if (u32 r = add(static_cast<u16>(v)); r != 0) {
                return r;
            }
            v = 0;
            digits = 0;
        } else {
            break;
        }
    }
    if (i == rawLength) {
        return digits > 0 ? add(static_cast<u16>(v)) : 0;
    }
    // Any other list goes through the field reader, from its start.
    (*block)->deviceFilterCount = before;
    u32 at = 0;
    while (at < rawLength) {
        char number[32];
        u32 n = 31;
        at += CfgTokenize(tx.quoting, raw + at, rawLength - at, '+', number, &n);
        if (u32 r = add(static_cast<u16>(LeadingDecimal(number, n))); r != 0) {
            return r;
        }
    }
    return 0;
}

// The effect of an option with a value (OA_VALUE) on the user. 0 or 0x8035.
[[gnu::always_inline]] inline u32 ApplyValue(int option, OptionValue value, USER_ENTRY* u)
{
    switch (option) {
    case OPT_ZF:
        // "zf" in either case, then the number of its leading digits.
        if (value.length < 2 || (value.text[0] | 0x20) != 'z' || (value.text[1] | 0x20) != 'f') {
            return ML_ERR_INVALID_DATA;
        }
        u->zoneFilterIndex = static_cast<u16>(LeadingDecimal(value.text + 2, value.length - 2));
        return 0;
    case OPT_PWD:
        u->passwordEncoding = USER_PW_VERSION_3;
        [[fallthrough]];
    case OPT_PPW:
        std::memset(u->password, 0, sizeof u->password);
        CopyCut(reinterpret_cast<char*>(u->password), value.text, value.length, 27);
        return 0;
    case OPT_DB:
        CopyCut(u->dialBackNumber, value.text, value.length, 64);
        return 0;
    case OPT_MAX:
        u->maxConnectMinutes = LeadingSigned16(value.text, value.length);
        return 0;
    case OPT_IP:
        if (!DottedQuad(value.text, value.length, u->ipAddress)) {
            char ip[17];
            CopyCut(ip, value.text, value.length, 16);
            CfgParseIpAddress(ip, u->ipAddress);
        }
        return 0;
    default: // OPT_FAIL
        u->failedLogins = static_cast<u16>(LeadingDecimal(value.text, value.length));
        return 0;
    }
}

// Reads the options of a user line into *block, piece by piece.
u32 ReadOptions(const TEXT_TRANSFER& tx, OptionReader& reader, USER_ENTRY** block, u16* capacity)
{
    int option;
    while (reader.NextPiece(&option)) {
        if (option < 0) {
            reader.SkipPiece(); // a word of no option
            continue;
        }
        USER_ENTRY* u = *block;
        u32 result = 0;
        switch (kOptionAction[option]) {
        case OA_FLAG:
            u->flags |= kOptionFlag[option];
            reader.SkipFlag();
            break;
        case OA_FD:
            u->flags &= ~USER_FLAG_NO_DIAL_BACK;
            reader.SkipFlag();
            break;
        case OA_LIST: {
            const char* raw;
            u32 rawLength;
            reader.TakeRaw(&raw, &rawLength);
            result = AddDeviceFilters(tx, raw, rawLength, block, capacity);
            break;
        }
        default: {
            char buffer[256];
            result = ApplyValue(option, reader.TakeValue(buffer), u);
            break;
        }
        }
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// The tables of ReadLineOptions by option + 1 (0: a word of no option): flags set and
// cleared, and what else the option asks for.
struct LineOptionTables {
    u32 set[USER_OPTION_KEYWORD_COUNT + 1] = {};
    u32 cleared[USER_OPTION_KEYWORD_COUNT + 1] = {};
    u8 action[USER_OPTION_KEYWORD_COUNT + 1] = {};
    constexpr LineOptionTables()
    {
        action[0] = OA_FLAG; // nothing to do
        for (int k = 0; k < USER_OPTION_KEYWORD_COUNT; ++k) {
            set[k + 1] = kOptionAction[k] == OA_FLAG ? kOptionFlag[k] : 0;
            cleared[k + 1] = kOptionAction[k] == OA_FD ? u32{USER_FLAG_NO_DIAL_BACK} : 0u;
            action[k + 1] = kOptionAction[k];
        }
    }
};
constexpr LineOptionTables kLineTables;
constexpr const u32* kLineFlagSet = kLineTables.set;
constexpr const u32* kLineFlagCleared = kLineTables.cleared;
constexpr const u8* kLineAction = kLineTables.action;

// The block a user line is read into. A read keeps one for all its lines: it is allocated
// with the first user, grows when a line holds more device filters than it has room for, and
// is freed at the end.
struct UserBlock {
    USER_ENTRY* user = nullptr;
    u16 capacity = 0;
    UserBlock() = default;
    UserBlock(const UserBlock&) = delete;
    UserBlock& operator=(const UserBlock&) = delete;
    ~UserBlock() { MLFree(user); }
};

// The value text[from, end) of a piece of a classified user line that holds a quote: in
// quoting mode the quotes of a value are dropped; what stands between them is the value's
// own. A value wholly between two quotes is given where it stands, any other is built in
// buffer (256 bytes). quote: as for ReadLineValue.
[[gnu::always_inline]] inline OptionValue QuotedLineValue(const char* t, u32 from, u32 end,
                                                          const u8*& quote, char* buffer)
{
    u32 size = end - from;
    OptionValue value{t + from, size < 255 ? size : 255};
    while (*quote < from) {
        ++quote;
    }
    u32 closing;
    if (*quote == from && (closing = quote[1]) == end - 1) {
        // The whole value between two quotes: taken where it stands.
        u32 inner = closing - from - 1;
        value = {t + from + 1, inner < 255 ? inner : 255};
        quote += 2;
    } else if (*quote < end) {
        u32 k = 0;
        while (from < end) {
            while (*quote < from) {
                ++quote;
            }
            u32 q = *quote;
            if (q > end) {
                q = end;
            }
            u32 take = q - from < 255 - k ? q - from : 255 - k;
            if (take <= 64) {
                SmallCopy(buffer + k, t + from, take);
            } else {
                std::memcpy(buffer + k, t + from, take);
            }
            k += take;
            from = q + 1;
        }
        value = {buffer, k};
    }
    return value;
}

// The device filters of "/nbp" in a classified user line, text [p, e), where the byte at e (a
// delimiter, the line's end or the NUL behind the text) is neither a digit nor a '+': a list
// of digits and '+' whose fields fit the block as it is and hold at most 31 characters each,
// read as AddDeviceFilters reads it (an empty last field gives nothing). False, the user's
// count of filters untouched, for any other list, which is left to AddDeviceFilters.
[[gnu::always_inline]] inline bool LineDeviceFilters(const char* p, const char* e, USER_ENTRY* u, u16 capacity)
{
    u8* indices = reinterpret_cast<u8*>(u) + USER_ENTRY_FIXED_SIZE;
    u32 count = u->deviceFilterCount;
    while (p < e) {
        // A field of one digit followed by a '+', the most common, in one step.
        u32 d = static_cast<u8>(*p) - u32{'0'};
        if (d <= 9 && p[1] == '+' && p + 1 < e && count < capacity) {
            u16 index = static_cast<u16>(d);
            std::memcpy(indices + 2u * count++, &index, 2);
            p += 2;
            continue;
        }
        const char* field = p;
        u32 v = 0;
        for (; (d = static_cast<u8>(*p) - u32{'0'}) <= 9; ++p) {
            v = v * 10u + d;
        }
        if (p - field > 31 || count == capacity) [[unlikely]] {
            return false;
        }
        if (p == e) {
            if (p == field) {
                break;
            }
        } else if (*p != '+') [[unlikely]] {
            return false;
        }
        u16 index = static_cast<u16>(v);
        std::memcpy(indices + 2u * count++, &index, 2);
        ++p;
    }
    u->deviceFilterCount = static_cast<u16>(count);
    return true;
}

// The value of a piece of a classified user line, text[from, end), read for option (one with
// a value or "/nbp"). quote: a cursor in the line's quote positions, kept from piece to piece
// (most values hold none), at or before the first quote at or after the pieces read so far.
// 0 or 0x8035.
[[gnu::always_inline]] inline u32 ReadLineValue(const TEXT_TRANSFER& tx, const char* t, int option, u32 from, u32 end,
                                                const u8*& quote, UserBlock& b)
{
    if (option == OPT_NBP) {
        if (LineDeviceFilters(t + from, t + end, b.user, b.capacity)) [[likely]] {
            return 0;
        }
        return AddDeviceFilters(tx, t + from, end - from, &b.user, &b.capacity);
    }
    u32 size = end - from;
    // The byte at end is a delimiter, the line's end or the NUL behind the text.
    if (option == OPT_IP && *quote >= end && DottedQuadEnded(t + from, size, b.user->ipAddress)) [[likely]] {
        return 0;
    }
    OptionValue value{t + from, size < 255 ? size : 255};
    char buffer[256];
    if (*quote < end) {
        value = QuotedLineValue(t, from, end, quote, buffer);
    }
    return ApplyValue(option, value, b.user);
}

// The hash slots of the option words with what the walk over a line needs of each: the
// letters, the option, the flags it sets (low half) and clears (high half), and whether it
// takes a value.
struct LineSlot {
    u32 letters;
    u32 flags;
    i32 option;
    u32 takesValue;
};
struct LineSlots {
    LineSlot slot[32] = {};
    constexpr LineSlots()
    {
        for (int h = 0; h < 32; ++h) {
            int o = kOptionHash.option[h];
            slot[h] = {kOptionHash.letters[h], kLineFlagSet[o + 1] | kLineFlagCleared[o + 1] << 16, o,
                       kLineAction[o + 1] >= OA_VALUE ? 1u : 0u};
        }
    }
};
constexpr LineSlots kLineSlots;
static_assert(((USER_FLAG_DIAL_IN | USER_FLAG_DIAL_OUT | USER_FLAG_LAN_TO_LAN | USER_FLAG_NO_DIAL_BACK |
                USER_FLAG_ROAMING | USER_FLAG_CHANGE_PW | USER_FLAG_SHELL | USER_FLAG_CF | USER_FLAG_EX) >>
               16) == 0,
              "the flags of the options fit in 16 bits");

// A piece whose word is no whole option word but has a value: the word abbreviates an option,
// or none (an empty word abbreviates the first). Its flags go into flags (as in LineSlot).
[[gnu::noinline]] u32 ReadAbbreviatedPiece(const TEXT_TRANSFER& tx, const char* t, u32 start, u32 n, u32 end,
                                           const u8*& quote, u32& flags, UserBlock& b)
{
    int option = n == 0 ? 0 : MatchOption(t + start, n, true);
    flags |= kLineFlagSet[option + 1] | kLineFlagCleared[option + 1] << 16;
    if (kLineAction[option + 1] < OA_VALUE) {
        return 0;
    }
    return ReadLineValue(tx, t, option, start + n + 1, end, quote, b);
}

// Reads the options of a classified user line (after its '=') in one walk from piece end to
// piece end, as OptionReader reads the same text: a piece is "word" or "word=value" and its
// word is up to its first stop; in quoting mode the quotes of a value are dropped. 0 or
// 0x8035.
[[gnu::always_inline]] inline u32 ReadLineOptions(const TEXT_TRANSFER& tx, const char* t, const UserLine& line,
                                                  UserBlock& b)
{
    const u32 length = line.length;
    const std::uint64_t* wordEnds = line.wordEnds;
    u32 start = line.equals + 1; // below length
    // The name holds no '/' and no quote: the first piece and the first quote are the line's.
    const u8* pieceEnd = line.pieceEnds;
    // The next quote at or after the piece (most pieces have none); none in plain mode.
    static constexpr u8 kNoQuote[1] = {255};
    const u8* quote = tx.quoting ? line.quoteAt : kNoQuote;
    u32 flags = 0; // set (low half) and cleared (high half) by the line
    for (;;) {
        u32 end = *pieceEnd++;
        // The word's length, up to 5 (longer than any option word). A piece starts outside
        // quotes, so its word ends at its first '=' or quote, or with the piece; an empty
        // piece has an empty word followed by its delimiter.
        u32 shift = start & 63;
        std::uint64_t ahead = wordEnds[start >> 6] >> shift;
        if (shift > 59) [[unlikely]] {
            ahead |= wordEnds[(start >> 6) + 1] << (64 - shift);
        }
        u32 n = static_cast<u32>(__builtin_ctzll(ahead | 0x20));
        // What follows the word: '/', '=', '"', or at the end of the line its CR or the NUL
        // behind the text.
        char c = t[start + n];
        if (n - 1 < 4 && c != '"') [[likely]] {
            // The word's bytes and up to 3 more (the stream buffer has room behind its text).
            u32 packed;
            std::memcpy(&packed, t + start, 4);
            if constexpr (std::endian::native != std::endian::little) {
                packed = __builtin_bswap32(packed);
            }
            // Setting bit 5 makes capitals small and turns no other byte into a small letter.
            static constexpr u32 kWordMask[5] = {0, 0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};
            u32 folded = (packed | 0x20202020u) & kWordMask[n];
            const LineSlot& slot = kLineSlots.slot[OptionHash(folded)];
            if (slot.letters == folded) [[likely]] {
                flags |= slot.flags;
                if (slot.takesValue) {
                    u32 from = start + n + (c == '=' ? 1 : 0);
                    u32 r = ReadLineValue(tx, t, slot.option, from, end, quote, b);
                    if (r != 0) {
                        return r;
                    }
                }
            } else if (c == '=') [[unlikely]] {
                u32 r = ReadAbbreviatedPiece(tx, t, start, n, end, quote, flags, b);
                if (r != 0) {
                    return r;
                }
            }
        } else if (n == 0 && c == '=') [[unlikely]] {
            if (u32 r = ReadAbbreviatedPiece(tx, t, start, 0, end, quote, flags, b); r != 0) {
                return r;
            }
        }
        if (end >= length) {
            break;
        }
        start = end + 1;
    }
    USER_ENTRY* u = b.user;
    u->flags = (u->flags | (flags & 0xFFFFu)) & ~(flags >> 16);
    return 0;
}

} // namespace

u32 UserEntryParse(const TEXT_TRANSFER& tx, const char* name, const char* options, USER_ENTRY** block,
                   u16* capacity)
{
    if (!options || !*options) {
        return ML_ERR_INVALID_DATA;
    }
    // The key has been decoded by the line reader already: copied as it is.
    name = name ? name : "";
    UserEntryBegin(tx, *block, name, strnlen(name, sizeof(*block)->name - 1));
    OptionReader reader(tx.quoting, options, std::strlen(options));
    return ReadOptions(tx, reader, block, capacity);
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
        Decimal(static_cast<u32>(limit < 0 ? -limit : limit), number, limit < 0);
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
                Decimal(index, number + (k ? 1 : 0));
                if (!Put(options, capacity, used, number)) {
                    return USER_FORMAT_NO_ROOM;
                }
            }
        }
        if (user->zoneFilterIndex) {
            number[0] = 'z';
            number[1] = 'f';
            Decimal(user->zoneFilterIndex, number + 2);
            KTW_OPTION(kOptionKeywords[OPT_ZF], number);
        }
        if (user->failedLogins) {
            Decimal(user->failedLogins, number);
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

// ---------------------------------------------------------------------------------------
// Readers

namespace {

// Makes the block ready for a user: allocated with the first user; later the indices of an
// earlier user are cleared (the fixed part is cleared by the parser), so that every user is
// read into a block as into a fresh one.
[[gnu::always_inline]] inline u32 PrepareBlock(UserBlock& b)
{
    if (!b.user) {
        b.capacity = 10;
        b.user = static_cast<USER_ENTRY*>(MLAllocFixed(static_cast<u16>(UserEntrySize(b.capacity))));
        return b.user ? 0u : static_cast<u32>(ML_ERR_NO_MEMORY);
    }
    u8* indices = reinterpret_cast<u8*>(b.user) + USER_ENTRY_FIXED_SIZE;
    if (b.capacity == 10) {
        std::memset(indices, 0, 20); // the room most lists never outgrow, cleared in place
    } else {
        std::memset(indices, 0, 2u * b.capacity);
    }
    return 0;
}

// Hands the user read into the block to the callback.
[[gnu::always_inline]] inline u32 DeliverUser(TEXT_TRANSFER& tx, UserBlock& b)
{
    if (!tx.itemCallback) {
        return 0;
    }
    VARIABLE_CONFIG_ITEM item{};
    item.version = tx.documentKind;
    item.dataTag = TAG_USER;
    item.record = b.user;
    return tx.itemCallback(0, &item);
}

// Reads one user line into the block and hands the user to the callback.
u32 ReadUser(TEXT_TRANSFER& tx, UserBlock& b, const char* key, const char* value)
{
    u32 result = PrepareBlock(b);
    if (result == 0) {
        result = UserEntryParse(tx, key, value, &b.user, &b.capacity);
    }
    return result == 0 ? DeliverUser(tx, b) : result;
}

bool g_userLinesInOnePass = true;

// The document's state across the lines of one read.
struct UserDocumentRead {
    USER_LIST_RECORD* record;
    UserBlock block;
};

u32 DispatchReadKey(TEXT_TRANSFER& tx, void* r, u16 section, const char* key, const char* value,
                    const char* header)
{
    auto* read = static_cast<UserDocumentRead*>(r);
    if (section == USER_SECTION_USERS) {
        return ReadUser(tx, read->block, key, value);
    }
    return UserDispatchKey(tx, read->record, section, key, value, header);
}

// Reads the user line at the start of t[0..available) where it stands in one pass, when it is
// a line that the general reader would pass on unchanged (most are); TEXT_LINE_NOT_TAKEN for
// any other, which goes the general way: a line that starts with a blank, a line end or a '[';
// that is longer than 256 bytes; that holds a backslash, '|', a tab or an LF, or in quoting
// mode a blank outside double quotes (the general reader drops or decodes those); whose name
// holds a '/' or a double quote or has no '=' after it; or that has no options.
[[gnu::always_inline]] inline u32 ReadUserLineWith(bool wide, TEXT_TRANSFER& tx, void* r, const char* t, u32 available,
                                                    u32* consumed)
{
    if (available == 0) {
        return TEXT_LINE_NOT_TAKEN;
    }
    // (A tab or LF is special to the classifiers, and a line end or NUL leaves no name.)
    char first = t[0];
    if (first == ' ' || first == '[') {
        return TEXT_LINE_NOT_TAKEN;
    }
    UserLine line;
    bool taken;
#ifdef KTW_USER_LINE_AVX512
    if (wide) {
        taken = ClassifyUserLine64(tx.quoting, t, available, line);
    } else
#endif
    {
        (void)wide;
        taken = ClassifyUserLine16(tx.quoting, t, available, line);
    }
    if (!taken) {
        return TEXT_LINE_NOT_TAKEN;
    }
    u32 end = line.length;
    if (end + 2 < available && t[end] == '\r' && t[end + 1] == '\n') {
        end += 2; // most lines end with CR LF
    }
    while (end < available && (t[end] == '\r' || t[end] == '\n' || t[end] == 0)) {
        ++end;
    }
    *consumed = end;
    UserBlock& b = static_cast<UserDocumentRead*>(r)->block;
    u32 result = PrepareBlock(b);
    if (result != 0) {
        return result;
    }
    UserEntryBegin(tx, b.user, t, line.equals);
    result = ReadLineOptions(tx, t, line, b);
    return result == 0 ? DeliverUser(tx, b) : result;
}

// Reads the user lines at the start of t[0..available) one after the other while they are
// lines of the one pass and read without a failure: the driver's readLine (several lines at
// a time, so that the driver's round per line is saved).
[[gnu::always_inline]] inline u32 ReadUserLines(bool wide, TEXT_TRANSFER& tx, void* r, const char* t, u32 available,
                                                 u32* consumed)
{
    u32 done = 0;
    for (;;) {
        u32 n = 0;
        u32 result = ReadUserLineWith(wide, tx, r, t + done, available - done, &n);
        if (result == TEXT_LINE_NOT_TAKEN) {
            *consumed = done;
            return done > 0 ? 0 : result;
        }
        done += n;
        if (result != 0 || done >= available) {
            *consumed = done;
            return result;
        }
    }
}

#ifdef KTW_USER_LINE_AVX512
// The line reader built for the processors of the wide scan, which all have these extensions.
[[gnu::target("avx2,bmi,bmi2,lzcnt,popcnt,avx512f,avx512bw,avx512vbmi2,pclmul")]] u32 ReadUserLinesWide(
    TEXT_TRANSFER& tx, void* r, const char* t, u32 available, u32* consumed)
{
    return ReadUserLines(true, tx, r, t, available, consumed);
}
#endif

// The driver's readLine for "[Users]" (any other section is left to the general reader).
u32 ReadUserLine(TEXT_TRANSFER& tx, void* r, u16 section, const char* t, u32 available, u32* consumed)
{
    if (section != USER_SECTION_USERS || !g_userLinesInOnePass) {
        return TEXT_LINE_NOT_TAKEN;
    }
#ifdef KTW_USER_LINE_AVX512
    if (g_userLinesWideScan && HasAvx512()) {
        return ReadUserLinesWide(tx, r, t, available, consumed);
    }
#endif
    return ReadUserLines(false, tx, r, t, available, consumed);
}

} // namespace

void UserReadInOnePass(bool on, bool widestScan)
{
    g_userLinesInOnePass = on;
#ifdef KTW_USER_LINE_AVX512
    g_userLinesWideScan = widestScan;
#else
    (void)widestScan;
#endif
}

u32 UserReadUser(TEXT_TRANSFER& tx, const char* key, const char* value)
{
    UserBlock block;
    return ReadUser(tx, block, key, value);
}

void UserReadOptions(TEXT_TRANSFER& tx, USER_LIST_RECORD* record, const char* key, const char* value,
                     const char* header)
{
    if (CfgKeyEqual(key, kUserKeywords[KW_DAYS]) == 0) {
        record->daysPWExpire = CfgParseNumber16(value);
    } else if (CfgKeyEqual(key, kUserKeywords[KW_ATTEMPTS]) == 0) {
        record->pwAttempts = CfgParseNumber16(value);
    } else if (CfgKeyEqual(key, kUserKeywords[KW_GRACE]) == 0) {
        record->graceLogins = CfgParseNumber16(value);
    } else if (CfgKeyEqual(key, kUserKeywords[KW_ARA]) == 0) {
        // The writer quotes a delimiter that the line rules would swallow ('|', a blank).
        char text[8];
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
    UserDocumentRead read{record, {}};
    TEXT_DOCUMENT_READER reader;
    reader.record = &read;
    reader.kept = &record->kept;
    reader.sectionId = UserSectionId;
    reader.dispatchKey = DispatchReadKey;
    reader.readLine = ReadUserLine;
    reader.initialSection = tx.documentKind == TEXT_KIND_USERS_3 ? USER_SECTION_USERS : 0;
    reader.continueOnInvalid = true;
    return TextParseDocument(tx, reader);
}

// ---------------------------------------------------------------------------------------
// Writers

u32 UserWriteVersion(TEXT_TRANSFER& tx)
{
    char number[8];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(tx.documentKind));
    return CfgWriteLine(tx, kUserKeywords[KW_FORMAT], number, kUserKeywords[KW_VERSION], TEXT_OBJECT_USER_LIST);
}

u32 UserWriteOptions(TEXT_TRANSFER& tx, const USER_LIST_RECORD* current, const USER_LIST_RECORD* baseline)
{
    const char* header = kUserKeywords[KW_OPTIONS];
    if (!baseline || baseline->pwAttempts != current->pwAttempts) {
        char number[8];
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(current->pwAttempts));
        u32 r = CfgWriteLine(tx, kUserKeywords[KW_ATTEMPTS], number, header, TEXT_OBJECT_USER_LIST);
        if (r != 0) {
            return r;
        }
        header = nullptr;
    }
    if (!baseline || baseline->araRoamingDelimiter != current->araRoamingDelimiter) {
        char one[2] = {current->araRoamingDelimiter, 0};
        char quoted[CfgQuotedSize(1)];
        int q = CfgQuoteValue(tx.quoting, one, 0, quoted, sizeof quoted);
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
    auto* options = static_cast<char*>(MLAllocFixed(capacity));
    if (!options) {
        return ML_ERR_NO_MEMORY;
    }
    char name[CfgQuotedSize(32)];
    const char* header = kUserKeywords[KW_USERS];
    u32 result = 0;
    while (result == 0) {
        VARIABLE_CONFIG_ITEM item{};
        item.dataTag = TAG_USER;
        u32 answer = tx.itemCallback(0, &item);
        if (answer != 0) {
            result = answer == ML_END_OF_LIST ? 0 : answer;
            break;
        }
        if (!tx.ToFile() && item.first) {
            result = item.version == TEXT_KIND_USERS_3 ? TextSinkDeleteObject(tx, "Users")
                                                       : TextSinkDeleteSection(tx, "Users");
            if (result != 0) {
                break;
            }
        }
        if (!item.record) {
            continue;
        }
        int f;
        while ((f = UserEntryFormat(tx, static_cast<const USER_ENTRY*>(item.record), name, options, capacity)) ==
               USER_FORMAT_NO_ROOM) {
            if (capacity > 0xFFFF - 256) {
                f = USER_FORMAT_UNWRITABLE;
                break;
            }
            auto* grown = static_cast<char*>(MLAllocFixed(static_cast<u16>(capacity + 256)));
            if (!grown) {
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
    if (tx.ToFile()) {
        r = UserWriteVersion(tx);
    }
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
        r = CfgFlushChunk(tx, TEXT_OBJECT_USER_LIST);
    }
    return r;
}
