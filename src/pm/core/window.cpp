/*
 * Keeps the tree of windows: creates, moves, shows, orders and destroys them, and gives the
 * default answers to messages. Callers hold handles, which the functions turn into Window pointers
 * by lookup. A parent lists its children topmost first, and positions are relative to the parent's
 * lower left corner. Changes of position, style and parameters are stored before the messages that
 * report them go out; since a message runs code that may destroy windows, handles are looked up
 * again after it. WinTerminate empties the tree and resets the shared state.
 */
#include "pm/core/window.h"

#include <algorithm>
#include <cstring>

#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window_table.h"

namespace pm {

using detail::lookup;
using detail::Window;

namespace {

constexpr HAB kHab = 1;

Window* root() {
    return lookup(HWND_DESKTOP);
}

bool isRoot(HWND hwnd) {
    return hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT;
}

void removeChild(Window& parent, HWND child) {
    auto& c = parent.children;
    c.erase(std::remove(c.begin(), c.end(), child), c.end());
}

// Inserts child into parent's z-order: HWND_TOP first, HWND_BOTTOM last, else below a sibling.
void insertChild(Window& parent, HWND child, HWND behind) {
    auto& c = parent.children;
    if (behind == HWND_BOTTOM) {
        c.push_back(child);
        return;
    }
    // A handle that is not among the siblings counts as HWND_TOP. With children A, B, C and behind
    // = A the result is A, child, B, C.
    auto it = std::find(c.begin(), c.end(), behind);
    if (behind == HWND_TOP || it == c.end())
        c.insert(c.begin(), child);
    else
        c.insert(it + 1, child);
}

// Offset of the window's origin on the screen.
POINTL originOf(HWND hwnd) {
    POINTL p{};
    // Adds up positions until a root: a control at (10, 5) in a dialog at (100, 50) has its origin
    // at (110, 55). Roots count as (0, 0), and an invalid handle gives (0, 0) too.
    for (Window* w = lookup(hwnd); w && !isRoot(w->self); w = lookup(w->parent)) {
        p.x += w->x;
        p.y += w->y;
    }
    return p;
}

// Hides the window and invalidates what it covered in its parent and the siblings there. The
// window must be out of the way first, or it would still cover what it uncovers.
void hideAndExpose(Window& w) {
    // Asked before the style changes, as it looks at that bit; a window that did not show uncovers
    // nothing. The rectangle below is in the parent's coordinates.
    const bool wasVisible = WinIsWindowVisible(w.self);
    w.style &= ~WS_VISIBLE;
    if (!wasVisible) return;
    const RECTL r{w.x, w.y, w.x + w.cx, w.y + w.cy};
    WinInvalidateRect(w.parent, &r, TRUE);
}

void destroyWindow(HWND hwnd);

void destroyOwned(HWND owner) {
    // Owned windows elsewhere in the tree go with their owner; those that are also its direct
    // children are left to the child loop in destroyWindow. The repeated lookup skips handles
    // released by an earlier pass of the loop.
    for (HWND h : detail::allWindows()) {
        Window* w = lookup(h);
        if (w && w->owner == owner && w->parent != owner && !w->destroying) destroyWindow(h);
    }
}

// Takes a window down in a fixed order: focus and capture leave, it is hidden, owned windows go,
// WM_DESTROY is sent, children go, and the slot is released last. Its procedure therefore gets
// WM_DESTROY while the handle and the children still exist. The destroying mark, set first, makes
// a nested call for the same window return at once.
void destroyWindow(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (!w || w->destroying || isRoot(hwnd)) return;
    w->destroying = true;

    auto& state = detail::desktop();
    if (WinIsChild(state.focus, hwnd)) {
        // The focus leaves for the parent; when a top window goes (a message box, a dialog), it
        // goes back to where it was in the owner's top window, as the user left it.
        HWND next = w->parent;
        if (isRoot(next)) {
            next = topWindowOf(w->owner);
            // An owner that is hidden or lies in the dying window cannot take the focus, so no
            // successor is named then.
            if (next && (next == hwnd || !WinIsWindowVisible(next))) next = NULLHANDLE;
            if (const Window* top = lookup(next); top && lookup(top->lastFocus) &&
                                                  WinIsChild(top->lastFocus, next) &&
                                                  !WinIsChild(top->lastFocus, hwnd))
                next = top->lastFocus;
        }
        WinSetFocus(HWND_DESKTOP, next);
    }
    if ((w = lookup(hwnd)) == nullptr) return;
    if (WinIsChild(state.capture, hwnd)) state.capture = NULLHANDLE;
    hideAndExpose(*w);

    destroyOwned(hwnd);
    WinSendMsg(hwnd, WM_DESTROY, MPVOID, MPVOID);

    // Children after their parent's WM_DESTROY; each child's own children after it.
    for (;;) {
        // Searched anew each time, because destroying a child changes the list and its WM_DESTROY
        // handler may change more. Children already marked are being handled further up the stack,
        // and counting them would loop forever.
        w = lookup(hwnd);
        if (!w) return;
        auto it = std::find_if(w->children.begin(), w->children.end(), [](HWND c) {
            const Window* cw = lookup(c);
            return cw && !cw->destroying;
        });
        if (it == w->children.end()) break;
        destroyWindow(*it);
    }

    w = lookup(hwnd);
    if (!w) return;
    detail::caretWindowDestroyed(hwnd);
    // Children still being destroyed further up the stack are left without a parent.
    for (HWND c : w->children)
        if (Window* cw = lookup(c)) cw->parent = NULLHANDLE;
    if (Window* parent = lookup(w->parent)) removeChild(*parent, hwnd);
    // Handlers that ran meanwhile may have set these again, so no shared handle here is left
    // naming the slot about to be released.
    if (state.active == hwnd) state.active = NULLHANDLE;
    if (state.focus == hwnd) state.focus = NULLHANDLE;
    if (state.focusHolder == hwnd) state.focusHolder = NULLHANDLE;
    detail::releaseWindow(hwnd);
}

// Presentation parameters handed to WinCreateWindow: a ULONG byte count, then entries of
// (ULONG id, ULONG cb, cb bytes). A malformed block is ignored from the first bad entry on.
void takePresParams(Window& w, const void* block) {
    if (!block) return;
    const auto* bytes = static_cast<const BYTE*>(block);
    ULONG total = 0;
    std::memcpy(&total, bytes, sizeof total);
    ULONG at = 0;
    const BYTE* entries = bytes + sizeof total;
    // total does not count its own 4 bytes. One entry with a 4-byte value has total 12: the header
    // needs 0 + 8 <= 12, cb = 4 fits the remaining 4, and at becomes 12, which ends the loop.
    while (at + 8 <= total) {
        ULONG id = 0, cb = 0;
        std::memcpy(&id, entries + at, 4);
        std::memcpy(&cb, entries + at + 4, 4);
        if (cb > total - at - 8) break;
        w.presParams.push_back({id, std::vector<BYTE>(entries + at + 8, entries + at + 8 + cb)});
        at += 8 + cb;
    }
}

const detail::PresParam* findPresParam(const Window& w, ULONG id) {
    // The first match counts: when the block given at creation repeats an id, the earlier entry
    // hides the later ones.
    for (const auto& p : w.presParams)
        if (p.id == id) return &p;
    return nullptr;
}

}  // namespace

namespace detail {

void destroyAllWindows() {
    for (HWND root : {HWND_DESKTOP, HWND_OBJECT}) {
        while (Window* r = lookup(root)) {
            if (r->children.empty()) break;
            const HWND child = r->children.front();
            destroyWindow(child);
            // destroyWindow returns at once for a window already marked as destroying, which then
            // stays first in the list; without removing it here the loop would not end.
            if (Window* again = lookup(root);
                again && !again->children.empty() && again->children.front() == child)
                removeChild(*again, child);  // a child that could not go is dropped from the tree
        }
    }
    for (HWND root : {HWND_DESKTOP, HWND_OBJECT})
        if (Window* r = lookup(root)) {
            setUpdateRegion(*r, Region());
            r->text.clear();
            r->presParams.clear();
        }
}

}  // namespace detail

HAB openWindowTable() {
    detail::ensureRoots();
    return kHab;
}

BOOL WinTerminate(HAB) {
    // The windows go first, because their WM_DESTROY handlers still run and may use classes,
    // queue, input and system values. The desktop state is reset last, since destroyWindow reads
    // and changes the focus and capture kept there.
    detail::destroyAllWindows();
    detail::forgetClasses();
    resetRegisteredMessages();
    detail::queueReset();
    detail::inputReset();
    detail::caretReset();
    detail::pointerReset();
    detail::sysValuesReset();
    detail::desktop() = detail::DesktopState{};
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    return lookup(hwnd) ? kHab : 0;
}

void setDesktopSize(LONG cx, LONG cy) {
    detail::ensureRoots();
    Window* r = root();
    r->cx = std::max<LONG>(cx, 1);
    r->cy = std::max<LONG>(cy, 1);
    WinInvalidateRect(HWND_DESKTOP, nullptr, TRUE);
}

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    if (!pszClassName || !*pszClassName) return FALSE;
    detail::registerClass({pszClassName, pfnWndProc, flStyle, cbWindowData});
    return TRUE;
}

