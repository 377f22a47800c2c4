/*
 * Runs a screen's client window: creates its field windows from the record table, paints their
 * frames and titles, and decides which field has the input. The handlers share two heap blocks
 * behind the window words, the entries and the focus block, and interp::ActiveSubScreen. A move
 * within one subscreen is settled here once the current field passes its check; another move is
 * noted in sPendingFieldId, asked of the owner and finished when AM_GIVEFOCUS arrives.
 * attachLineWords must come before AM_CREATE_FIELDS, because without both blocks messages get
 * default handling.
 */
#include "screens/line_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "interp/app_messages.h"
#include "interp/desktop_link.h"
#include "interp/interp_services.h"
#include "pm/controls/controls.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"
#include "screens/display_services.h"
#include "screens/field_kinds.h"
#include "task/environment.h"
#include "task/field_storage.h"
#include "values/display_conversions.h"
#include "values/string_utils.h"

namespace screens {

namespace {

using interp::AM_ACCEPT_END;
using interp::AM_ASKFOCUS;
using interp::AM_BUTTON2;
using interp::AM_CHECK_VALUE;
using interp::AM_CREATE_FIELDS;
using interp::AM_DISPLAY_END;
using interp::AM_FIELD_HELP;
using interp::AM_GIVEFOCUS;
using interp::AM_INITIALIZE;
using interp::AM_LEAVE_LINE;
using interp::AM_LINE_COMMAND;
using interp::AM_LINE_DEACTIVATED;
using interp::AM_QUERY_ACCEPTABLE;
using interp::AM_REFRESH_INPUT;
using interp::AM_SHOW_VALUE;
using interp::AM_STORE_VALUE;
using interp::postOrReport;

constexpr pm::USHORT kFromLine = 0x4C;  // 'L': the request comes from a line window

// No range check: the index must come from an entry that createFieldWindow has filled or from a
// loop bounded by the table count.
const task::_WindowFields& record(std::uint16_t index) {
    return task::pWindowFields[index];
}

// Null for an index past the end of the field table, which callers must expect.
const task::_FldStruct* fieldOf(std::uint16_t field) {
    if (field >= task::tableCount(task::SLOT_FIELDS)) return nullptr;
    return &task::pFldStruct[field];
}

// A subscreen number out of range, or a missing table, counts as not open for input.
bool subscreenInputAble(short sub) {
    if (sub < 0 || sub >= task::MAX_SUBSCREENS || !task::ctlDesktopSub) return false;
    return task::ctlDesktopSub[sub].sIsInputAble != 0;
}

bool post(pm::HWND target, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return pm::WinPostMsg(target, msg, mp1, mp2) != 0;
}

pm::HWND owner(pm::HWND hwnd) {
    return pm::WinQueryWindow(hwnd, pm::QW_OWNER);
}

// A failed post of the line window: one tone, then the box owned by the line window.
interp::PostFailure lineFailure(pm::HWND hwnd, unsigned freq, unsigned ms, const char* where,
                                const char* text = "POST Failure\n") {
    return {.where = where, .text = text, .tones = {{{freq, ms}}}, .owner = hwnd, .style = pm::MB_OK};
}

// Visits the entries in table order. A return inside `fn` ends that entry's turn, not the loop.
template <class Fn>
void forFields(const LineWords& w, Fn fn) {
    for (std::uint16_t i = 0; i < w.focus->sFieldsInWin; ++i) fn(w.entries[i]);
}

// Finds the first record of this window and takes records from there until the window id changes
// or the entries are full. The records of one window must therefore stand together in the table:
// with ids 3, 3, 5, 3, window 3 gets two fields and the last record is not reached.
void createFields(pm::HWND hwnd, const LineWords& w) {
    pm::WindowPS ps(hwnd);
    FieldCreation c{hwnd, ps.hps()};
    const int records = task::tableCount(task::SLOT_WINDOW_FIELDS);
    int first = 0;
    // When no record belongs to the window, `first` ends at the record count and the next loop
    // does not run.
    while (first < records && record(static_cast<std::uint16_t>(first)).sWindowID != w.focus->sPrivate)
        ++first;
    std::uint16_t n = 0;
    for (int r = first; r < records && n < w.focus->sFieldsInWin; ++r, ++n) {
        if (record(static_cast<std::uint16_t>(r)).sWindowID != w.focus->sPrivate) break;
        createFieldWindow(c, w.entries[n], static_cast<std::uint16_t>(r));
    }
}

// ---- painting ------------------------------------------------------------------------------------

pm::RECTL recordPixels(pm::HPS hps, const task::_WindowFields& rec) {
    pm::RECTL r;
    Char2DispLocation(hps, &r, rec.Pos.cx, rec.Pos.cy, rec.Dimensions.cx, rec.Dimensions.cy);
    return r;
}

void paint(pm::HWND hwnd, const LineWords& w) {
    pm::PaintPS ps(hwnd);
    if (!ps) return;
    const short window = static_cast<short>(w.focus->sPrivate);
    // A window number past the table falls back to background 15, for which GetContrastColor gives
    // 2.
    const long bg =
        window < task::tableCount(task::SLOT_WINDOWS) ? task::pWindowStruct[window].sBGAttrib : 15;
    pm::WinFillRect(ps.hps(), &ps.rect(), bg);
    const long frame = GetContrastColor(bg);
    forFields(w, [&](const _WNDCTL& e) {
        if (!e.sIsVisual) return;
        const task::_WindowFields& rec = record(e.sVirIndex);
        if (rec.cStyle != 0 && rec.cStyle != 1) {
            const pm::RECTL r = recordPixels(ps.hps(), rec);
            // The box is drawn in the background colour when the subscreen takes no input, which
            // wipes a frame left from when it did.
            pm::GpiSetColor(ps.hps(), subscreenInputAble(e.sSubScreen) ? frame : bg);
            // The box lies one pixel outside the field: a field from x 100 to 200 is framed from
            // 99 to 201, clear of the field's own rectangle.
            pm::POINTL p{r.xLeft - 1, r.yBottom - 1};
            pm::GpiMove(ps.hps(), &p);
            const pm::POINTL corner{r.xRight + 1, r.yTop + 1};
            pm::GpiBox(ps.hps(), pm::DRO_OUTLINE, &corner, 0, 0);
        }
        if (rec.cTitPlace != 0 && rec.cTitPlace != '#') {
            task::_ZepPoint pos, size;
            // Without a title position this entry is left, and the loop goes on with the next one.
            if (!CalcTitFldCoord(e.sVirIndex, &pos, &size, 'T')) return;
            pm::RECTL t;
            Char2DispLocation(ps.hps(), &t, pos.cx, pos.cy, size.cx, size.cy);
            const std::string text = fieldTitleText(e.sVirIndex);
            pm::WinDrawText(ps.hps(), -1, text.c_str(), &t, pm::CLR_NEUTRAL, bg,
                            pm::DT_LEFT | pm::DT_VCENTER | pm::DT_ERASERECT);
        }
    });
}

// Invalidates the surroundings of the fields whose subscreen is marked for refresh, so that paint
// draws or wipes their frames by the current input state.
void refreshInput(pm::HWND hwnd, const LineWords& w) {
    pm::WindowPS ps(hwnd);
    forFields(w, [&](const _WNDCTL& e) {
        const short sub = e.sSubScreen;
        if (sub < 0 || sub >= task::MAX_SUBSCREENS || !task::ctlDesktopSub[sub].SSNeedsInputRfrsh) return;
        pm::RECTL r = recordPixels(ps.hps(), record(e.sVirIndex));
        // Two pixels are needed for a frame one pixel out, as the right and top edges of a
        // rectangle are exclusive: with xRight 200 the frame is at 201 and the area must end at
        // 202.
        r.xLeft -= 2;
        r.yBottom -= 2;
        r.xRight += 2;
        r.yTop += 2;
        pm::WinInvalidateRect(hwnd, &r, pm::TRUE);
    });
}

// ---- focus protocol -------------------------------------------------------------------------------

_WNDCTL* entryOfId(const LineWords& w, pm::HWND hwnd, std::int16_t id) {
    if (id <= 0) return nullptr;
    const std::uint16_t i = FindChildEntry(static_cast<std::uint16_t>(id), hwnd);
    return i == kNoEntry ? nullptr : &w.entries[i];
}

// Changes the bookkeeping only; the field window itself gets the input through AM_GIVEFOCUS.
void moveCurrent(_WNDFOCUSCTL* f, std::int16_t to) {
    f->sLastFieldActive = f->sCurrentFieldActive;
    f->sCurrentFieldActive = to;
}

void initializeSubscreen(const LineWords& w, short sub) {
    forFields(w, [&](const _WNDCTL& e) {
        if (e.sSubScreen == sub && e.hwndFieldWnd)
            pm::WinSendMsg(e.hwndFieldWnd, AM_INITIALIZE, pm::MPVOID, pm::MPVOID);
    });
}

// A field asks for the input, with its id in mp1. If it shares the subscreen of the current field,
// the matter is settled here; otherwise the owner is asked, and the asker waits in sPendingFieldId
// for the grant.
pm::MRESULT askFocus(pm::HWND hwnd, const LineWords& w, pm::MPARAM mp1) {
    _WNDFOCUSCTL* f = w.focus;
    const auto asker = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    _WNDCTL* cur = entryOfId(w, hwnd, f->sCurrentFieldActive);
    _WNDCTL* ask = entryOfId(w, hwnd, asker);
    if (cur && ask && f->sCurrentFieldActive != -2 && cur->sSubScreen == ask->sSubScreen) {
        if (pm::WinSendMsg(cur->hwndFieldWnd, AM_CHECK_VALUE, pm::MPVOID, pm::MPVOID)) {
            // A nonzero answer means that the value was refused, so the current field gets the
            // input back and the asker nothing.
            post(cur->hwndFieldWnd, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID);
            return pm::MRESULT{};
        }
        const pm::HWND target = pm::WinWindowFromID(hwnd, static_cast<pm::ULONG>(asker));
        if (!postOrReport(target, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID,
                          lineFailure(hwnd, 500, 500, "LineWndProc(): case WM_ASKFOCUS"))) {
            return pm::MRESULT{};
        }
        moveCurrent(f, asker);
        return pm::MRESULT{};
    }
    // 0xFFFF tells the owner that no particular subscreen is meant, as for a request from the
    // frame, whose -10 matches no entry.
    const pm::USHORT sub = ask ? static_cast<pm::USHORT>(ask->sSubScreen) : 0xFFFF;
    if (!postOrReport(owner(hwnd), AM_ASKFOCUS, pm::MPFROM2SHORT(f->sPrivate, sub),
                      pm::MPFROMSHORT(kFromLine),
                      lineFailure(hwnd, 300, 250, "LineWndProc(): case WM_ASKFOCUS"))) {
        return pm::MRESULT{};
    }
    // Noted only after the post succeeded, so a failed request leaves the earlier pending id
    // alone.
    f->sPendingFieldId = asker;
    return pm::MRESULT{};
}

void takeKeyboard(pm::HWND hwnd) {
    pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
}

// Handles a grant, which comes in three forms: -10 gives the focus to the screen without a field,
// 0 completes the request noted in sPendingFieldId, and another value is a subscreen whose first
// field gets the input. For example, with id 12 pending, 0 leads to field 12; with -2 or -10
// pending it leads to the line window itself.
pm::MRESULT giveFocus(pm::HWND hwnd, const LineWords& w, pm::MPARAM mp1) {
    _WNDFOCUSCTL* f = w.focus;
    const auto s = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    if (s == -10) {
        interp::ActiveSubScreen = -2;
        f->sCurrentFieldActive = -1;
        f->sPendingFieldId = -2;
        takeKeyboard(hwnd);
        return pm::MRESULT{};
    }
    _WNDCTL* e = nullptr;
    std::int16_t newCurrent = 0;
    if (s == 0) {
        e = (f->sPendingFieldId == -2 || f->sPendingFieldId == -10) ? nullptr
                                                                    : entryOfId(w, hwnd, f->sPendingFieldId);
        if (!e) {
            moveCurrent(f, -1);
            f->sPendingFieldId = -2;
            takeKeyboard(hwnd);
            return pm::MRESULT{};
        }
        newCurrent = f->sPendingFieldId;
    } else {
        const std::uint16_t i = FindSSEntry(s, hwnd);
        // A subscreen with no field here changes nothing, neither the current field nor the active
        // subscreen.
        if (i == kNoEntry) {
            pm::traceLine("screens: subscreen " + std::to_string(s) + " has no field on screen " +
                          std::to_string(f->sPrivate));
            return pm::MRESULT{};
        }
        e = &w.entries[i];
        newCurrent = static_cast<std::int16_t>(e->sID);
    }
    // The field is told first and the shared state changed afterwards, so that a failed post
    // leaves the state describing the field that still has the input.
    if (!postOrReport(e->hwndFieldWnd, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID,
                      lineFailure(hwnd, 500, 100, "LineWndProc(): case WM_GIVEFOCUS"))) {
        return pm::MRESULT{};
    }
    interp::ActiveSubScreen = e->sSubScreen;
    moveCurrent(f, newCurrent);
    // The subscreen may have changed with the grant, so all its fields are initialised, not just
    // the one receiving the input.
    initializeSubscreen(w, e->sSubScreen);
    f->sPendingFieldId = -2;
    return pm::MRESULT{};
}

// Checks, then stores, every field of the current subscreen; the refusing field's window, or null.
pm::HWND storeAll(pm::HWND hwnd, const LineWords& w) {
    _WNDFOCUSCTL* f = w.focus;
    _WNDCTL* cur = entryOfId(w, hwnd, f->sCurrentFieldActive);
    if (!cur) return pm::NULLHANDLE;  // no field holds the input: nothing was typed
    const short sub = cur->sSubScreen;
    // Two full passes: a field is stored only when all have passed the check, so a refused value
    // in the last field does not leave the earlier ones stored. A refusal in either pass stops at
    // once and leaves the current field unchanged.
    for (pm::ULONG pass : {AM_CHECK_VALUE, AM_STORE_VALUE}) {
        for (std::uint16_t i = 0; i < f->sFieldsInWin; ++i) {
            const _WNDCTL& e = w.entries[i];
            if (e.sSubScreen != sub || !e.hwndFieldWnd) continue;
            if (pm::WinSendMsg(e.hwndFieldWnd, pass, pm::MPVOID, pm::MPVOID)) return e.hwndFieldWnd;
        }
    }
    // Reached when nothing refused: the screen is left with no active field.
    moveCurrent(f, -1);
    return pm::NULLHANDLE;
}

// Gives up the input of the active subscreen: its fields show their values again and are
// initialised, the owner is told, and the keyboard returns to the line window. With no active
// subscreen (-2) nothing happens.
pm::MRESULT abandon(pm::HWND hwnd, const LineWords& w, pm::MPARAM mp1) {
    _WNDFOCUSCTL* f = w.focus;
    if (interp::ActiveSubScreen == -2) return pm::MRESULT{};
    // A right click on a field of another subscreen leaves the input alone.
    if (_WNDCTL* clicked = entryOfId(w, hwnd, static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1))))
        if (clicked->sSubScreen != interp::ActiveSubScreen) return pm::MRESULT{};
    const short sub = interp::ActiveSubScreen;
    forFields(w, [&](const _WNDCTL& e) {
        if (e.sSubScreen != sub || !e.hwndFieldWnd) return;
        pm::WinSendMsg(e.hwndFieldWnd, AM_SHOW_VALUE, pm::MPVOID, pm::MPVOID);
        pm::WinSendMsg(e.hwndFieldWnd, AM_INITIALIZE, pm::MPVOID, pm::MPVOID);
    });
    // If the owner cannot be told, the current field stays as it was, although its subscreen
    // already shows the old values.
    if (!postOrReport(owner(hwnd), AM_BUTTON2, pm::MPVOID, pm::MPVOID,
                      lineFailure(hwnd, 300, 250, "LineWndProc(): case AM_BUTTON2"))) {
        return pm::MRESULT{};
    }
    moveCurrent(f, -1);
    takeKeyboard(hwnd);
    f->sPendingFieldId = -2;
    return pm::MRESULT{};
}

