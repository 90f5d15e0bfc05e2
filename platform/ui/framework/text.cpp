// CString over CP1252 bytes.
#include "platform/ui/framework/text.h"

#include "platform/ui/framework/ids.h"
#include "platform/win/cp1252.h"

#include <cstdarg>
#include <cstring>

// Carries out CString's operations on one std::string of single-byte text, taking case rules from
// the 1252 functions. Positions and lengths count bytes, and a null text argument is treated as
// empty. Formatting by id loads the text through LoadString, which tries ktw::FindString before
// the framework's own prompts, and then uses it as a printf format or as a pattern with %1 and %2.
int CString::Compare(LPCSTR other) const
{
    int r = std::strcmp(s_.c_str(), other ? other : ""); // strcmp compares as unsigned char
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCSTR other) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(s_.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(other ? other : "");
    for (;; ++a, ++b) {
        // Both sides are folded first, so '_' (0x5F) sorts before 'A', which folds to 0x61, while
        // Compare puts it after (0x41).
        unsigned char x = ktw::FoldCase1252(*a), y = ktw::FoldCase1252(*b);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (!x) {
            return 0;
        }
    }
}

void CString::MakeUpper()
{
    for (char& c : s_) {
        c = static_cast<char>(ktw::UpperCase1252(static_cast<unsigned char>(c)));
    }
}

void CString::MakeLower()
{
    for (char& c : s_) {
        c = static_cast<char>(ktw::FoldCase1252(static_cast<unsigned char>(c)));
    }
}

CString CString::Left(int n) const { return CString(s_.substr(0, static_cast<std::size_t>(std::max(0, n)))); }

CString CString::Right(int n) const
{
    // Without the upper limit, asking for 5 of 3 characters would make the subtraction wrap and
    // substr throw.
    n = std::max(0, std::min(n, GetLength()));
    return CString(s_.substr(s_.size() - static_cast<std::size_t>(n)));
}

CString CString::Mid(int first, int n) const
{
    first = std::max(0, first);
    // substr throws when the start lies past the end, so that case returns early. Mid(2, 3) of
    // "abcdef" is "cde"; a negative n takes the rest.
    if (first >= GetLength()) {
        return CString();
    }
    return CString(s_.substr(static_cast<std::size_t>(first), n < 0 ? std::string::npos : static_cast<std::size_t>(n)));
}

int CString::Find(char c) const
{
    auto p = s_.find(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCSTR sub) const
{
    auto p = s_.find(sub ? sub : "");
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const
{
    auto p = s_.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

void CString::TrimLeft()
{
    std::size_t i = 0;
    while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\r' || s_[i] == '\n')) {
        ++i;
    }
    s_.erase(0, i);
}

void CString::TrimRight()
{
    while (!s_.empty() && (s_.back() == ' ' || s_.back() == '\t' || s_.back() == '\r' || s_.back() == '\n')) {
        s_.pop_back();
    }
}

CString CString::SpanExcluding(LPCSTR set) const
{
    // When no character of the set occurs, p is npos and the whole text is kept.
    std::size_t p = s_.find_first_of(set ? set : "");
    return CString(s_.substr(0, p));
}

LPSTR CString::GetBuffer(int minLength)
{
    // The buffer only grows here, padded with NULs. The length stays enlarged until ReleaseBuffer
    // sets it.
    if (minLength > GetLength()) {
        s_.resize(static_cast<std::size_t>(minLength));
    }
    return s_.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        // The string's own size is still that of the buffer, so the NUL gives the real length:
        // after GetBuffer(260) and 5 characters written, 260 becomes 5.
        newLength = static_cast<int>(std::strlen(s_.c_str()));
    }
    s_.resize(static_cast<std::size_t>(newLength));
}

BOOL CString::LoadString(UINT id)
{
    std::string text;
    if (!ktw::FindString(nullptr, id, text)) {
        LPCSTR own = AfxFrameworkString(id);
        // An id found nowhere empties the string, so the earlier text does not survive a failed
        // load.
        s_ = own ? own : "";
        return own != nullptr;
    }
    s_ = text;
    return TRUE;
}

namespace {
std::string VFormat(LPCSTR format, va_list args)
{
    // Measuring uses up an argument list, so it runs on a copy and leaves args for the real pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        return {};
    }
    // The extra byte takes the terminating NUL and is dropped afterwards: "%d" with 42 gives n =
    // 2, a buffer of 3 and a result of 2.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}
} // namespace

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    s_ = VFormat(format ? format : "", args);
    va_end(args);
}

void CString::Format(UINT formatId, ...)
{
    CString f;
    f.LoadString(formatId);
    va_list args;
    va_start(args, formatId);
    s_ = VFormat(f, args);
    va_end(args);
}

CString AfxFormatStrings(LPCSTR format, LPCSTR a1, LPCSTR a2)
{
    std::string out;
    for (const char* p = format ? format : ""; *p; ++p) {
        // Inserted text is not scanned again, so a "%2" inside a1 stays as it is. A null insert
        // removes its mark, and other percent signs are copied.
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            LPCSTR a = p[1] == '1' ? a1 : a2;
            out += a ? a : "";
            ++p;
        } else {
            out += *p;
        }
    }
    return CString(out);
}

void AfxFormatString1(CString& out, UINT id, LPCSTR a1)
{
    CString f;
    f.LoadString(id);
    out = AfxFormatStrings(f, a1);
}

void AfxFormatString2(CString& out, UINT id, LPCSTR a1, LPCSTR a2)
{
    CString f;
    f.LoadString(id);
    // The result is complete before out changes, so a1 and a2 may point into out's old text.
    out = AfxFormatStrings(f, a1, a2);
}
