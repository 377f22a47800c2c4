// WC_STATIC: texts (aligned by the DT_ bits of the style, several lines with DT_WORDBREAK), group
// boxes, rectangles and frames, and icons (SS_SYSICON: the text "#n" names a system pointer).
#pragma once

#include "pm/core/messages.h"
#include "pm/core/types.h"

namespace pm {

inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_HALFTONERECT = 0x0006;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_HALFTONEFRAME = 0x0009;
inline constexpr ULONG SS_BKGNDFRAME = 0x000a;
inline constexpr ULONG SS_SYSICON = 0x000b;
inline constexpr ULONG SS_PRIMARYSTYLES = 0x000f;

// Sets / queries the icon of an SS_ICON or SS_SYSICON static.
// X(name, number, mp1 kind, mp2 kind): the constants and the names the trace and the spy print.
#define PM_STATIC_MESSAGES(X)            \
    X(SM_SETHANDLE, 0x0100, ULong, None) \
    X(SM_QUERYHANDLE, 0x0101, None, None)
PM_STATIC_MESSAGES(PM_DEFINE_MESSAGE_CONSTANT)

MRESULT StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Draws an application icon (SS_ICON with a pointer handle that is not a system pointer). The
// resources install it; without one such an icon shows as an empty frame.
using IconPainter = void (*)(ULONG hps, const RECTL& rect, HPOINTER icon);
void setIconPainter(IconPainter painter);
void paintIcon(ULONG hps, const RECTL& rect, HPOINTER icon);

}  // namespace pm