BOOL WinQueryClassInfo(HAB, PCSZ pszClassName, PCLASSINFO pClassInfo) {
    const detail::WindowClass* cls = pszClassName ? detail::findClass(pszClassName) : nullptr;
    if (!cls || !pClassInfo) return FALSE;
    *pClassInfo = CLASSINFO{cls->style, cls->proc, cls->cbWindowData};
    return TRUE;
}

LONG WinQueryClassName(HWND hwnd, LONG cchMax, PSZ pch) {
    const Window* w = lookup(hwnd);
    if (!w || !pch || cchMax <= 0) return 0;
    // cchMax counts the terminating zero: with cchMax 5 the name "Button" comes back as "Butt" and
    // the result is 4.
    const auto n = std::min<std::size_t>(w->className.size(), static_cast<std::size_t>(cchMax - 1));
    std::memcpy(pch, w->className.data(), n);
    pch[n] = '\0';
    return static_cast<LONG>(n);
}

// Builds the window, links it into its parent and then asks its procedure: a non-zero answer to
// WM_CREATE refuses the window, which is destroyed again. The caller gets null for a missing
// parent or owner, an unknown class, a parent being destroyed or a failed allocation, and also
// when a handler destroyed the window on the way.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                     PVOID pPresParams) {
    detail::ensureRoots();
    Window* parent = lookup(hwndParent);
    const detail::WindowClass* cls = pszClass ? detail::findClass(pszClass) : nullptr;
    if (!parent || parent->destroying || !cls) return NULLHANDLE;
    if (hwndOwner && !lookup(hwndOwner)) return NULLHANDLE;

    Window* w = detail::allocateWindow();
    if (!w) return NULLHANDLE;
    const HWND hwnd = w->self;
    w->parent = hwndParent;
    w->owner = hwndOwner;
    w->className = cls->name;
    w->proc = cls->proc;
    w->classStyle = cls->style;
    // The clipping class styles carry over into the window's style.
    w->style = flStyle | (cls->style &
                          (CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP | CS_SAVEBITS | CS_SYNCPAINT));
    w->id = static_cast<USHORT>(id);
    w->x = x;
    w->y = y;
    w->cx = std::max<LONG>(cx, 0);
    w->cy = std::max<LONG>(cy, 0);
    w->words.assign(cls->cbWindowData, 0);
    if (pszName) w->text = pszName;
    takePresParams(*w, pPresParams);
    // Linked in before WM_CREATE, so the handler can already query the parent, position and text
    // and create children.
    insertChild(*parent, hwnd, hwndInsertBehind);

    // cs lives on this stack: its address is good during WM_CREATE, and a handler that needs the
    // values later must copy them.
    CREATESTRUCT cs;
    cs.pPresParams = pPresParams;
    cs.pCtlData = pCtlData;
    cs.id = id;
    cs.hwndInsertBehind = hwndInsertBehind;
    cs.hwndOwner = hwndOwner;
    cs.cy = cy;
    cs.cx = cx;
    cs.y = y;
    cs.x = x;
    cs.flStyle = flStyle;
    cs.pszText = pszName;
    cs.pszClass = pszClass;
    cs.hwndParent = hwndParent;
    const MRESULT refused = WinSendMsg(hwnd, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs));
    if (refused) {
        destroyWindow(hwnd);
        return NULLHANDLE;
    }
    w = lookup(hwnd);
    if (!w) return NULLHANDLE;  // the procedure destroyed it
    // Uses the size the window has now, which the WM_CREATE handler may have changed; the old size
    // is reported as 0 by 0.
    if (w->cx || w->cy) WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(w->cx, w->cy));
    if (!lookup(hwnd)) return NULLHANDLE;
    if (WinIsWindowVisible(hwnd)) WinInvalidateRect(hwnd, nullptr, TRUE);
    return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (!w || isRoot(hwnd)) return FALSE;
    destroyWindow(hwnd);
    return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    return lookup(hwnd) ? TRUE : FALSE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Window* w = lookup(hwnd);
    // The desktop may be subclassed (to paint its background); the object root may not.
    if (!w || !pfnwp || hwnd == HWND_OBJECT) return nullptr;
    // The caller chains to the returned procedure, so a window without one yields
    // WinDefWindowProc; null is kept for failure.
    PFNWP old = w->proc ? w->proc : &WinDefWindowProc;
    w->proc = pfnwp;
    return old;
}

