/*
 * Collects what must be repainted and gets it repainted. Invalidation clips an area to what shows
 * and adds it to update regions down the tree; firstInvalidUnder finds the next window to paint,
 * while WinUpdateWindow sends WM_PAINT at once. Validation takes areas away again, and until that
 * happens a window stays invalid. Update regions are in window coordinates and visible regions in
 * screen coordinates, so the code shifts by the window's origin between them.
 */
#include "pm/core/update.h"

#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/core/window_table.h"

namespace pm {

using detail::lookup;
using detail::Window;

namespace {

ScreenScroller& scroller() {
    static ScreenScroller s;
    return s;
}

RECTL ownRect(const Window& w) {
    return RECTL{0, 0, w.cx, w.cy};
}

// Adds region (window coordinates) to the window's update region, keeping only what shows.
void addUpdate(Window& w, const Region& area, bool includeDescendants) {
    // The visible region comes in screen coordinates and is shifted by the origin: for a window at
    // (100, 50) the screen point (110, 55) becomes (10, 5).
    Region visible = visibleRegion(w.self);
    const POINTL origin = windowScreenOrigin(w.self);
    visible.offset(-origin.x, -origin.y);
    Region add = area;
    add.intersect(visible);
    if (!add.empty()) {
        Region merged = w.update;
        merged.unite(add);
        // Regions are replaced through setUpdateRegion instead of edited in place, because
        // desktop().invalidWindows has to equal the number of windows with a non-empty region;
        // firstInvalidUnder relies on that count.
        detail::setUpdateRegion(w, std::move(merged));
    }
    // Without WS_CLIPCHILDREN the window draws over its children, so they need painting after it
    // even if the caller did not ask for descendants.
    if (!includeDescendants && (w.style & WS_CLIPCHILDREN)) return;
    for (HWND c : std::vector<HWND>(w.children)) {
        Window* cw = lookup(c);
        if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_MINIMIZED)) continue;
        Region childArea = area;
        childArea.offset(-cw->x, -cw->y);
        childArea.intersect(ownRect(*cw));
        if (!childArea.empty()) addUpdate(*cw, childArea, includeDescendants);
    }
}

// Takes area, in w's coordinates, off the region, or clears the region when area is null. Unlike
// addUpdate it also enters hidden children, so nothing stale is left below.
void removeUpdate(Window& w, const Region* area, bool includeDescendants) {
    if (!area) {
        detail::setUpdateRegion(w, Region());
    } else if (!w.update.empty()) {
        Region left = w.update;
        left.subtract(*area);
        detail::setUpdateRegion(w, std::move(left));
    }
    if (!includeDescendants) return;
    for (HWND c : w.children) {
        Window* cw = lookup(c);
        if (!cw) continue;
        if (!area) {
            removeUpdate(*cw, nullptr, true);
        } else {
            Region childArea = *area;
            childArea.offset(-cw->x, -cw->y);
            removeUpdate(*cw, &childArea, true);
        }
    }
}

BOOL invalidate(HWND hwnd, const Region* area, BOOL fIncludeDescendants) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (!WinIsWindowVisible(hwnd)) return TRUE;
    Region r = area ? *area : Region(ownRect(*w));
    r.intersect(ownRect(*w));
    addUpdate(*w, r, fIncludeDescendants != 0);
    return TRUE;
}

// A parent comes before its children and the children from the back, so later painting lands on
// top. A hidden or minimized window ends the search of its whole branch.
HWND firstInvalid(HWND hwnd) {
    const Window* w = lookup(hwnd);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZED)) return NULLHANDLE;
    if (!w->update.empty()) return hwnd;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)  // back to front
        if (HWND found = firstInvalid(*it)) return found;
    return NULLHANDLE;
}

void paintTree(HWND hwnd) {
    const Window* w = lookup(hwnd);
    if (!w || !(w->style & WS_VISIBLE)) return;
    if (!w->update.empty()) WinSendMsg(hwnd, WM_PAINT, MPVOID, MPVOID);
    // WM_PAINT runs a window procedure, which may destroy this window or change its children:
    // hence the new lookup and the copied list.
    w = lookup(hwnd);
    if (!w) return;
    for (HWND c : std::vector<HWND>(w->children.rbegin(), w->children.rend())) paintTree(c);
}

}  // namespace

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeDescendants) {
    if (!prcl) return invalidate(hwnd, nullptr, fIncludeDescendants);
    const Region r(*prcl);
    return invalidate(hwnd, &r, fIncludeDescendants);
}

BOOL WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeDescendants) {
    return invalidate(hwnd, hrgn, fIncludeDescendants);
}

BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeDescendants) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (!prcl) {
        removeUpdate(*w, nullptr, fIncludeDescendants != 0);
    } else {
        const Region r(*prcl);
        removeUpdate(*w, &r, fIncludeDescendants != 0);
    }
    return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
    const Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (prcl) *prcl = w->update.bounds();
    return w->update.empty() ? FALSE : TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    if (!lookup(hwnd)) return FALSE;
    paintTree(hwnd);
    return TRUE;
}

