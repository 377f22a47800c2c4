/*
 * Runs a group of radio buttons as one input field. The buttons share one record: RadHand lists
 * them in order, index i standing for element i of the vector field, and sWhich holds the current
 * index, -1 for no choice. RadioWndProc hands messages to the common field procedure together with
 * kEditor, whose message hook sends mouse releases to buttonUp and keys to key. Loading turns the
 * out-field's value into a checked button, and storing turns the checked button back into a value.
 */
#include "screens/radio_field.h"

#include <algorithm>
#include <new>
#include <vector>

#include "interp/app_messages.h"
#include "interp/interp_services.h"
#include "pm/controls/button.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/os/beep.h"
#include "screens/control_field.h"
#include "screens/field_common.h"
#include "screens/field_window.h"
#include "screens/text_window.h"
#include "task/field_storage.h"

namespace screens {

namespace {

// One saved procedure serves the buttons of all groups. attachRadioGroup passes its address to
// subclassControl for each button, and releaseWithoutClick calls through it, so it has to be set
// before a release is handled.
pm::PFNWP OrigRadioProc = nullptr;

bool endsInput(const _ZepRadioButtonData* d) {
    return d->Style == 5 || d->Style == 6;
}
bool sideBySide(const _ZepRadioButtonData* d) {
    return d->Style == 6 || d->Style == 27;
}

// Gives -1 for a window outside the group; passed on to checkOnly, that clears every button.
int indexOf(const _ZepRadioButtonData* d, pm::HWND hwnd) {
    const auto it = std::find(d->RadHand.begin(), d->RadHand.end(), hwnd);
    return it == d->RadHand.end() ? -1 : static_cast<int>(it - d->RadHand.begin());
}

// The group keeps its choice itself, over RadHand: the buttons are created bottom-most one after
// the other, an order in which the button class cannot tell its group, so the class never makes
// the choice (its own click is let go outside the button). Button i checked, every other one not.
void checkOnly(const _ZepRadioButtonData* d, int i) {
    for (std::size_t k = 0; k < d->RadHand.size(); ++k)
        pm::WinSendMsg(d->RadHand[k], pm::BM_SETCHECK, pm::MPFROMSHORT(static_cast<int>(k) == i ? 1 : 0),
                       pm::MPVOID);
}

short checkedIndex(const _ZepRadioButtonData* d) {
    for (std::size_t k = 0; k < d->RadHand.size(); ++k)
        if (pm::WinSendMsg(d->RadHand[k], pm::BM_QUERYCHECK, pm::MPVOID, pm::MPVOID))
            return static_cast<short>(k);
    return -1;
}

// Ends the class's press of the button without its click.
void releaseWithoutClick(pm::HWND button) {
    // As signed 16-bit values the coordinates are -1, -1, a point outside the button, so the class
    // drops its press without a click. Calling the class procedure directly matters: sent to the
    // window, the message would come back through RadioWndProc into buttonUp.
    OrigRadioProc(button, pm::WM_BUTTON1UP, pm::MPFROM2SHORT(0xFFFF, 0xFFFF), pm::MPVOID);
}

void echoChoice(const _ZepRadioButtonData* d) {
    const std::string text = choiceText(d->sVectorID, d->sWhich, d->Size);
    ShowTextWin(text.c_str(), text.size(), 0);
}

void setUp(pm::HWND, _ZepRadioButtonData* d) {
    for (pm::HWND b : d->RadHand) {
        pm::WinRemovePresParam(b, pm::PP_DISABLEDFOREGROUNDCOLOR);
        pm::WinRemovePresParam(b, pm::PP_DISABLEDFOREGROUNDCOLORINDEX);
        pm::WinRemovePresParam(b, pm::PP_DISABLEDBACKGROUNDCOLOR);
        pm::WinRemovePresParam(b, pm::PP_DISABLEDBACKGROUNDCOLORINDEX);
        pm::LONG back = d->Atr[1], fore = d->Atr[0];
        pm::WinSetPresParam(b, pm::PP_BACKGROUNDCOLORINDEX, sizeof back, &back);
        pm::WinSetPresParam(b, pm::PP_FOREGROUNDCOLORINDEX, sizeof fore, &fore);
    }
}

short load(pm::HWND, _ZepRadioButtonData* d) {
    const task::_FldStruct* out =
        d->sFieldID < task::tableCount(task::SLOT_FIELDS) ? &task::pFldStruct[d->sFieldID] : nullptr;
    if (!out) return 0;
    // The buffer is never smaller than 16 bytes: a field of length 4 gets 16 zeroed bytes, one of
    // length 40 gets 40.
    std::vector<char> value(std::max<std::size_t>(out->sLength, 16), '\0');
    task::VsHighGet(static_cast<short>(d->sFieldID), value.data());
    const short i = task::VectFindValue(static_cast<short>(d->sVectorID), value.data());
    // An element without a button counts as no choice. With three buttons, indexes 0 to 2 are
    // checked, while 3 or a negative index clears the group and sets sWhich to -1.
    if (i >= 0 && i < static_cast<short>(d->RadHand.size())) {
        d->sWhich = i;
        checkOnly(d, i);
        return 0;
    }
    checkOnly(d, -1);
    d->sWhich = -1;
    return 0;
}

short initialize(pm::HWND hwnd, _ZepRadioButtonData* d) {
    load(hwnd, d);
    for (pm::HWND b : d->RadHand) pm::WinInvalidateRect(b, nullptr, pm::FALSE);
    return 0;
}

short store(pm::HWND, _ZepRadioButtonData* d) {
    // The checks on the buttons decide what is stored, and sWhich is brought into line with them
    // first, even when nothing is checked.
    const short i = checkedIndex(d);
    d->sWhich = i;
    if (i < 0) return 0;  // a group never refuses; without a choice it stores nothing
    const task::_FldStruct* vec =
        d->sVectorID < task::tableCount(task::SLOT_FIELDS) ? &task::pFldStruct[d->sVectorID] : nullptr;
    if (!vec) return 0;
    std::vector<char> value(std::max<std::size_t>(vec->sLength, 16), '\0');
    // The index is turned into the vector element's value, and that value goes to the out-field.
    // Any result but 0 leaves the out-field as it was.
    if (task::VectGetValue(static_cast<short>(d->sVectorID), static_cast<std::uint16_t>(i), value.data()) ==
        0)
        task::VsHighPut(static_cast<short>(d->sFieldID), value.data());
    return 0;
}

// Completes a click that message() recorded at the press. Every path returns true, so the real
// release is reported as handled; where the class's own press has to end, releaseWithoutClick does
// it.
bool buttonUp(pm::HWND hwnd, _ZepRadioButtonData* d, pm::MPARAM mp1) {
    if (!fieldAcceptable(hwnd)) {
        d->Button1DownFlag = 0;
        return true;
    }
    if (!d->Button1DownFlag) return true;
    d->Button1DownFlag = 0;
    pm::RECTL r;
    pm::WinQueryWindowRect(hwnd, &r);
    // The casts to signed keep a pointer dragged left of or below the button negative instead of
    // near 65535. The left and bottom edges count as inside, the right and top ones do not: in a
    // button 20 wide, x = 19 hits and x = 20 misses. The record is shared, so d->hwnd must also
    // name this button as the one pressed.
    const pm::SHORT x = static_cast<pm::SHORT>(pm::SHORT1FROMMP(mp1));
    const pm::SHORT y = static_cast<pm::SHORT>(pm::SHORT2FROMMP(mp1));
    const bool over = d->hwnd == hwnd && x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
    if (!over) {
        releaseWithoutClick(hwnd);
        return true;
    }
    d->hwnd = pm::HWND{};
    if (!hasFocus(hwnd) &&
        !interp::postOrReport(pm::WinQueryWindow(hwnd, pm::QW_PARENT), interp::AM_ASKFOCUS,
                              pm::MPFROMSHORT(pm::WinQueryWindowUShort(hwnd, pm::QWS_ID)), pm::MPVOID,
                              {.where = "RadioWndProc(): case WM_BUTTON1DOWN",
                               .tones = {{{500, 100}}},
                               .owner = hwnd,
                               .style = pm::MB_OK}))
        return true;
    if (!fieldAcceptable(hwnd)) return true;
    // sWhich is set before the calls below because checkOnly is given it and echoChoice reads the
    // choice text through it.
    d->sWhich = static_cast<std::int16_t>(indexOf(d, hwnd));
    releaseWithoutClick(hwnd);
    checkOnly(d, d->sWhich);
    echoChoice(d);
    // Codes 5 and 6: choosing ends the input.
    if (endsInput(d))
        pm::WinPostMsg(pm::WinQueryWindow(hwnd, pm::QW_OWNER), interp::AM_ACCEPT_END, pm::MPVOID, pm::MPVOID);
    return true;
}

// Returns true for a key used up here and false for one passed on. The space bar chooses on its
// release, so holding it down does not repeat the choice. Other releases are swallowed, except
// that of F1.
bool key(pm::HWND hwnd, _ZepRadioButtonData* d, const pm::CHARMSG& c) {
    const bool virt = c.fs & pm::KC_VIRTUALKEY;
    if (virt && c.vkey == pm::VK_SPACE) {
        // The space bar chooses the button that has the keyboard.
        if (c.fs & pm::KC_KEYUP) {
            d->sWhich = static_cast<std::int16_t>(indexOf(d, hwnd));
            checkOnly(d, d->sWhich);
            echoChoice(d);
        }
        return true;
    }
    if (c.fs & pm::KC_KEYUP) return !(virt && c.vkey == pm::VK_F1);
    if (!virt) return false;
    // The arrows follow the layout: Right and Left step through buttons side by side, Down and Up
    // through a column. The pair across the layout is swallowed without moving the choice.
    const bool next = sideBySide(d) ? c.vkey == pm::VK_RIGHT : c.vkey == pm::VK_DOWN;
    const bool previous = sideBySide(d) ? c.vkey == pm::VK_LEFT : c.vkey == pm::VK_UP;
    const bool otherDirection = sideBySide(d) ? (c.vkey == pm::VK_UP || c.vkey == pm::VK_DOWN)
                                              : (c.vkey == pm::VK_LEFT || c.vkey == pm::VK_RIGHT);
    if (otherDirection) return true;
    if (!next && !previous) return false;
    // With three buttons drawn, targets 0 to 2 are valid. From 2, next gives 3 and is ignored.
    // With no choice, sWhich is -1, so next gives 0 and chooses the first button, while previous
    // gives -2 and is ignored.
    const int target = next ? d->sWhich + 1 : d->sWhich - 1;
    if (target < 0 || target >= d->sNumOfDrawn) return true;  // at either end the key is ignored
    checkOnly(d, target);
    d->sWhich = static_cast<std::int16_t>(target);
    echoChoice(d);
    return true;
}

bool message(pm::HWND hwnd, _ZepRadioButtonData* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
             pm::MRESULT* reply) {
    switch (msg) {
        case pm::WM_SETFOCUS:
            // The first half of mp2 is non-zero when the focus is gained. sWhich is then read back
            // from the buttons, since the arrow keys count from it.
            if (pm::SHORT1FROMMP(mp2)) {
                d->sWhich = checkedIndex(d);
                // Codes 5 and 6 keep the button procedure from choosing the focused button.
                if (endsInput(d)) return true;
            }
            return false;
        case pm::WM_BUTTON1DOWN:
        case pm::WM_BUTTON1DBLCLK: {
            const bool accepted = fieldAcceptable(hwnd);
            if (!accepted) postToLineWindow(hwnd, interp::AM_ASKFOCUS, "RadioWndProc(): case WM_BUTTON1DOWN");
            // The press is only recorded; the choice waits for the release, where buttonUp needs
            // both the flag and the pressed button's handle.
            d->Button1DownFlag = 1;
            d->hwnd = hwnd;
            d->mp1 = mp1;
            d->mp2 = mp2;
            // A click on a subscreen that takes no input now only asks for the focus.
            return !accepted;
        }
        case pm::WM_BUTTON1UP:
            return buttonUp(hwnd, d, mp1);
        case interp::AM_GIVEFOCUS:
            // The focus goes to the chosen button, whichever button of the group received the
            // message. Without a valid choice the receiving button takes it and becomes the
            // default, but no check is set.
            if (d->sWhich >= 0 && d->sWhich < static_cast<short>(d->RadHand.size())) {
                checkOnly(d, d->sWhich);
                pm::WinSetFocus(pm::HWND_DESKTOP, d->RadHand[static_cast<std::size_t>(d->sWhich)]);
                echoChoice(d);
            } else {
                pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
                pm::WinSendMsg(hwnd, pm::BM_SETDEFAULT, pm::MPFROMSHORT(pm::TRUE), pm::MPVOID);
            }
            return true;
        case pm::WM_CHAR:
            *reply = pm::MRESULT{};
            return key(hwnd, d, pm::charMsg(mp1, mp2));
        default:
            return false;
    }
}

constexpr FieldEditor<_ZepRadioButtonData> kEditor{
    .names = {.proc = "RadioWndProc", .releaseFailure = nullptr},
    .setUp = setUp,
    .load = load,
    .initialize = initialize,
    .store = store,
    .control = &OrigRadioProc,
    .controlMessage = message,
};

}  // namespace

pm::MRESULT RadioWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg == pm::WM_CLOSE && !ZepWinQueryWindowPtr(hwnd, 0)) {
        // A button closed without its group's record: the six tones.
        for (unsigned f : {300u, 400u, 500u, 300u, 400u, 500u}) pm::DosBeep(f, 200);
        return pm::MRESULT{};
    }
    return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);
}

bool attachRadioGroup(const std::vector<pm::HWND>& buttons, const task::_WindowFields& record, short style,
                      int width) {
    _ZepRadioButtonData* d = newChoiceData(record, width, true);
    if (!d) return false;
    // The record is filled in before the first button is subclassed, because from then on that
    // button's messages can read Style and RadHand.
    d->Style = style;  // the resolved code
    d->sNumOfDrawn = static_cast<std::int16_t>(buttons.size());
    d->RadHand = buttons;
    bool any = false;
    // The |= still calls subclassControl after an earlier success, so every button is tried. One
    // success is enough to keep the record, as that button now uses it; it is deleted here only
    // when no button took it.
    for (pm::HWND b : buttons) any |= subclassControl(b, d, RadioWndProc, &OrigRadioProc);
    if (!any) delete d;
    return any;
}

}  // namespace screens