namespace {

// A class word at a non-negative offset, 2 or 4 bytes wide, inside the class's bytes.
BYTE* wordAt(Window& w, LONG index, std::size_t size) {
    // With 8 bytes of window data a 4-byte word fits at offset 4 (4 + 4 = 8), but not at 6 (10 >
    // 8). Negative indexes name special values, which the callers pick out before this call;
    // others are refused here.
    if (index < 0 || static_cast<std::size_t>(index) + size > w.words.size()) return nullptr;
    return w.words.data() + index;
}

}  // namespace

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (index == QWL_STYLE) return WinSetWindowBits(hwnd, QWL_STYLE, ul, 0xffffffffu);
    if (index == QWP_PFNWP) return FALSE;  // procedures are not 32-bit values here: WinSubclassWindow
    BYTE* at = wordAt(*w, index, 4);
    if (!at) return FALSE;
    // Stored low byte first, whatever the machine's order: 0x12345678 becomes 78 56 34 12. A
    // 2-byte read at the same offset thus gives 0x5678.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(ul >> (8 * i));
    return TRUE;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    Window* w = lookup(hwnd);
    if (!w) return 0;
    if (index == QWL_STYLE) return w->style;
    if (index == QWS_ID) return w->id;
    if (index == QWL_HMQ) return 1;
    BYTE* at = wordAt(*w, index, 4);
    if (!at) return 0;
    return ULONG{at[0]} | (ULONG{at[1]} << 8) | (ULONG{at[2]} << 16) | (ULONG{at[3]} << 24);
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    BYTE* at = wordAt(*w, index, 2);
    if (!at) return FALSE;
    at[0] = static_cast<BYTE>(us);
    at[1] = static_cast<BYTE>(us >> 8);
    return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    Window* w = lookup(hwnd);
    if (!w) return 0;
    if (index == QWS_ID) return w->id;
    BYTE* at = wordAt(*w, index, 2);
    if (!at) return 0;
    return static_cast<USHORT>(at[0] | (at[1] << 8));
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    // The 4 bytes hold a token and not the address, so the word must be read back with
    // WinQueryWindowPtr. Negative indexes are refused, or a token could land in the style.
    if (index < 0) return FALSE;
    return WinSetWindowULong(hwnd, index, pointerToken(p));
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    if (index < 0 || !lookup(hwnd)) return nullptr;
    return pointerFromToken(WinQueryWindowULong(hwnd, index));
}

