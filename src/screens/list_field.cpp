/*
 * Runs list-box fields by subclassing the platform's list box and the child windows inside it.
 * Setting up fills the list from a vector of the task, and loading selects the element that equals
 * the out-field's value; from then on user actions write the selected text back to the out-field.
 * A click made without the focus is recorded in the field's data while the line window is asked
 * for the focus, and is replayed when AM_GIVEFOCUS arrives. The list and its children share that
 * one record, whose hwnd tells whose click it was.
 */
#include "screens/list_field.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "interp/app_messages.h"
#include "interp/interp_services.h"
#include "pm/controls/list_box.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "screens/control_field.h"
#include "screens/field_common.h"
#include "screens/field_window.h"
#include "screens/text_window.h"
#include "task/field_storage.h"

namespace screens {

namespace {

// The platform's own procedures, saved when a field is attached and shared by every list box here.
// Replays and direct calls go through them to get past the handlers below.
pm::PFNWP OrigListboxProc = nullptr;
pm::PFNWP OrigListChildProc = nullptr;

// The cast to a signed short matters: LIT_NONE comes back as -1, so callers test for a negative
// index to find that nothing is selected.
short selection(pm::HWND list) {
    return static_cast<short>(pm::SHORT1FROMMR(pm::WinSendMsg(
        list, pm::LM_QUERYSELECTION, pm::MPFROMSHORT(static_cast<pm::USHORT>(pm::LIT_FIRST)), pm::MPVOID)));
}

std::string selectedText(pm::HWND list, const _ZepRadioButtonData* d) {
    const short i = selection(list);
    if (i < 0) return {};
    char text[kStringCells + 1] = {};
    // The limit counts the terminating zero: a Size of 10 asks for at most 11 bytes. The clamp
    // keeps it within the buffer and above zero whatever Size holds.
    const int max = std::clamp(d->Size + 1, 1, kStringCells + 1);
    pm::WinSendMsg(list, pm::LM_QUERYITEMTEXT,
                   pm::MPFROM2SHORT(static_cast<pm::USHORT>(i), static_cast<pm::USHORT>(max)),
                   pm::MPFROMP(text));
    return text;
}

// The chosen item into the out-field at once, and its text to the text window.
void storeSelection(pm::HWND list, const _ZepRadioButtonData* d) {
    // Without a selection the out-field keeps its value here, whereas store() writes an empty text
    // in the same case.
    if (selection(list) < 0) return;
    const std::string text = selectedText(list, d);
    storeFieldText(d->sFieldID, text, d->Size);
    ShowTextWin(text.c_str(), text.size(), 0);
}

// Emptying the list first lets the set-up run again, as initialize() does, without doubling the
// items.
void fill(pm::HWND hwnd, _ZepRadioButtonData* d) {
    setControlColours(hwnd, d->Atr);
    pm::WinSendMsg(hwnd, pm::LM_DELETEALL, pm::MPVOID, pm::MPVOID);
    const task::_FldStruct* vec =
        d->sVectorID < task::tableCount(task::SLOT_FIELDS) ? &task::pFldStruct[d->sVectorID] : nullptr;
    // An id past the field table, or a field that is not a vector, leaves the list empty.
    if (!vec || !task::isVector(*vec)) return;
    // The smaller of the two counts wins: 12 elements with an sRepFactor of 10 give 10 items.
    const int count = std::min<int>(task::vectorCount(static_cast<short>(d->sVectorID)), vec->sRepFactor);
    for (int k = 0; k < count; ++k) {
        const std::string text = choiceText(d->sVectorID, k, vec->Format.sLength);
        // Appending at the end makes item k show element k. load() depends on this, because it
        // selects an item by the element index that VectFindValue returns.
        pm::WinSendMsg(hwnd, pm::LM_INSERTITEM, pm::MPFROMSHORT(static_cast<pm::USHORT>(pm::LIT_END)),
                       pm::MPFROMP(text.c_str()));
    }
}

// The element equal to the out-field's value, -1 when there is none.
short storedChoice(const _ZepRadioButtonData* d) {
    const task::_FldStruct* out =
        d->sFieldID < task::tableCount(task::SLOT_FIELDS) ? &task::pFldStruct[d->sFieldID] : nullptr;
    if (!out) return -1;
    // The buffer has the out-field's length but at least 16 bytes: a length of 4 gives 16, a
    // length of 40 gives 40. The value is fetched in its stored form, not as display text, and
    // looked up in the vector like that.
    std::vector<char> value(std::max<std::size_t>(out->sLength, 16), '\0');
    task::VsHighGet(static_cast<short>(d->sFieldID), value.data());
    return task::VectFindValue(static_cast<short>(d->sVectorID), value.data());
}

// Clears the old selection first, so a negative index leaves the list with nothing selected.
void select(pm::HWND hwnd, short i) {
    pm::WinSendMsg(hwnd, pm::LM_SELECTITEM, pm::MPFROMSHORT(static_cast<pm::USHORT>(pm::LIT_NONE)),
                   pm::MPFROMSHORT(pm::FALSE));
    if (i >= 0)
        pm::WinSendMsg(hwnd, pm::LM_SELECTITEM, pm::MPFROMSHORT(static_cast<pm::USHORT>(i)),
                       pm::MPFROMSHORT(pm::TRUE));
}

short load(pm::HWND hwnd, _ZepRadioButtonData* d) {
    select(hwnd, storedChoice(d));
    return 0;
}

// Fills the list again before selecting, because the index found by load() must match the items
// now shown.
short initialize(pm::HWND hwnd, _ZepRadioButtonData* d) {
    fill(hwnd, d);
    load(hwnd, d);
    pm::WinInvalidateRect(hwnd, nullptr, pm::TRUE);
    return 0;
}

// Returns 0 when the text was stored and 1 when it was refused. With no selection an empty text is
// stored.
short store(pm::HWND hwnd, _ZepRadioButtonData* d) {
    const std::string text = selection(hwnd) >= 0 ? selectedText(hwnd, d) : std::string();
    return storeFieldText(d->sFieldID, text, d->Size) ? 0 : 1;
}

// True means the message is finished and *reply is its answer. False lets the normal handling go
// on, which the list needs in order to move its own selection.
bool message(pm::HWND hwnd, _ZepRadioButtonData* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
             pm::MRESULT* reply) {
    *reply = pm::MRESULT{};
    switch (msg) {
        case pm::WM_SETFOCUS:
            // A true value in mp2 means the focus is arriving. The list then follows the
            // out-field, unless that is blank, in which case the present selection stays. When the
            // focus leaves, the selection is stored.
            if (pm::SHORT1FROMMP(mp2)) {
                if (!withoutTrailingBlanks(fieldText(d->sFieldID, d->Size)).empty()) {
                    const short stored = storedChoice(d);
                    if (stored != selection(hwnd)) select(hwnd, stored);
                }
            } else {
                storeSelection(hwnd, d);
            }
            return false;
        case pm::WM_BUTTON1DOWN:
        case pm::WM_BUTTON1DBLCLK:
            if (!holdsFocus(hwnd)) {
                if (!postToLineWindow(hwnd, interp::AM_ASKFOCUS, "RadioWndProc(): case WM_BUTTON1DOWN"))
                    return true;
                if (!fieldAcceptable(hwnd)) return true;
                // An empty hwnd marks the click as the list's own; ListboxChildWndProc puts its
                // window there instead. AM_GIVEFOCUS uses the difference to decide where to
                // replay.
                d->hwnd = pm::HWND{};
                d->mp1 = mp1;
                d->mp2 = mp2;
                d->clickRecorded = true;
            }
            d->Button1DownFlag = 1;
            return false;  // the list selects the item under the pointer
        case pm::WM_BUTTON1UP:
            // A release counts only after a press that set the flag, so a button pressed elsewhere
            // and released over the list stores nothing.
            if (!fieldAcceptable(hwnd) || !d->Button1DownFlag) return true;
            d->Button1DownFlag = 0;
            // The list must process the release before the selection is read. Since it has been
            // called here, true is returned to keep it from getting the message twice.
            OrigListboxProc(hwnd, msg, mp1, mp2);
            storeSelection(hwnd, d);
            return true;
        case pm::WM_CHAR: {
            const pm::CHARMSG c = pm::charMsg(mp1, mp2);
            const bool virt = c.fs & pm::KC_VIRTUALKEY;
            const bool upDown = virt && (c.vkey == pm::VK_UP || c.vkey == pm::VK_DOWN);
            if (c.fs & pm::KC_KEYUP) {
                // The key press has already moved the selection by the time the key comes up, so
                // the new item is stored now. Other key releases end here, except that of F1.
                if (upDown) storeSelection(hwnd, d);
                return !(virt && c.vkey == pm::VK_F1);
            }
            // A held key repeats without a release in between, so each repeat is passed to the
            // list and stored at once. The first press goes the normal way and is stored on its
            // release.
            if (upDown && (c.fs & pm::KC_PREVDOWN)) {
                *reply = OrigListboxProc(hwnd, msg, mp1, mp2);
                storeSelection(hwnd, d);
                return true;
            }
            return false;
        }
        case interp::AM_GIVEFOCUS: {
            const bool replay = d->clickRecorded;
            // Cleared before anything else, so a recorded click is replayed once and a later focus
            // change does not repeat it.
            d->clickRecorded = false;
            // The click was made in a child window, so the message is passed on with the recorded
            // mouse parameters for the child to replay.
            if (replay && d->hwnd) {
                pm::WinPostMsg(d->hwnd, interp::AM_GIVEFOCUS, d->mp1, d->mp2);
                const std::string text = selectedText(hwnd, d);
                ShowTextWin(text.c_str(), text.size(), 0);
                return true;
            }
            pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
            if (replay) replayClick(OrigListboxProc, hwnd, d->mp1, d->mp2);
            return true;
        }
        default:
            return false;
    }
}

constexpr FieldEditor<_ZepRadioButtonData> kEditor{
    .names = {.proc = "ListboxWndProc", .releaseFailure = "Error in releasing ZepRad"},
    .setUp = fill,
    .load = load,
    .initialize = initialize,
    .store = store,
    .control = &OrigListboxProc,
    .controlMessage = message,
};

}  // namespace

pm::MRESULT ListboxWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);
}