// Initialises the fields of one subscreen, or of the whole screen when mp1 is 0, and then reports
// AM_DISPLAY_END to the desktop. Returns 1 at the first field that fails, with the remaining
// fields left out and no AM_DISPLAY_END posted.
pm::MRESULT initialize(pm::HWND hwnd, const LineWords& w, pm::MPARAM mp1) {
    pm::WinSetPointer(pm::HWND_DESKTOP, pm::WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_WAIT, pm::FALSE));
    const auto sub = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    for (std::uint16_t i = 0; i < w.focus->sFieldsInWin; ++i) {
        const _WNDCTL& e = w.entries[i];
        if ((sub != 0 && e.sSubScreen != sub) || !e.hwndFieldWnd) continue;
        if (pm::WinSendMsg(e.hwndFieldWnd, AM_INITIALIZE, pm::MPVOID, pm::MPVOID)) {
            interp::reportFailure(
                lineFailure(hwnd, 500, 100, "LineWndProc(): case AM_INITIALIZE", "SEND Failure\n"));
            // The wait pointer has to be taken back on this early way out too.
            pm::WinSetPointer(pm::HWND_DESKTOP,
                              pm::WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_ARROW, pm::FALSE));
            return pm::MRFROMSHORT(1);
        }
    }
    pm::WinSetPointer(pm::HWND_DESKTOP, pm::WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_ARROW, pm::FALSE));
    if (!postOrReport(interp::hwndZepDesktop, AM_DISPLAY_END, pm::MPVOID, pm::MPVOID,
                      lineFailure(hwnd, 300, 250, "LineWndProc(): case AM_INITIALIZE"))) {
        return pm::MRFROMSHORT(1);
    }
    return pm::MRESULT{};
}

