// Basic types, handles and helpers of the Windows programming interface, sized for a
// 64-bit process: WPARAM, LPARAM and LRESULT can hold a pointer.
#pragma once
#include "platform/win/ticks.h"

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using COLORREF = DWORD;
using ATOM = WORD;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using HFILE = int;

#ifndef TRUE
// The test is on TRUE alone, so a header that defined TRUE earlier must have defined FALSE too.
#define TRUE 1
#define FALSE 0
#endif

// Each handle is a pointer to a struct of its own, so the compiler rejects an HFONT passed where
// an HWND is wanted. HGLOBAL and HGDIOBJ are plain void pointers and lack that check.
#define KTW_DECLARE_HANDLE(name) \
    struct name##__ {            \
        int unused;              \
    };                           \
    using name = name##__*
KTW_DECLARE_HANDLE(HWND);
KTW_DECLARE_HANDLE(HINSTANCE);
KTW_DECLARE_HANDLE(HMENU);
KTW_DECLARE_HANDLE(HACCEL);
KTW_DECLARE_HANDLE(HDC);
KTW_DECLARE_HANDLE(HFONT);
KTW_DECLARE_HANDLE(HICON);
KTW_DECLARE_HANDLE(HCURSOR);
KTW_DECLARE_HANDLE(HBRUSH);
KTW_DECLARE_HANDLE(HKEY);
using HANDLE = void*;
using HGLOBAL = HANDLE;
using HGDIOBJ = void*;
using HMODULE = HINSTANCE;

// Bits above the low 32 are ignored by both halves: 0x12345678 gives LOWORD 0x5678 and HIWORD
// 0x1234.
inline constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Both work on the low word: 0x0A03 gives LOBYTE 3 and HIBYTE 10.
inline constexpr BYTE LOBYTE(std::uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
inline constexpr BYTE HIBYTE(std::uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The high word is widened before the shift, since a WORD would be promoted to a signed int and
// could shift into its sign bit.
inline constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
// The value passes through an unsigned DWORD, so the upper half of a 64-bit LPARAM is zero. A
// negative coordinate such as -1 is stored as 0xFFFF and needs a cast to SHORT when read back.
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
// Red is the lowest byte and blue the highest used: RGB(1, 2, 3) is 0x030201.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Resource names: a small integer in place of a name pointer.
inline LPCSTR MAKEINTRESOURCE(UINT id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id & 0xFFFF)); }
// True for addresses below 0x10000. A null pointer passes as well, so a caller that treats null
// differently must test for it first.
inline bool IS_INTRESOURCE(LPCSTR p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

#define MAX_PATH 260
