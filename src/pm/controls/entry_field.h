// WC_ENTRYFIELD: the one-line editor — caret, selection, insert and overwrite, a text limit,
// horizontal scrolling, left / centred / right text, an unreadable (password) form, and the
// clipboard keys Shift+Ins, Ctrl+Ins, Shift+Del and Ctrl+V / C / X.
#pragma once

#include "pm/core/messages.h"
#include "pm/core/types.h"

namespace pm {

inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_AUTOTAB = 0x0010;
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_COMMAND = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080;
inline constexpr ULONG ES_AUTOSIZE = 0x0200;

// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_ENTRY_FIELD_MESSAGES(X)           \
    X(EM_QUERYCHANGED, 0x0140, None, None)   \
    X(EM_QUERYSEL, 0x0141, None, None)       \
    X(EM_SETSEL, 0x0142, TwoShorts, None)    \
    X(EM_SETTEXTLIMIT, 0x0143, UShort, None) \
    X(EM_CUT, 0x0144, None, None)            \
    X(EM_COPY, 0x0145, None, None)           \
    X(EM_CLEAR, 0x0146, None, None)          \
    X(EM_PASTE, 0x0147, None, None)          \
    X(EM_QUERYFIRSTCHAR, 0x0148, None, None) \
    X(EM_SETFIRSTCHAR, 0x0149, UShort, None) \
    X(EM_QUERYREADONLY, 0x014a, None, None)  \
    X(EM_SETREADONLY, 0x014b, UShort, None)  \
    X(EM_SETINSERTMODE, 0x014c, UShort, None)
PM_ENTRY_FIELD_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

// WM_CONTROL codes.
inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_SCROLL = 0x0008;
inline constexpr USHORT EN_MEMERROR = 0x0010;
inline constexpr USHORT EN_OVERFLOW = 0x0020;
inline constexpr USHORT EN_INSERTMODETOGGLE = 0x0040;

// The limit a new entry field starts with.
inline constexpr USHORT kDefaultEntryLimit = 32;

MRESULT EntryFieldWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