// Moves to `target` after the current field passed its check; nothing when it refused.
void navigateTo(pm::HWND hwnd, const LineWords& w, _WNDCTL& cur, _WNDCTL& target) {
    if (pm::WinSendMsg(cur.hwndFieldWnd, AM_CHECK_VALUE, pm::MPVOID, pm::MPVOID)) {
        // The refusing field is given the input again, so that the user can correct it.
        post(cur.hwndFieldWnd, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID);
        return;
    }
    if (!postOrReport(target.hwndFieldWnd, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID,
                      lineFailure(hwnd, 500, 100, "LineWndProc(): case WM_ASKFOCUS"))) {
        return;
    }
    moveCurrent(w.focus, static_cast<std::int16_t>(target.sID));
    interp::ActiveSubScreen = target.sSubScreen;
}

// Handles the keys that reach the line window: F1 for help, Esc to give up, Enter to accept, and
// Tab and the arrows to move among the fields of the current subscreen.
pm::MRESULT keyboard(pm::HWND hwnd, const LineWords& w, pm::MPARAM mp1, pm::MPARAM mp2) {
    const pm::CHARMSG c = pm::charMsg(mp1, mp2);
    _WNDFOCUSCTL* f = w.focus;
    _WNDCTL* cur = entryOfId(w, hwnd, f->sCurrentFieldActive);
    // Help acts on the release of F1, and other releases are swallowed, so the moves below run
    // once per press and not again on release.
    if (c.fs & pm::KC_KEYUP) {
        if ((c.fs & pm::KC_VIRTUALKEY) && c.vkey == pm::VK_F1) {
            // Without a current field the panel number is 0xFFFF.
            const pm::USHORT panel = cur ? record(cur->sVirIndex).sHelpPanel : 0xFFFF;
            pm::WinSendMsg(interp::hwndZepDesktop, AM_FIELD_HELP, pm::MPFROMSHORT(panel), pm::MPVOID);
        }
        return pm::MRESULT{};
    }
    if (!(c.fs & pm::KC_VIRTUALKEY)) return pm::WinDefWindowProc(hwnd, pm::WM_CHAR, mp1, mp2);
    const std::uint16_t n = f->sFieldsInWin;
    switch (c.vkey) {
        case pm::VK_ESC:
            postOrReport(hwnd, AM_BUTTON2, pm::MPVOID, pm::MPVOID,
                         lineFailure(hwnd, 300, 250, "LineWndProc(): case VK_ESC"));
            return pm::MRESULT{};
        case pm::VK_ENTER:
        case pm::VK_NEWLINE:
            // Enter does nothing while no field is active.
            if (!cur) return pm::MRESULT{};
            postOrReport(interp::hwndZepDesktop, AM_ACCEPT_END, pm::MPFROM2SHORT(0xFFFF, 0), pm::MPVOID,
                         lineFailure(hwnd, 300, 250, "LineWndProc(): case VK_ENTER"));
            f->sPendingFieldId = -2;
            return pm::MRESULT{};
        case pm::VK_TAB:
        case pm::VK_BACKTAB:
        case pm::VK_UP:
        case pm::VK_DOWN:
        case pm::VK_LEFT:
        case pm::VK_RIGHT:
            break;
        default:
            return pm::WinDefWindowProc(hwnd, pm::WM_CHAR, mp1, mp2);
    }
    // With no field active, Tab enters the first subscreen of this window that takes input, at its
    // first field. The search ends at that subscreen even if it has no field here. The other
    // movement keys do nothing.
    if (!cur) {
        if (c.vkey != pm::VK_TAB) return pm::MRESULT{};
        for (int s = 0; s < task::MAX_SUBSCREENS; ++s) {
            const task::_DSKTPSUBCTL& sub = task::ctlDesktopSub[s];
            if (sub.sWinID != static_cast<std::int16_t>(f->sPrivate) || !sub.sIsInputAble) continue;
            const std::uint16_t i = FindSSEntry(static_cast<short>(s), hwnd);
            if (i == kNoEntry) return pm::MRESULT{};
            _WNDCTL& target = w.entries[i];
            if (!postOrReport(target.hwndFieldWnd, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID,
                              lineFailure(hwnd, 500, 100, "LineWndProc(): case WM_ASKFOCUS")))
                return pm::MRESULT{};
            moveCurrent(f, static_cast<std::int16_t>(target.sID));
            interp::ActiveSubScreen = target.sSubScreen;
            return pm::MRESULT{};
        }
        return pm::MRESULT{};
    }
    // Left and right are not used for moving when the current field has style 99.
    if ((c.vkey == pm::VK_LEFT || c.vkey == pm::VK_RIGHT) && record(cur->sVirIndex).cStyle == 99)
        return pm::MRESULT{};
    // The index follows from the pointer, so `cur` must point into w.entries, which entryOfId
    // ensures.
    const int at = static_cast<int>(cur - w.entries);
    const short sub = cur->sSubScreen;
    auto inSub = [&](int i) { return w.entries[i].sSubScreen == sub; };
    int found = -1;
    // Tab does not wrap: past the subscreen's last field it posts AM_ACCEPT_END, as Enter does.
    if (c.vkey == pm::VK_TAB) {
        for (int i = at + 1; i < n && found < 0; ++i)
            if (inSub(i)) found = i;
        if (found < 0) {
            postOrReport(interp::hwndZepDesktop, AM_ACCEPT_END, pm::MPFROM2SHORT(0xFFFF, 0), pm::MPVOID,
                         lineFailure(hwnd, 300, 250, "LineWndProc(): case WM_TAB"));
            return pm::MRESULT{};
        }
    } else if (c.vkey == pm::VK_UP || c.vkey == pm::VK_RIGHT) {
        // Searches forward and then from the start, up to and including the current field. With
        // five entries, of which 0, 1 and 3 are in the subscreen, the move from 3 goes to 0.
        for (int i = at + 1; i < n && found < 0; ++i)
            if (inSub(i)) found = i;
        for (int i = 0; i <= at && found < 0; ++i)
            if (inSub(i)) found = i;
    } else {
        // The same search backward: in that example 3 goes to 1, and 0 wraps to 3. A subscreen
        // with a single field finds itself, so its value is checked and it gets the input again.
        for (int i = at - 1; i >= 0 && found < 0; --i)
            if (inSub(i)) found = i;
        for (int i = n - 1; i >= at && found < 0; --i)
            if (inSub(i)) found = i;
    }
    if (found >= 0) navigateTo(hwnd, w, *cur, w.entries[found]);
    return pm::MRESULT{};
}

