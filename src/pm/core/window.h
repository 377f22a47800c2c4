// Windows: classes, creation and destruction, window words, the window tree, position and size,
// styles, window text and presentation parameters.
//
// Every function takes the handle of any window or of HWND_DESKTOP; an invalid handle makes it
// fail (FALSE, NULLHANDLE or 0) without touching anything.
#pragma once

#include <string>
#include <vector>

#include "pm/core/types.h"

namespace pm {

// Window styles (the low 16 bits belong to the window class).
inline constexpr ULONG WS_VISIBLE = 0x80000000u;
inline constexpr ULONG WS_DISABLED = 0x40000000u;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000u;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000u;
inline constexpr ULONG WS_PARENTCLIP = 0x08000000u;
inline constexpr ULONG WS_SAVEBITS = 0x04000000u;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000u;
inline constexpr ULONG WS_MINIMIZED = 0x01000000u;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000u;
inline constexpr ULONG WS_MULTISELECT = 0x00040000u;
inline constexpr ULONG WS_TABSTOP = 0x00020000u;
inline constexpr ULONG WS_GROUP = 0x00010000u;

// Class styles.
inline constexpr ULONG CS_MOVENOTIFY = 0x00000001u;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004u;
inline constexpr ULONG CS_HITTEST = 0x00000008u;
inline constexpr ULONG CS_PUBLIC = 0x00000010u;
inline constexpr ULONG CS_FRAME = 0x00000020u;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000u;
inline constexpr ULONG CS_SAVEBITS = 0x04000000u;
inline constexpr ULONG CS_PARENTCLIP = 0x08000000u;
inline constexpr ULONG CS_CLIPSIBLINGS = 0x10000000u;
inline constexpr ULONG CS_CLIPCHILDREN = 0x20000000u;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;    // the sibling below
inline constexpr LONG QW_PREV = 1;    // the sibling above
inline constexpr LONG QW_TOP = 2;     // the topmost child
inline constexpr LONG QW_BOTTOM = 3;  // the bottommost child
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_NEXTTOP = 6;
inline constexpr LONG QW_PREVTOP = 7;
inline constexpr LONG QW_FRAMEOWNER = 8;

// Reserved window-word offsets (negative); class window words start at 0.
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;
inline constexpr LONG QWP_PFNWP = -3;
inline constexpr LONG QWL_HMQ = -4;
inline constexpr LONG QWS_USER = 0;
inline constexpr LONG QWL_USER = 0;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001u;
inline constexpr ULONG SWP_MOVE = 0x0002u;
inline constexpr ULONG SWP_ZORDER = 0x0004u;
inline constexpr ULONG SWP_SHOW = 0x0008u;
inline constexpr ULONG SWP_HIDE = 0x0010u;
inline constexpr ULONG SWP_NOREDRAW = 0x0020u;
inline constexpr ULONG SWP_NOADJUST = 0x0040u;
inline constexpr ULONG SWP_ACTIVATE = 0x0080u;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100u;
inline constexpr ULONG SWP_EXTSTATECHANGE = 0x0200u;
inline constexpr ULONG SWP_MINIMIZE = 0x0400u;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800u;
inline constexpr ULONG SWP_RESTORE = 0x1000u;

// Window parameters of WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS.
inline constexpr ULONG WPM_TEXT = 0x0001u;
inline constexpr ULONG WPM_CTLDATA = 0x0002u;
inline constexpr ULONG WPM_PRESPARAMS = 0x0004u;
inline constexpr ULONG WPM_CCHTEXT = 0x0008u;
inline constexpr ULONG WPM_CBPRESPARAMS = 0x0010u;
inline constexpr ULONG WPM_CBCTLDATA = 0x0020u;

struct WNDPARAMS {
    ULONG fsStatus = 0;
    ULONG cchText = 0;
    PSZ pszText = nullptr;
    ULONG cbPresParams = 0;
    PVOID pPresParams = nullptr;
    ULONG cbCtlData = 0;
    PVOID pCtlData = nullptr;
};
using PWNDPARAMS = WNDPARAMS*;

// mp2 of WM_CREATE.
struct CREATESTRUCT {
    PVOID pPresParams = nullptr;
    PVOID pCtlData = nullptr;
    ULONG id = 0;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy = 0;
    LONG cx = 0;
    LONG y = 0;
    LONG x = 0;
    ULONG flStyle = 0;
    PCSZ pszText = nullptr;
    PCSZ pszClass = nullptr;
    HWND hwndParent;
};
using PCREATESTRUCT = CREATESTRUCT*;

struct CLASSINFO {
    ULONG flClassStyle = 0;
    PFNWP pfnWindowProc = nullptr;
    ULONG cbWindowData = 0;
};
using PCLASSINFO = CLASSINFO*;

// Presentation parameters: colour indices and colours the controls and fields draw with.
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLORINDEX = 6;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLORINDEX = 8;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLORINDEX = 10;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLOR = 11;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLORINDEX = 12;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_BORDERCOLORINDEX = 14;
inline constexpr ULONG PP_FONTNAMESIZE = 15;

// Initialisation and the anchor block. WinInitialize (pm/backend/window_system.h) starts the whole
// window system; its core part creates the desktop (default 800 x 600) and the object window and
// returns the anchor block. WinTerminate destroys every window and forgets classes, registered
// messages and the queue, so each test can start afresh (handles of the old windows stay invalid).
HAB openWindowTable();
BOOL WinTerminate(HAB hab);
HAB WinQueryAnchorBlock(HWND hwnd);
// Sets the desktop's size: the screen the backend shows.
void setDesktopSize(LONG cx, LONG cy);

// Classes. A class name may be registered again (its entry is replaced), as a program that runs
// several tasks in one process does. cbWindowData is the class's window-word bytes.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);
// Copies the window's class name (truncated, always terminated); returns its length.
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PSZ pch);

