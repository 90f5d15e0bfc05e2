/*
 * Converts passwords between plain text and three stored forms: an MD4 digest, a seeded XOR
 * scramble, and that scramble written as radix-64 text. PasswordConvert goes through plain text,
 * using PasswordToPlain to read the old form and PasswordEncode to write the new one; the digest
 * has no way back. The scramble is its own inverse, so each scrambled record carries its seed in
 * front, high byte first. The same scramble packs a user name and password into a credentials
 * block. Seeds come from one replaceable source shared by the whole module.
 */
#include "msglib/password.h"

#include <cstring>
#include <random>

#include "msglib/core/texthelpers.h"
#include "msglib/mlconstants.h"

namespace {

// Clears a work area that held a secret; the compiler may not drop it.
u16 DefaultSeed()
{
    // The generator is seeded once, on the first call, and keeps its state between calls. The mask
    // limits a seed to 0 through 32767.
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<u16>(generator() & 0x7FFF);
}

ML_SEED_SOURCE g_seedSource = DefaultSeed;

// strlen limited to max; returns max + 1 when no NUL lies within max + 1 bytes.
std::size_t BoundedLength(const char* s, std::size_t max)
{
    std::size_t n = 0;
    // The limit is tested before the byte, so nothing beyond s[max] is read. With max 3, "abcd"
    // stops at n = 4, which callers take as too long.
    while (n <= max && s[n]) {
        ++n;
    }
    return n;
}

bool AllZero(const void* p, std::size_t n)
{
    const u8* b = static_cast<const u8*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i]) {
            return false;
        }
    }
    return true;
}

// Inverse of the alphabet, built once.
struct Radix64Table {
    signed char value[256];
    Radix64Table()
    {
        // Filling with -1 makes every character outside the alphabet decode to a negative index,
        // which Radix64Decode takes as an error.
        std::memset(value, -1, sizeof value);
        for (int i = 0; i < 64; ++i) {
            value[static_cast<u8>(ML_RADIX64_ALPHABET[i])] = static_cast<signed char>(i);
        }
    }
};
const Radix64Table g_radix64;

} // namespace

ML_SEED_SOURCE MLSetSeedSource(ML_SEED_SOURCE source)
{
    ML_SEED_SOURCE previous = g_seedSource;
    // Null restores the built-in source, so g_seedSource can be called without a test. The
    // previous source is returned so that a caller can put it back.
    g_seedSource = source ? source : DefaultSeed;
    return previous;
}

u16 MLDrawSeed() { return static_cast<u16>(g_seedSource() & 0x7FFF); }

// XORs each byte with a key that depends only on the seed and the position, so a second pass with
// the same seed restores the input. A source shorter than the output is repeated: 3 bytes into 5
// are taken as 0, 1, 2, 0, 1. An empty source counts as zero bytes.
void MLScramble(const void* source, u16 sourceLength, void* output, u16 outputLength, u16 seed)
{
    const u8* s = static_cast<const u8*>(source);
    u8* o = static_cast<u8*>(output);
    for (u16 i = 0; i < outputLength; ++i) {
        u8 b = sourceLength ? s[i % sourceLength] : 0;
        u16 k = static_cast<u16>(seed + i);
        o[i] = static_cast<u8>(b ^ ML_MIX_TABLE1[k % 31] ^ ML_MIX_TABLE2[i % 17]);
    }
}

// The cast keeps characters above 127 from becoming negative indexes where char is signed.
int Radix64Index(char c) { return g_radix64.value[static_cast<u8>(c)]; }

// Writes no padding characters: one leftover byte becomes two characters, two become three. The
// buffer needs one more byte for the NUL, which the returned length leaves out.
u16 Radix64Encode(const void* bytes, char* text, u16 n)
{
    const u8* b = static_cast<const u8*>(bytes);
    u16 out = 0;
    u16 i = 0;
    // Three bytes make four 6-bit indexes: 0x4D 0x61 0x6E gives 19, 22, 5, 46.
    for (; i + 3 <= n; i += 3) {
        text[out++] = ML_RADIX64_ALPHABET[b[i] >> 2];
        text[out++] = ML_RADIX64_ALPHABET[((b[i] & 3) << 4) | (b[i + 1] >> 4)];
        text[out++] = ML_RADIX64_ALPHABET[((b[i + 1] & 0x0F) << 2) | (b[i + 2] >> 6)];
        text[out++] = ML_RADIX64_ALPHABET[b[i + 2] & 0x3F];
    }
    if (n - i == 1) {
        text[out++] = ML_RADIX64_ALPHABET[b[i] >> 2];
        text[out++] = ML_RADIX64_ALPHABET[(b[i] & 3) << 4];
    } else if (n - i == 2) {
        text[out++] = ML_RADIX64_ALPHABET[b[i] >> 2];
        text[out++] = ML_RADIX64_ALPHABET[((b[i] & 3) << 4) | (b[i + 1] >> 4)];
        text[out++] = ML_RADIX64_ALPHABET[(b[i + 1] & 0x0F) << 2];
    }
    text[out] = '\0';
    return out;
}