pm::HWND childUnder(pm::HWND hwnd, pm::MPARAM mp1, bool deepest) {
    // The halves are read as signed values, so 0xFFFF is -1 and not 65535 for a point left of or
    // below the window.
    const pm::POINTL pt{static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1)),
                        static_cast<std::int16_t>(pm::SHORT2FROMMP(mp1))};
    return pm::WinWindowFromPoint(hwnd, &pt, deepest ? pm::TRUE : pm::FALSE);
}

pm::MRESULT button1(pm::HWND hwnd, const LineWords& w, pm::MPARAM mp1) {
    const pm::HWND under = childUnder(hwnd, mp1, false);
    // Clicks on a child window are ignored here, as are those on the background when the screen
    // already has the focus without a field (-1). Other background clicks ask for the focus with
    // no field pending.
    if ((under && under != hwnd) || w.focus->sCurrentFieldActive == -1) return pm::MRESULT{};
    if (!postOrReport(owner(hwnd), AM_ASKFOCUS, pm::MPFROM2SHORT(w.focus->sPrivate, 0xFFFF),
                      pm::MPFROMSHORT(kFromLine),
                      lineFailure(hwnd, 300, 250, "LineWndProc(): case WM_BUTTON1DOWN")))
        return pm::MRESULT{};
    w.focus->sPendingFieldId = -2;
    return pm::MRESULT{};
}

