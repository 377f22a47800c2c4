/*
 * Turns the platform's entry field into a screen field by subclassing it: attachEntryData gives
 * the control a private record and EntryWndProc as its procedure, and EntryWndProc passes its
 * messages to fieldWindowProc together with kEditor, whose callbacks load, check and store the
 * out-field's text. The control's own procedure is reached through OrigEntryProc, one variable for
 * all entry fields, so they have to share the same original procedure. TextInBoxEntryField stands
 * apart: it works on a dialog item directly and needs no record.
 */
#include "screens/entry_field.h"

#include <cstring>
#include <new>
#include <string>

#include "interp/app_messages.h"
#include "pm/controls/entry_field.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "screens/control_field.h"
#include "screens/field_common.h"
#include "screens/field_window.h"
#include "screens/text_window.h"

namespace screens {

namespace {

pm::PFNWP OrigEntryProc = nullptr;

void echo(pm::HWND hwnd) {
    const std::string text = controlText(hwnd);
    ShowTextWin(text.c_str(), text.size(), 0);
}

void setUp(pm::HWND hwnd, _ZepSubClassData* d) {
    pm::WinSendMsg(hwnd, pm::EM_SETTEXTLIMIT, pm::MPFROMSHORT(static_cast<pm::USHORT>(d->Size)), pm::MPVOID);
    pm::WinSendMsg(hwnd, pm::EM_SETSEL, pm::MPFROM2SHORT(0, 0), pm::MPVOID);
    setControlColours(hwnd, d->Atr);
}

short load(pm::HWND hwnd, _ZepSubClassData* d) {
    pm::WinSetWindowText(hwnd, withoutTrailingBlanks(fieldText(d->sFieldID, 0)).c_str());
    return 0;
}

// setUp runs before load, so the text limit is set before the text arrives.
short initialize(pm::HWND hwnd, _ZepSubClassData* d) {
    pm::WinInvalidateRect(hwnd, nullptr, pm::TRUE);
    setUp(hwnd, d);
    return load(hwnd, d);
}

// 0 means the text converts at the display width, 1 that it does not; store answers the same way.
short check(pm::HWND hwnd, _ZepSubClassData* d) {
    return textConverts(d->sFieldID, controlText(hwnd), d->Size) ? 0 : 1;
}

short store(pm::HWND hwnd, _ZepSubClassData* d) {
    return storeFieldText(d->sFieldID, controlText(hwnd), d->Size) ? 0 : 1;
}

bool message(pm::HWND hwnd, _ZepSubClassData* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
             pm::MRESULT* reply) {
    *reply = pm::MRESULT{};
    switch (msg) {
        case pm::WM_BUTTON1DOWN:
            return keepClickUnlessFocused(hwnd, d, mp1, mp2, "EntryWndPro( ) - case AM_ASKFOCUS");
        case interp::AM_GIVEFOCUS:
            echo(hwnd);
            replayClick(OrigEntryProc, hwnd, d->mp1, d->mp2);
            return true;
        case pm::WM_CHAR: {
            // The echo shows the text as it stands before this key acts on it, because the control
            // has not seen the key yet.
            echo(hwnd);
            if (refusedByType(d->sFieldID, mp1, mp2)) return true;
            const pm::CHARMSG c = pm::charMsg(mp1, mp2);
            // Key releases end here, except that of F1, which goes on because help asks for it.
            if (c.fs & pm::KC_KEYUP) return !((c.fs & pm::KC_VIRTUALKEY) && c.vkey == pm::VK_F1);
            return false;
        }
        default:
            return false;
    }
}

constexpr FieldEditor<_ZepSubClassData> kEditor{
    .names = {.proc = "EntryWndProc", .releaseFailure = "Error in releasing ZepSub"},
    .setUp = setUp,
    .load = load,
    .initialize = initialize,
    .check = check,
    .store = store,
    .control = &OrigEntryProc,
    .controlMessage = message,
};

}  // namespace

pm::MRESULT EntryWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);
}

bool attachEntryData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width) {
    auto* d = newFieldData<_ZepSubClassData>(record, type);
    if (d) {
        // For a width of 40 both Size and cursor become 40, so the cursor starts behind the last
        // display position. Size has to be set before setUp runs, which sends it as the text
        // limit.
        d->Size = static_cast<std::int16_t>(width);
        d->cursor = width;
    }
    return attachToControl(hwnd, d, EntryWndProc, &OrigEntryProc);
}

short TextInBoxEntryField(pm::HWND dialog, pm::ULONG item, short length, char* buffer, short operation) {
    const pm::HWND entry = pm::WinWindowFromID(dialog, item);
    switch (operation) {
        case TIB_SET_LIMIT:
            pm::WinSendMsg(entry, pm::EM_SETTEXTLIMIT, pm::MPFROMSHORT(static_cast<pm::USHORT>(length)),
                           pm::MPVOID);
            pm::WinSendMsg(entry, pm::EM_SETSEL, pm::MPFROM2SHORT(0, 0), pm::MPVOID);
            break;
        case TIB_SET_TEXT:
            pm::WinSendMsg(entry, pm::EM_SETSEL, pm::MPFROM2SHORT(0, 0), pm::MPVOID);
            pm::WinSetWindowText(entry, buffer ? buffer : "");
            pm::WinSendMsg(entry, pm::EM_SETFIRSTCHAR, pm::MPFROMSHORT(0), pm::MPVOID);
            break;
        case TIB_QUERY_TEXT:
            if (buffer) pm::WinQueryWindowText(entry, 30, buffer);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace screens
