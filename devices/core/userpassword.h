// Passwords as user lists and configurations store them, turned into the plain text a
// device logs in with and back: the stored form follows the user-list password version
// (1 the digest, 2 the scrambled bytes, 3 and 4 the scrambled text).
#pragma once
#include "msglib/mltypes.h"
#include "platform/ui/framework/framework.h"

// One password in plain text, at most 16 characters.
class CPasswordText {
public:
    CPasswordText() = default;
    CPasswordText(const CPasswordText& other) = default;
    CPasswordText& operator=(const CPasswordText& other) = default;
    ~CPasswordText() = default;

    const CString& Text() const { return m_Text; }
    void SetText(LPCSTR text);
    BOOL IsEmpty() const { return m_Text.IsEmpty(); }

private:
    CString m_Text;
};

// The plain text of a stored password of the given version. encoded must not be NULL. An
// empty text, a digest (version 1) and a text that is no password of its form give an empty
// result. Version 2 with hex: the stored bytes written as hex digits, two per byte (at most
// 27 bytes are read); without hex encoded points at the stored bytes themselves, 27 of them.
void DecodeUserPassword(LPCSTR encoded, u16 version, BOOL hex, CPasswordText& result);
// The stored form of a plain password for a version (1 the digest, 2 the scrambled bytes, 3
// and 4 the scrambled text), in one buffer of 28 bytes that the next call overwrites; zeroed
// for an empty text, a text too long for the form or an unknown version.
const u8* EncodeUserPassword(LPCSTR plain, u16 version);
