/*
 * Turns platform static controls into display-only fields. attachStaticData gives the control a
 * data record and puts StaticWndProc in front of its own procedure. StaticWndProc passes each
 * message to the shared fieldWindowProc together with kEditor, whose callbacks set the colours,
 * copy the field's text into the window and handle mouse and focus messages. There is no store or
 * key callback, so nothing here writes to the field.
 */
#include "screens/static_field.h"

#include <new>

#include "interp/app_messages.h"
#include "interp/interp_services.h"
#include "pm/core/focus.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "screens/control_field.h"
#include "screens/field_common.h"
#include "screens/field_window.h"

namespace screens {

namespace {

// Shared by the statics attached here: attachStaticData passes its address to attachToControl, and
// kEditor.control points to the same variable.
pm::PFNWP OrigStaticProc = nullptr;

void setUp(pm::HWND hwnd, _ZepButClassData* d) {
    setControlColours(hwnd, d->Atr);
}

// An id at or beyond the table's count leaves the window text alone, because pFldStruct has no
// entry to read the length from.
short load(pm::HWND hwnd, _ZepButClassData* d) {
    if (d->sFieldID >= task::tableCount(task::SLOT_FIELDS)) return 0;
    pm::WinSetWindowText(hwnd, fieldText(d->sFieldID, task::pFldStruct[d->sFieldID].sLength).c_str());
    return 0;
}

short initialize(pm::HWND hwnd, _ZepButClassData* d) {
    pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
    setUp(hwnd, d);
    load(hwnd, d);
    return 0;
}

// True claims the message with the zero reply set at the top; false leaves it to the caller.
bool message(pm::HWND hwnd, _ZepButClassData*, pm::ULONG msg, pm::MPARAM, pm::MPARAM, pm::MRESULT* reply) {
    *reply = pm::MRESULT{};
    switch (msg) {
        case pm::WM_BUTTON1DOWN:
        case pm::WM_BUTTON1DBLCLK:
            // A static text stands for the screen as a whole.
            interp::postOrReport(pm::WinQueryWindow(hwnd, pm::QW_PARENT), interp::AM_ASKFOCUS,
                                 pm::MPFROMSHORT(static_cast<pm::USHORT>(-10)), pm::MPVOID,
                                 {.where = "StaticWndProc(): case WM_BUTTON1DOWN",
                                  .tones = {{{200, 100}, {300, 250}, {500, 100}}},
                                  .owner = hwnd,
                                  .style = pm::MB_OK});
            return true;
        case pm::WM_BUTTON1UP:
            return true;
        case interp::AM_GIVEFOCUS:
            // The static holds the keyboard, so that Tab, Enter and Esc reach the line window.
            pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
            return true;
        default:
            return false;
    }
}

constexpr FieldEditor<_ZepButClassData> kEditor{
    .names = {.proc = "StaticWndProc", .releaseFailure = nullptr},
    .setUp = setUp,
    .load = load,
    .initialize = initialize,
    .control = &OrigStaticProc,
    .controlMessage = message,
};

}  // namespace

pm::MRESULT StaticWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);
}

// The last two parameters are unused: the record gets a blank as its type.
bool attachStaticData(pm::HWND hwnd, const task::_WindowFields& record, char, int) {
    return attachToControl(hwnd, newFieldData<_ZepButClassData>(record, ' '), StaticWndProc, &OrigStaticProc);
}

}  // namespace screens
