// Invalid areas of windows and what may be drawn: the update regions WM_PAINT repairs, the
// visible region of a window on the screen, and scrolling a window's contents.
#pragma once

#include <functional>

#include "pm/core/region.h"
#include "pm/core/types.h"

namespace pm {

// Adds to the window's update region (null rectangle: the whole window). Descendants are
// invalidated too when fIncludeDescendants is set or the window lacks WS_CLIPCHILDREN.
// Invisible windows collect nothing.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeDescendants);
BOOL WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeDescendants);
// Removes from the update region (null rectangle: all of it).
BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeDescendants);
// The bounding rectangle of the update region; TRUE when it is not empty.
BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
inline constexpr LONG RGN_ERROR = 0;
inline constexpr LONG RGN_NULL = 1;
inline constexpr LONG RGN_RECT = 2;
inline constexpr LONG RGN_COMPLEX = 3;
// Sends WM_PAINT at once to the window and each of its invalid descendants, back to front.
BOOL WinUpdateWindow(HWND hwnd);

// The update region in the window's own coordinates (empty for an invalid handle).
const Region& updateRegion(HWND hwnd);
// What of the window shows on the screen, in screen coordinates: its rectangle clipped by every
// ancestor, minus the siblings above it and above each ancestor, minus its own children when it has
// WS_CLIPCHILDREN (or when clipChildren is forced). Empty when it or an ancestor is hidden.
Region visibleRegion(HWND hwnd, bool forceClipChildren = false);

// Scrolls the contents of prclScroll (null: the whole window) by dx, dy and invalidates what is
// uncovered (SW_INVALIDATERGN) or reports it in hrgnUpdate / prclUpdate.
inline constexpr ULONG SW_SCROLLCHILDREN = 0x0001u;
inline constexpr ULONG SW_INVALIDATERGN = 0x0002u;
LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* prclScroll, const RECTL* prclClip,
                     HRGN hrgnUpdate, PRECTL prclUpdate, ULONG fs);

// Copies the pixels of a screen rectangle to the same rectangle moved by dx, dy (screen
// coordinates, y up; source and destination may overlap). The graphics layer, which owns the pixels, installs
// it; without one WinScrollWindow invalidates the whole scrolled area instead, which repaints the same
// picture.
using ScreenScroller = std::function<void(const RECTL& screenRect, LONG dx, LONG dy)>;
void setScreenScroller(ScreenScroller scroller);

}  // namespace pm