// A right click gives up the input only on a field of the active subscreen, and only while a field
// is current. The deepest window under the pointer is taken, and its id has to match an entry.
pm::MRESULT button2(pm::HWND hwnd, const LineWords& w, pm::MPARAM mp1) {
    const pm::HWND under = childUnder(hwnd, mp1, true);
    if (!under || under == hwnd || !entryOfId(w, hwnd, w.focus->sCurrentFieldActive)) return pm::MRESULT{};
    const std::uint16_t i = FindChildEntry(pm::WinQueryWindowUShort(under, pm::QWS_ID), hwnd);
    if (i == kNoEntry || w.entries[i].sSubScreen != interp::ActiveSubScreen) return pm::MRESULT{};
    // The message carries no field id; the test that abandon would make with it has been made
    // above.
    postOrReport(hwnd, AM_BUTTON2, pm::MPVOID, pm::MPVOID,
                 lineFailure(hwnd, 300, 250, "LineWndProc(): case WM_BUTTON2DOWN"));
    return pm::MRESULT{};
}

// Both words are cleared before the blocks are freed, so a later message finds null instead of
// freed memory. Copies of LineWords taken earlier are invalid after this call.
void releaseWords(pm::HWND hwnd) {
    LineWords w = lineWords(hwnd);
    pm::WinSetWindowPtr(hwnd, 0, nullptr);
    pm::WinSetWindowPtr(hwnd, 4, nullptr);
    delete[] w.entries;
    delete w.focus;
}

}  // namespace

