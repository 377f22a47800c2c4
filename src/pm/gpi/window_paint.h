#pragma once
// Presentation spaces of windows: WinBeginPaint / WinEndPaint inside WM_PAINT, WinGetPS /
// WinReleasePS anywhere else. A window's space has its origin at the window's bottom-left corner
// and draws only where the window shows on the screen: inside its parents, not under the siblings
// above it, and not over its children when it has WS_CLIPCHILDREN.

#include "pm/gpi/gpi_types.h"

namespace pm {

// Starts repairing the window's update region: the space (hps if it is one of the window's own
// spaces, else a new one) draws only inside that region, *paintRect (if given) receives the
// region's bounding rectangle in window coordinates, and the region is validated, so that an
// invalidation made while painting schedules another paint.
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* paintRect);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

// RAII forms for C++ callers.
class PaintPS {
  public:
    explicit PaintPS(HWND hwnd) : hps_(WinBeginPaint(hwnd, 0, &rect_)) {}
    ~PaintPS() {
        if (hps_) WinEndPaint(hps_);
    }
    PaintPS(const PaintPS&) = delete;
    PaintPS& operator=(const PaintPS&) = delete;
    HPS hps() const { return hps_; }
    const RECTL& rect() const { return rect_; }
    explicit operator bool() const { return hps_ != 0; }

  private:
    RECTL rect_;
    HPS hps_;
};

class WindowPS {
  public:
    explicit WindowPS(HWND hwnd) : hps_(WinGetPS(hwnd)) {}
    ~WindowPS() {
        if (hps_) WinReleasePS(hps_);
    }
    WindowPS(const WindowPS&) = delete;
    WindowPS& operator=(const WindowPS&) = delete;
    HPS hps() const { return hps_; }
    explicit operator bool() const { return hps_ != 0; }

  private:
    HPS hps_;
};

}  // namespace pm