namespace {

// The window `step` places from w in its parent's z-order.
HWND siblingOf(const Window& w, int step) {
    const Window* parent = lookup(w.parent);
    if (!parent) return NULLHANDLE;
    const auto& c = parent->children;
    auto it = std::find(c.begin(), c.end(), w.self);
    if (it == c.end()) return NULLHANDLE;
    // The list runs from top to bottom, so +1 is the window just below and -1 the one just above;
    // past either end the result is null.
    const auto pos = (it - c.begin()) + step;
    if (pos < 0 || pos >= static_cast<long>(c.size())) return NULLHANDLE;
    return c[static_cast<std::size_t>(pos)];
}

}  // namespace

HWND WinQueryWindow(HWND hwnd, LONG cmd, BOOL) {
    const Window* w = lookup(hwnd);
    if (!w) return NULLHANDLE;
    switch (cmd) {
        case QW_NEXT:
            return siblingOf(*w, +1);
        case QW_PREV:
            return siblingOf(*w, -1);
        case QW_TOP:
            return w->children.empty() ? NULLHANDLE : w->children.front();
        case QW_BOTTOM:
            return w->children.empty() ? NULLHANDLE : w->children.back();
        case QW_OWNER:
            return lookup(w->owner) ? w->owner : NULLHANDLE;
        case QW_PARENT:
            return lookup(w->parent) ? w->parent : NULLHANDLE;
        case QW_FRAMEOWNER:
            return lookup(w->owner) && w->owner != w->parent ? w->owner : NULLHANDLE;
        case QW_NEXTTOP:
        case QW_PREVTOP: {
            const HWND top = topWindowOf(hwnd);
            const Window* r = root();
            if (!top || !r) return NULLHANDLE;
            const auto& c = r->children;
            auto it = std::find(c.begin(), c.end(), top);
            if (it == c.end() || c.size() < 2) return NULLHANDLE;
            auto pos = it - c.begin();
            const auto n = static_cast<long>(c.size());
            // Wraps around at both ends. Going back adds n - 1 instead of subtracting 1, which
            // keeps the operand of % from going negative: with 3 windows, from 0 back is (0 + 2) %
            // 3 = 2.
            pos = (pos + (cmd == QW_NEXTTOP ? 1 : n - 1)) % n;
            return c[static_cast<std::size_t>(pos)];
        }
        default:
            return NULLHANDLE;
    }
}

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    Window* w = lookup(hwnd);
    if (!w || isRoot(hwnd) || (hwndNewOwner && !lookup(hwndNewOwner))) return FALSE;
    // An owner chain must end: keys and owned-window destruction follow it.
    for (const Window* o = lookup(hwndNewOwner); o; o = lookup(o->owner))
        if (o->self == hwnd) return FALSE;
    w->owner = hwndNewOwner;
    return TRUE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) {
    if (!hwnd || !hwndParent) return FALSE;
    // The climb begins at hwnd itself, so a window counts as its own child; destroyWindow and
    // WinEnableWindow need that to catch focus or capture on the window itself.
    for (const Window* w = lookup(hwnd); w; w = lookup(w->parent))
        if (w->self == hwndParent) return TRUE;
    return FALSE;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    const Window* p = lookup(hwndParent);
    if (!p) return NULLHANDLE;
    for (HWND c : p->children)
        if (const Window* cw = lookup(c); cw && cw->id == id && !cw->destroying) return c;
    return NULLHANDLE;
}

HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren, BOOL) {
    const Window* w = lookup(hwnd);
    if (!w || !pptl) return NULLHANDLE;
    POINTL p = *pptl;
    if (!rectContains(RECTL{0, 0, w->cx, w->cy}, p)) return NULLHANDLE;
    HWND found = hwnd;
    // Goes down one level per pass, with p moved into the coordinates of the window found: a child
    // at (10, 20) hit at (15, 30) continues with (5, 10). Without fChildren it stops at the direct
    // child.
    for (;;) {
        const Window* cur = lookup(found);
        HWND hit;
        for (HWND c : cur->children) {  // topmost first
            const Window* cw = lookup(c);
            if (!cw || cw->destroying || !(cw->style & WS_VISIBLE) || (cw->style & WS_MINIMIZED)) continue;
            if (rectContains(RECTL{cw->x, cw->y, cw->x + cw->cx, cw->y + cw->cy}, p)) {
                hit = c;
                p.x -= cw->x;
                p.y -= cw->y;
                break;
            }
        }
        if (!hit) return found;
        found = hit;
        if (!fChildren) return found;
    }
}

std::vector<HWND> childWindows(HWND hwnd) {
    const Window* w = lookup(hwnd);
    return w ? w->children : std::vector<HWND>{};
}

// Works in stages: fill a SWP, let the procedure adjust it, compare it with the present state,
// apply the differences, invalidate, and notify. Real differences count, not flags, so moving a
// window to where it already is causes neither a repaint nor WM_MOVE.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    Window* w = lookup(hwnd);
    if (!w || isRoot(hwnd)) return FALSE;

    SWP swp;
    swp.fl = fl;
    swp.x = x;
    swp.y = y;
    swp.cx = cx;
    swp.cy = cy;
    swp.hwndInsertBehind = hwndInsertBehind;
    swp.hwnd = hwnd;
    if (fl & SWP_MAXIMIZE) {
        if (const Window* p = lookup(w->parent)) {
            // Not saved when already maximized: a second maximize would otherwise store the
            // maximized rectangle as the one to restore.
            if (!(w->style & WS_MAXIMIZED)) {
                w->restoreX = w->x, w->restoreY = w->y, w->restoreCx = w->cx, w->restoreCy = w->cy;
            }
            swp.x = 0, swp.y = 0, swp.cx = p->cx, swp.cy = p->cy;
            swp.fl |= SWP_MOVE | SWP_SIZE;
        }
    } else if ((fl & SWP_RESTORE) && (w->style & WS_MAXIMIZED)) {
        swp.x = w->restoreX, swp.y = w->restoreY, swp.cx = w->restoreCx, swp.cy = w->restoreCy;
        swp.fl |= SWP_MOVE | SWP_SIZE;
    }
    if (!(fl & SWP_NOADJUST) && (swp.fl & (SWP_MOVE | SWP_SIZE))) {
        // The procedure may rewrite positions and flags in swp, so the code below goes by swp and
        // not by the arguments. SWP_NOADJUST leaves this step out, as WinScrollWindow does for the
        // children it moves.
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), MPVOID);
        if (!(w = lookup(hwnd))) return FALSE;
    }
    fl = swp.fl;

    const LONG oldCx = w->cx, oldCy = w->cy;
    const bool wasVisible = WinIsWindowVisible(hwnd);
    const bool moves = (fl & SWP_MOVE) && (swp.x != w->x || swp.y != w->y);
    const bool sizes =
        (fl & SWP_SIZE) && (std::max<LONG>(swp.cx, 0) != w->cx || std::max<LONG>(swp.cy, 0) != w->cy);
    const bool showing = (fl & SWP_SHOW) && !(w->style & WS_VISIBLE);
    const bool hiding = (fl & SWP_HIDE) && (w->style & WS_VISIBLE);
    bool reorders = false;
    if ((fl & SWP_ZORDER) || (fl & SWP_ACTIVATE)) {
        // Activation alone also brings the window to the top; when both flags are set, the given
        // place wins.
        const HWND behind = (fl & SWP_ZORDER) ? swp.hwndInsertBehind : HWND_TOP;
        if (behind != hwnd) {
            if (Window* p = lookup(w->parent)) {
                // The list is compared before and after, so putting a window back where it was
                // does not count as a reorder.
                const auto before = p->children;
                removeChild(*p, hwnd);
                insertChild(*p, hwnd, behind);
                reorders = before != p->children;
            }
        }
    }
    const bool minmax = (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) != 0;
    const bool redraw = !(fl & SWP_NOREDRAW);

    const RECTL old{w->x, w->y, w->x + w->cx, w->y + w->cy};
    if (moves) w->x = swp.x, w->y = swp.y;
    if (sizes) {
        w->cx = std::max<LONG>(swp.cx, 0), w->cy = std::max<LONG>(swp.cy, 0);
        // What was invalid beyond the new edges is gone with them.
        if (!w->update.empty()) {
            Region kept = w->update;
            kept.intersect(RECTL{0, 0, w->cx, w->cy});
            detail::setUpdateRegion(*w, std::move(kept));
        }
    }
    if (showing) w->style |= WS_VISIBLE;
    if (hiding) w->style &= ~WS_VISIBLE;
    if (fl & SWP_MINIMIZE) w->style = (w->style | WS_MINIMIZED) & ~WS_MAXIMIZED;
    if (fl & SWP_MAXIMIZE) w->style = (w->style | WS_MAXIMIZED) & ~WS_MINIMIZED;
    if (fl & SWP_RESTORE) w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
    // What the window covered shows again: invalidated once the window is out of the way.
    if (wasVisible && redraw && (moves || sizes || hiding || reorders || minmax))
        WinInvalidateRect(w->parent, &old, TRUE);
    if (redraw && WinIsWindowVisible(hwnd) && (moves || sizes || showing || reorders || minmax))
        WinInvalidateRect(hwnd, nullptr, TRUE);

    // The messages go out when position, size, style and order are in place. Each may destroy the
    // window, so the handle is checked again before the next one. WM_SIZE carries the old size,
    // then the new.
    if (sizes) WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(oldCx, oldCy), MPFROM2SHORT(swp.cx, swp.cy));
    if (moves && lookup(hwnd) && (lookup(hwnd)->classStyle & CS_MOVENOTIFY))
        WinSendMsg(hwnd, WM_MOVE, MPVOID, MPVOID);
    if ((showing || hiding) && lookup(hwnd)) WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(showing ? 1 : 0), MPVOID);
    if ((fl & SWP_ACTIVATE) && lookup(hwnd) && topWindowOf(hwnd) == hwnd)
        WinSetActiveWindow(HWND_DESKTOP, hwnd);
    return lookup(hwnd) ? TRUE : FALSE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    const Window* w = lookup(hwnd);
    if (!w || !pswp) return FALSE;
    *pswp = SWP{};
    pswp->x = w->x;
    pswp->y = w->y;
    pswp->cx = w->cx;
    pswp->cy = w->cy;
    pswp->hwnd = hwnd;
    // The sibling above is the one this window is inserted behind, so the record can be handed
    // back to WinSetWindowPos, with SWP_ZORDER added, to restore the order.
    pswp->hwndInsertBehind = WinQueryWindow(hwnd, QW_PREV);
    if (!pswp->hwndInsertBehind) pswp->hwndInsertBehind = HWND_TOP;
    if (w->style & WS_VISIBLE)
        pswp->fl |= SWP_SHOW;
    else
        pswp->fl |= SWP_HIDE;
    if (w->style & WS_MINIMIZED) pswp->fl |= SWP_MINIMIZE;
    if (w->style & WS_MAXIMIZED) pswp->fl |= SWP_MAXIMIZE;
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    const Window* w = lookup(hwnd);
    if (!w || !prcl) return FALSE;
    *prcl = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    if (!lookup(hwndFrom) || !lookup(hwndTo) || (cwpt > 0 && !prgptl)) return FALSE;
    const POINTL from = originOf(hwndFrom);
    const POINTL to = originOf(hwndTo);
    for (LONG i = 0; i < cwpt; ++i) {
        // Goes by way of the screen: from an origin of (100, 50) to one of (30, 20) the point (5,
        // 5) becomes (75, 35).
        prgptl[i].x += from.x - to.x;
        prgptl[i].y += from.y - to.y;
    }
    return TRUE;
}

