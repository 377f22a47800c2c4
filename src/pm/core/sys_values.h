// System values: the screen's size, the sizes of the standard frame parts and scroll bars, the
// double-click time, the caret blink rate and the alarm tones, as the controls and displays read them.
#pragma once

#include "pm/core/types.h"

namespace pm {

inline constexpr LONG SV_SWAPBUTTON = 0;
inline constexpr LONG SV_DBLCLKTIME = 1;
inline constexpr LONG SV_CXDBLCLK = 2;
inline constexpr LONG SV_CYDBLCLK = 3;
inline constexpr LONG SV_CXSIZEBORDER = 4;
inline constexpr LONG SV_CYSIZEBORDER = 5;
inline constexpr LONG SV_ALARM = 6;
inline constexpr LONG SV_CURSORRATE = 9;
inline constexpr LONG SV_FIRSTSCROLLRATE = 10;
inline constexpr LONG SV_SCROLLRATE = 11;
inline constexpr LONG SV_WARNINGFREQ = 13;
inline constexpr LONG SV_NOTEFREQ = 14;
inline constexpr LONG SV_ERRORFREQ = 15;
inline constexpr LONG SV_WARNINGDURATION = 16;
inline constexpr LONG SV_NOTEDURATION = 17;
inline constexpr LONG SV_ERRORDURATION = 18;
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXVSCROLL = 22;
inline constexpr LONG SV_CYHSCROLL = 23;
inline constexpr LONG SV_CYVSCROLLARROW = 24;
inline constexpr LONG SV_CXHSCROLLARROW = 25;
inline constexpr LONG SV_CXBORDER = 26;
inline constexpr LONG SV_CYBORDER = 27;
inline constexpr LONG SV_CXDLGFRAME = 28;
inline constexpr LONG SV_CYDLGFRAME = 29;
inline constexpr LONG SV_CYTITLEBAR = 30;
inline constexpr LONG SV_CYVSLIDER = 31;
inline constexpr LONG SV_CXHSLIDER = 32;
inline constexpr LONG SV_CXMINMAXBUTTON = 33;
inline constexpr LONG SV_CYMINMAXBUTTON = 34;
inline constexpr LONG SV_CYMENU = 35;
inline constexpr LONG SV_CXFULLSCREEN = 36;
inline constexpr LONG SV_CYFULLSCREEN = 37;
inline constexpr LONG SV_CXICON = 38;
inline constexpr LONG SV_CYICON = 39;
inline constexpr LONG SV_CXPOINTER = 40;
inline constexpr LONG SV_CYPOINTER = 41;
inline constexpr LONG SV_CSYSVALUES = 42;

// The value, or 0 for a number outside the table. The screen's size follows the desktop's.
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
// Changes a value (not the screen's size, which the display sets) and sends WM_SYSVALUECHANGED
// to the top windows. FALSE for a number outside the table or one that cannot be set.
BOOL WinSetSysValue(HWND hwndDesktop, LONG iSysValue, LONG lValue);

}  // namespace pm
