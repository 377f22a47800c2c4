/*
 * Runs multi-line text fields on the platform's multi-line editor, which is subclassed when the
 * field is attached. Text travels through the String buffer of the field's data in both
 * directions: load() pads and imports it, while check() and store() export it again before
 * converting or storing. Each transfer overwrites that buffer, so it holds the text of the latest
 * one and not necessarily what the user sees. Clicks made without the focus are kept and replayed
 * on AM_GIVEFOCUS.
 */
#include "screens/multi_field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "interp/app_messages.h"
#include "pm/controls/mle.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "screens/control_field.h"
#include "screens/field_common.h"
#include "screens/field_window.h"

namespace screens {

namespace {

// The editor's own procedure, saved on attaching; replayed clicks go directly to it.
pm::PFNWP OrigMultiProc = nullptr;

// The text limit is the field's Size, so the user cannot type more than the field displays.
void setUp(pm::HWND hwnd, _ZepSubClassData* d) {
    pm::WinSendMsg(hwnd, pm::MLM_SETTEXTCOLOR, pm::MPFROMLONG(static_cast<pm::ULONG>(d->Atr[0])), pm::MPVOID);
    pm::WinSendMsg(hwnd, pm::MLM_SETBACKCOLOR, pm::MPFROMLONG(static_cast<pm::ULONG>(d->Atr[1])), pm::MPVOID);
    pm::WinSendMsg(hwnd, pm::MLM_SETTEXTLIMIT, pm::MPFROMLONG(static_cast<pm::ULONG>(d->Size)), pm::MPVOID);
    d->anchor = d->cursor = 0;
    pm::WinSendMsg(hwnd, pm::MLM_SETSEL, pm::MPFROMLONG(0), pm::MPFROMLONG(0));
    pm::WinSendMsg(hwnd, pm::MLM_SETWRAP, pm::MPFROMLONG(pm::TRUE), pm::MPVOID);
}

// The length used for every transfer. The clamp bounds the writes into String, including the zero
// put at index n, and makes a negative Size count as 0.
int size(const _ZepSubClassData* d) {
    return std::clamp<int>(d->Size, 0, kStringCells);
}

short load(pm::HWND hwnd, _ZepSubClassData* d) {
    const int n = size(d);
    // The old text has to go first, because the import inserts and does not replace.
    pm::WinSendMsg(hwnd, pm::MLM_DELETE, pm::MPFROMLONG(0), pm::MPFROMLONG(static_cast<pm::ULONG>(n)));
    const std::string text = fieldText(d->sFieldID, n);
    std::memset(d->String, ' ', static_cast<std::size_t>(n));
    std::memcpy(d->String, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(n)));
    d->String[n] = '\0';
    // Only the text up to its last non-blank is imported: "AB" in a width of 5 is padded to five
    // cells, but the length is 2. Otherwise the blanks would become part of the editor's text.
    const std::size_t length =
        withoutTrailingBlanks(std::string(d->String, static_cast<std::size_t>(n))).size();
    pm::IPT at = 0;
    // The editor imports from the buffer named here, so this must precede MLM_IMPORT.
    pm::WinSendMsg(hwnd, pm::MLM_SETIMPORTEXPORT, pm::MPFROMP(d->String),
                   pm::MPFROMLONG(static_cast<pm::ULONG>(n)));
    pm::WinSendMsg(hwnd, pm::MLM_IMPORT, pm::MPFROMP(&at), pm::MPFROMLONG(static_cast<pm::ULONG>(length)));
    // The import has moved the insertion point behind the inserted text. The selection therefore
    // runs from the end of the text to the field's width, from 2 to 5 in the case of "AB".
    d->anchor = at;
    d->cursor = n;
    pm::WinSendMsg(hwnd, pm::MLM_SETSEL, pm::MPFROMLONG(static_cast<pm::ULONG>(d->anchor)),
                   pm::MPFROMLONG(static_cast<pm::ULONG>(d->cursor)));
    return 0;
}

short initialize(pm::HWND hwnd, _ZepSubClassData* d) {
    const short r = load(hwnd, d);
    pm::WinInvalidateRect(hwnd, nullptr, pm::TRUE);
    return r;
}

// The control's text into String, padded with blanks to the display width.
std::string exported(pm::HWND hwnd, _ZepSubClassData* d) {
    const int n = size(d);
    // Filling with blanks beforehand does the padding: cells the export does not reach stay blank.
    std::memset(d->String, ' ', static_cast<std::size_t>(n));
    d->String[n] = '\0';
    pm::IPT from = 0;
    pm::ULONG count = static_cast<pm::ULONG>(n);
    pm::WinSendMsg(hwnd, pm::MLM_SETIMPORTEXPORT, pm::MPFROMP(d->String), pm::MPFROMLONG(count));
    pm::WinSendMsg(hwnd, pm::MLM_EXPORT, pm::MPFROMP(&from), pm::MPFROMP(&count));
    return std::string(d->String, static_cast<std::size_t>(n));
}

// Tries the conversion without writing the out-field, which store() does. Both return 0 for
// success and 1 for refusal.
short check(pm::HWND hwnd, _ZepSubClassData* d) {
    return textConverts(d->sFieldID, exported(hwnd, d), d->Size) ? 0 : 1;
}

short store(pm::HWND hwnd, _ZepSubClassData* d) {
    return storeFieldText(d->sFieldID, exported(hwnd, d), d->Size) ? 0 : 1;
}

bool message(pm::HWND hwnd, _ZepSubClassData* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
             pm::MRESULT* reply) {
    *reply = pm::MRESULT{};
    switch (msg) {
        case pm::WM_BUTTON1DOWN:
            return keepClickUnlessFocused(hwnd, d, mp1, mp2, "MultiWndProc(): case WM_BUTTON1DOWN");
        case interp::AM_GIVEFOCUS:
            // Plays the kept click directly into the editor, so the caret lands where the user
            // pressed.
            replayClick(OrigMultiProc, hwnd, d->mp1, d->mp2);
            return true;
        case pm::WM_CHAR:
            // Characters that do not fit the field's type are stopped before the editor sees them.
            return refusedByType(d->sFieldID, mp1, mp2);
        default:
            return false;
    }
}

constexpr FieldEditor<_ZepSubClassData> kEditor{
    .names = {.proc = "MultiWndProc", .releaseFailure = "Error in releasing ZepSub"},
    .setUp = setUp,
    .load = load,
    .initialize = initialize,
    .check = check,
    .store = store,
    .control = &OrigMultiProc,
    .controlMessage = message,
};

}  // namespace

pm::MRESULT MultiWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);
}

bool attachMultiData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width) {
    auto* d = newFieldData<_ZepSubClassData>(record, type);
    // The width replaces Size before the control is attached, since the text limit and every
    // transfer length derive from it.
    if (d) d->Size = static_cast<std::int16_t>(width);
    return attachToControl(hwnd, d, MultiWndProc, &OrigMultiProc);
}

}  // namespace screens
