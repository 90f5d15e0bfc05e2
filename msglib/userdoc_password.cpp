// Stand-in for the password conversions while the password module is not in the tree.
#include "msglib/userdoc_password.h"

#if KTW_PASSWORD_STANDIN
#include <cstring>

u16 PasswordEncodingSize(u16 form)
{
    switch (form) {
    case 1:
    case 2:
        return 16;
    case 3:
        return 19;
    case 4:
        return 27;
    default:
        return 0;
    }
}

void PasswordToPlain(u16 form, const void*, void* output, u16 n)
{
    std::memset(output, 0, n);
    if ((form == 3 || form == 4) && n > 0) {
        // Cannot be unscrambled here: report a non-empty password that cannot be converted.
        static_cast<char*>(output)[0] = '?';
    }
}

u16 PasswordConvert(u16 storedForm, u16 wantedForm, const void* stored, void* output)
{
    if (storedForm == wantedForm) {
        u16 n = PasswordEncodingSize(wantedForm);
        std::memcpy(output, stored, n);
        return n;
    }
    if (storedForm == 2) {
        std::memset(output, 0, 16);
    }
    return 0;
}
#endif
