// Password forms, the scrambler with its radix-64 text form, and the 69-byte credential block.
//
// The mixing tables and the alphabet are those of data/msglib-constants.ini (generated into
// msglib/mlconstants.h); every party that reads or writes these forms uses the same file.
//
// MLScramble (the primitive under every scrambled form), for output position i = 0, 1, ...:
//   out[i] = src[i mod srcLen] ^ MixTable1[(u16)(seed + i) mod 31] ^ MixTable2[i mod 17]
// With srcLen equal to the output length it is its own inverse.
//
// VERSION_2, the scrambled form (19 bytes), for a password P of len <= 16 characters:
//   [0]    seed high byte        seed: pseudo-random, 0 to 32767
//   [1]    seed low byte
//   [2+i]  i = 0..16: (P NUL)[i mod (len + 1)] ^ MixTable1[(seed + i) mod 31] ^ MixTable2[i mod 17]
// Read back: the same XOR over the 17 bytes gives P NUL (repeated); the password ends at the
// first NUL.
//
// VERSION_3, the scrambled text (27 bytes): Radix64Encode of the 19 VERSION_2 bytes, 26
// characters and a NUL. Radix-64 packing, for each group of three bytes b0 b1 b2:
//   c0 = b0 >> 2, c1 = (b0 & 3) << 4 | b1 >> 4, c2 = (b1 & 15) << 2 | b2 >> 6, c3 = b2 & 63
// each value written as Alphabet[value]; a last group of one byte gives c0 c1 (b1 = 0), of two
// bytes c0 c1 c2 (b2 = 0); no filler character. 19 bytes = 6 groups + 1 byte = 26 characters.
// A VERSION_3 text is read only when it has exactly 26 characters, all of the alphabet.
//
// ML_CREDENTIALS, the credential block (69 bytes, sent whole as the SNMP community):
//   [0]       1 (a community whose first byte is not 1 is a text community)
//   [1..2]    seed, big-endian, pseudo-random 0 to 32767
//   [3..68]   MLScramble(T, L, out, 66, seed) where T = user NUL password NUL and
//             L = strlen(user) + strlen(password) + 2 <= 66; T repeats cyclically over the
//             66 bytes. Read back: MLScramble of the 66 bytes with srcLen 66 and the seed; the
//             user is the text up to the first NUL, the password the text after it up to the
//             next NUL.
//
// VERSION_1, the digest (16 bytes): MD4 of the password's characters (at most 55).
//
// Examples with the values of data/msglib-constants.ini (the tests check them):
//   VERSION_2 of "abc", seed 0x1234:  12 34 C7 9E C9 CD FD ED 00 EE F3 DA AC 6E 12 79 87 A1 D7
//   VERSION_3 of the same:            "EjTHnsnN_e0A7vParG4SeYeh1w"
//   credential block of "root" and "secret", seed 0x7FFF:
//     01 7F FF 02 7B 77 E2 A7 00 2F 4E 18 6A B3 3F A2 B6 37 FD D1 D1 26 81 8B E6 31 93 7A B6 53
//     81 A1 C6 3C B3 CF AD B5 89 4D B9 6A 60 37 99 48 93 89 14 CD EB 70 85 5D DA AD 7A 6A 43 D5
//     61 AC B3 E7 14 96 F9 F2 12
#pragma once
#include "msglib/mltypes.h"
#include "msglib/md4.h"

// The stored forms of a password (USER_ENTRY.passwordEncoding).
enum ML_PASSWORD_ENCODING : u16 {
    ML_PASSWORD_PLAIN = 1, // 16 bytes: the text
    VERSION_1 = 2,         // 16 bytes: MD4 digest
    VERSION_2 = 3,         // 19 bytes: seed and scrambled bytes
    VERSION_3 = 4,         // 27 bytes: scrambled text and NUL
};

enum : u16 {
    ML_PASSWORD_MAX = 16,      // characters of a password in the scrambled forms
    ML_DIGEST_PASSWORD_MAX = 55, // characters of a digested password (one MD4 block)
    ML_SCRAMBLED_SIZE = 19,
    ML_SCRAMBLED_TEXT_SIZE = 27,
    ML_CREDENTIAL_TEXT_MAX = 64, // user name and password together
};

