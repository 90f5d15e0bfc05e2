// Stored passwords decoded into plain text and encoded from it.
#include "devices/core/userpassword.h"

#include <cstring>

#include "msglib/password.h"

namespace {

// Converts passwords between their stored forms and plain text, with the version number choosing
// the form in both directions. Decoding empties the result first and fills it only at the end, so
// an early return leaves it empty; the hex form goes through this digit helper, whose -1 ends the
// decoding. Encoding answers with a shared static buffer.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void CPasswordText::SetText(LPCSTR text)
{
    // The zeroed extra byte keeps the copy terminated when the text is cut at the limit.
    char plain[ML_PASSWORD_MAX + 1] = {};
    if (text)
        std::memcpy(plain, text, strnlen(text, ML_PASSWORD_MAX));
    m_Text = plain;
}

void DecodeUserPassword(LPCSTR encoded, u16 version, BOOL hex, CPasswordText& result)
{
    ASSERT(encoded != nullptr);
    // Emptied before encoded is read, so encoded must not point into this same result.
    result.SetText("");
    if (!encoded || !*encoded)
        return;
    char plain[ML_PASSWORD_MAX + 1] = {};
    switch (version) {
    case 1:
        TRACE("can't decode a VERSION_1 password\n");
        return;
    case 2: {
        // The scrambled bytes, at most 27 of them.
        u8 stored[ML_SCRAMBLED_TEXT_SIZE] = {};
        if (hex) {
            // An odd last digit is dropped: 5 digits give 2 bytes, and the rest of stored stays
            // zero.
            std::size_t bytes = std::strlen(encoded) / 2;
            if (bytes > sizeof stored)
                bytes = sizeof stored;
            for (std::size_t i = 0; i < bytes; ++i) {
                int high = HexValue(encoded[2 * i]), low = HexValue(encoded[2 * i + 1]);
                if (high < 0 || low < 0)
                    return; // not hex digits: no password of this form
                // The first digit is the high half: "4B" gives 4 << 4 | 11, which is 75.
                stored[i] = static_cast<u8>(high << 4 | low);
            }
        } else {
            std::memcpy(stored, encoded, sizeof stored); // the stored bytes, NULs and all
        }
        PasswordToPlain(VERSION_2, stored, plain, ML_PASSWORD_MAX);
        break;
    }
    default:
        // Versions 3 and 4 (and any later one) keep the scrambled text.
        PasswordToPlain(VERSION_3, encoded, plain, ML_PASSWORD_MAX);
        break;
    }
    result.SetText(plain);
}

const u8* EncodeUserPassword(LPCSTR plain, u16 version)
{
    static u8 buffer[28];
    // Cleared on each call so that no bytes of an earlier password remain behind a shorter one.
    std::memset(buffer, 0, sizeof buffer);
    u16 form = 0;
    switch (version) {
    case 1: form = VERSION_1; break;
    case 2: form = VERSION_2; break;
    case 3:
    case 4: form = VERSION_3; break;
    // Stricter than decoding: version 5 ends here, while DecodeUserPassword reads it as scrambled
    // text.
    default:
        TRACE("hit a bogus password version\n");
        ASSERT(FALSE);
        return buffer;
    }
    if (plain && *plain)
        PasswordEncode(form, plain, buffer);
    return buffer;
}