// The offsets 0 and 4 must match those in attachLineWords. Either pointer may be null, before
// attaching or after release.
LineWords lineWords(pm::HWND hwndLine) {
    return {static_cast<_WNDCTL*>(pm::WinQueryWindowPtr(hwndLine, 0)),
            static_cast<_WNDFOCUSCTL*>(pm::WinQueryWindowPtr(hwndLine, 4))};
}

bool attachLineWords(pm::HWND hwndLine, short window, std::uint16_t fields) {
    // At least one entry is allocated, but sFieldsInWin keeps the true count, so with 0 fields the
    // loops do not visit the spare one.
    auto* entries = new (std::nothrow) _WNDCTL[std::max<std::uint16_t>(fields, 1)]{};
    auto* focus = new (std::nothrow) _WNDFOCUSCTL;
    // Either allocation may have failed alone; deleting a null pointer does nothing, so both can
    // be freed here.
    if (!entries || !focus) {
        delete[] entries;
        delete focus;
        return false;
    }
    focus->sPrivate = static_cast<std::uint16_t>(window);
    focus->sFieldsInWin = fields;
    focus->sLastFieldActive = -2;
    focus->sPendingFieldId = -2;
    // Zero is neither a field id nor -1, so the first click on the background asks for the focus.
    focus->sCurrentFieldActive = 0;
    pm::WinSetWindowPtr(hwndLine, 0, entries);
    pm::WinSetWindowPtr(hwndLine, 4, focus);
    return true;
}

