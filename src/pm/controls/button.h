// WC_BUTTON: push buttons (the default one drawn heavier), check boxes and radio buttons, whose
// groups run from an item with WS_GROUP to the next one.
#pragma once

#include <vector>

#include "pm/core/messages.h"
#include "pm/core/types.h"

namespace pm {

inline constexpr ULONG BS_PUSHBUTTON = 0;
inline constexpr ULONG BS_CHECKBOX = 1;
inline constexpr ULONG BS_AUTOCHECKBOX = 2;
inline constexpr ULONG BS_RADIOBUTTON = 3;
inline constexpr ULONG BS_AUTORADIOBUTTON = 4;
inline constexpr ULONG BS_3STATE = 5;
inline constexpr ULONG BS_AUTO3STATE = 6;
inline constexpr ULONG BS_USERBUTTON = 7;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000f;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;

// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_BUTTON_MESSAGES(X)                 \
    X(BM_CLICK, 0x0120, UShort, None)         \
    X(BM_QUERYCHECKINDEX, 0x0121, None, None) \
    X(BM_QUERYHILITE, 0x0122, None, None)     \
    X(BM_SETHILITE, 0x0123, UShort, None)     \
    X(BM_QUERYCHECK, 0x0124, None, None)      \
    X(BM_SETCHECK, 0x0125, UShort, None)      \
    X(BM_SETDEFAULT, 0x0126, UShort, None)
PM_BUTTON_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

// WM_CONTROL codes of check boxes and radio buttons.
inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;

MRESULT ButtonWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The buttons of the radio group hwnd belongs to, in z-order (creation order).
std::vector<HWND> radioGroupOf(HWND hwnd);

}  // namespace pm
