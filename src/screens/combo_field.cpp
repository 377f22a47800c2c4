/*
 * Runs a combo box field whose list comes from a vector field. setUp() fills the list, load()
 * selects the item equal to the field's text or puts that text in the entry field, and check() and
 * store() take the selected item or else what was typed. The combo and its children are both
 * subclassed: a click without the focus is recorded in the combo's data while AM_ASKFOCUS goes to
 * the parent, and AM_GIVEFOCUS brings it back to the window that was clicked.
 */
#include "screens/combo_field.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "interp/app_messages.h"
#include "interp/interp_services.h"
#include "pm/controls/combo_box.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/list_box.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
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

pm::PFNWP OrigComboProc = nullptr;

pm::HWND listOf(pm::HWND combo) {
    return pm::WinWindowFromID(combo, pm::CBID_LIST);
}

short selection(pm::HWND combo) {
    // No selection comes back as LIT_NONE, which the cast makes -1, so callers test for a negative
    // index.
    return static_cast<short>(pm::SHORT1FROMMR(
        pm::WinSendMsg(combo, pm::LM_QUERYSELECTION, pm::MPFROMSHORT(pm::LIT_FIRST), pm::MPVOID)));
}

std::string itemText(pm::HWND combo, short index, int size) {
    char text[kStringCells + 1] = {};
    // The limit includes the terminator: Size 10 asks for at most 11 bytes, Size 0 for 1, which
    // gives an empty text. A larger Size is held to the array.
    const int max = std::clamp(size + 1, 1, kStringCells + 1);
    pm::WinSendMsg(combo, pm::LM_QUERYITEMTEXT,
                   pm::MPFROM2SHORT(static_cast<pm::USHORT>(index), static_cast<pm::USHORT>(max)),
                   pm::MPFROMP(text));
    return text;
}

void deselectAll(pm::HWND combo) {
    pm::WinSendMsg(combo, pm::LM_SELECTITEM, pm::MPFROMSHORT(static_cast<pm::USHORT>(pm::LIT_NONE)),
                   pm::MPFROMSHORT(pm::FALSE));
}

void echo(pm::HWND combo, const _ZepRadioButtonData* d) {
    // Shows the selected item, or the entry field's text when nothing is selected.
    const short i = selection(combo);
    const std::string text = i >= 0 ? itemText(combo, i, d->Size) : controlText(combo);
    ShowTextWin(text.c_str(), text.size(), 0);
}

void setUp(pm::HWND hwnd, _ZepRadioButtonData* d) {
    // Emptied first, because initialize() calls this again on a list that is already filled.
    pm::WinSendMsg(hwnd, pm::LM_DELETEALL, pm::MPVOID, pm::MPVOID);
    const task::_FldStruct* vec =
        d->sVectorID < task::tableCount(task::SLOT_FIELDS) ? &task::pFldStruct[d->sVectorID] : nullptr;
    if (vec && task::isVector(*vec)) {
        // The smaller number limits the loop: a count of 12 with a repetition factor of 10 inserts
        // items 0 to 9.
        const int count = std::min<int>(task::vectorCount(static_cast<short>(d->sVectorID)), vec->sRepFactor);
        for (int k = 0; k < count; ++k) {
            const std::string text = choiceText(d->sVectorID, k, vec->Format.sLength);
            // The list sorts the items, so an item's position is not its index in the vector. That
            // is why load() searches by text.
            pm::WinSendMsg(hwnd, pm::LM_INSERTITEM,
                           pm::MPFROMSHORT(static_cast<pm::USHORT>(pm::LIT_SORTASCENDING)),
                           pm::MPFROMP(text.c_str()));
        }
    }
    pm::WinSendMsg(hwnd, pm::EM_SETTEXTLIMIT, pm::MPFROMSHORT(static_cast<pm::USHORT>(d->Size)), pm::MPVOID);
    if (d->Style != 14) setControlColours(hwnd, d->Atr);
}

