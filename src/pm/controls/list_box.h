// WC_LISTBOX: a list of text items with a handle each, single or multiple selection, a vertical
// scroll bar of its own, keyboard and mouse selection, type-ahead by first letter, and owner-drawn
// items (WM_MEASUREITEM / WM_DRAWITEM to the owner).
#pragma once

#include "pm/core/messages.h"
#include "pm/core/types.h"

namespace pm {

inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;

// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_LIST_BOX_MESSAGES(X)                     \
    X(LM_QUERYITEMCOUNT, 0x0160, None, None)        \
    X(LM_INSERTITEM, 0x0161, Short, String)         \
    X(LM_SETTOPINDEX, 0x0162, Short, None)          \
    X(LM_DELETEITEM, 0x0163, Short, None)           \
    X(LM_SELECTITEM, 0x0164, Short, UShort)         \
    X(LM_QUERYSELECTION, 0x0165, Short, None)       \
    X(LM_SETITEMTEXT, 0x0166, Short, String)        \
    X(LM_QUERYITEMTEXTLENGTH, 0x0167, Short, None)  \
    X(LM_QUERYITEMTEXT, 0x0168, TwoShorts, Pointer) \
    X(LM_SETITEMHANDLE, 0x0169, Short, ULong)       \
    X(LM_QUERYITEMHANDLE, 0x016a, Short, None)      \
    X(LM_SEARCHSTRING, 0x016b, TwoShorts, String)   \
    X(LM_SETITEMHEIGHT, 0x016c, Short, None)        \
    X(LM_QUERYTOPINDEX, 0x016d, None, None)         \
    X(LM_DELETEALL, 0x016e, None, None)
PM_LIST_BOX_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

// Item indices and positions (16-bit signed).
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_ERROR = -3;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;

// LM_SEARCHSTRING flags (none: the whole item text must match).
inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;

// WM_CONTROL codes.
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5;

// WM_DRAWITEM's mp2: the item to draw. The owner replies TRUE when it drew it; with
// fsState != fsStateOld only the selection changed, and a FALSE reply lets the list box show it.
struct OWNERITEM {
    HWND hwnd;
    ULONG hps = 0;
    ULONG fsState = 0;  // TRUE: selected
    ULONG fsAttribute = 0;
    ULONG fsStateOld = 0;
    ULONG fsAttributeOld = 0;
    RECTL rclItem;
    LONG idItem = 0;  // the item index
    ULONG hItem = 0;  // the item handle
};
using POWNERITEM = OWNERITEM*;

MRESULT ListBoxWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
