// The caret (the system's "cursor"): one per desktop, owned by a window, drawn by the display.
#pragma once

#include "pm/core/types.h"

namespace pm {

inline constexpr ULONG CURSOR_SOLID = 0x0000u;
inline constexpr ULONG CURSOR_HALFTONE = 0x0001u;
inline constexpr ULONG CURSOR_FRAME = 0x0002u;
inline constexpr ULONG CURSOR_FLASH = 0x0004u;
inline constexpr ULONG CURSOR_SETPOS = 0x8000u;

// Creates (or replaces) the caret at x, y of the window, cx by cy pixels (cx 0: one border width,
// 1 pixel), clipped to prclClip (null: the window). It starts hidden. With CURSOR_SETPOS and a caret
// of the same window, only moves it.
BOOL WinCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fs, const RECTL* prclClip);
BOOL WinShowCursor(HWND hwnd, BOOL fShow);
BOOL WinDestroyCursor(HWND hwnd);

struct CURSORINFO {
    HWND hwnd;
    LONG x = 0;
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;
    ULONG fs = 0;
    RECTL rclClip;
};
using PCURSORINFO = CURSORINFO*;
BOOL WinQueryCursorInfo(HWND hwndDesktop, PCURSORINFO pCursorInfo);

// What the display draws: whether the caret shows now (exists, shown, its window visible), its
// rectangle on the screen after clipping, and its shape flags (CURSOR_FRAME, CURSOR_HALFTONE,
// CURSOR_FLASH — the display decides the blink phase; a headless screen shows it steadily).
struct CaretDrawState {
    bool shown = false;
    RECTL screenRect;
    ULONG fs = 0;
};
CaretDrawState caretDrawState();

}  // namespace pm