short load(pm::HWND hwnd, _ZepRadioButtonData* d) {
    const std::string text = fieldText(d->sFieldID, d->Size);
    // Neither prefix nor substring is asked for, so the whole text must match, in the same case.
    const short found = static_cast<short>(pm::SHORT1FROMMR(
        pm::WinSendMsg(hwnd, pm::LM_SEARCHSTRING,
                       pm::MPFROM2SHORT(pm::LSS_CASESENSITIVE, static_cast<pm::USHORT>(pm::LIT_FIRST)),
                       pm::MPFROMP(text.c_str()))));
    // Without this, a text missing from the list would leave the former item selected beside it.
    deselectAll(hwnd);
    if (found < 0) {
        // The padding is cut off so that the user does not have to type behind it.
        pm::WinSetWindowText(hwnd, withoutTrailingBlanks(text).c_str());
        return 0;
    }
    pm::WinSendMsg(hwnd, pm::LM_SELECTITEM, pm::MPFROMSHORT(static_cast<pm::USHORT>(found)),
                   pm::MPFROMSHORT(pm::TRUE));
    d->sWhich = found;
    return 0;
}

short initialize(pm::HWND hwnd, _ZepRadioButtonData* d) {
    pm::WinInvalidateRect(hwnd, nullptr, pm::TRUE);
    // The list is rebuilt before the load, which searches it for the field's text.
    setUp(hwnd, d);
    return load(hwnd, d);
}

// The selected item, unless the user typed over it in the entry field: the list keeps its
// selection while the entry is edited, and what the user sees there is what counts.
std::optional<std::string> chosenItem(pm::HWND hwnd, const _ZepRadioButtonData* d) {
    const short i = selection(hwnd);
    if (i < 0) return std::nullopt;
    std::string item = itemText(hwnd, i, d->Size);
    // Trailing blanks do not count: the item "Paris   " matches the entry "Paris". Once the user
    // changes the entry to "Paris2", the item no longer counts and the typed text is used.
    if (withoutTrailingBlanks(item) != withoutTrailingBlanks(controlText(hwnd))) return std::nullopt;
    return item;
}

short check(pm::HWND hwnd, _ZepRadioButtonData* d) {
    // An item from the list is accepted as it is; only typed text has to convert to the field's
    // type. The result is 0 for accepted and 1 for refused.
    if (chosenItem(hwnd, d)) return 0;
    return textConverts(d->sFieldID, controlText(hwnd), d->Size) ? 0 : 1;
}

short store(pm::HWND hwnd, _ZepRadioButtonData* d) {
    // Makes the same choice as check(), so the text stored is the one that was checked.
    const std::string text = chosenItem(hwnd, d).value_or(controlText(hwnd));
    return storeFieldText(d->sFieldID, text, d->Size) ? 0 : 1;
}

// A click without the focus asks for it and is replayed when it is granted.
bool recordClick(pm::HWND combo, pm::HWND clicked, _ZepRadioButtonData* d, pm::MPARAM mp1, pm::MPARAM mp2,
                 const char* where) {
    // An empty handle marks a click on the combo itself, any other names the child that was
    // clicked. The AM_GIVEFOCUS case relies on this to send the replay to the right window.
    d->hwnd = clicked == combo ? pm::HWND{} : clicked;
    d->mp1 = mp1;
    d->mp2 = mp2;
    // Set before the request is posted, so the grant finds the click complete.
    d->clickRecorded = true;
    interp::postOrReport(pm::WinQueryWindow(combo, pm::QW_PARENT), interp::AM_ASKFOCUS,
                         pm::MPFROMSHORT(pm::WinQueryWindowUShort(combo, pm::QWS_ID)), pm::MPVOID,
                         {.where = where,
                          .tones = {{{200, 100}, {300, 250}, {500, 100}}},
                          .owner = combo,
                          .style = pm::MB_OK});
    return true;
}

bool message(pm::HWND hwnd, _ZepRadioButtonData* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
             pm::MRESULT* reply) {
    *reply = pm::MRESULT{};
    switch (msg) {
        case pm::WM_BUTTON1DOWN:
        case pm::WM_BUTTON1DBLCLK:
            if (holdsFocus(hwnd)) return false;
            return recordClick(hwnd, hwnd, d, mp1, mp2, "ComboWndProc(): case WM_BUTTON1DOWN");
        case pm::WM_BUTTON1UP:
            // The release belonging to a held-back click is swallowed, as the control never saw
            // the button go down.
            return !holdsFocus(hwnd);
        case interp::AM_GIVEFOCUS: {
            // A recorded click is replayed at its own grant only; a grant by the keyboard just
            // takes the focus, so that Tab does not drop the list.
            const bool replay = d->clickRecorded;
            d->clickRecorded = false;
            if (replay && !d->hwnd) {
                // The combo's own click goes straight to its original procedure.
                replayClick(OrigComboProc, hwnd, d->mp1, d->mp2);
            } else if (replay) {
                // A child's click is posted to the child, where ComboChildWndProc() replays it
                // with that child's own procedure. Being posted, it runs after the focus is set
                // below.
                pm::WinPostMsg(d->hwnd, interp::AM_GIVEFOCUS, d->mp1, d->mp2);
            }
            // Skipped only for a replayed click on the combo itself.
            if (!replay || d->hwnd) pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
            echo(hwnd, d);
            return true;
        }
        default:
            return false;
    }
}

