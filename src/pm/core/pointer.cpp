#include "pm/core/pointer.h"

#include <string>

#include "pm/core/host_driver.h"
#include "pm/core/trace.h"
#include "pm/core/window_table.h"
#include "pm/os/beep.h"

namespace pm {

namespace {

HPOINTER g_pointer = SPTR_ARROW;

struct AlarmTone {
    ULONG frequency;
    ULONG milliseconds;
    const char* name;
};

// Our choice of tones: a short high note for a warning, a lower one for a note, a low longer one
// for an error, so the three can be told apart by ear.
AlarmTone alarmTone(ULONG type) {
    switch (type) {
        case WA_NOTE:
            return {660, 80, "WA_NOTE"};
        case WA_ERROR:
            return {220, 150, "WA_ERROR"};
        default:
            return {880, 80, "WA_WARNING"};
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
    const AlarmTone tone = alarmTone(rgfType);
    if (tracing()) traceLine(std::string("alarm ") + tone.name);
    DosBeep(tone.frequency, tone.milliseconds);
    return TRUE;
}

}  // namespace pm
