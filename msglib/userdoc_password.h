// The password conversions the user-list document needs. They belong to the password module;
// until that module is part of the tree, a stand-in that can only copy a password that is
// already in the wanted form takes its place (every other conversion reports that it cannot
// be made, so such users are refused rather than written wrongly).
#pragma once
#include "msglib/mltypes.h"

#if __has_include("msglib/password.h")
#include "msglib/password.h"
#define KTW_PASSWORD_STANDIN 0
#else
#define KTW_PASSWORD_STANDIN 1
u16 PasswordEncodingSize(u16 form);
void PasswordToPlain(u16 form, const void* stored, void* output, u16 n);
u16 PasswordConvert(u16 storedForm, u16 wantedForm, const void* stored, void* output);
#endif
