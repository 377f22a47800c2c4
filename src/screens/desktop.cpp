/*
 * Runs the desktop window that holds the screen and edit windows and decides which of them has the
 * input. Requests arrive as messages in kltDesktopProc; most outcomes go back to the interpreter's
 * window as AM_RESUME with a reason code. Each window has a slot in ctlDesktopWin, where sWinID -1
 * marks a free one. One window is current, and a click on another may end the running accept and
 * be kept as pending until the next accept grants it. In these window and subscreen states -2
 * stands for none.
 */
#include "screens/desktop.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "edit/edit_document.h"
#include "edit/edit_window.h"
#include "interp/app_messages.h"
#include "interp/desktop_link.h"
#include "interp/interp_services.h"
#include "pm/controls/controls.h"
#include "pm/controls/frame.h"
#include "pm/core/focus.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/window.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/window_paint.h"
#include "pm/os/beep.h"
#include "screens/bitmaps.h"
#include "screens/display_services.h"
#include "screens/frame_subclass.h"
#include "screens/help.h"
#include "screens/icon_window.h"
#include "screens/line_window.h"
#include "screens/message_box.h"
#include "screens/screen_hooks.h"
#include "screens/text_window.h"
#include "task/interp_state.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"
#include "values/value_conversions.h"

namespace screens {

namespace {

using interp::ActiveSubScreen;
using interp::AM_ACCEPT;
using interp::AM_ACCEPT_END;
using interp::AM_ACTIVATE_WIN;
using interp::AM_ASKFOCUS;
using interp::AM_BUTTON2;
using interp::AM_CREATE_FIELDS;
using interp::AM_DISPLAY;
using interp::AM_DISPLAY_END;
using interp::AM_EDIT;
using interp::AM_FIELD_HELP;
using interp::AM_GIVEFOCUS;
using interp::AM_INIT_DONE;
using interp::AM_INITIALIZE;
using interp::AM_LEAVE_LINE;
using interp::AM_LINE_COMMAND;
using interp::AM_LINE_DEACTIVATED;
using interp::AM_PUT_WIN;
using interp::AM_QUERY_LINE;
using interp::AM_REACTIVATE;
using interp::AM_REFRESH_INPUT;
using interp::AM_REMOVE_WIN;
using interp::AM_RESUME;
using interp::AM_START_EDIT_OK;
using interp::AM_WINDOW_DESIGN;
using interp::AM_ZEP_MSG;
using interp::CurrentLineId;
using interp::CurrentLineType;
using interp::hwndCONTROL1Client;
using interp::hwndZepDesktop;
using interp::PendingLineId;
using interp::PendingLineType;
using interp::PendingSSId;
using interp::RESUME_ACCEPT_END;
using interp::RESUME_DISPLAY_END;
using interp::RESUME_MESSAGE_BOX;
using interp::RESUME_START_EDIT;
using interp::RESUME_WINDOW_SHOWN;

// Taken from the screen hooks when the desktop is created and handed to the document commands of
// the menu.
std::string documentName;

bool validWindow(short w) {
    return w >= 0 && w < task::MAX_WINDOWS && task::ctlDesktopWin;
}

// Null for a number out of range and while the table does not exist, so callers can pass on -2 or
// a number from a message and test the result.
task::_DSKTPWINCTL* win(short w) {
    return validWindow(w) ? &task::ctlDesktopWin[w] : nullptr;
}

// The frame of a screen's client.
pm::HWND frameOf(pm::HWND client) {
    return pm::WinQueryWindow(client, pm::QW_PARENT);
}

// Null for a bad number as well as for an empty slot, which makes it the test for "this window is
// shown" in the rest of the code.
pm::HWND clientOf(short w) {
    task::_DSKTPWINCTL* d = win(w);
    return d ? d->hwndLineWnd : pm::NULLHANDLE;
}

short windowOfSubscreen(short s) {
    // The -2 given back is itself no valid window, so clientOf turns it into null and callers need
    // no test of their own.
    if (s < 0 || s >= task::MAX_SUBSCREENS || !task::ctlDesktopSub) return -2;
    return task::ctlDesktopSub[s].sWinID;
}

// A failure of the desktop: one tone, then the box owned by the desktop.
interp::PostFailure desktopFailure(const char* where, const char* text, unsigned beepMs = 500) {
    return {.where = where,
            .text = text,
            .tones = {{{200, beepMs}}},
            .owner = hwndZepDesktop,
            .style = pm::MB_OK};
}

void resume(pm::USHORT reason, pm::USHORT lo, pm::USHORT hi, const char* where,
            const char* text = "POST Failure !!.\n") {
    // The reason travels in the first parameter and two short values in the second; for the end of
    // an accept these are the subscreen and a code for how it ended.
    interp::postOrReport(hwndCONTROL1Client, AM_RESUME, pm::MPFROMSHORT(reason), pm::MPFROM2SHORT(lo, hi),
                         desktopFailure(where, text));
}

// Reads CurrentLineId, so it must run before makeCurrent; afterwards the notice would go to the
// window that has just received the input.
void deactivateCurrent() {
    if (const pm::HWND h = clientOf(CurrentLineId))
        pm::WinPostMsg(h, AM_LINE_DEACTIVATED, pm::MPVOID, pm::MPVOID);
}

// The current window's title bar is highlighted, so that the user sees which window has the input
// and a click on another's frame asks the desktop for it.
void hiliteTitle(short w, bool on) {
    const pm::HWND c = clientOf(w);
    if (!c) return;
    if (const pm::HWND title = pm::WinWindowFromID(frameOf(c), pm::FID_TITLEBAR))
        pm::WinSendMsg(title, pm::TBM_SETHILITE, pm::MPFROMSHORT(on ? 1 : 0), pm::MPVOID);
}

void makeCurrent(short w, char type) {
    // The old title loses its highlight while CurrentLineId still names it. The new one is
    // highlighted even if the window was current already.
    if (CurrentLineId != w) hiliteTitle(CurrentLineId, false);
    CurrentLineId = w;
    CurrentLineType = type;
    hiliteTitle(w, true);
}

void clearPending() {
    PendingLineId = -2;
    // The same -2 as in the other two, written as a byte: 0xFE is -2 in eight signed bits.
    PendingLineType = static_cast<char>(0xFE);
    PendingSSId = -2;
}

std::string fieldText(short field) {
    if (field < 0 || field >= task::tableCount(task::SLOT_FIELDS)) return {};
    char text[258] = {};
    // One byte less than the zeroed array is offered to the conversion, which leaves the last one
    // as terminator.
    values::TransField(text, field, values::TRANS_FIELD_TO_TEXT, sizeof text - 1);
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The icon (minimised representation) of a window, hidden until the window is minimised.
void createIcon(pm::HWND desk, short w) {
    const task::_WindowStruct& ws = task::pWindowStruct[w];
    pm::WindowPS ps(desk);
    pm::RECTL r;
    // The first call gives the position, with no size; the second sets the rectangle's extent from
    // the icon's dimensions.
    Char2DispLocation(ps.hps(), &r, ws.IconPos.cx, ws.IconPos.cy, 0, 0);
    Char2IconDimension(&r, ws.IconPos.cx, ws.IconPos.cy, ws.IconDim.cx, ws.IconDim.cy);
    const pm::HWND icon =
        pm::WinCreateWindow(desk, kIconWindowClass, "", 0, r.xLeft, r.yBottom, r.xRight - r.xLeft,
                            r.yTop - r.yBottom, desk, pm::HWND_TOP, ZepGenerateWinId(), nullptr, nullptr);
    // When the record cannot be attached the window goes again and hwndBitMap stays null. The
    // screen still works without it: postGiveFocus then addresses the screen directly.
    if (icon && !attachIconRecord(icon, w, ws.usIcon)) {
        pm::WinDestroyWindow(icon);
        Help("%ld %s", w, "calloc() for the icon window failed");
        return;
    }
    task::ctlDesktopWin[w].hwndBitMap = icon;
}

// The edit window of slot w: its frame from the edit record whose window is w.
bool createEdit(pm::HWND desk, short w, task::_DSKTPWINCTL& d) {
    short record = -1;
    // The edit table has its own numbering, so the record is searched by window number; the loop
    // stops at the first match.
    for (int i = 0; i < task::tableCount(task::SLOT_EDIT_WINDOWS) && record < 0; ++i)
        if (task::pEditWindow[i].sWindowID == static_cast<std::uint16_t>(w)) record = static_cast<short>(i);
    if (record < 0) {
        Help("%ld %s", w, "AM_EDIT: no edit window shows this window");
        return false;
    }
    const task::_EditWindow& e = task::pEditWindow[record];
    pm::RECTL r;
    {
        // The block gives the presentation space back before the edit window is created.
        pm::WindowPS ps(desk);
        Char2DispLocation(ps.hps(), &r, e.Pos.cx, e.Pos.cy, e.Dimensions.cx, e.Dimensions.cy);
    }
    d.cType = 'E';
    d.hwndLineWnd = edit::EditCreateWindow(desk, w, record, r, fieldText(static_cast<short>(e.sTitleBarPtr)));
    if (!d.hwndLineWnd) {
        Help("%ld %s", w, "the edit window could not be created");
        return false;
    }
    return true;
}

// Shows window w or, if its slot is taken, gives the existing window the input. A new screen gets
// its icon, frame, slot words and fields in that order, and the interpreter is resumed only after
// all of them exist. On failure it gets a help message and no resume.
void putWin(pm::HWND hwnd, short w, bool edit) {
    task::_DSKTPWINCTL* d = win(w);
    if (!d) {
        Help("%ld %s", w, "AM_PUT_WIN/AM_EDIT: no such window");
        return;
    }
    if (d->sWinID != -1) {
        // A screen that is already shown answers at once, since the interpreter waits for a reply
        // to its put; an Edit that returns to its window sends none from here.
        if (!edit) resume(RESUME_WINDOW_SHOWN, 0, 0, "case: AM_PUT_WIN");
        if (d->hwndLineWnd) {
            // An Edit command that comes back to its window (after a routine, or to browse again
            // after another screen had the input) gives it the input as well.
            if (edit && CurrentLineId != w) deactivateCurrent();
            makeCurrent(w, edit ? 'E' : 'L');
            pm::WinPostMsg(d->hwndLineWnd, AM_REACTIVATE,
                           pm::MPFROMSHORT(CurrentLineId == w ? 0xFFFF : 0xFFFE), pm::MPVOID);
        }
        return;
    }
    // Only screens are numbered by the window table; createEdit looks up an edit window in its own
    // table.
    if (w >= task::tableCount(task::SLOT_WINDOWS) && !edit) {
        Help("%ld %s", w, "AM_PUT_WIN: no such screen");
        return;
    }
    // The slot counts as taken while the window is built. Each failure below sets it back to -1;
    // otherwise the next request would take the branch for a window already shown.
    d->sWinID = w;
    if (!edit) {
        createIcon(hwnd, w);
        d->cType = 'L';
        const task::_WindowStruct& ws = task::pWindowStruct[w];
        pm::RECTL r;
        {
            pm::WindowPS ps(hwnd);
            Char2DispLocation(ps.hps(), &r, ws.Pos.cx, ws.Pos.cy, ws.Dimensions.cx, ws.Dimensions.cy);
        }
        const std::string screenTitle = fieldText(static_cast<short>(ws.sTitleFieldPtr));
        // The minimise button shows the screen's icon window instead of the screen; a screen whose
        // icon has no size gets none, since nothing could bring it back.
        const bool hasIcon = ws.IconDim.cx > 0 && ws.IconDim.cy > 0;
        pm::ULONG flags = pm::FCF_TITLEBAR | pm::FCF_BORDER | (hasIcon ? pm::FCF_MINBUTTON : 0);
        pm::HWND line;
        // Created without the visible style, so the user does not see it before it has its place
        // and size.
        const pm::HWND frame = pm::WinCreateStdWindow(hwnd, 0, &flags, kLineClass, screenTitle.c_str(),
                                                      pm::WS_CLIPCHILDREN, 0, 0, &line);
        const short fields = WinNumOfFields(w);
        if (!frame || !line ||
            !attachLineWords(line, w, static_cast<std::uint16_t>(std::max<short>(fields, 0)))) {
            // Destroying the frame takes the client with it, so the line window needs no call of
            // its own.
            if (frame) pm::WinDestroyWindow(frame);
            Help("%ld %s", w, "calloc() or malloc() for LINE failed");
            d->sWinID = -1;
            return;
        }
        SubclassStdWindow(frame, flags);
        // The screen talks to the desktop, not to its frame.
        pm::WinSetOwner(line, hwnd);
        pm::WinSetWindowPos(frame, pm::HWND_TOP, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                            pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_ZORDER | pm::SWP_SHOW);
        // The handle is in the slot before the fields are created, so the window can already be
        // found by its number at that point.
        d->hwndLineWnd = line;
        // Sent rather than posted: the fields have to exist before the interpreter hears that the
        // window is shown.
        pm::WinSendMsg(line, AM_CREATE_FIELDS, pm::MPVOID, pm::MPVOID);
    } else if (!createEdit(hwnd, w, *d)) {
        d->sWinID = -1;
        return;
    }
    deactivateCurrent();
    makeCurrent(w, edit ? 'E' : 'L');
    d->sIsOn = 1;
    // The first value tells the interpreter what was shown: 1 for an edit window, 0 for a screen.
    resume(RESUME_WINDOW_SHOWN, edit ? 1 : 0, 0, edit ? "case: AM_EDIT" : "case: AM_PUT_WIN");
}

void postGiveFocus(short w, pm::USHORT sub, const char* where) {
    task::_DSKTPWINCTL* d = win(w);
    if (!d || !d->hwndLineWnd) return;
    const interp::PostFailure failure = desktopFailure(where, "POST failure.\n", 200);
    // A window that is off is represented by its icon window, which gets the message together with
    // the screen's handle. Without an icon the screen itself is addressed in either state.
    if (d->sIsOn || !d->hwndBitMap)
        interp::postOrReport(d->hwndLineWnd, AM_GIVEFOCUS, pm::MPFROMSHORT(sub), pm::MPVOID, failure);
    else
        interp::postOrReport(d->hwndBitMap, AM_GIVEFOCUS, pm::MPFROMSHORT(sub),
                             pm::MPFROMHWND(d->hwndLineWnd), failure);
}

// Decides where the input goes when an accept starts. The low half of mp1 names a subscreen, or
// -10 for none, and the high half tells whether the request comes from an accept. A click kept by
// askFocus can take precedence. The grant itself is posted and carried out in giveFocus.
void accept(pm::MPARAM mp1) {
    auto s = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    const bool fromAccept = pm::SHORT2FROMMP(mp1) != 0;
    // Windows may have been removed since the click was kept; a pending entry whose window is gone
    // is dropped before it can steer the choice.
    if (PendingSSId != -2 && !clientOf(windowOfSubscreen(PendingSSId))) PendingSSId = -2;
    if (PendingLineId != -2 && !clientOf(PendingLineId)) PendingLineId = -2;
    if (PendingSSId != -2) {
        // The clicked subscreen takes input, so it beats the one requested. With window 3 and
        // subscreen 7 pending and 5 requested, s becomes -10, 0 is posted, and giveFocus reads
        // that 0 as "the pending window", 3.
        if (PendingSSId >= 0 && PendingSSId < task::MAX_SUBSCREENS &&
            task::ctlDesktopSub[PendingSSId].sIsInputAble)
            s = -10;
        else if (s == -10)
            return;
    }
    if (s != -10 && fromAccept) {
        pm::WinPostMsg(hwndZepDesktop, AM_GIVEFOCUS, pm::MPFROMSHORT(static_cast<pm::USHORT>(s)), pm::MPVOID);
    } else if (PendingLineId != -2) {
        // A requested subscreen inside the pending window is passed on by number; one in another
        // window gives way to the pending window as a whole.
        const bool ofPending = s != -10 && windowOfSubscreen(s) == PendingLineId;
        pm::WinPostMsg(hwndZepDesktop, AM_GIVEFOCUS,
                       pm::MPFROMSHORT(ofPending ? static_cast<pm::USHORT>(s) : 0), pm::MPVOID);
    } else if (s != -10) {
        pm::WinPostMsg(hwndZepDesktop, AM_GIVEFOCUS, pm::MPFROMSHORT(static_cast<pm::USHORT>(s)), pm::MPVOID);
    }
}

// Answers a window that wants the input. With no subscreen active it gets it at once. Otherwise
// the current line is asked whether it may be left, and if so the running accept is ended and the
// wish kept as pending, so that the next accept can grant it. A return of 1 means the current line
// refused.
pm::MRESULT askFocus(pm::HWND hwnd, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (!task::AcceptIsOn) return pm::MRESULT{};
    const auto w = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    const auto t = static_cast<std::int16_t>(pm::SHORT2FROMMP(mp1));
    const char type = static_cast<char>(pm::CHAR1FROMMP(mp2));
    if (ActiveSubScreen == -2) {
        // The place clicked must be a subscreen open for input, or -1 for none in particular;
        // other requests are dropped without a change.
        if (!(t == -1 || (t >= 0 && t < task::MAX_SUBSCREENS && task::ctlDesktopSub[t].sIsInputAble)))
            return pm::MRESULT{};
        postGiveFocus(w, 0, "KltDeskTop( ) - case AM_ASKFOCUS");
        deactivateCurrent();
        makeCurrent(w, type);
        clearPending();
        return pm::MRESULT{};
    }
    const pm::HWND current = clientOf(CurrentLineId);
    const pm::MRESULT refused =
        current ? pm::WinSendMsg(current, AM_LEAVE_LINE, pm::MPFROMSHORT(1), pm::MPVOID) : pm::MRESULT{};
    // A refusal is the handle of the window that will not be left. It gets the focus back, and
    // neither the accept nor the pending entries change.
    if (refused) {
        pm::WinPostMsg(pm::HWND{refused.v}, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID);
        return pm::MRFROMSHORT(1);
    }
    task::_DSKTPWINCTL* d = win(w);
    // The current window is only switched off, so its accept goes on: the active subscreen gets
    // the focus again and no resume is sent.
    if (w == CurrentLineId && d && !d->sIsOn) {
        pm::WinPostMsg(hwnd, AM_GIVEFOCUS, pm::MPFROMSHORT(static_cast<pm::USHORT>(ActiveSubScreen)),
                       pm::MPVOID);
        return pm::MRESULT{};
    }
    // Passes on ActiveSubScreen, so it has to stand before the line that clears it.
    resume(RESUME_ACCEPT_END, static_cast<pm::USHORT>(ActiveSubScreen), 0, "KltDeskTop( ) - case AM_ASKFOCUS",
           "POST failure.\n");
    ActiveSubScreen = -2;
    PendingLineId = w;
    PendingLineType = type;
    PendingSSId = t;
    if (current) pm::WinPostMsg(current, AM_LINE_DEACTIVATED, pm::MPVOID, pm::MPVOID);
    // The desktop holds the focus in the meantime, until the next accept hands it to the pending
    // window.
    pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
    return pm::MRESULT{};
}

void giveFocus(pm::HWND hwnd, pm::MPARAM mp1) {
    const auto s = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    // Zero stands for the pending window, so a subscreen number here starts at 1.
    const short target = s == 0 ? PendingLineId : windowOfSubscreen(s);
    // Without a shown target nothing is touched, and the pending entries stay for a later grant.
    if (!clientOf(target)) return;
    postGiveFocus(target, static_cast<pm::USHORT>(s), "KltDeskTop( ) - case AM_GIVEFOCUS");
    deactivateCurrent();
    pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
    makeCurrent(target, s == 0 ? PendingLineType : 'L');
    // Comes last, because the target and its type were read from the pending entries above.
    clearPending();
}

void acceptEnd(pm::ULONG msg, pm::MPARAM mp1) {
    const pm::HWND current = clientOf(CurrentLineId);
    if (current) {
        // The line may refuse to be left. Then its window gets the focus back and the function
        // stops: no resume, and the accept stays active with its subscreen.
        const pm::MRESULT refused = pm::WinSendMsg(current, AM_LEAVE_LINE, pm::MPFROMSHORT(1), pm::MPVOID);
        if (refused) {
            pm::WinSendMsg(pm::HWND{refused.v}, AM_GIVEFOCUS, pm::MPVOID, pm::MPVOID);
            return;
        }
    }
    if (msg == AM_ACCEPT_END)
        resume(RESUME_ACCEPT_END, static_cast<pm::USHORT>(ActiveSubScreen), pm::SHORT1FROMMP(mp1),
               "case: AM_ACCEPT_END/AM_START_EDIT_OK");
    else
        resume(RESUME_START_EDIT, 0, 0, "case: AM_ACCEPT_END/AM_START_EDIT_OK");
    clearPending();
    ActiveSubScreen = -2;
}

void display(pm::MPARAM mp1) {
    const auto n = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    // A positive number is a subscreen and any other the negated number of a window: 4 redisplays
    // subscreen 4, -3 the whole of window 3, and 0 window 0.
    const pm::HWND client = n > 0 ? clientOf(windowOfSubscreen(n)) : clientOf(static_cast<short>(-n));
    if (!client) {
        // Nothing to redisplay: the interpreter must not wait for a display that cannot come.
        pm::traceLine("screens: display of " + std::string(n > 0 ? "subscreen " : "window ") +
                      std::to_string(n > 0 ? n : -n) + " that is not shown");
        resume(RESUME_DISPLAY_END, 0, 0, "case: AM_DISPLAY");
        return;
    }
    // The two cases use different parameters: the subscreen's number goes in the first, and a 1 in
    // the second asks for the whole window.
    if (n > 0)
        pm::WinSendMsg(client, AM_INITIALIZE, pm::MPFROMSHORT(static_cast<pm::USHORT>(n)), pm::MPVOID);
    else
        pm::WinSendMsg(client, AM_INITIALIZE, pm::MPVOID, pm::MPFROMSHORT(1));
}

void removeWin(short w) {
    task::_DSKTPWINCTL* d = win(w);
    if (!d) return;
    if (d->hwndLineWnd) pm::WinDestroyWindow(frameOf(d->hwndLineWnd));
    // The icon window was created on the desktop, not inside the frame, so it does not go with the
    // frame and needs its own call.
    if (d->hwndBitMap) pm::WinDestroyWindow(d->hwndBitMap);
    *d = task::_DSKTPWINCTL{};
    // The same state that InitDsktp gives a free slot, so that a later putWin builds the window
    // afresh.
    d->sIsInputAble = 1;
    d->cType = ' ';
    d->sWinID = -1;
    // Without this a new window put into the same slot would be taken for the current or pending
    // one. A pending subscreen needs no reset, since accept drops it once its window is gone.
    if (CurrentLineId == w) CurrentLineId = -2;
    if (PendingLineId == w) PendingLineId = -2;
}

void activateWin(short w) {
    task::_DSKTPWINCTL* d = win(w);
    if (!d || !d->hwndLineWnd) return;
    // The zeros are not used as position or size, because neither the move nor the size flag is
    // given.
    pm::WinSetWindowPos(frameOf(d->hwndLineWnd), pm::HWND_TOP, 0, 0, 0, 0,
                        pm::SWP_ZORDER | pm::SWP_SHOW | pm::SWP_ACTIVATE);
    deactivateCurrent();
    makeCurrent(w, d->cType);
    // From here postGiveFocus addresses the window itself again and not its icon.
    d->sIsOn = 1;
}

void zepMessage(pm::MPARAM mp1, pm::MPARAM mp2) {
    // The parameters carry field numbers, not values: the message text and the style in the first,
    // the number of alarms in the second.
    const auto messageField = static_cast<std::int16_t>(pm::SHORT1FROMMP(mp1));
    const auto styleField = pm::SHORT2FROMMP(mp1);
    const auto style = static_cast<long>(values::TransInpToDouble(styleField));
    // Style codes 0-4 of the task; any other value shows the plain information box.
    static constexpr short kStyles[5] = {1, 2, 4, 5, 6};
    // Style 3 gives box 5, while 7 or a negative value falls back to box 1.
    const short k = style >= 0 && style <= 4 ? kStyles[style] : 1;
    const double alarms = values::TransInpToDouble(pm::SHORT1FROMMP(mp2));
    // Cut to whole alarms and limited to 100: 2.7 sounds two, and zero or a negative number none.
    const int count = alarms > 0 ? static_cast<int>(std::min(alarms, 100.0)) : 0;
    for (int i = 0; i < count; ++i) pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
    // Set beforehand, so the interpreter gets a defined answer even if the box fails without
    // giving one. The resume below is sent in both cases, because the interpreter waits for it.
    pm::ULONG answer = pm::MBID_ERROR;
    if (ZepHighMsgBox(k, messageField, &answer) != 0)
        interp::reportFailure(desktopFailure("ZepHighMsgBox function", "ERROR !!.\n"));
    resume(RESUME_MESSAGE_BOX, static_cast<pm::USHORT>(answer), 0, "case: AM_ZEP_MSG", "POST ERROR !!.\n");
}

void menuCommand(pm::USHORT item) {
    switch (item) {
        case IDM_TEXTWINDOW:
            CheckTextWindow();
            SetTextWinDimension();
            return;
        // Panels of the help tables: extended help 356, keys help 394; the help window's own
        // "help for help" and index have the subtable's first panels.
        case IDM_HELP_FOR_HELP:
            ZepKltDisplayHelp(HM_DISPLAY_HELP, 398);
            return;
        case IDM_EXTENDED_HELP:
            ZepKltDisplayHelp(HM_DISPLAY_HELP, 356);
            return;
        case IDM_KEYS_HELP:
            ZepKltDisplayHelp(HM_DISPLAY_HELP, 394);
            return;
        case IDM_HELP_INDEX:
            ZepKltDisplayHelp(HM_DISPLAY_HELP, 397);
            return;
        default:
            // Document items are recognised by their range; any other command is ignored.
            if (item >= IDM_DOCUMENT_FIRST && item <= IDM_DOCUMENT_LAST)
                edit::DocumentCommand(hwndZepDesktop, item, documentName);
            return;
    }
}

pm::PFNWP desktopFrameDefault = nullptr;

// The help manager watched the desktop frame for the help items of its action bar; our help takes
// its place there.
pm::MRESULT desktopFrameProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg == pm::WM_SYSCOMMAND) {
        const pm::USHORT cmd = pm::SHORT1FROMMP(mp1);
        // These commands end here and are not passed to the replaced procedure, so the frame does
        // not act on them a second time.
        if (cmd == IDM_HELP_FOR_HELP || cmd == IDM_EXTENDED_HELP || cmd == IDM_KEYS_HELP ||
            cmd == IDM_HELP_INDEX) {
            menuCommand(cmd);
            return pm::MRESULT{};
        }
    }
    // The saved procedure is null until New_Scrn has stored it; a message that comes before that
    // goes to the platform's default.
    return desktopFrameDefault ? desktopFrameDefault(hwnd, msg, mp1, mp2)
                               : pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Puts each slot into the free state: -1 as window number, blank type, input allowed. The loops
// also test the table pointers, so a table that does not exist is skipped.
void InitDsktp() {
    for (int i = 0; i < task::MAX_WINDOWS && task::ctlDesktopWin; ++i) {
        task::ctlDesktopWin[i] = task::_DSKTPWINCTL{};
        task::ctlDesktopWin[i].sIsInputAble = 1;
        task::ctlDesktopWin[i].cType = ' ';
        task::ctlDesktopWin[i].sWinID = -1;
    }
    for (int i = 0; i < task::MAX_WINDOWS && task::ctlDesktopEdit; ++i)
        task::ctlDesktopEdit[i] = task::_DSKTPEDTCTL{};
}

// Finds the first record of the window and counts the unbroken run from there, so a window's
// records must stand together in the table. For window numbers 1, 1, 2, 2, 2, 3 window 2 starts at
// record 2 and gives 3; a window without records gives 0.
short WinNumOfFields(short window) {
    const int records = task::tableCount(task::SLOT_WINDOW_FIELDS);
    int i = 0;
    while (i < records && task::pWindowFields[i].sWindowID != static_cast<std::uint16_t>(window)) ++i;
    short n = 0;
    for (; i < records && task::pWindowFields[i].sWindowID == static_cast<std::uint16_t>(window); ++i) ++n;
    return n;
}

// Takes the messages of the interpreter and of the windows on the desktop. Requests that the
// interpreter waits for are answered later through resume; the return value counts only for
// questions such as AM_ASKFOCUS and AM_QUERY_LINE.
pm::MRESULT kltDesktopProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_CREATE:
            InitDsktp();
            documentName = screenHooks().documentName;
            return pm::MRESULT{};
        case AM_REFRESH_INPUT:
            for (int w = 0; w < task::MAX_WINDOWS; ++w)
                // An edit window passes it on to the line it is editing.
                if (const pm::HWND c = clientOf(static_cast<short>(w));
                    c && (task::ctlDesktopWin[w].cType == 'L' || task::ctlDesktopWin[w].cType == 'E'))
                    pm::WinSendMsg(c, AM_REFRESH_INPUT, pm::MPVOID, pm::MPVOID);
            return pm::MRESULT{};
        case AM_PUT_WIN:
            putWin(hwnd, static_cast<short>(pm::SHORT1FROMMP(mp1)), false);
            return pm::MRESULT{};
        case AM_EDIT:
            putWin(hwnd, static_cast<short>(pm::SHORT1FROMMP(mp1)), true);
            return pm::MRESULT{};
        case AM_ACCEPT:
            accept(mp1);
            return pm::MRESULT{};
        case AM_DISPLAY:
            display(mp1);
            return pm::MRESULT{};
        // Screens are initialised in slot order and the current window after them, which also
        // reaches a current edit window that the loop skips. Each call is sent, so AM_INIT_DONE
        // follows only when they have returned.
        case AM_INITIALIZE:
            for (int w = 0; w < task::MAX_WINDOWS; ++w)
                if (const pm::HWND c = clientOf(static_cast<short>(w));
                    c && task::ctlDesktopWin[w].cType == 'L')
                    pm::WinSendMsg(c, AM_INITIALIZE, pm::MPVOID, pm::MPVOID);
            if (const pm::HWND c = clientOf(CurrentLineId))
                pm::WinSendMsg(c, AM_INITIALIZE, pm::MPVOID, pm::MPVOID);
            pm::WinSendMsg(hwnd, AM_INIT_DONE, pm::MPVOID, pm::MPVOID);
            return pm::MRESULT{};
        // Passed on to the interpreter by posting, whether it comes from the case above or from
        // elsewhere.
        case AM_INIT_DONE:
            pm::WinPostMsg(hwndCONTROL1Client, AM_INIT_DONE, mp1, mp2);
            return pm::MRESULT{};
        case AM_DISPLAY_END:
            resume(RESUME_DISPLAY_END, 0, 0, "case: AM_DISPLAY_END");
            return pm::MRESULT{};
        case AM_REMOVE_WIN:
            removeWin(static_cast<short>(pm::SHORT1FROMMP(mp1)));
            return pm::MRESULT{};
        case AM_ASKFOCUS:
            return askFocus(hwnd, mp1, mp2);
        case AM_GIVEFOCUS:
            giveFocus(hwnd, mp1);
            return pm::MRESULT{};
        case AM_ACCEPT_END:
        case AM_START_EDIT_OK:
            acceptEnd(msg, mp1);
            return pm::MRESULT{};
        // Ends the accept without asking the line whether it may be left, unlike acceptEnd, and
        // marks this with 1 in the second value.
        case AM_BUTTON2:
            resume(RESUME_ACCEPT_END, static_cast<pm::USHORT>(ActiveSubScreen), 1, "case: AM_BUTTON2");
            clearPending();
            ActiveSubScreen = -2;
            return pm::MRESULT{};
        case AM_ACTIVATE_WIN:
            activateWin(static_cast<short>(pm::SHORT1FROMMP(mp1)));
            return pm::MRESULT{};
        case AM_QUERY_LINE: {
            const pm::HWND c = clientOf(CurrentLineId);
            const pm::MRESULT r = c ? pm::WinSendMsg(c, AM_QUERY_LINE, mp1, mp2) : pm::MRESULT{};
            // A zero answer, or no current window at all, is turned into 1, so the caller does not
            // get zero.
            return r ? r : pm::MRFROMSHORT(1);
        }
        case AM_FIELD_HELP:
            return pm::WinSendMsg(hwndCONTROL1Client, AM_FIELD_HELP, mp1, mp2);
        case AM_ZEP_MSG:
            zepMessage(mp1, mp2);
            return pm::MRESULT{};
        case AM_LINE_COMMAND:
        case AM_WINDOW_DESIGN:
            return pm::MRESULT{};
        case pm::WM_SIZE:
            SetTextWinDimension();
            return pm::MRESULT{};
        case pm::WM_PAINT: {
            // The background pattern, bitmap resource 99.
            pm::PaintPS ps(hwnd);
            if (!ps) return pm::MRESULT{};
            pm::RECTL whole;
            // The pattern is laid over the whole window and not just the damaged part, so it
            // starts from the same corner at each paint.
            pm::WinQueryWindowRect(hwnd, &whole);
            DisplayBitMap1({0, 0}, {whole.xRight, whole.yTop}, ps.hps(), 99);
            return pm::MRESULT{};
        }
        // After the frame is minimised, maximised or restored the desktop window takes the focus
        // itself.
        case pm::WM_MINMAXFRAME:
            pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
            return pm::MRESULT{};
        case pm::WM_COMMAND:
            menuCommand(pm::SHORT1FROMMP(mp1));
            return pm::MRESULT{};
        case pm::WM_DESTROY:
            resetTextWindow();
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Builds the frame and client of the desktop and returns the client, or null when creation fails.
// The handles that resume and the focus code use are set only after the window exists, so the
// WM_CREATE handling must do without them.
pm::HWND New_Scrn(short, short, short p3, pm::HWND hwndInterp) {
    // The value -1 means that no field supplies the title, and a fixed one is used.
    const std::string title = p3 == -1 ? "RZEPHON-TITLE" : fieldText(p3);
    pm::ULONG flags = pm::FCF_TITLEBAR | pm::FCF_MENU | pm::FCF_SIZEBORDER | pm::FCF_MINMAX | pm::FCF_ICON;
    pm::HWND client;
    const pm::HWND frame = pm::WinCreateStdWindow(pm::HWND_DESKTOP, pm::WS_VISIBLE, &flags, kDesktopClass,
                                                  title.c_str(), pm::WS_CLIPCHILDREN, 0, 3, &client);
    if (!client) return pm::NULLHANDLE;
    // The replaced procedure is kept because desktopFrameProc hands it the messages it does not
    // treat itself.
    desktopFrameDefault = pm::WinSubclassWindow(frame, desktopFrameProc);
    hwndZepDesktop = client;
    hwndCONTROL1Client = hwndInterp;
    pm::WinSetWindowPos(
        frame, pm::HWND_TOP, 5, 5, 590, 440,
        pm::SWP_SIZE | pm::SWP_MOVE | pm::SWP_ZORDER | pm::SWP_SHOW | pm::SWP_ACTIVATE | pm::SWP_MAXIMIZE);
    ZepKltInitHelp(pm::WinQueryAnchorBlock(client), client, 0);
    return client;
}

}  // namespace screens
