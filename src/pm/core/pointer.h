// The mouse pointer shape, the alarm sounds.
#pragma once

#include "pm/core/types.h"

namespace pm {

inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_TEXT = 2;
inline constexpr LONG SPTR_WAIT = 3;
inline constexpr LONG SPTR_SIZE = 4;
inline constexpr LONG SPTR_MOVE = 5;
inline constexpr LONG SPTR_SIZENWSE = 6;
inline constexpr LONG SPTR_SIZENESW = 7;
inline constexpr LONG SPTR_SIZEWE = 8;
inline constexpr LONG SPTR_SIZENS = 9;
inline constexpr LONG SPTR_APPICON = 10;
inline constexpr LONG SPTR_ICONINFORMATION = 11;
inline constexpr LONG SPTR_ICONQUESTION = 12;
inline constexpr LONG SPTR_ICONERROR = 13;
inline constexpr LONG SPTR_ICONWARNING = 14;
inline constexpr LONG SPTR_ILLEGAL = 18;

// A system pointer's handle is its SPTR_ number; 0 for an unknown one.
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad);
// Sets the pointer shape (the host driver shows it); 0 hides the pointer.
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);
HPOINTER WinQueryPointer(HWND hwndDesktop);
// The pointer position in screen coordinates (where the last mouse event was).
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);

inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;
// Writes the alarm to the trace and sounds its tone through DosBeep (the SV_…FREQ and SV_…DURATION
// system values; none when SV_ALARM is 0).
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

}  // namespace pm