const Region& updateRegion(HWND hwnd) {
    // The reference returned is to the window's own region, so copy it before anything that may
    // repaint or destroy the window.
    static const Region none;
    const Window* w = lookup(hwnd);
    return w ? w->update : none;
}

Region visibleRegion(HWND hwnd, bool forceClipChildren) {
    const Window* w = lookup(hwnd);
    if (!w || !WinIsWindowVisible(hwnd)) return Region();
    Region r(windowScreenRect(hwnd));
    // Climbs to the desktop. At each level the parent's rectangle clips the region, and the
    // siblings listed before this branch, which lie above it, are cut out.
    for (const Window* node = w; node && node->self != HWND_DESKTOP; node = lookup(node->parent)) {
        const Window* parent = lookup(node->parent);
        if (!parent) return Region();
        r.intersect(windowScreenRect(parent->self));
        // Siblings above cover this branch.
        for (HWND s : parent->children) {
            if (s == node->self) break;
            const Window* sw = lookup(s);
            if (sw && (sw->style & WS_VISIBLE) && !(sw->style & WS_MINIMIZED))
                r.subtract(windowScreenRect(s));
        }
        if (r.empty()) return r;
    }
    if (forceClipChildren || (w->style & WS_CLIPCHILDREN)) {
        for (HWND c : w->children) {
            const Window* cw = lookup(c);
            if (cw && (cw->style & WS_VISIBLE) && !(cw->style & WS_MINIMIZED))
                r.subtract(windowScreenRect(c));
        }
    }
    return r;
}

HWND detail::firstInvalidUnder(HWND root) {
    // Spares the walk through the tree when no window is invalid.
    if (detail::desktop().invalidWindows == 0) return NULLHANDLE;
    return firstInvalid(root);
}

LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* prclScroll, const RECTL* prclClip,
                     HRGN hrgnUpdate, PRECTL prclUpdate, ULONG fs) {
    Window* w = lookup(hwnd);
    if (!w) return RGN_ERROR;
    RECTL area = prclScroll ? rectIntersect(*prclScroll, ownRect(*w)) : ownRect(*w);
    if (prclClip) area = rectIntersect(area, *prclClip);

    // What can be copied: pixels that show both before and after the move.
    const POINTL origin = windowScreenOrigin(hwnd);
    Region visible = visibleRegion(hwnd, true);
    visible.offset(-origin.x, -origin.y);
    visible.intersect(area);
    Region moved = visible;
    moved.offset(dx, dy);
    moved.intersect(visible);

    Region exposed(area);
    // Several pieces could overwrite each other's sources: then everything is repainted instead.
    if (scroller() && WinIsWindowVisible(hwnd) && moved.rects().size() <= 1) {
        // A window 50 high scrolled up by 10: visible 0 to 50 moves to 10 to 60 and is clipped to
        // 10 to 50. The source is 0 to 40, and 0 to 10 remains exposed.
        for (const RECTL& r : moved.rects()) {
            const RECTL src = rectOffset(r, -dx, -dy);
            scroller()(rectOffset(src, origin.x, origin.y), dx, dy);
        }
        exposed.subtract(moved);
        // The update region moves with the pixels it stands for.
        if (!w->update.empty()) {
            // Done before the invalidation below, or the newly exposed strip would be shifted as
            // well.
            Region inside = w->update;
            inside.intersect(area);
            Region shifted = inside;
            shifted.offset(dx, dy);
            shifted.intersect(area);
            Region rest = w->update;
            rest.subtract(inside);
            rest.unite(shifted);
            detail::setUpdateRegion(*w, std::move(rest));
        }
    }

    if (fs & SW_SCROLLCHILDREN) {
        for (HWND c : std::vector<HWND>(w->children)) {
            const Window* cw = lookup(c);
            if (!cw) continue;
            // A child that touches the scrolled area moves as a whole, even where it sticks out of
            // it.
            const RECTL cr{cw->x, cw->y, cw->x + cw->cx, cw->y + cw->cy};
            if (!rectEmpty(rectIntersect(cr, area)))
                WinSetWindowPos(c, NULLHANDLE, cw->x + dx, cw->y + dy, 0, 0, SWP_MOVE | SWP_NOADJUST);
        }
    }
    if (fs & SW_INVALIDATERGN) WinInvalidateRegion(hwnd, &exposed, (fs & SW_SCROLLCHILDREN) ? TRUE : FALSE);
    if (hrgnUpdate) *hrgnUpdate = exposed;
    if (prclUpdate) *prclUpdate = exposed.bounds();
    if (exposed.empty()) return RGN_NULL;
    return exposed.rects().size() == 1 ? RGN_RECT : RGN_COMPLEX;
}

void setScreenScroller(ScreenScroller s) {
    scroller() = std::move(s);
}

}  // namespace pm
