// Basic value types of the window system: handles, message parameters, points and rectangles.
//
// Our process is 64-bit while the system's message parameters and window words are 32 bits wide.
// MPARAM and MRESULT therefore stay 32-bit values; a pointer put into one is kept in a side table
// and the parameter carries its token, so no pointer is ever truncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pm {

using BOOL = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// A window handle: slot index in the window table (low 16 bits) and the slot's generation (high
// 16 bits). Generations only grow and a slot whose generation is used up is retired, so the
// handle of a destroyed window never becomes valid again.
struct HWND {
    ULONG value = 0;

    constexpr HWND() = default;
    constexpr HWND(std::nullptr_t) {}
    constexpr explicit HWND(ULONG v) : value(v) {}

    constexpr USHORT index() const { return static_cast<USHORT>(value & 0xffffu); }
    constexpr USHORT generation() const { return static_cast<USHORT>(value >> 16); }
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(HWND, HWND) = default;
};

inline constexpr HWND NULLHANDLE{};
// The desktop and the object-window root are permanent windows in slots 1 and 2 (generation 1),
// so the constant compares equal to what WinQueryWindow(..., QW_PARENT) returns for a top window.
inline constexpr HWND HWND_DESKTOP{0x00010001u};
inline constexpr HWND HWND_OBJECT{0x00010002u};
// Z-order pseudo handles (generation 0: never a real window).
inline constexpr HWND HWND_TOP{3u};
inline constexpr HWND HWND_BOTTOM{4u};

using HAB = ULONG;
using HMQ = ULONG;
using HPOINTER = ULONG;

// A 32-bit message parameter. Built with the MPFROM* helpers; 0 / NULL mean "no parameter".
struct MPARAM {
    ULONG v = 0;

    constexpr MPARAM() = default;
    constexpr MPARAM(std::nullptr_t) {}
    constexpr explicit MPARAM(ULONG value) : v(value) {}
    constexpr explicit operator bool() const { return v != 0; }
    friend constexpr bool operator==(MPARAM, MPARAM) = default;
};

// A 32-bit message result.
struct MRESULT {
    ULONG v = 0;

    constexpr MRESULT() = default;
    constexpr MRESULT(std::nullptr_t) {}
    constexpr explicit MRESULT(ULONG value) : v(value) {}
    constexpr explicit operator bool() const { return v != 0; }
    friend constexpr bool operator==(MRESULT, MRESULT) = default;
};

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Side table of pointers carried in 32-bit parameters and window words. A pointer keeps its token
// for the life of the process (the same address always gets the same token); token 0 is null, and
// tokens have the top bit set, so a count or an id (below 2^31) never reads back as a pointer.
ULONG pointerToken(const void* p);
void* pointerFromToken(ULONG token);

constexpr MPARAM MPFROMSHORT(USHORT s) {
    return MPARAM{ULONG{s}};
}
constexpr MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
    return MPARAM{ULONG{lo} | (ULONG{hi} << 16)};
}
constexpr MPARAM MPFROMLONG(ULONG l) {
    return MPARAM{l};
}
constexpr MPARAM MPFROMCHAR(UCHAR c) {
    return MPARAM{ULONG{c}};
}
constexpr MPARAM MPFROMSH2CH(USHORT s, UCHAR c3, UCHAR c4) {
    return MPARAM{ULONG{s} | (ULONG{c3} << 16) | (ULONG{c4} << 24)};
}
constexpr MPARAM MPFROMHWND(HWND h) {
    return MPARAM{h.value};
}
inline MPARAM MPFROMP(const void* p) {
    return MPARAM{pointerToken(p)};
}
constexpr MPARAM MPVOID{};

constexpr USHORT SHORT1FROMMP(MPARAM mp) {
    return static_cast<USHORT>(mp.v & 0xffffu);
}
constexpr USHORT SHORT2FROMMP(MPARAM mp) {
    return static_cast<USHORT>(mp.v >> 16);
}
constexpr UCHAR CHAR1FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(mp.v & 0xffu);
}
constexpr UCHAR CHAR2FROMMP(MPARAM mp) {
    return static_cast<UCHAR>((mp.v >> 8) & 0xffu);
}
constexpr UCHAR CHAR3FROMMP(MPARAM mp) {
    return static_cast<UCHAR>((mp.v >> 16) & 0xffu);
}
constexpr UCHAR CHAR4FROMMP(MPARAM mp) {
    return static_cast<UCHAR>((mp.v >> 24) & 0xffu);
}
constexpr ULONG LONGFROMMP(MPARAM mp) {
    return mp.v;
}
constexpr HWND HWNDFROMMP(MPARAM mp) {
    return HWND{mp.v};
}
inline void* PVOIDFROMMP(MPARAM mp) {
    return pointerFromToken(mp.v);
}

constexpr MRESULT MRFROMSHORT(USHORT s) {
    return MRESULT{ULONG{s}};
}
constexpr MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) {
    return MRESULT{ULONG{lo} | (ULONG{hi} << 16)};
}
constexpr MRESULT MRFROMLONG(ULONG l) {
    return MRESULT{l};
}
inline MRESULT MRFROMP(const void* p) {
    return MRESULT{pointerToken(p)};
}
constexpr USHORT SHORT1FROMMR(MRESULT mr) {
    return static_cast<USHORT>(mr.v & 0xffffu);
}
constexpr USHORT SHORT2FROMMR(MRESULT mr) {
    return static_cast<USHORT>(mr.v >> 16);
}
constexpr ULONG LONGFROMMR(MRESULT mr) {
    return mr.v;
}
inline void* PVOIDFROMMR(MRESULT mr) {
    return pointerFromToken(mr.v);
}

struct POINTL {
    LONG x = 0;
    LONG y = 0;
    friend constexpr bool operator==(const POINTL&, const POINTL&) = default;
};

// Origin bottom-left, y up; exclusive at the right and the top.
struct RECTL {
    LONG xLeft = 0;
    LONG yBottom = 0;
    LONG xRight = 0;
    LONG yTop = 0;
    friend constexpr bool operator==(const RECTL&, const RECTL&) = default;
};

using PPOINTL = POINTL*;
using PRECTL = RECTL*;

// Window position record of WinQueryWindowPos / WinSetMultWindowPos.
struct SWP {
    ULONG fl = 0;
    LONG cy = 0;
    LONG cx = 0;
    LONG y = 0;
    LONG x = 0;
    HWND hwndInsertBehind;
    HWND hwnd;
};
using PSWP = SWP*;

// A posted message as WinGetMsg returns it.
struct QMSG {
    HWND hwnd;
    ULONG msg = 0;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time = 0;
    POINTL ptl;
};
using PQMSG = QMSG*;

}  // namespace pm

template <>
struct std::hash<pm::HWND> {
    std::size_t operator()(pm::HWND h) const noexcept { return std::hash<pm::ULONG>{}(h.value); }
};