// Returns the number of bytes written, or -1 at the first character outside the alphabet; bytes
// decoded before that stay in the output.
int Radix64Decode(const char* text, void* bytes, u16 n)
{
    u8* b = static_cast<u8*>(bytes);
    int out = 0;
    u16 i = 0;
    while (i < n) {
        u16 group = static_cast<u16>(n - i < 4 ? n - i : 4);
        if (group == 1) {
            break; // a single character left over carries no whole byte
        }
        int v[4] = {0, 0, 0, 0};
        for (u16 k = 0; k < group; ++k) {
            v[k] = Radix64Index(text[i + k]);
            if (v[k] < 0) {
                return -1;
            }
        }
        // A group of two yields one byte, and the low four bits of its second character are
        // dropped without a test.
        b[out++] = static_cast<u8>((v[0] << 2) | (v[1] >> 4));
        if (group >= 3) {
            b[out++] = static_cast<u8>(((v[1] & 0x0F) << 4) | (v[2] >> 2));
        }
        if (group == 4) {
            b[out++] = static_cast<u8>(((v[2] & 3) << 6) | v[3]);
        }
        i = static_cast<u16>(i + group);
    }
    return out;
}

u16 PasswordMd4(const char* password, u8* out)
{
    std::size_t n = BoundedLength(password, ML_DIGEST_PASSWORD_MAX);
    if (n > ML_DIGEST_PASSWORD_MAX) {
        std::memset(out, 0, 16);
        return 0;
    }
    u8 block[64] = {};
    std::memcpy(block, password, n);
    // The result is not tested, which holds only while ML_DIGEST_PASSWORD_MAX stays below the 56
    // bytes that Md4Block refuses.
    Md4Block(block, static_cast<u16>(n));
    std::memcpy(out, block, 16);
    TextWipe(block, sizeof block);
    return 16;
}

// Fills n + 3 bytes: the seed, then n + 1 scrambled bytes. The terminating NUL is scrambled too,
// so with n = 16 the password "abc" is repeated as a, b, c, NUL across 17 bytes and the reader can
// stop at the first NUL. A password longer than n gives zeros and a result of 0.
u16 PasswordScramble(const char* password, u8* out, u16 n)
{
    std::size_t len = BoundedLength(password, n);
    if (len > n) {
        std::memset(out, 0, n + 3u);
        return 0;
    }
    u16 seed = MLDrawSeed();
    out[0] = static_cast<u8>(seed >> 8);
    out[1] = static_cast<u8>(seed);
    MLScramble(password, static_cast<u16>(len + 1), out + 2, static_cast<u16>(n + 1), seed);
    return static_cast<u16>(n + 3);
}

void PasswordUnscramble(const u8* stored, u8* out, u16 n)
{
    u16 seed = static_cast<u16>((stored[0] << 8) | stored[1]);
    MLScramble(stored + 2, static_cast<u16>(n + 1), out, static_cast<u16>(n + 1), seed);
}

void PasswordToPlain(u16 form, const void* stored, char* out, u16 n)
{
    // Clearing first means that an unknown form, damaged text or a missing password all leave an
    // empty string. The buffer must hold n + 1 bytes.
    std::memset(out, 0, n + 1u);
    u8 scrambled[ML_SCRAMBLED_SIZE] = {};
    if (form == VERSION_2) {
        std::memcpy(scrambled, stored, sizeof scrambled);
    } else if (form == VERSION_3) {
        const char* text = static_cast<const char*>(stored);
        // The text must end after exactly 26 characters, which decode to 6 * 3 + 1 = 19 bytes.
        if (BoundedLength(text, 26) != 26 || Radix64Decode(text, scrambled, 26) != ML_SCRAMBLED_SIZE) {
            return;
        }
    } else {
        return;
    }
    // Unscrambling zeros would produce key bytes that look like a password, so this test must come
    // first.
    if (AllZero(scrambled, sizeof scrambled)) {
        return; // no password
    }
    u8 plain[ML_SCRAMBLED_SIZE - 2];
    PasswordUnscramble(scrambled, plain, ML_PASSWORD_MAX);
    // Damaged data may contain no NUL, so the loop is also bounded by the size of plain.
    for (u16 i = 0; i < n && i < sizeof plain && plain[i]; ++i) {
        out[i] = static_cast<char>(plain[i]);
    }
    TextWipe(plain, sizeof plain);
    TextWipe(scrambled, sizeof scrambled);
}

u16 PasswordEncode(u16 form, const char* plain, void* out)
{
    if (form == VERSION_1) {
        return PasswordMd4(plain, static_cast<u8*>(out));
    }
    if (form == VERSION_2) {
        return PasswordScramble(plain, static_cast<u8*>(out), ML_PASSWORD_MAX);
    }
    if (form == VERSION_3) {
        u8 work[ML_SCRAMBLED_SIZE];
        if (!PasswordScramble(plain, work, ML_PASSWORD_MAX)) {
            std::memset(out, 0, ML_SCRAMBLED_TEXT_SIZE);
            return 0;
        }
        Radix64Encode(work, static_cast<char*>(out), sizeof work);
        TextWipe(work, sizeof work);
        return ML_SCRAMBLED_TEXT_SIZE;
    }
    return 0;
}

