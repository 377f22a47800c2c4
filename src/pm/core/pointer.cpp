/*
 * Keeps the current pointer shape in one global handle, passing each change on to the host driver
 * if there is one, and turns an alarm type into a trace line and a beep taken from the system
 * values.
 */
#include "pm/core/pointer.h"

#include <string>

#include "pm/core/host_driver.h"
#include "pm/core/sys_values.h"
#include "pm/core/trace.h"
#include "pm/core/window_table.h"
#include "pm/os/beep.h"

namespace pm {

namespace {

HPOINTER g_pointer = SPTR_ARROW;

const char* alarmName(ULONG type) {
    switch (type) {
        case WA_NOTE:
            return "WA_NOTE";
        case WA_ERROR:
            return "WA_ERROR";
        default:
            return "WA_WARNING";
    }
}

}  // namespace

namespace detail {
void pointerReset() {
    g_pointer = SPTR_ARROW;
}
}  // namespace detail

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    return (iptr >= SPTR_ARROW && iptr <= SPTR_ILLEGAL) ? static_cast<HPOINTER>(iptr) : 0;
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
    // 0 passes this check, so a hidden pointer is stored like a shape and WinQueryPointer then
    // returns 0.
    if (hptr > static_cast<HPOINTER>(SPTR_ILLEGAL)) return FALSE;
    g_pointer = hptr;
    if (HostDriver* d = hostDriver()) d->setPointer(hptr);
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
    return g_pointer;
}

BOOL WinAlarm(HWND, ULONG rgfType) {
    if (rgfType > WA_ERROR) return FALSE;
    // Traced before SV_ALARM is looked at, so a silenced alarm still shows in the trace.
    if (tracing()) traceLine(std::string("alarm ") + alarmName(rgfType));
    if (!WinQuerySysValue(HWND_DESKTOP, SV_ALARM)) return TRUE;  // alarms turned off
    // Both arrays follow the order of the WA_ values: WA_NOTE, 1, picks SV_NOTEFREQ and
    // SV_NOTEDURATION.
    static constexpr LONG kFrequency[] = {SV_WARNINGFREQ, SV_NOTEFREQ, SV_ERRORFREQ};
    static constexpr LONG kDuration[] = {SV_WARNINGDURATION, SV_NOTEDURATION, SV_ERRORDURATION};
    DosBeep(static_cast<unsigned>(WinQuerySysValue(HWND_DESKTOP, kFrequency[rgfType])),
            static_cast<unsigned>(WinQuerySysValue(HWND_DESKTOP, kDuration[rgfType])));
    return TRUE;
}

}  // namespace pm
