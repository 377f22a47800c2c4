/*
 * Builds presentation spaces whose clip is held in screen pixels while their origin maps window
 * coordinates onto the screen. Both ways of getting a space start from the window's visible
 * region, and painting narrows that to the update region. The fromBeginPaint flag then decides
 * which closing call may destroy the space.
 */
#include "pm/gpi/window_paint.h"

#include "pm/core/region.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/screen.h"

namespace pm {
namespace {

PixelRect pixelRect(const RECTL& r) {
    return {r.xLeft, r.yBottom, r.xRight, r.yTop};
}

ClipRegion clipOf(const Region& region) {
    ClipRegion clip;
    for (const RECTL& r : region.rects()) clip.add(pixelRect(r));
    clip.intersect(PixelRect{0, 0, screen().width(), screen().height()});
    return clip;
}

std::unique_ptr<PresentationSpace> windowSpace(HWND hwnd) {
    auto ps = std::make_unique<PresentationSpace>();
    ps->window = hwnd;
    const POINTL origin = windowScreenOrigin(hwnd);
    ps->originX = origin.x;
    ps->originY = origin.y;
    ps->clip = clipOf(visibleRegion(hwnd));
    return ps;
}

}  // namespace

HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* paintRect) {
    if (!hwnd || !WinIsWindow(0, hwnd)) return 0;
    const POINTL origin = windowScreenOrigin(hwnd);
    Region update = updateRegion(hwnd);
    if (paintRect) *paintRect = update.bounds();
    // Must follow the bounds above, which are reported in window coordinates, while the visible
    // region is in screen coordinates. With the origin at (100, 50), an update rectangle from (0,
    // 0) to (20, 10) becomes (100, 50) to (120, 60).
    update.offset(origin.x, origin.y);
    Region visible = visibleRegion(hwnd);
    visible.intersect(update);

    PresentationSpace* existing = hps ? presentationSpace(hps) : nullptr;
    // A space belonging to another window is left untouched and a new one is made.
    if (existing && existing->window == hwnd) {
        existing->originX = origin.x;
        existing->originY = origin.y;
        existing->clip = clipOf(visible);
    } else {
        auto ps = windowSpace(hwnd);
        ps->fromBeginPaint = true;
        ps->clip = clipOf(visible);
        hps = createPresentationSpace(std::move(ps));
    }
    WinValidateRect(hwnd, nullptr, FALSE);
    return hps;
}

BOOL WinEndPaint(HPS hps) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !ps->window) return FALSE;
    if (ps->fromBeginPaint) return destroyPresentationSpace(hps) ? TRUE : FALSE;
    // A space of WinGetPS lent to WinBeginPaint draws over the whole window again.
    ps->clip = clipOf(visibleRegion(ps->window));
    return TRUE;
}

HPS WinGetPS(HWND hwnd) {
    if (!hwnd || !WinIsWindow(0, hwnd)) return 0;
    return createPresentationSpace(windowSpace(hwnd));
}

BOOL WinReleasePS(HPS hps) {
    PresentationSpace* ps = presentationSpace(hps);
    // A space made by WinBeginPaint is refused here; WinEndPaint destroys it.
    if (!ps || !ps->window || ps->fromBeginPaint) return FALSE;
    return destroyPresentationSpace(hps) ? TRUE : FALSE;
}

}  // namespace pm