POINTL windowScreenOrigin(HWND hwnd) {
    return originOf(hwnd);
}

RECTL windowScreenRect(HWND hwnd) {
    const Window* w = lookup(hwnd);
    if (!w) return RECTL{};
    const POINTL o = originOf(hwnd);
    return RECTL{o.x, o.y, o.x + w->cx, o.y + w->cy};
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    return WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
    const Window* w = lookup(hwnd);
    if (!w) return FALSE;
    // Visible means joined to the desktop with no hidden or minimized window on the way up; what
    // hangs under the object root does not show.
    for (; w; w = lookup(w->parent)) {
        if (w->self == HWND_DESKTOP) return TRUE;
        if (w->self == HWND_OBJECT) return FALSE;
        if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZED)) return FALSE;
    }
    return FALSE;  // detached from the tree
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    Window* w = lookup(hwnd);
    if (!w || isRoot(hwnd)) return FALSE;
    const bool enabled = !(w->style & WS_DISABLED);
    if (enabled == static_cast<bool>(fEnable)) return TRUE;
    if (fEnable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (!fEnable) {
        auto& state = detail::desktop();
        // A disabled window must not keep the mouse captured, nor may its descendants.
        if (WinIsChild(state.capture, hwnd)) state.capture = NULLHANDLE;
    }
    WinSendMsg(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? 1 : 0), MPVOID);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    const Window* w = lookup(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

bool isWindowInputDisabled(HWND hwnd) {
    const Window* w = lookup(hwnd);
    if (!w) return true;
    // Differs from WinIsWindowEnabled, which looks at the window's own bit: here a disabled
    // ancestor blocks its descendants too, and a window that is gone counts as disabled.
    for (; w && !isRoot(w->self); w = lookup(w->parent))
        if (w->style & WS_DISABLED) return true;
    return false;
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    if (index != QWL_STYLE) {
        const ULONG old = WinQueryWindowULong(hwnd, index);
        return WinSetWindowULong(hwnd, index, (old & ~flMask) | (flData & flMask));
    }
    // Bits in the mask come from flData, the others stay: style 1100, mask 0110 and data 0010
    // (binary) give 1010.
    const ULONG wanted = (w->style & ~flMask) | (flData & flMask);
    // Enabled and visible state change through their functions, which send messages and update
    // capture or invalid areas; setting the bits directly would skip that.
    if ((wanted ^ w->style) & WS_DISABLED) WinEnableWindow(hwnd, (wanted & WS_DISABLED) ? FALSE : TRUE);
    if (!(w = lookup(hwnd))) return FALSE;
    if ((wanted ^ w->style) & WS_VISIBLE) WinShowWindow(hwnd, (wanted & WS_VISIBLE) ? TRUE : FALSE);
    if (!(w = lookup(hwnd))) return FALSE;
    // Takes those two bits as they are now, since a handler may have changed them again, and the
    // rest from wanted.
    w->style = (w->style & (WS_VISIBLE | WS_DISABLED)) | (wanted & ~(WS_VISIBLE | WS_DISABLED));
    return TRUE;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    if (!lookup(hwnd)) return FALSE;
    // The text travels in a message so that a window class can handle it itself; WinDefWindowProc
    // stores it in the window. Null is treated as empty text.
    WNDPARAMS wp;
    wp.fsStatus = WPM_TEXT;
    wp.pszText = const_cast<PSZ>(pszText ? pszText : "");
    wp.cchText = static_cast<ULONG>(std::strlen(wp.pszText));
    return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), MPVOID) ? TRUE : FALSE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer) {
    if (!lookup(hwnd) || !pchBuffer || cchBufferMax <= 0) return 0;
    // Empties the buffer first, so a refused query leaves a valid string; the last byte is set
    // afterwards, so strlen stops inside the buffer even if the procedure left out the zero.
    pchBuffer[0] = '\0';
    WNDPARAMS wp;
    wp.fsStatus = WPM_TEXT;
    wp.cchText = static_cast<ULONG>(cchBufferMax);
    wp.pszText = pchBuffer;
    if (!WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), MPVOID)) return 0;
    pchBuffer[cchBufferMax - 1] = '\0';
    return static_cast<LONG>(std::strlen(pchBuffer));
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    if (!lookup(hwnd)) return 0;
    WNDPARAMS wp;
    wp.fsStatus = WPM_CCHTEXT;
    if (!WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), MPVOID)) return 0;
    return static_cast<LONG>(wp.cchText);
}

