// CString: 8-bit text in code page 1252, compared and cased by platform/win/cp1252.h, with
// string-table loading, printf formatting and the %1/%2 inserts of AfxFormatString1/2.
#pragma once
#include "platform/ui/framework/object.h"

#include <string>

class CString {
public:
    CString() = default;
    CString(LPCSTR text) : s_(text ? text : "") {}
    CString(const std::string& text) : s_(text) {}
    CString(char c, int repeat = 1) : s_(static_cast<std::size_t>(repeat > 0 ? repeat : 0), c) {}
    CString(LPCSTR text, int length) : s_(text ? std::string(text, static_cast<std::size_t>(length)) : std::string()) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    BOOL IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    char GetAt(int i) const { return s_.at(static_cast<std::size_t>(i)); }
    void SetAt(int i, char c) { s_.at(static_cast<std::size_t>(i)) = c; }
    char operator[](int i) const { return GetAt(i); }
    operator LPCSTR() const { return s_.c_str(); }
    const std::string& str() const { return s_; }

    CString& operator=(LPCSTR text)
    {
        s_ = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& o)
    {
        s_ += o.s_;
        return *this;
    }
    CString& operator+=(LPCSTR o)
    {
        s_ += o ? o : "";
        return *this;
    }
    CString& operator+=(char c)
    {
        s_ += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, LPCSTR b) { return CString(a.s_ + (b ? b : "")); }
    friend CString operator+(LPCSTR a, const CString& b) { return CString((a ? a : "") + b.s_); }
    friend CString operator+(const CString& a, char c) { return CString(a.s_ + c); }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.s_ == (b ? b : ""); }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

    // Byte order compare (unsigned, as the system's lstrcmp of code-page text).
    int Compare(LPCSTR other) const;
    int CompareNoCase(LPCSTR other) const;
    void MakeUpper();
    void MakeLower();
    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first, int n = -1) const;
    int Find(char c) const;
    int Find(LPCSTR sub) const;
    int ReverseFind(char c) const;
    void TrimLeft();
    void TrimRight();
    CString SpanExcluding(LPCSTR set) const;

    // A buffer of at least minLength characters; ReleaseBuffer(-1) cuts at the NUL.
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    BOOL LoadString(UINT id);
    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    void Format(UINT formatId, ...);

private:
    std::string s_;
};

// Text with every "%1" replaced by a1 (and "%2" by a2); the format is a string-table entry.
void AfxFormatString1(CString& out, UINT id, LPCSTR a1);
void AfxFormatString2(CString& out, UINT id, LPCSTR a1, LPCSTR a2);
// The same over a given text.
CString AfxFormatStrings(LPCSTR format, LPCSTR a1, LPCSTR a2 = nullptr);