// Works on the record of the parent list box, as the children have none of their own. Until that
// record exists, messages pass straight to the previous procedure.
pm::MRESULT ListboxChildWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    const pm::HWND list = pm::WinQueryWindow(hwnd, pm::QW_PARENT);
    auto* d = static_cast<_ZepRadioButtonData*>(ZepWinQueryWindowPtr(list, 0));
    const pm::PFNWP proc = OrigListChildProc ? OrigListChildProc : pm::WinDefWindowProc;
    if (!d) return proc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case pm::WM_BUTTON1DOWN:
        case pm::WM_BUTTON1DBLCLK:
            if (holdsFocus(list)) break;
            // A click on the scroll bar asks the focus for the list box and is replayed then.
            interp::postOrReport(pm::WinQueryWindow(list, pm::QW_PARENT), interp::AM_ASKFOCUS,
                                 pm::MPFROMSHORT(pm::WinQueryWindowUShort(list, pm::QWS_ID)), pm::MPVOID,
                                 {.where = "ListboxChildWndProc(): case WM_BUTTON1DOWN",
                                  .tones = {{{500, 100}}},
                                  .owner = hwnd,
                                  .style = pm::MB_OK});
            d->hwnd = hwnd;
            d->mp1 = mp1;
            d->mp2 = mp2;
            d->clickRecorded = true;
            return pm::MRESULT{};
        case interp::AM_GIVEFOCUS:
            // mp1 and mp2 are those of the original click, forwarded by the list box's
            // AM_GIVEFOCUS case.
            replayClick(proc, hwnd, mp1, mp2);
            return pm::MRESULT{};
        default:
            break;
    }
    return proc(hwnd, msg, mp1, mp2);
}

bool attachListboxData(pm::HWND hwnd, const task::_WindowFields& record, char, int width) {
    if (!attachToControl(hwnd, newChoiceData(record, width), ListboxWndProc, &OrigListboxProc)) return false;
    for (pm::HWND child = pm::WinQueryWindow(hwnd, pm::QW_TOP); child;
         child = pm::WinQueryWindow(child, pm::QW_NEXT)) {
        const pm::PFNWP before = pm::WinSubclassWindow(child, ListboxChildWndProc);
        // The test keeps this procedure from being saved as its own predecessor when a child is
        // already subclassed; it would then call itself without end.
        if (before && before != ListboxChildWndProc) OrigListChildProc = before;
    }
    return true;
}

}  // namespace screens