std::string windowText(HWND hwnd) {
    // Reads the stored text without a message, so a class that keeps its text elsewhere is not
    // asked.
    const Window* w = lookup(hwnd);
    return w ? w->text : std::string();
}

BOOL WinSetPresParam(HWND hwnd, ULONG idAttrType, ULONG cbAttrValue, PVOID pAttrValue) {
    Window* w = lookup(hwnd);
    if (!w || (cbAttrValue && !pAttrValue)) return FALSE;
    const auto* bytes = static_cast<const BYTE*>(pAttrValue);
    std::vector<BYTE> value(bytes, bytes + cbAttrValue);
    auto it = std::find_if(w->presParams.begin(), w->presParams.end(),
                           [&](const detail::PresParam& p) { return p.id == idAttrType; });
    if (it != w->presParams.end())
        it->value = std::move(value);
    else
        w->presParams.push_back({idAttrType, std::move(value)});
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(idAttrType), MPVOID);
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pidAttrTypeFound, ULONG cbBuf, PVOID pBuf,
                        ULONG fs) {
    if (pidAttrTypeFound) *pidAttrTypeFound = 0;
    for (const Window* w = lookup(hwnd); w; w = lookup(w->parent)) {
        // The nearer window wins over the order of the ids: id1 and id2 are both tried here before
        // the parent is.
        for (ULONG id : {id1, id2}) {
            if (id == 0) continue;
            if (const detail::PresParam* p = findPresParam(*w, id)) {
                // Cut to the buffer's size without notice; a value of length 0 also returns 0, and
                // pidAttrTypeFound tells it from not found.
                const ULONG n = std::min<ULONG>(cbBuf, static_cast<ULONG>(p->value.size()));
                if (n && pBuf) std::memcpy(pBuf, p->value.data(), n);
                if (pidAttrTypeFound) *pidAttrTypeFound = id;
                return n;
            }
        }
        if (fs & QPF_NOINHERIT) break;
    }
    return 0;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    Window* w = lookup(hwnd);
    if (!w) return FALSE;
    auto& p = w->presParams;
    const auto before = p.size();
    p.erase(std::remove_if(p.begin(), p.end(), [&](const detail::PresParam& e) { return e.id == id; }),
            p.end());
    if (p.size() != before) {
        WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), MPVOID);
        WinInvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