constexpr FieldEditor<_ZepRadioButtonData> kEditor{
    .names = {.proc = "ComboWndProc", .releaseFailure = "Error in releasing ZepRad"},
    .setUp = setUp,
    .load = load,
    .initialize = initialize,
    .check = check,
    .store = store,
    .control = &OrigComboProc,
    .controlMessage = message,
};

// The procedure a child of a combo box had before it was subclassed.
pm::PFNWP childProc(pm::HWND child, const _ZepRadioButtonData* d) {
    // The two lists are paired by index. The second bound matters while attachComboData() has
    // added a handle but not yet its procedure; such a child gets the default procedure.
    for (std::size_t i = 0; i < d->RadHand.size() && i < d->ChildProc.size(); ++i)
        if (d->RadHand[i] == child) return d->ChildProc[i];
    return pm::WinDefWindowProc;
}

}  // namespace

pm::MRESULT ComboWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);
}

pm::MRESULT ComboChildWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    const pm::HWND combo = pm::WinQueryWindow(hwnd, pm::QW_PARENT);
    auto* d = static_cast<_ZepRadioButtonData*>(ZepWinQueryWindowPtr(combo, 0));
    // The children's former procedures are kept in the combo's data, so without it only the
    // default procedure is left.
    if (!d) return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    const pm::PFNWP proc = childProc(hwnd, d);
    switch (msg) {
        case pm::WM_BUTTON1DOWN:
        case pm::WM_BUTTON1DBLCLK:
            if (holdsFocus(combo)) break;
            recordClick(combo, hwnd, d, mp1, mp2, "ComboChildWndProc(): case WM_BUTTON1DOWN");
            return pm::MRESULT{};
        case pm::WM_BUTTON1UP:
            if (!holdsFocus(combo)) return pm::MRESULT{};
            break;
        case interp::AM_GIVEFOCUS:
            // The parameters are those of the recorded click, passed on by the combo's message().
            replayClick(proc, hwnd, mp1, mp2);
            return pm::MRESULT{};
        case pm::WM_CHAR: {
            const pm::CHARMSG c = pm::charMsg(mp1, mp2);
            const bool virt = c.fs & pm::KC_VIRTUALKEY;
            // Keys held with Ctrl or Alt skip the type test, since they are commands rather than
            // text for the field.
            if (!(c.fs & (pm::KC_CTRL | pm::KC_ALT)) && refusedByType(d->sFieldID, mp1, mp2))
                return pm::MRESULT{};
            // The echo runs before the control sees the key, so at the first press it would show
            // the old selection. A repeat or the release shows the item the previous step reached.
            if (virt && (c.vkey == pm::VK_UP || c.vkey == pm::VK_DOWN) &&
                ((c.fs & pm::KC_KEYUP) || (c.fs & pm::KC_PREVDOWN)))
                echo(combo, d);
            // Key releases stop here, except that of F1.
            if ((c.fs & pm::KC_KEYUP) && !(virt && c.vkey == pm::VK_F1)) return pm::MRESULT{};
            break;
        }
        default:
            break;
    }
    return proc(hwnd, msg, mp1, mp2);
}

bool attachComboData(pm::HWND hwnd, const task::_WindowFields& record, char, int width) {
    _ZepRadioButtonData* d = newChoiceData(record, width);
    // The data must be on the combo before the children are subclassed, because their procedure
    // finds it through the parent.
    if (!attachToControl(hwnd, d, ComboWndProc, &OrigComboProc)) return false;
    // Each child keeps the procedure it had: the entry field and the list are of different classes.
    for (pm::HWND child : {pm::WinWindowFromID(hwnd, pm::CBID_EDIT), listOf(hwnd)}) {
        // A missing child is left out of both lists, which keeps their indexes paired.
        if (!child) continue;
        d->RadHand.push_back(child);
        d->ChildProc.push_back(pm::WinSubclassWindow(child, ComboChildWndProc));
    }
    return true;
}

}  // namespace screens