#pragma pack(push, 1)
struct ML_CREDENTIALS {
    u8 marker;         // 1
    u8 seed[2];        // big-endian
    u8 scrambled[66];
};
#pragma pack(pop)
static_assert(sizeof(ML_CREDENTIALS) == ML_CREDENTIALS_SIZE);

// The source of the scrambler's seeds. A test may install its own; null restores the
// default (a pseudo-random generator seeded from the system). Returns the previous source.
using ML_SEED_SOURCE = u16 (*)();
ML_SEED_SOURCE MLSetSeedSource(ML_SEED_SOURCE source);
// A seed of 0 to 32767 from the current source.
u16 MLDrawSeed();

// The keyed scramble above. A source length of 0 takes the source as zero bytes.
void MLScramble(const void* source, u16 sourceLength, void* output, u16 outputLength, u16 seed);

// Position of c in the alphabet, or -1.
int Radix64Index(char c);
// Writes the characters of n bytes and a NUL; returns the number of characters.
u16 Radix64Encode(const void* bytes, char* text, u16 n);
// Reads n characters; returns the number of bytes written, or -1 as soon as a character is
// not in the alphabet. A single character left over at the end is ignored.
int Radix64Decode(const char* text, void* bytes, u16 n);

// MD4 of the password's characters into out (16 bytes). Returns 16, or 0 for a password of
// more than 55 characters (out zeroed).
u16 PasswordMd4(const char* password, u8* out);
// Seed (big-endian) and the password with its NUL scrambled over n + 1 bytes: n + 3 bytes
// written. Returns n + 3, or 0 for a password longer than n characters (the n + 3 bytes
// zeroed).
u16 PasswordScramble(const char* password, u8* out, u16 n);
// The n + 1 bytes behind the seed of a scrambled form, unscrambled into out.
void PasswordUnscramble(const u8* stored, u8* out, u16 n);
// The plain text of a VERSION_2 or VERSION_3 form into out, which holds n + 1 bytes: the
// password up to its NUL, at most n characters, then zeros. Any other form, a VERSION_3 text
// that is not 26 alphabet characters, and a stored form of all zero bytes (no password) give
// n + 1 zero bytes. At most the 17 scrambled bytes of the form are read.
void PasswordToPlain(u16 form, const void* stored, char* out, u16 n);
// The stored form of a plain password into out (PasswordEncodingSize(form) bytes). Form 2:
// returns 16. Form 3: returns 19. Form 4: returns 27 (26 characters and a NUL). A
// password too long for the form (55 for form 2, 16 for forms 3 and 4) is refused: out is
// zeroed and 0 returned. Any other form: nothing written, 0.
u16 PasswordEncode(u16 form, const char* plain, void* out);
// Converts a stored password from one form into another through its plain text. The same
// form is copied (PasswordEncodingSize bytes). A digest cannot be converted: 16 zero bytes,
// 0. An empty plain text zeroes the output (PasswordEncodingSize(to) bytes) and returns 0.
// Otherwise the result of PasswordEncode.
u16 PasswordConvert(u16 from, u16 to, const void* stored, void* out);
// 1 and 2: 16; 3: 19; 4: 27; any other: 0.
u16 PasswordEncodingSize(u16 form);
// User-list password version 1 -> 2 (digest), 2 -> 3 (scrambled), any other -> 4 (text).
u16 PasswordVersionToEncoding(u16 version);

// Builds the credential block of a user and a password with a fresh seed. Returns 0, or
// ML_ERR_INVALID_DATA (block zeroed) when both texts together exceed 64 characters.
u32 MLBuildCredentials(ML_CREDENTIALS* block, const char* user, const char* password);
// Unpacks a credential block into user (userSize bytes) and password (passwordSize bytes),
// each NUL-terminated. Returns 0, or ML_ERR_INVALID_DATA (both outputs zeroed) when the first
// byte is not 1, a NUL is missing, or a text does not fit its output.
u32 MLUnpackCredentials(const void* block, char* user, u16 userSize, char* password, u16 passwordSize);