std::string windowLabel(HWND hwnd) {
    const Window* w = lookup(hwnd);
    if (!w) return hwnd ? "(gone)" : "null";
    if (hwnd == HWND_DESKTOP) return "desktop";
    if (hwnd == HWND_OBJECT) return "object";
    return w->id ? w->className + ":" + std::to_string(w->id) : w->className;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = lookup(hwnd);
    if (!w) return MRESULT{};
    switch (msg) {
        case WM_SETWINDOWPARAMS: {
            auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
            if (!wp) return MRESULT{};
            if (wp->fsStatus & WPM_TEXT) {
                w->text.assign(wp->pszText ? wp->pszText : "", wp->pszText ? std::strlen(wp->pszText) : 0);
                if (WinIsWindowVisible(hwnd)) WinInvalidateRect(hwnd, nullptr, FALSE);
            }
            return MRFROMLONG(TRUE);
        }
        case WM_QUERYWINDOWPARAMS: {
            auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
            if (!wp) return MRESULT{};
            // cchText comes in as the buffer's size, with room for the zero, and goes out as the
            // text's length below. The copy must come first, or the size would be lost when both
            // flags are set.
            if ((wp->fsStatus & WPM_TEXT) && wp->pszText && wp->cchText > 0) {
                const auto n = std::min<std::size_t>(w->text.size(), wp->cchText - 1);
                std::memcpy(wp->pszText, w->text.data(), n);
                wp->pszText[n] = '\0';
            }
            if (wp->fsStatus & WPM_CCHTEXT) wp->cchText = static_cast<ULONG>(w->text.size());
            if (wp->fsStatus & WPM_CBPRESPARAMS) wp->cbPresParams = 0;
            if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = 0;
            return MRFROMLONG(TRUE);
        }
        case WM_PAINT:
            // A window that does not paint is taken as painted, or it would be asked forever.
            WinValidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            return MRESULT{};
        case WM_CHAR:
            // Keys a window does not want go up to its owner (a field's line, a control's dialog).
            if (lookup(w->owner) && !isRoot(w->owner)) return WinSendMsg(w->owner, msg, mp1, mp2);
            return MRESULT{};
        case WM_TRANSLATEACCEL:
            // Up the parents to the frames; a frame that takes the key rewrites the message.
            if (lookup(w->parent) && !isRoot(w->parent)) return WinSendMsg(w->parent, msg, mp1, mp2);
            return MRESULT{};
        case WM_HITTEST:
            return MRFROMSHORT(static_cast<USHORT>(isWindowInputDisabled(hwnd) ? HT_ERROR : HT_NORMAL));
        case WM_CONTROLPOINTER:
            return MRFROMLONG(LONGFROMMP(mp2));
        default:
            return MRESULT{};
    }
}

}  // namespace pm