// Creation sends WM_CREATE (a non-zero reply refuses it and the window goes), then, for a visible
// window, invalidates it. hwndInsertBehind is HWND_TOP, HWND_BOTTOM or a sibling. pPresParams, when
// given, is a ULONG byte count followed by entries of (ULONG id, ULONG byte count, the bytes).
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                     PVOID pPresParams);
// Destroys the window, its children and the windows it owns. The owned windows go first; then the
// window hears WM_DESTROY (its children still there), then each child, topmost first, with its own
// children after it. Safe to call from the window's own procedure, or again while it is going.
// A focus inside it moves to its parent; for a top window, back to where it was in the owner's top
// window (closing a box returns the user to the field they left).
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Installs a new window procedure; returns the old one (null on failure).
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

// Window words: the class's bytes at offsets 0 … cbWindowData − 4, and the reserved negative ones.
// A pointer stored with WinSetWindowPtr is kept whole; WinQueryWindowULong at the same offset
// reads its 32-bit token.
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);

// The tree. Children are kept in z-order, topmost first.
HWND WinQueryWindow(HWND hwnd, LONG cmd, BOOL fLock = FALSE);
// Refuses an owner that hwnd owns, directly or not (an owner chain must end).
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);  // hwnd is hwndParent or one of its descendants
HWND WinWindowFromID(HWND hwndParent, ULONG id);
// The child (fChildren: the deepest descendant) of hwnd under a point given in hwnd's
// coordinates, visible windows only; hwnd itself when no child is there, null when outside.
HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren, BOOL fLock = FALSE);
// The children of hwnd in z-order, topmost first (what painting walks back to front, reversed).
std::vector<HWND> childWindows(HWND hwnd);

// Position and size, in the parent's coordinates. Sends WM_MOVE / WM_SIZE / WM_SHOW as they change,
// and invalidates what was uncovered and what is now shown.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
// The window's own rectangle: (0, 0, cx, cy).
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
// Converts points from one window's coordinates to another's (HWND_DESKTOP: the screen).
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
// The screen position of the window's origin (its bottom-left corner).
POINTL windowScreenOrigin(HWND hwnd);
// The window's rectangle in screen coordinates, unclipped.
RECTL windowScreenRect(HWND hwnd);

BOOL WinShowWindow(HWND hwnd, BOOL fShow);
// The window and all its ancestors are visible.
BOOL WinIsWindowVisible(HWND hwnd);
// Sets or clears WS_DISABLED and sends WM_ENABLE when it changes.
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
// Disabled itself or under a disabled ancestor: such a window takes no input.
bool isWindowInputDisabled(HWND hwnd);
// Changes the style bits in mask to those of style (visibility and enabling through their calls).
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

// Window text, through WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS so that a class may keep its own.
// Text is 8-bit (code page 862) and travels unchanged.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);
// The text WinDefWindowProc keeps for the window.
std::string windowText(HWND hwnd);

// Presentation parameters: a few bytes per attribute, inherited from the parent when the window
// has none of its own. Setting one sends WM_PRESPARAMCHANGED and invalidates the window.
BOOL WinSetPresParam(HWND hwnd, ULONG idAttrType, ULONG cbAttrValue, PVOID pAttrValue);
// Copies the first found of id1 / id2 (0: not asked) into the buffer; returns the bytes copied
// and the attribute found in *pidAttrTypeFound. QPF_NOINHERIT looks at the window only.
inline constexpr ULONG QPF_NOINHERIT = 0x0001u;
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pidAttrTypeFound, ULONG cbBuf, PVOID pBuf,
                        ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// The class name, id and a short handle text for traces and messages: "Line#1234".
std::string windowLabel(HWND hwnd);

}  // namespace pm
