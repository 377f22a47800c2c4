// WC_ENTRYFIELD: the one-line editor — caret, selection, insert and overwrite, a text limit,
// horizontal scrolling, left / centred / right text, an unreadable (password) form, and the
// clipboard keys Shift+Ins, Ctrl+Ins, Shift+Del and Ctrl+V / C / X.
#pragma once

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

inline constexpr ULONG EM_QUERYCHANGED = 0x0140;
inline constexpr ULONG EM_QUERYSEL = 0x0141;
inline constexpr ULONG EM_SETSEL = 0x0142;
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
inline constexpr ULONG EM_CUT = 0x0144;
inline constexpr ULONG EM_COPY = 0x0145;
inline constexpr ULONG EM_CLEAR = 0x0146;
inline constexpr ULONG EM_PASTE = 0x0147;
inline constexpr ULONG EM_QUERYFIRSTCHAR = 0x0148;
inline constexpr ULONG EM_SETFIRSTCHAR = 0x0149;
inline constexpr ULONG EM_QUERYREADONLY = 0x014a;
inline constexpr ULONG EM_SETREADONLY = 0x014b;
inline constexpr ULONG EM_SETINSERTMODE = 0x014c;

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