u16 PasswordConvert(u16 from, u16 to, const void* stored, void* out)
{
    // Equal forms are copied as stored, which is the only way a digest can pass through.
    if (from == to) {
        u16 size = PasswordEncodingSize(to);
        std::memcpy(out, stored, size);
        return size;
    }
    if (from == VERSION_1) {
        std::memset(out, 0, 16);
        return 0;
    }
    char plain[ML_SCRAMBLED_TEXT_SIZE] = {};
    if (from == ML_PASSWORD_PLAIN) {
        const char* s = static_cast<const char*>(stored);
        // Stops at ML_PASSWORD_MAX because a full-length plain field need not be terminated; the
        // zeroed buffer supplies the NUL.
        for (u16 i = 0; i < ML_PASSWORD_MAX && s[i]; ++i) {
            plain[i] = s[i];
        }
    } else if (from == VERSION_2 || from == VERSION_3) {
        PasswordToPlain(from, stored, plain, ML_PASSWORD_MAX);
    }
    u16 result = 0;
    // An empty password is stored as zeros and reported as 0, which PasswordToPlain reads back as
    // no password.
    if (plain[0] == '\0') {
        std::memset(out, 0, PasswordEncodingSize(to));
    } else {
        result = PasswordEncode(to, plain, out);
    }
    TextWipe(plain, sizeof plain);
    return result;
}

u16 PasswordEncodingSize(u16 form)
{
    switch (form) {
    case ML_PASSWORD_PLAIN:
    case VERSION_1:
        return 16;
    case VERSION_2:
        return ML_SCRAMBLED_SIZE;
    case VERSION_3:
        return ML_SCRAMBLED_TEXT_SIZE;
    default:
        return 0;
    }
}

u16 PasswordVersionToEncoding(u16 version)
{
    return version == 1 ? VERSION_1 : version == 2 ? VERSION_2 : VERSION_3;
}

u32 MLBuildCredentials(ML_CREDENTIALS* block, const char* user, const char* password)
{
    // A refused call leaves a zero marker, which MLUnpackCredentials rejects.
    std::memset(block, 0, sizeof *block);
    if (!user) {
        user = "";
    }
    if (!password) {
        password = "";
    }
    std::size_t u = BoundedLength(user, ML_CREDENTIAL_TEXT_MAX);
    std::size_t p = BoundedLength(password, ML_CREDENTIAL_TEXT_MAX);
    // Each length is at most ML_CREDENTIAL_TEXT_MAX + 1, so the sum cannot wrap even for very long
    // input.
    if (u + p > ML_CREDENTIAL_TEXT_MAX) {
        return ML_ERR_INVALID_DATA;
    }
    u8 text[sizeof block->scrambled] = {};
    std::memcpy(text, user, u);
    std::memcpy(text + u + 1, password, p);
    u16 seed = MLDrawSeed();
    block->marker = 1;
    block->seed[0] = static_cast<u8>(seed >> 8);
    block->seed[1] = static_cast<u8>(seed);
    // The length counts both NULs: "ab" and "c" give the 5 bytes a, b, NUL, c, NUL, which are then
    // repeated to fill the field.
    MLScramble(text, static_cast<u16>(u + p + 2), block->scrambled, sizeof block->scrambled, seed);
    TextWipe(text, sizeof text);
    return 0;
}

u32 MLUnpackCredentials(const void* block, char* user, u16 userSize, char* password, u16 passwordSize)
{
    // Both outputs are cleared before any check, so a rejected block never leaves old text behind.
    if (user && userSize) {
        std::memset(user, 0, userSize);
    }
    if (password && passwordSize) {
        std::memset(password, 0, passwordSize);
    }
    const auto* b = static_cast<const ML_CREDENTIALS*>(block);
    if (!b || b->marker != 1 || !user || !password) {
        return ML_ERR_INVALID_DATA;
    }
    u8 text[sizeof b->scrambled];
    u16 seed = static_cast<u16>((b->seed[0] << 8) | b->seed[1]);
    MLScramble(b->scrambled, sizeof text, text, sizeof text, seed);
    // The first NUL ends the user name and the second ends the password; whatever follows is
    // repetition and is ignored.
    const u8* nul1 = static_cast<const u8*>(std::memchr(text, 0, sizeof text));
    const u8* nul2 = nul1 ? static_cast<const u8*>(std::memchr(nul1 + 1, 0, sizeof text - (nul1 + 1 - text))) : nullptr;
    std::size_t u = nul1 ? static_cast<std::size_t>(nul1 - text) : 0;
    std::size_t p = nul2 ? static_cast<std::size_t>(nul2 - nul1 - 1) : 0;
    u32 result = ML_ERR_INVALID_DATA;
    // The strict comparisons keep one cleared byte behind each text as its terminator. If either
    // text does not fit, neither is copied.
    if (nul2 && u < userSize && p < passwordSize) {
        std::memcpy(user, text, u);
        std::memcpy(password, nul1 + 1, p);
        result = 0;
    }
    TextWipe(text, sizeof text);
    return result;
}
