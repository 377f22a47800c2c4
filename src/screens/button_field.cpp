/*
 * Lays the field's behaviour over the platform's button. A press takes two steps: the button going
 * down sets Button1DownFlag and the line window is asked for the focus, then the AM_GIVEFOCUS that
 * answers turns the flag into sButtonStatus and posts AM_ACCEPT_END to the owner. store() later
 * writes that status to the field and clears it. message() returns true when a message is finished
 * and false when it should go on to the button.
 */
#include "screens/button_field.h"

#include <new>

#include "interp/app_messages.h"
#include "interp/interp_services.h"
#include "pm/controls/button.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "screens/control_field.h"
#include "screens/field_common.h"
#include "screens/field_window.h"
#include "task/field_storage.h"
#include "values/value_conversions.h"

namespace screens {

namespace {

pm::PFNWP OrigButtonProc = nullptr;
constexpr const char* kDownCase = "ButtonWndProc(): case WM_BUTTON1DOWN";

void setUp(pm::HWND hwnd, _ZepButClassData* d) {
    setControlColours(hwnd, d->Atr);
}

// Nothing to read: a button only writes its field and shows no value from it.
short load(pm::HWND, _ZepButClassData*) {
    return 0;
}

short store(pm::HWND, _ZepButClassData* d) {
    const std::uint16_t field = d->sFieldID;
    const bool pressed = d->sButtonStatus != 0;
    // Cleared before the field is looked at, so a press counts for one store even when there is no
    // field to write.
    d->sButtonStatus = 0;
    if (field >= task::tableCount(task::SLOT_FIELDS)) return 0;
    const task::_FldStruct& f = task::pFldStruct[field];
    // Format 'X' takes the digit as text; for the others the number is converted to the field's
    // own format first.
    if (f.Format.cType == 'X') {
        storeFieldText(field, pressed ? "1" : "0", f.Format.sLength);
        return 0;
    }
    task::VsHighPut(static_cast<short>(field), values::TransDoubleToOut(field, pressed ? 1.0 : 0.0));
    return 0;
}

bool message(pm::HWND hwnd, _ZepButClassData* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
             pm::MRESULT* reply) {
    *reply = pm::MRESULT{};
    switch (msg) {
        case pm::WM_BUTTON1DOWN:
            if (!fieldAcceptable(hwnd)) {
                postToLineWindow(hwnd, interp::AM_ASKFOCUS, kDownCase);
                // The request is only posted, so the flag is in place before the answer arrives.
                // The grant then completes the press, unless a release comes first and clears the
                // flag.
                d->Button1DownFlag = 1;
                return true;  // the press is not shown
            }
            d->Button1DownFlag = 1;
            return false;
        case pm::WM_BUTTON1DBLCLK:
            // The second click of a quick pair is treated as a new press, so it is not lost.
            pm::WinSendMsg(hwnd, pm::WM_BUTTON1DOWN, mp1, mp2);
            return true;
        case pm::WM_BUTTON1UP: {
            if (!fieldAcceptable(hwnd)) {
                d->Button1DownFlag = 0;
                return true;
            }
            // A release without a press that began on this button is swallowed.
            if (!d->Button1DownFlag) return true;
            pm::RECTL r;
            pm::WinQueryWindowRect(hwnd, &r);
            // Coordinates are signed: a release 3 pels left of the button arrives as 65533 and
            // must be read as -3 to count as outside. The right and top edges themselves are
            // already outside.
            const pm::SHORT x = static_cast<pm::SHORT>(pm::SHORT1FROMMP(mp1));
            const pm::SHORT y = static_cast<pm::SHORT>(pm::SHORT2FROMMP(mp1));
            if (x < r.xLeft || x >= r.xRight || y < r.yBottom || y >= r.yTop) {
                d->Button1DownFlag = 0;  // released elsewhere: no press
                return false;
            }
            postToLineWindow(hwnd, interp::AM_ASKFOCUS, kDownCase);
            return false;
        }
        case interp::AM_GIVEFOCUS:
            pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
            pm::WinPostMsg(hwnd, pm::BM_SETDEFAULT, pm::MPFROMSHORT(pm::TRUE), pm::MPVOID);
            // A grant without a pending press, such as one from the keyboard, only moves the
            // focus.
            if (d->Button1DownFlag) {
                d->sButtonStatus = 1;
                d->Button1DownFlag = 0;
                // Pressing a button ends the input of its subscreen.
                pm::WinPostMsg(pm::WinQueryWindow(hwnd, pm::QW_OWNER), interp::AM_ACCEPT_END, pm::MPVOID,
                               pm::MPVOID);
            }
            return true;
        case pm::WM_CHAR: {
            const pm::CHARMSG c = pm::charMsg(mp1, mp2);
            const bool virt = c.fs & pm::KC_VIRTUALKEY;
            const bool space = virt && c.vkey == pm::VK_SPACE;
            if (c.fs & pm::KC_KEYUP) {
                // The empty parameter reads as the point (0, 0), the window's lower left corner,
                // so the release counts as inside.
                if (space) pm::WinSendMsg(hwnd, pm::WM_BUTTON1UP, pm::MPVOID, pm::MPVOID);
                // Other key releases end here, except that of F1, which is passed on.
                if (space || !(virt && c.vkey == pm::VK_F1)) return true;
                return false;
            }
            if (space) {
                pm::WinSendMsg(hwnd, pm::WM_BUTTON1DOWN, pm::MPVOID, pm::MPVOID);
                return true;
            }
            if (virt) {
                // Keys that move away from the button cancel a press not yet stored. Enter sets
                // the status directly, without the flag or a focus request, and the key still goes
                // on to further handling.
                switch (c.vkey) {
                    case pm::VK_TAB:
                    case pm::VK_BACKTAB:
                    case pm::VK_LEFT:
                    case pm::VK_RIGHT:
                    case pm::VK_UP:
                    case pm::VK_DOWN:
                        d->sButtonStatus = 0;
                        break;
                    case pm::VK_ENTER:
                    case pm::VK_NEWLINE:
                        d->sButtonStatus = 1;
                        break;
                    default:
                        break;
                }
            }
            return false;
        }
        default:
            return false;
    }
}

constexpr FieldEditor<_ZepButClassData> kEditor{
    .names = {.proc = "ButtonWndProc", .releaseFailure = "Error in releasing ZepBut"},
    .setUp = setUp,
    .load = load,
    .store = store,
    .control = &OrigButtonProc,
    .controlMessage = message,
};

}  // namespace

pm::MRESULT ButtonWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);
}

bool attachButtonData(pm::HWND hwnd, const task::_WindowFields& record, char, int) {
    return attachToControl(hwnd, newFieldData<_ZepButClassData>(record, ' '), ButtonWndProc, &OrigButtonProc);
}

}  // namespace screens
