/*
 * Runs standard frame windows and their title bars: creation, layout, painting, border sizing,
 * title dragging, and minimise, maximise and restore. WinCreateStdWindow builds a hidden frame,
 * adds the controls its flags ask for, then lays them out through formatFrame. The two window
 * procedures keep per-window state in separate tables, made at WM_CREATE and dropped at
 * WM_DESTROY; the title bar also reads its parent frame's entry. Control messages arriving at the
 * frame are passed on to the client, while WM_SYSCOMMAND is handled by the frame and leads to
 * minMax or WM_CLOSE. Coordinates run upwards, so a title sits at yTop and a bottom-edge drag
 * changes y.
 */
#include "pm/controls/frame.h"

#include <algorithm>
#include <string>

#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/controls/menu.h"
#include "pm/controls/scroll_bar.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"

namespace pm {

namespace {

// Which edges a border drag moves.
enum Edge : unsigned { kLeft = 1, kRight = 2, kBottom = 4, kTop = 8 };

// One entry per frame, living from WM_CREATE to WM_DESTROY. The flags decide border width, hit
// testing and sizing, so they have to match the controls the frame really has. The grab and start
// fields mean something only while sizing is non-zero, and restore only once the frame has left
// its normal state.
struct FrameState {
    ULONG flags = 0;
    HPOINTER icon = 0;
    // Zero means the frame has no table of its own; onFrameChar then tries just the queue's table.
    ULONG accel = 0;
    bool movable = true;
    // Holds a combination of Edge bits; zero doubles as "no drag in progress".
    unsigned sizing = 0;  // edges being dragged
    POINTL grab;          // pointer at the start of a drag, screen
    SWP start;            // the frame then
    SWP restore;          // the position to restore from minimised / maximised
    bool hasRestore = false;
};

// Drag and highlight state of one title bar. The start field is the position of the frame, not of
// the title bar, since the frame is what a drag moves.
struct TitleState {
    bool hilite = false;
    bool tracking = false;
    POINTL grab;
    SWP start;
};

// A function-local static is built on first use, so the table exists however early the first frame
// is created.
ControlStates<FrameState>& frames() {
    static ControlStates<FrameState> s;
    return s;
}
ControlStates<TitleState>& titles() {
    static ControlStates<TitleState> s;
    return s;
}

// Null until setFrameResourceLoaders is called; a request for a menu or icon is then dropped from
// the creation flags.
FrameMenuLoader menuLoader = nullptr;
FrameIconLoader iconLoader = nullptr;

// Also the side of the square system-menu and min / max buttons, so a change here shifts the whole
// title row, the minimised height and the smallest size a drag allows.
LONG titleHeight() {
    return controlLineHeight() + 6;
}

// Asks for the pointer in screen coordinates instead of using the mouse message. Message
// coordinates are relative to a window that moves during the drag, so differences between them
// would be wrong.
POINTL pointerNow() {
    POINTL p;
    WinQueryPointerPos(HWND_DESKTOP, &p);
    return p;
}

// Pointer movement since the drag began, in the frame's parent's coordinates.
POINTL dragDelta(HWND frame, const POINTL& grab) {
    // Both points go through the same mapping, so the parent's own offset cancels out. A grab at
    // screen x 500 and a pointer now at 530 give a delta of 30 wherever the parent lies.
    POINTL a = grab, b = pointerNow();
    const HWND parent = WinQueryWindow(frame, QW_PARENT);
    WinMapWindowPoints(HWND_DESKTOP, parent, &a, 1);
    WinMapWindowPoints(HWND_DESKTOP, parent, &b, 1);
    return {b.x - a.x, b.y - a.y};
}

// Does nothing when the frame lacks that control, so formatFrame can name each possible control
// without testing first. Negative extents become zero, which happens when the frame is smaller
// than its controls.
void placeChild(HWND frame, USHORT id, const RECTL& r) {
    if (HWND child = WinWindowFromID(frame, id))
        WinSetWindowPos(child, HWND_TOP, r.xLeft, r.yBottom, std::max<LONG>(0, r.xRight - r.xLeft),
                        std::max<LONG>(0, r.yTop - r.yBottom), SWP_MOVE | SWP_SIZE);
}

// Returns 0 when the frame is already in the state asked for, otherwise the command itself. As a
// side effect it records the position to restore, but only from the normal state: a 300 by 200
// frame that is maximised and then minimised still restores to 300 by 200, because the second step
// leaves the record alone.
USHORT sysCommandOfMinMax(HWND frame, USHORT cmd, FrameState& s) {
    const ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
    if (cmd == SC_RESTORE && !(style & (WS_MINIMIZED | WS_MAXIMIZED))) return 0;
    if (cmd == SC_MINIMIZE && (style & WS_MINIMIZED)) return 0;
    if (cmd == SC_MAXIMIZE && (style & WS_MAXIMIZED)) return 0;
    if (!(style & (WS_MINIMIZED | WS_MAXIMIZED))) {
        WinQueryWindowPos(frame, &s.restore);
        s.hasRestore = true;
    }
    return cmd;
}

// Carries out SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE: works out the new position, offers it to the
// frame through WM_MINMAXFRAME, then applies whatever the structure holds afterwards. The last
// branch treats any other command as a restore, so callers must pass one of these three.
void minMax(HWND frame, USHORT cmd) {
    FrameState* s = frames().find(frame);
    if (!s || !sysCommandOfMinMax(frame, cmd, *s)) return;
    SWP swp;
    swp.hwnd = frame;
    const HWND parent = WinQueryWindow(frame, QW_PARENT);
    RECTL pr;
    WinQueryWindowRect(parent, &pr);
    if (cmd == SC_MAXIMIZE) {
        swp.fl = SWP_MAXIMIZE | SWP_MOVE | SWP_SIZE;
        // A window rectangle starts at 0, 0, so the parent's xRight and yTop are its width and
        // height.
        swp.x = 0, swp.y = 0, swp.cx = pr.xRight, swp.cy = pr.yTop;
    } else if (cmd == SC_MINIMIZE) {
        // A minimised frame keeps only its title, at the bottom left of its parent.
        swp.fl = SWP_MINIMIZE | SWP_MOVE | SWP_SIZE;
        swp.x = 0, swp.y = 0, swp.cx = 160, swp.cy = titleHeight() + 2 * frameBorderWidth(frame);
    } else {
        swp.fl = SWP_RESTORE | SWP_MOVE | SWP_SIZE;
        swp.x = s->restore.x, swp.y = s->restore.y, swp.cx = s->restore.cx, swp.cy = s->restore.cy;
    }
    // The frame (and whoever subclassed it) may refuse or change the change.
    if (WinSendMsg(frame, WM_MINMAXFRAME, MPFROMP(&swp), MPVOID)) return;
    // Uses the values in swp after the send, since a receiver may have edited them through the
    // pointer. The client is hidden while minimised, which also stops the WM_SETFOCUS handler from
    // giving it the focus.
    WinSetWindowPos(frame, HWND_TOP, swp.x, swp.y, swp.cx, swp.cy, swp.fl | SWP_NOADJUST);
    if (HWND client = WinWindowFromID(frame, FID_CLIENT)) WinShowWindow(client, cmd != SC_MINIMIZE);
    formatFrame(frame);
}

// Returns the Edge bits for a point in frame coordinates, or 0 away from the border. With a sizing
// border of 4 the band is 8 wide: in a 200 by 100 frame, the point 3, 3 gives kLeft | kBottom, and
// 195, 50 gives kRight alone.
unsigned edgesAt(HWND frame, LONG x, LONG y) {
    RECTL r;
    WinQueryWindowRect(frame, &r);
    const LONG b = frameBorderWidth(frame) + 4;  // corners are a little wider than the border
    unsigned e = 0;
    if (x < b) e |= kLeft;
    if (x >= r.xRight - b) e |= kRight;
    if (y < b) e |= kBottom;
    if (y >= r.yTop - b) e |= kTop;
    return e;
}

void paintFrame(HWND hwnd) {
    PaintPS ps(hwnd);
    if (!ps) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // Fills the whole window, including the area under the controls; WS_CLIPCHILDREN, set at
    // creation, keeps this from painting over them.
    fillRect(ps.hps(), r, kFaceColor);
    const LONG b = frameBorderWidth(hwnd);
    if (b > 0) {
        outlineRect(ps.hps(), r, CLR_BLACK);
        // A border of 1 is just the black outline; wider ones get a raised edge inside it.
        if (b > 1) drawBevel(ps.hps(), insetRect(r, 1), true, 1);
    }
}

void paintTitle(HWND hwnd, TitleState& t) {
    PaintPS ps(hwnd);
    if (!ps) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const LONG back = t.hilite ? CLR_DARKBLUE : kShadowColor;
    const LONG fore = t.hilite ? CLR_WHITE : CLR_PALEGRAY;
    fillRect(ps.hps(), r, back);
    // The title bar draws its own window text, which the frame keeps in step when its
    // WM_SETWINDOWPARAMS changes the text.
    const std::string text = windowText(hwnd);
    RECTL box = insetRect(r, 2);
    WinDrawText(ps.hps(), static_cast<LONG>(text.size()), text.data(), &box, fore, back,
                DT_CENTER | DT_VCENTER);
}

}  // namespace

// The widest style wins when several border flags are set: sizing 4, dialog 3, thin 1. A window
// without frame state counts as borderless.
LONG frameBorderWidth(HWND frame) {
    const FrameState* s = frames().find(frame);
    if (!s) return 0;
    if (s->flags & FCF_SIZEBORDER) return 4;
    if (s->flags & FCF_DLGBORDER) return 3;
    if (s->flags & FCF_BORDER) return 1;
    return 0;
}

// Starts from the area inside the border and takes off a strip for each control present. With a
// line height of 16, a 300 by 200 sizing frame with title and menu goes from yTop 196 to 174 and
// then 154. The heights taken here must match those formatFrame gives the same controls.
RECTL frameClientRect(HWND frame) {
    RECTL r;
    WinQueryWindowRect(frame, &r);
    r = insetRect(r, frameBorderWidth(frame));
    if (WinWindowFromID(frame, FID_TITLEBAR)) r.yTop -= titleHeight();
    if (WinWindowFromID(frame, FID_MENU)) r.yTop -= controlLineHeight() + 4;
    if (WinWindowFromID(frame, FID_VERTSCROLL)) r.xRight -= kScrollBarSize;
    if (WinWindowFromID(frame, FID_HORZSCROLL)) r.yBottom += kScrollBarSize;
    // A frame too small for its controls yields an empty client rectangle, not an inverted one.
    r.yTop = std::max(r.yTop, r.yBottom);
    r.xRight = std::max(r.xRight, r.xLeft);
    return r;
}

// Places each control in the strip that frameClientRect left for it. It runs after creation, on
// WM_SIZE and after a minimise, maximise or restore; call it too when a control is added or
// removed, as nothing else moves the others.
void formatFrame(HWND frame) {
    RECTL r;
    WinQueryWindowRect(frame, &r);
    const RECTL in = insetRect(r, frameBorderWidth(frame));
    const RECTL client = frameClientRect(frame);
    // The title row: the system menu at the left, the min / max buttons at the right.
    const LONG th = titleHeight();
    LONG titleLeft = in.xLeft, titleRight = in.xRight;
    if (WinWindowFromID(frame, FID_SYSMENU)) {
        placeChild(frame, FID_SYSMENU, {in.xLeft, in.yTop - th, in.xLeft + th, in.yTop});
        titleLeft += th;
    }
    if (HWND minmax = WinWindowFromID(frame, FID_MINMAX)) {
        // The number of buttons depends on the creation flags, so the menu is asked. Two buttons
        // with a title height of 22 and a right edge at 296 put the end of the title at 252.
        const LONG n = SHORT1FROMMR(WinSendMsg(minmax, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
        titleRight -= n * th;
        placeChild(frame, FID_MINMAX, {titleRight, in.yTop - th, in.xRight, in.yTop});
    }
    placeChild(frame, FID_TITLEBAR, {titleLeft, in.yTop - th, titleRight, in.yTop});
    placeChild(frame, FID_MENU, {in.xLeft, client.yTop, in.xRight, client.yTop + controlLineHeight() + 4});
    placeChild(frame, FID_VERTSCROLL,
               {client.xRight, client.yBottom, client.xRight + kScrollBarSize, client.yTop});
    placeChild(frame, FID_HORZSCROLL,
               {client.xLeft, client.yBottom - kScrollBarSize, client.xRight, client.yBottom});
    placeChild(frame, FID_CLIENT, client);
}

void setFrameResourceLoaders(FrameMenuLoader menus, FrameIconLoader icons) {
    menuLoader = menus;
    iconLoader = icons;
}

namespace {

// MIS_SYSCOMMAND makes a chosen item arrive as WM_SYSCOMMAND, which the frame handles itself; a
// plain command would be relayed to the client by forClient.
void addSysCommand(HWND menu, USHORT id, PCSZ text, USHORT style = MIS_TEXT | MIS_SYSCOMMAND) {
    MENUITEM mi;
    mi.afStyle = style;
    mi.id = id;
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
}

// Builds a one-item bar whose single item opens the pull-down. Size, minimise and maximise appear
// only when the matching flag is set.
void createSystemMenu(HWND frame, ULONG flags) {
    const HWND bar = createMenu(frame, frame, MS_TITLEBUTTON | WS_VISIBLE, FID_SYSMENU);
    const HWND pull = createMenu(frame, bar, 0, SC_SYSMENU);
    addSysCommand(pull, SC_RESTORE, "~Restore");
    addSysCommand(pull, SC_MOVE, "~Move");
    if (flags & FCF_SIZEBORDER) addSysCommand(pull, SC_SIZE, "~Size");
    if (flags & FCF_MINBUTTON) addSysCommand(pull, SC_MINIMIZE, "Mi~nimize");
    if (flags & FCF_MAXBUTTON) addSysCommand(pull, SC_MAXIMIZE, "Ma~ximize");
    addSysCommand(pull, 0, "", MIS_SEPARATOR);
    addSysCommand(pull, SC_CLOSE, "~Close");
    MENUITEM mi;
    mi.afStyle = MIS_TEXT | MIS_SUBMENU;
    mi.id = SC_SYSMENU;
    mi.hwndSubMenu = pull;
    WinSendMsg(bar, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(""));
    WinShowWindow(bar, TRUE);
}

// The items carry no text, and their count is what formatFrame uses to reserve width.
void createMinMax(HWND frame, ULONG flags) {
    const HWND buttons = createMenu(frame, frame, MS_TITLEBUTTON, FID_MINMAX);
    if (flags & FCF_MINBUTTON) addSysCommand(buttons, SC_MINIMIZE, "");
    if (flags & FCF_MAXBUTTON) addSysCommand(buttons, SC_MAXIMIZE, "");
    WinShowWindow(buttons, TRUE);
}

// The messages frame controls send their owner, the frame, that belong to the client.
bool forClient(ULONG msg) {
    // FrameWindowProc tests this before its own switch, so a case added there for one of these
    // messages would never be reached.
    switch (msg) {
        case WM_COMMAND:
        case WM_HELP:
        case WM_INITMENU:
        case WM_MENUSELECT:
        case WM_MENUEND:
        case WM_CONTROL:
        case WM_VSCROLL:
        case WM_HSCROLL:
            return true;
        default:
            return false;
    }
}

// Alt with a letter that is a mnemonic of the frame's action bar: the bar opens that pull-down.
bool startMenuByMnemonic(HWND frame, MPARAM mp1, MPARAM mp2) {
    const CHARMSG c = charMsg(mp1, mp2);
    // Requires a key press with Alt and without Ctrl. Characters up to and including the space are
    // refused, which leaves Alt+Space to the system menu.
    if ((c.fs & KC_KEYUP) || !(c.fs & KC_ALT) || (c.fs & KC_CTRL) || !(c.fs & KC_CHAR) ||
        (c.chr & 0xff) <= ' ')
        return false;
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    return menu && WinIsWindowEnabled(menu) &&
           WinSendMsg(menu, MM_STARTMENUMODE, MPFROMSHORT(TRUE), MPFROMSHORT(c.chr & 0xff)).v != 0;
}

// Tries a key in a fixed order: the frame's accelerators, the queue's accelerators, F10 for the
// action bar, Alt+Space for the system menu, then mnemonics. An accelerator therefore hides a menu
// key with the same combination. False lets the default procedure have the key.
bool onFrameChar(HWND hwnd, FrameState& s, MPARAM mp1, MPARAM mp2) {
    const CHARMSG c = charMsg(mp1, mp2);
    if (c.fs & KC_KEYUP) return false;
    QMSG q;
    q.hwnd = hwnd;
    q.msg = WM_CHAR;
    q.mp1 = mp1;
    q.mp2 = mp2;
    if ((s.accel && WinTranslateAccel(0, hwnd, s.accel, &q)) ||
        WinTranslateAccel(0, hwnd, WinQueryAccelTable(0, NULLHANDLE), &q)) {
        // WinTranslateAccel has rewritten q into a command message. Posting it back to the frame
        // sends a WM_COMMAND on to the client and leaves a WM_SYSCOMMAND with the frame.
        WinPostMsg(hwnd, q.msg, q.mp1, q.mp2);
        return true;
    }
    const HWND menu = WinWindowFromID(hwnd, FID_MENU);
    if ((c.fs & KC_VIRTUALKEY) && c.vkey == VK_F10 && !(c.fs & (KC_SHIFT | KC_CTRL | KC_ALT)) && menu)
        return WinSendMsg(menu, MM_STARTMENUMODE, MPFROMSHORT(FALSE), MPVOID).v != 0;
    if ((c.fs & KC_ALT) && (c.fs & KC_VIRTUALKEY) && c.vkey == VK_SPACE)
        if (HWND sys = WinWindowFromID(hwnd, FID_SYSMENU))
            return WinSendMsg(sys, MM_STARTMENUMODE, MPFROMSHORT(TRUE), MPVOID).v != 0;
    return startMenuByMnemonic(hwnd, mp1, mp2);
}

}  // namespace

void setFrameMovable(HWND frame, bool movable) {
    if (FrameState* s = frames().find(frame)) s->movable = movable;
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, ULONG hmod, ULONG idResources,
                        HWND* phwndClient) {
    // Cleared first, so every failure return leaves the caller with a null client handle.
    if (phwndClient) *phwndClient = NULLHANDLE;
    ULONG flags = pflCreateFlags ? *pflCreateFlags : 0;
    // No accelerator table is kept among the resources: reported back by clearing the flag.
    flags &= ~FCF_ACCELTABLE;
    // Visibility is held back until the controls are created and laid out, so a half-built frame
    // is never shown.
    const bool visible = flStyle & WS_VISIBLE;
    const HWND frame =
        WinCreateWindow(hwndParent, WC_FRAME, pszTitle, (flStyle & ~WS_VISIBLE) | WS_CLIPCHILDREN, 0, 0, 0, 0,
                        NULLHANDLE, HWND_TOP, 0, &flags, nullptr);
    if (!frame) return NULLHANDLE;
    if (flags & FCF_TITLEBAR)
        WinCreateWindow(frame, WC_TITLEBAR, pszTitle, WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_TITLEBAR,
                        nullptr, nullptr);
    if (flags & FCF_SYSMENU) createSystemMenu(frame, flags);
    // FCF_MINMAX is both button bits together, so either one alone is enough to create the
    // control.
    if (flags & FCF_MINMAX) createMinMax(frame, flags);
    // The loader's result only tells success. Layout and keyboard code look the menu up as
    // FID_MENU, so the loader has to create it under that identifier.
    if ((flags & FCF_MENU) && !(menuLoader && menuLoader(frame, hmod, idResources))) flags &= ~FCF_MENU;
    if (flags & FCF_ICON) {
        const HPOINTER icon = iconLoader ? iconLoader(HWND_DESKTOP, hmod, idResources) : 0;
        if (icon)
            WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), MPVOID);
        else
            flags &= ~FCF_ICON;
    }
    if (pflCreateFlags) *pflCreateFlags = flags;
    // WM_CREATE stored the flags as requested; this replaces them with the ones that were
    // honoured, so WM_QUERYFRAMEINFO agrees with what the caller gets back.
    if (FrameState* st = frames().find(frame)) st->flags = flags;
    if (flags & FCF_VERTSCROLL)
        WinCreateWindow(frame, WC_SCROLLBAR, nullptr, WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, frame, HWND_TOP,
                        FID_VERTSCROLL, nullptr, nullptr);
    if (flags & FCF_HORZSCROLL)
        WinCreateWindow(frame, WC_SCROLLBAR, nullptr, WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, frame, HWND_TOP,
                        FID_HORZSCROLL, nullptr, nullptr);
    if (pszClientClass && *pszClientClass) {
        const HWND client = WinCreateWindow(frame, pszClientClass, nullptr, flClientStyle | WS_VISIBLE, 0, 0,
                                            0, 0, frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
        // Destroying the frame takes the controls already made with it, as they are its children.
        // The caller's creation flags have been written by this point.
        if (!client) {
            WinDestroyWindow(frame);
            return NULLHANDLE;
        }
        if (phwndClient) *phwndClient = client;
    }
    if (flags & FCF_SHELLPOSITION) {
        // The shell's choice: a cascade from the top left of the parent, two thirds of its size.
        static LONG cascade = 0;
        RECTL pr;
        WinQueryWindowRect(hwndParent, &pr);
        const LONG cx = pr.xRight * 2 / 3, cy = pr.yTop * 2 / 3;
        // The counter is shared by all frames and wraps after eight. In a 900 by 600 parent, the
        // first frame is 600 by 400 at 20, 180, the second is at 40, 160, and the ninth is back at
        // the first place.
        const LONG step = (cascade++ % 8) * 20;
        WinSetWindowPos(frame, HWND_TOP, 20 + step, pr.yTop - cy - 20 - step, cx, cy, SWP_MOVE | SWP_SIZE);
    }
    formatFrame(frame);
    if (visible) WinShowWindow(frame, TRUE);
    return frame;
}

// Messages that arrive before WM_CREATE or after WM_DESTROY find no state and go to the default
// procedure. The reference s is valid only while the window lives, so don't use it after a send
// that may close the frame.
MRESULT FrameWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        FrameState& s = frames().create(hwnd);
        // A frame created without control data keeps flags of 0, and so has no border and cannot
        // be sized.
        if (const auto* flags = static_cast<const ULONG*>(PVOIDFROMMP(mp1))) s.flags = *flags;
        return MRESULT{};
    }
    if (msg == WM_DESTROY) {
        frames().destroy(hwnd);
        return MRESULT{};
    }
    FrameState* sp = frames().find(hwnd);
    if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    FrameState& s = *sp;
    if (forClient(msg)) {
        const HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        return client ? WinSendMsg(client, msg, mp1, mp2) : MRESULT{};
    }
    switch (msg) {
        case WM_CHAR:
            if (onFrameChar(hwnd, s, mp1, mp2)) return MRFROMLONG(TRUE);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_TRANSLATEACCEL: {
            // Alt and a mnemonic of the action bar open its pull-down wherever the input is.
            auto* q = static_cast<QMSG*>(PVOIDFROMMP(mp1));
            if (q && startMenuByMnemonic(hwnd, q->mp1, q->mp2)) {
                // Turning the message into WM_NULL keeps the window with the focus from also
                // receiving the letter.
                q->msg = WM_NULL;
                return MRFROMLONG(TRUE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case WM_PAINT:
            paintFrame(hwnd);
            return MRESULT{};
        case WM_SIZE:
            formatFrame(hwnd);
            return MRESULT{};
        case WM_SETWINDOWPARAMS: {
            // The frame's text is its title.
            const MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
            const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
            if (wp && (wp->fsStatus & WPM_TEXT))
                if (HWND title = WinWindowFromID(hwnd, FID_TITLEBAR)) WinSetWindowText(title, wp->pszText);
            return r;
        }
        case WM_ACTIVATE:
            if (HWND title = WinWindowFromID(hwnd, FID_TITLEBAR))
                WinSendMsg(title, TBM_SETHILITE, MPFROMSHORT(SHORT1FROMMP(mp1) ? 1 : 0), MPVOID);
            return MRESULT{};
        case WM_SETFOCUS:
            // A frame given the focus hands it to its client.
            if (SHORT1FROMMP(mp2))
                if (HWND client = WinWindowFromID(hwnd, FID_CLIENT); client && WinIsWindowVisible(client))
                    WinSetFocus(HWND_DESKTOP, client);
            return MRESULT{};
        case WM_CLOSE:
            // The client decides whether to close; the frame falls back on the default only when
            // it has no client.
            if (HWND client = WinWindowFromID(hwnd, FID_CLIENT))
                return WinSendMsg(client, WM_CLOSE, mp1, mp2);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SYSCOMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case SC_CLOSE:
                    WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
                    return MRESULT{};
                case SC_MINIMIZE:
                case SC_MAXIMIZE:
                case SC_RESTORE:
                    minMax(hwnd, SHORT1FROMMP(mp1));
                    return MRESULT{};
                default:
                    return MRESULT{};
            }
        case WM_MINMAXFRAME:
            // FALSE accepts the change. A subclass that returns TRUE instead makes minMax stop
            // before moving anything.
            return MRFROMLONG(FALSE);
        case WM_SETICON:
            s.icon = LONGFROMMP(mp1);
            return MRFROMLONG(TRUE);
        case WM_QUERYICON:
            return MRFROMLONG(s.icon);
        case WM_SETACCELTABLE:
            s.accel = LONGFROMMP(mp1);
            return MRFROMLONG(TRUE);
        case WM_QUERYACCELTABLE:
            return MRFROMLONG(s.accel);
        case WM_QUERYFRAMEINFO:
            return MRFROMLONG(s.flags);
        case WM_BUTTON1DOWN: {
            // A press on the border starts sizing (frames with a sizing border only).
            if (!(s.flags & FCF_SIZEBORDER) ||
                (WinQueryWindowULong(hwnd, QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED)))
                return MRFROMLONG(TRUE);
            // The casts restore the sign of the 16-bit coordinates: -1 would otherwise read as
            // 65535 and count as the right edge.
            s.sizing =
                edgesAt(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)));
            if (!s.sizing) return MRFROMLONG(TRUE);
            // Each later move is worked out from this starting point, not from the previous move,
            // so clamping at the minimum size doesn't make the border drift from the pointer. The
            // capture keeps moves coming when the pointer leaves the frame.
            s.grab = pointerNow();
            WinQueryWindowPos(hwnd, &s.start);
            WinSetCapture(HWND_DESKTOP, hwnd);
            return MRFROMLONG(TRUE);
        }
        case WM_MOUSEMOVE:
            if (!s.sizing && (s.flags & FCF_SIZEBORDER) &&
                !(WinQueryWindowULong(hwnd, QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED))) {
                // The pointer shows which way the border under it sizes the frame.
                const unsigned e = edgesAt(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                           static_cast<SHORT>(SHORT2FROMMP(mp1)));
                LONG shape = SPTR_ARROW;
                if (e == (kLeft | kTop) || e == (kRight | kBottom))
                    shape = SPTR_SIZENWSE;
                else if (e == (kRight | kTop) || e == (kLeft | kBottom))
                    shape = SPTR_SIZENESW;
                else if (e & (kLeft | kRight))
                    shape = SPTR_SIZEWE;
                else if (e & (kTop | kBottom))
                    shape = SPTR_SIZENS;
                WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, shape, FALSE));
                return MRFROMLONG(TRUE);
            }
            if (s.sizing) {
                const POINTL d = dragDelta(hwnd, s.grab);
                LONG x = s.start.x, y = s.start.y, cx = s.start.cx, cy = s.start.cy;
                // Applies to width and height alike. With a border of 4 and a title height of 22
                // it is 38.
                const LONG minimum = 2 * frameBorderWidth(hwnd) + titleHeight() + 8;
                // Moving the left edge has to keep the right edge still. From width 200 with a
                // minimum of 38, a delta of 190 is cut to 162: x grows by 162 and the width falls
                // to 38. x is changed first because both steps need the old width.
                if (s.sizing & kLeft) x += std::min(d.x, cx - minimum), cx -= std::min(d.x, cx - minimum);
                if (s.sizing & kRight) cx = std::max(minimum, cx + d.x);
                if (s.sizing & kBottom) y += std::min(d.y, cy - minimum), cy -= std::min(d.y, cy - minimum);
                if (s.sizing & kTop) cy = std::max(minimum, cy + d.y);
                WinSetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_BUTTON1UP:
            // Releases the capture only if this frame took it for sizing, so a plain click doesn't
            // cancel one held elsewhere.
            if (s.sizing) {
                s.sizing = 0;
                WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            }
            return MRFROMLONG(TRUE);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT TitleBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) {
        titles().create(hwnd);
        return MRESULT{};
    }
    if (msg == WM_DESTROY) {
        titles().destroy(hwnd);
        return MRESULT{};
    }
    TitleState* tp = titles().find(hwnd);
    if (!tp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    TitleState& t = *tp;
    const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    switch (msg) {
        case WM_PAINT:
            paintTitle(hwnd, t);
            return MRESULT{};
        case TBM_SETHILITE:
            // Repaints only on a real change, so repeated activation doesn't make the title
            // flicker.
            if (t.hilite != (SHORT1FROMMP(mp1) != 0)) {
                t.hilite = SHORT1FROMMP(mp1) != 0;
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
            return MRFROMLONG(TRUE);
        case TBM_QUERYHILITE:
            return MRFROMLONG(t.hilite ? TRUE : FALSE);
        case WM_BUTTON1DOWN: {
            const FrameState* fs = frames().find(frame);
            const ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
            // The press is still reported as handled when the frame may not be moved, but no drag
            // starts.
            if (!fs || !fs->movable || (style & WS_MAXIMIZED)) return MRFROMLONG(TRUE);
            t.tracking = true;
            t.grab = pointerNow();
            WinQueryWindowPos(frame, &t.start);
            WinSetCapture(HWND_DESKTOP, hwnd);
            return MRFROMLONG(TRUE);
        }
        case WM_MOUSEMOVE:
            if (t.tracking) {
                // Measured with the frame, not the title bar, because the new position is in the
                // coordinates of the frame's parent. A frame that started at x 50 and a pointer 30
                // to the right give 80; the zero size is ignored without SWP_SIZE.
                const POINTL d = dragDelta(frame, t.grab);
                WinSetWindowPos(frame, HWND_TOP, t.start.x + d.x, t.start.y + d.y, 0, 0, SWP_MOVE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_BUTTON1UP:
            if (t.tracking) {
                t.tracking = false;
                WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            }
            return MRFROMLONG(TRUE);
        case WM_BUTTON1DBLCLK: {
            // Double-clicking the title maximises or restores a frame that may be maximised.
            const FrameState* fs = frames().find(frame);
            // The sizing border is what counts as permission here, not FCF_MAXBUTTON. Going
            // through WM_SYSCOMMAND takes the same path as the system menu, so a subclassed frame
            // sees the command too.
            if (fs && (fs->flags & FCF_SIZEBORDER)) {
                const bool big = WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED;
                WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(big ? SC_RESTORE : SC_MAXIMIZE),
                           MPFROM2SHORT(CMDSRC_OTHER, TRUE));
            }
            return MRFROMLONG(TRUE);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm
