// WC_MLE: the multi-line editor — word wrap, a vertical scroll bar, selection, insert and
// overwrite, read-only, a text limit, import and export through a buffer the program names, and
// the same clipboard keys as the entry field. Tab goes to the owner (fields and dialogs move on
// with it) rather than into the text.
#pragma once

#include "pm/core/types.h"

namespace pm {

inline constexpr ULONG MLS_WORDWRAP = 0x0001;
inline constexpr ULONG MLS_BORDER = 0x0002;
inline constexpr ULONG MLS_VSCROLL = 0x0004;
inline constexpr ULONG MLS_HSCROLL = 0x0008;
inline constexpr ULONG MLS_READONLY = 0x0010;
inline constexpr ULONG MLS_IGNORETAB = 0x0020;

// Insertion points are character offsets into the text (a line end counts one).
using IPT = LONG;
using PIPT = IPT*;

inline constexpr ULONG MLM_SETTEXTLIMIT = 0x01b0;
inline constexpr ULONG MLM_QUERYTEXTLIMIT = 0x01b1;
inline constexpr ULONG MLM_SETWRAP = 0x01b4;
inline constexpr ULONG MLM_QUERYWRAP = 0x01b5;
inline constexpr ULONG MLM_SETREADONLY = 0x01b8;
inline constexpr ULONG MLM_QUERYREADONLY = 0x01b9;
inline constexpr ULONG MLM_QUERYCHANGED = 0x01ba;
inline constexpr ULONG MLM_SETCHANGED = 0x01bb;
inline constexpr ULONG MLM_QUERYLINECOUNT = 0x01bc;
inline constexpr ULONG MLM_CHARFROMLINE = 0x01bd;
inline constexpr ULONG MLM_LINEFROMCHAR = 0x01be;
inline constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01c0;
inline constexpr ULONG MLM_SETIMPORTEXPORT = 0x01c2;
inline constexpr ULONG MLM_IMPORT = 0x01c3;
inline constexpr ULONG MLM_EXPORT = 0x01c4;
inline constexpr ULONG MLM_DELETE = 0x01c6;
inline constexpr ULONG MLM_INSERT = 0x01c9;
inline constexpr ULONG MLM_SETSEL = 0x01ca;
inline constexpr ULONG MLM_QUERYSEL = 0x01cb;
inline constexpr ULONG MLM_SETTEXTCOLOR = 0x01d2;
inline constexpr ULONG MLM_QUERYTEXTCOLOR = 0x01d3;
inline constexpr ULONG MLM_SETBACKCOLOR = 0x01d4;
inline constexpr ULONG MLM_QUERYBACKCOLOR = 0x01d5;
inline constexpr ULONG MLM_QUERYFIRSTCHAR = 0x01d6;
inline constexpr ULONG MLM_SETFIRSTCHAR = 0x01d7;
inline constexpr ULONG MLM_CUT = 0x01d8;
inline constexpr ULONG MLM_COPY = 0x01d9;
inline constexpr ULONG MLM_PASTE = 0x01da;
inline constexpr ULONG MLM_CLEAR = 0x01db;

// MLM_QUERYSEL: which end.
inline constexpr USHORT MLFQS_MINSEL = 0;
inline constexpr USHORT MLFQS_MAXSEL = 1;
inline constexpr USHORT MLFQS_ANCHORSEL = 2;
inline constexpr USHORT MLFQS_CURSORSEL = 3;

// WM_CONTROL codes.
inline constexpr USHORT MLN_OVERFLOW = 0x0001;
inline constexpr USHORT MLN_TEXTOVERFLOW = 0x0004;
inline constexpr USHORT MLN_VSCROLL = 0x0005;
inline constexpr USHORT MLN_CHANGE = 0x0007;
inline constexpr USHORT MLN_SETFOCUS = 0x0008;
inline constexpr USHORT MLN_KILLFOCUS = 0x0009;

MRESULT MleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm
