// WC_MENU: action bars and their pull-downs, the system menu and the minimise / maximise buttons
// of frames. Items carry a text with a "~" mnemonic, a style (MIS_) and attributes (MIA_);
// choosing one posts WM_COMMAND (CMDSRC_MENU), WM_SYSCOMMAND or WM_HELP to the menu's owner.
// Keyboard: F10 enters the action bar, Alt+letter opens an item, arrows move, Enter chooses,
// Esc backs out. Accelerator tables turn keys into the same commands.
#pragma once

#include <vector>

#include "pm/core/messages.h"
#include "pm/core/types.h"

namespace pm {

// Menu styles.
inline constexpr ULONG MS_ACTIONBAR = 0x0010;
inline constexpr ULONG MS_TITLEBUTTON = 0x0020;  // a frame's min / max buttons and system menu

// Item styles.
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_SYSCOMMAND = 0x0040;
inline constexpr USHORT MIS_HELP = 0x0080;
inline constexpr USHORT MIS_STATIC = 0x0100;
// Item attributes.
inline constexpr USHORT MIA_NODISMISS = 0x0020;
inline constexpr USHORT MIA_FRAMED = 0x1000;
inline constexpr USHORT MIA_CHECKED = 0x2000;
inline constexpr USHORT MIA_DISABLED = 0x4000;
inline constexpr USHORT MIA_HILITED = 0x8000;

inline constexpr SHORT MIT_END = -1;
inline constexpr SHORT MIT_NONE = -1;
inline constexpr SHORT MIT_ERROR = -1;
inline constexpr SHORT MIT_MEMERROR = -1;

// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_MENU_MESSAGES(X)                           \
    X(MM_INSERTITEM, 0x0180, Pointer, String)         \
    X(MM_DELETEITEM, 0x0181, TwoShorts, None)         \
    X(MM_QUERYITEM, 0x0182, TwoShorts, Pointer)       \
    X(MM_SETITEM, 0x0183, TwoShorts, Pointer)         \
    X(MM_QUERYITEMCOUNT, 0x0184, None, None)          \
    X(MM_STARTMENUMODE, 0x0185, UShort, UShort)       \
    X(MM_ENDMENUMODE, 0x0186, None, None)             \
    X(MM_REMOVEITEM, 0x0188, TwoShorts, None)         \
    X(MM_SELECTITEM, 0x0189, TwoShorts, TwoShorts)    \
    X(MM_QUERYSELITEMID, 0x018a, UShort, None)        \
    X(MM_QUERYITEMTEXT, 0x018b, TwoShorts, Pointer)   \
    X(MM_QUERYITEMTEXTLENGTH, 0x018c, UShort, None)   \
    X(MM_SETITEMTEXT, 0x018e, UShort, String)         \
    X(MM_ITEMPOSITIONFROMID, 0x018f, TwoShorts, None) \
    X(MM_ITEMIDFROMPOSITION, 0x0190, Short, None)     \
    X(MM_QUERYITEMATTR, 0x0191, TwoShorts, UShort)    \
    X(MM_SETITEMATTR, 0x0192, TwoShorts, TwoShorts)   \
    X(MM_ISITEMVALID, 0x0193, TwoShorts, None)
PM_MENU_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

struct MENUITEM {
    SHORT iPosition = MIT_END;
    USHORT afStyle = MIS_TEXT;
    USHORT afAttribute = 0;
    USHORT id = 0;
    HWND hwndSubMenu;
    ULONG hItem = 0;
};
using PMENUITEM = MENUITEM*;

// Creates an empty menu: an action bar (MS_ACTIONBAR) of a frame with identifier FID_MENU, or a
// pull-down for MENUITEM::hwndSubMenu (its parent is the frame the action bar lies in).
HWND createMenu(HWND parent, HWND owner, ULONG style, USHORT id);

// Accelerators: keys that become commands of a frame.
inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SCANCODE = 0x0004;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;
inline constexpr USHORT AF_LONEKEY = 0x0040;
inline constexpr USHORT AF_SYSCOMMAND = 0x0100;
inline constexpr USHORT AF_HELP = 0x0200;

struct ACCEL {
    USHORT fs = 0;
    USHORT key = 0;
    USHORT cmd = 0;
};
// The table as programs build it in memory: the count, the code page, then cAccel entries.
struct ACCELTABLE {
    USHORT cAccel = 0;
    USHORT codepage = 0;
    ACCEL aaccel[1];
};
using PACCELTABLE = ACCELTABLE*;
using HACCEL = ULONG;

HACCEL WinCreateAccelTable(HAB hab, const ACCELTABLE* pAccelTable);
HACCEL createAccelTable(const std::vector<ACCEL>& entries);
BOOL WinDestroyAccelTable(HACCEL haccel);
// Makes the table the frame's (null frame: the queue's, for keys no frame claims).
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
// Turns a WM_CHAR for hwnd into the WM_COMMAND / WM_SYSCOMMAND / WM_HELP of a matching entry
// (its hwnd becomes the frame); FALSE, unchanged, when none matches.
BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, QMSG* pqmsg);
// The entries of a table (empty for an unknown handle).
std::vector<ACCEL> accelEntries(HACCEL haccel);

MRESULT MenuWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