// Gives the first match in entry order, so the order of the records decides which field of a
// subscreen gets the input first. Callers must test for kNoEntry before indexing.
std::uint16_t FindSSEntry(short subscreen, pm::HWND hwndLine) {
    const LineWords w = lineWords(hwndLine);
    if (!w.entries || !w.focus) return kNoEntry;
    for (std::uint16_t i = 0; i < w.focus->sFieldsInWin; ++i)
        if (w.entries[i].sSubScreen == subscreen) return i;
    return kNoEntry;
}

std::uint16_t FindChildEntry(std::uint16_t id, pm::HWND hwndLine) {
    const LineWords w = lineWords(hwndLine);
    if (!w.entries || !w.focus) return kNoEntry;
    for (std::uint16_t i = 0; i < w.focus->sFieldsInWin; ++i)
        if (w.entries[i].sID == id) return i;
    return kNoEntry;
}

// The title is the field's 15-character description, or empty when the record names no valid
// field.
std::string fieldTitleText(std::uint16_t recordIndex) {
    const task::_FldStruct* f = fieldOf(record(recordIndex).sOutFieldPtr);
    if (!f) return {};
    char t[16] = {};
    // The description may fill all 15 characters without a zero, so a fixed count is copied. Zeros
    // become blanks so that the reversal for Hebrew works on the full width.
    std::memcpy(t, f->cDescription, 15);
    for (char& ch : t)
        if (ch == '\0') ch = ' ';
    // The loop above has also overwritten the final zero, which must be back before the text is
    // used as a string.
    t[15] = '\0';
    if (task::Zepenviron.Language == task::kLanguageHebrew) values::ReversStrings(t, 15);
    t[15] = '\0';
    values::CleanStrEndZ(t, ' ');
    return t;
}

// The result differs from the background in each case, so a frame drawn with it shows: 4 gives 6,
// 2 gives 1, and 15 gives 2.
long GetContrastColor(long background) {
    switch (background) {
        case 1:
        case 4:
        case 9:
        case 12:
            return 6;
        case 2:
        case 3:
        case 5:
        case 10:
        case 11:
        case 13:
            return 1;
        default:
            return 2;
    }
}

