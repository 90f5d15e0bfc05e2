// The AppleTalk passwords of [LantoLan:AT] and [DialOut:AT]: the record holds them as plain
// text of at most 7 characters, the document carries them in the scrambled-text form, made
// with a fresh seed on every write.
#include <cstring>

#include "msglib/docs/cfgdoctables.h"
#include "msglib/password.h"

namespace cfgdoc {

u32 CfgFormatAtPassword(const char* plain, u16 width, char* text, std::size_t capacity)
{
    char password[ML_PASSWORD_MAX + 1] = {};
    std::size_t n = 0;
    while (n < width && n < ML_PASSWORD_MAX && plain[n] != '\0') {
        password[n] = plain[n];
        ++n;
    }
    if (n < width && n == ML_PASSWORD_MAX && plain[n] != '\0') {
        return ML_ERR_INVALID_DATA;
    }
    if (capacity < ML_SCRAMBLED_TEXT_SIZE || PasswordEncode(VERSION_3, password, text) != ML_SCRAMBLED_TEXT_SIZE) {
        return ML_ERR_INVALID_DATA;
    }
    return 0;
}

bool CfgReadAtPassword(const TEXT_TRANSFER& tx, char* field, u16 width, const char* value)
{
    char text[64];
    CfgCopyValue(tx.quoting, value, text, sizeof text - 1);
    if (std::strlen(text) != ML_SCRAMBLED_TEXT_SIZE - 1) {
        return false;
    }
    for (const char* p = text; *p; ++p) {
        if (Radix64Index(*p) < 0) {
            return false;
        }
    }
    char plain[ML_PASSWORD_MAX + 1] = {};
    u16 max = static_cast<u16>(width > 0 ? width - 1 : 0);
    PasswordToPlain(VERSION_3, text, plain, max);
    CfgSetText(field, width, plain);
    return true;
}

} // namespace cfgdoc
