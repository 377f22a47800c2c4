// WC_SCROLLBAR: arrows, a track and a thumb sized to the visible part. The bar reports what the
// user did to its owner (WM_VSCROLL / WM_HSCROLL) and moves only when the owner sets its position.
#pragma once

#include "pm/core/messages.h"
#include "pm/core/types.h"

namespace pm {

inline constexpr ULONG SBS_HORZ = 0x0000;
inline constexpr ULONG SBS_VERT = 0x0001;
inline constexpr ULONG SBS_THUMBSIZE = 0x0002;
inline constexpr ULONG SBS_AUTOTRACK = 0x0004;

// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_SCROLL_BAR_MESSAGES(X)                 \
    X(SBM_SETSCROLLBAR, 0x01a0, Short, TwoShorts) \
    X(SBM_SETPOS, 0x01a1, Short, None)            \
    X(SBM_QUERYPOS, 0x01a2, None, None)           \
    X(SBM_QUERYRANGE, 0x01a3, None, None)         \
    X(SBM_SETTHUMBSIZE, 0x01a6, TwoShorts, None)
PM_SCROLL_BAR_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

// High word of WM_VSCROLL / WM_HSCROLL mp2; the low word is the slider position.
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

// The thickness of a scroll bar in pixels (frames and list boxes lay theirs out with it).
inline constexpr LONG kScrollBarSize = 16;

MRESULT ScrollBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
