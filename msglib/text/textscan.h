// Scanning helper of the text codec (internal to the library): finds the next byte of a small
// set in a text, 16 bytes a step where the processor has SSE2 and byte by byte otherwise and
// for the last bytes of the text. The line reader and the user-line option reader use it to
// pass over the runs of ordinary characters between the bytes that they must look at.
#pragma once
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Letters a to z folded to capitals, every other byte as it is (only NUL folds to 0): the
// case-blind comparisons of keys, words and headers.
struct TextFoldTable {
    unsigned char c[256] = {};
    constexpr TextFoldTable()
    {
        for (int b = 0; b < 256; ++b) {
            c[b] = static_cast<unsigned char>((b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b);
        }
    }
};
inline constexpr TextFoldTable kTextFold;

// The first byte of [p, end) that equals one of Bytes; end when there is none. Never reads
// outside [p, end).
template <char... Bytes>
inline const char* TextFindAny(const char* p, const char* end)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))), ...);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return p + __builtin_ctz(mask);
        }
        p += 16;
    }
#endif
    while (p < end && !((*p == Bytes) || ...)) {
        ++p;
    }
    return p;
}