pm::MRESULT LineWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    const LineWords w = lineWords(hwnd);
    if (!w.entries || !w.focus) {
        // Presentation Manager's default answer to WM_CLOSE posts WM_QUIT, so the message is
        // swallowed even without the blocks.
        if (msg == pm::WM_CLOSE) return pm::MRESULT{};
        return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case AM_CREATE_FIELDS:
            createFields(hwnd, w);
            return pm::MRESULT{};
        case AM_INITIALIZE:
            return initialize(hwnd, w, mp1);
        case AM_GIVEFOCUS:
            return giveFocus(hwnd, w, mp1);
        case AM_ASKFOCUS:
            return askFocus(hwnd, w, mp1);
        case AM_LEAVE_LINE: {
            const pm::HWND refused = storeAll(hwnd, w);
            if (!refused) return pm::MRESULT{};
            // The refusing field becomes the current one and its window handle the reply, so the
            // caller can tell a refusal from the zero of success.
            w.focus->sCurrentFieldActive =
                static_cast<std::int16_t>(pm::WinQueryWindowUShort(refused, pm::QWS_ID));
            w.focus->sPendingFieldId = -2;
            return pm::MRFROMLONG(refused.value);
        }
        case AM_LINE_DEACTIVATED:
            // After a loss of the focus -1 must not stay, or button1 would take the screen for
            // active and ignore the click that asks for the focus again.
            if (w.focus->sCurrentFieldActive == -1) w.focus->sCurrentFieldActive = -2;
            w.focus->sPendingFieldId = -2;
            return pm::MRESULT{};
        case AM_SHOW_VALUE:
            for (std::uint16_t i = 0; i < w.focus->sFieldsInWin; ++i) {
                if (!w.entries[i].hwndFieldWnd) continue;
                const pm::MRESULT r = pm::WinSendMsg(w.entries[i].hwndFieldWnd, AM_SHOW_VALUE, mp1, mp2);
                // The first nonzero answer ends the round, and the remaining fields are not asked.
                if (r) return r;
            }
            return pm::MRESULT{};
        case AM_STORE_VALUE:
            return pm::MRFROMLONG(storeAll(hwnd, w).value);
        case AM_BUTTON2:
            return abandon(hwnd, w, mp1);
        case AM_REFRESH_INPUT:
            refreshInput(hwnd, w);
            return pm::MRESULT{};
        case AM_ACCEPT_END:
            post(interp::hwndZepDesktop, AM_ACCEPT_END, pm::MPVOID, pm::MPVOID);
            return pm::MRESULT{};
        case AM_QUERY_ACCEPTABLE: {
            const std::uint16_t i = FindChildEntry(pm::SHORT1FROMMP(mp1), hwnd);
            if (i == kNoEntry) return pm::MRESULT{};
            const short sub = w.entries[i].sSubScreen;
            // A field may take input only if its subscreen is open for input and is also the
            // active one; an unknown id gets 0 above.
            return pm::MRFROMSHORT(subscreenInputAble(sub) && sub == interp::ActiveSubScreen ? 1 : 0);
        }
        case pm::WM_CHAR:
            return keyboard(hwnd, w, mp1, mp2);
        case pm::WM_BUTTON1DOWN:
            return button1(hwnd, w, mp1);
        case pm::WM_BUTTON2DOWN:
            return button2(hwnd, w, mp1);
        case pm::WM_COMMAND:
            // Only push buttons are passed on, with their subscreen and id; 0xFFFF stands for a
            // button that is not in the entries.
            if (pm::SHORT1FROMMP(mp2) == pm::CMDSRC_PUSHBUTTON) {
                const std::uint16_t i = FindChildEntry(pm::SHORT1FROMMP(mp1), hwnd);
                const pm::USHORT sub =
                    i == kNoEntry ? 0xFFFF : static_cast<pm::USHORT>(w.entries[i].sSubScreen);
                post(owner(hwnd), AM_LINE_COMMAND, pm::MPFROMSHORT(sub),
                     pm::MPFROMSHORT(pm::SHORT1FROMMP(mp1)));
            }
            return pm::MRESULT{};
        case pm::WM_PAINT:
            paint(hwnd, w);
            return pm::MRESULT{};
        case pm::WM_MINMAXFRAME: {
            const short window = static_cast<short>(w.focus->sPrivate);
            // The frame, not this window, is hidden, which takes the title bar and the other
            // controls with it.
            pm::WinShowWindow(pm::WinQueryWindow(hwnd, pm::QW_PARENT), pm::FALSE);  // the screen's frame
            if (window < task::MAX_WINDOWS) {
                task::_DSKTPWINCTL& d = task::ctlDesktopWin[window];
                if (d.hwndBitMap)
                    pm::WinSetWindowPos(d.hwndBitMap, pm::HWND_TOP, 0, 0, 0, 0,
                                        pm::SWP_SHOW | pm::SWP_ZORDER);
                d.sIsOn = 0;
            }
            return pm::MRESULT{};
        }
        case pm::WM_DESTROY:
            releaseWords(hwnd);
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        case pm::WM_CLOSE:
            // Frees the blocks but does not destroy the window. Later messages take the default
            // way at the top, and a following WM_DESTROY does not free them twice.
            releaseWords(hwnd);
            return pm::MRESULT{};
        default:
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace screens
