// WC_MLE: the multi-line editor — word wrap, a vertical scroll bar, selection, insert and
// overwrite, read-only, a text limit, import and export through a buffer the program names, and
// the same clipboard keys as the entry field. Tab goes to the owner (fields and dialogs move on
// with it) rather than into the text.
#pragma once

#include "pm/core/messages.h"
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

// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_MLE_MESSAGES(X)                         \
    X(MLM_SETTEXTLIMIT, 0x01b0, Long, None)        \
    X(MLM_QUERYTEXTLIMIT, 0x01b1, None, None)      \
    X(MLM_SETWRAP, 0x01b4, ULong, None)            \
    X(MLM_QUERYWRAP, 0x01b5, None, None)           \
    X(MLM_SETREADONLY, 0x01b8, ULong, None)        \
    X(MLM_QUERYREADONLY, 0x01b9, None, None)       \
    X(MLM_QUERYCHANGED, 0x01ba, None, None)        \
    X(MLM_SETCHANGED, 0x01bb, ULong, None)         \
    X(MLM_QUERYLINECOUNT, 0x01bc, None, None)      \
    X(MLM_CHARFROMLINE, 0x01bd, Long, None)        \
    X(MLM_LINEFROMCHAR, 0x01be, Long, None)        \
    X(MLM_QUERYTEXTLENGTH, 0x01c0, None, None)     \
    X(MLM_SETIMPORTEXPORT, 0x01c2, Pointer, ULong) \
    X(MLM_IMPORT, 0x01c3, Pointer, ULong)          \
    X(MLM_EXPORT, 0x01c4, Pointer, Pointer)        \
    X(MLM_DELETE, 0x01c6, Long, Long)              \
    X(MLM_INSERT, 0x01c9, String, None)            \
    X(MLM_SETSEL, 0x01ca, Long, Long)              \
    X(MLM_QUERYSEL, 0x01cb, UShort, None)          \
    X(MLM_SETTEXTCOLOR, 0x01d2, Long, None)        \
    X(MLM_QUERYTEXTCOLOR, 0x01d3, None, None)      \
    X(MLM_SETBACKCOLOR, 0x01d4, Long, None)        \
    X(MLM_QUERYBACKCOLOR, 0x01d5, None, None)      \
    X(MLM_QUERYFIRSTCHAR, 0x01d6, None, None)      \
    X(MLM_SETFIRSTCHAR, 0x01d7, Long, None)        \
    X(MLM_CUT, 0x01d8, None, None)                 \
    X(MLM_COPY, 0x01d9, None, None)                \
    X(MLM_PASTE, 0x01da, None, None)               \
    X(MLM_CLEAR, 0x01db, None, None)
PM_MLE_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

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
