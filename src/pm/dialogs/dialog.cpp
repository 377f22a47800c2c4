/*
 * Runs dialogs: builds a frame with its items, gives it a per-dialog record, and spins a nested
 * message loop until the record says the dialog is over. Creation makes the frame hidden, adds the
 * items, then sends WM_INITDLG, so the items must exist before startDialog. Messages enter through
 * DialogFrameProc, which hands them to the dialog's own procedure or to WinDefDlgProc, where keys
 * become focus moves, clicks or commands. A command ends in WinDismissDlg, which only marks the
 * record; the loop in WinProcessDlg notices the mark and returns the result. Records die with
 * WM_DESTROY, so code that dispatches messages must look them up again.
 */
#include "pm/dialogs/dialog.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

#include "pm/controls/button.h"
#include "pm/controls/control_paint.h"
#include "pm/controls/controls.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/dialogs/trace_text.h"

namespace pm {

namespace {

// One record per dialog frame, made by createDialogFrame and erased on WM_DESTROY. The result
// starts as DID_ERROR.
struct DialogState {
    PFNWP proc = nullptr;
    ULONG result = DID_ERROR;
    bool dismissed = false;
    bool systemModal = false;
    USHORT templateId = 0;
    HWND focusBefore;    // where the focus was when the dialog was made: it goes back there
    bool traced = true;  // message boxes trace themselves
};

// Inserting another dialog leaves pointers to existing records valid, but destroying a dialog
// frees its own. Don't keep a DialogState pointer across a call that can run window procedures.
std::unordered_map<HWND, DialogState>& dialogs() {
    static std::unordered_map<HWND, DialogState> d;
    return d;
}

// Dialogs whose WinProcessDlg is still running. A nested run pushes its dialog behind the outer
// one, so the innermost is last.
std::vector<HWND>& modalStack() {
    static std::vector<HWND> s;
    return s;
}

DialogTemplateSource& templateSource() {
    static DialogTemplateSource s;
    return s;
}

// Null for a window that isn't a dialog and for a dialog already destroyed, so this doubles as the
// test that a dialog still exists.
DialogState* dialogOf(HWND hwnd) {
    auto it = dialogs().find(hwnd);
    return it == dialogs().end() ? nullptr : &it->second;
}

MRESULT DialogFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    DialogState* d = dialogOf(hwnd);
    // The record must outlive the procedure's WM_DESTROY handling, which may still query the
    // dialog, and must go right after it. It is erased by handle because d may no longer be valid
    // once the procedure has run.
    if (msg == WM_DESTROY) {
        PFNWP proc = d ? d->proc : nullptr;
        const MRESULT r = proc ? proc(hwnd, msg, mp1, mp2) : WinDefDlgProc(hwnd, msg, mp1, mp2);
        dialogs().erase(hwnd);
        return r;
    }
    if (d && d->proc) return d->proc(hwnd, msg, mp1, mp2);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

std::string className(HWND hwnd) {
    char cls[32] = {};
    WinQueryClassName(hwnd, sizeof cls, cls);
    return cls;
}

ULONG dlgCode(HWND hwnd) {
    return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, MPVOID, MPVOID));
}

// The dialog's items in creation order (children are kept topmost first).
std::vector<HWND> items(HWND dlg) {
    // WinCreateDlg puts each new item on top, so reading the children backwards gives template
    // order. Tab order therefore follows z-order: restacking items changes it.
    std::vector<HWND> all = childWindows(dlg);
    std::vector<HWND> out;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const USHORT id = WinQueryWindowUShort(*it, QWS_ID);
        // An item whose own id falls in this range is skipped too, and then takes no part in
        // tabbing, mnemonics or the readable text.
        if (id >= FID_SYSMENU && id <= FID_CLIENT) continue;  // the frame's own controls
        out.push_back(*it);
    }
    return out;
}

// The item's own visibility: a dialog is still hidden while WM_INITDLG picks the first item.
bool canTakeFocus(HWND w) {
    return (WinQueryWindowULong(w, QWL_STYLE) & WS_VISIBLE) &&
           !(WinQueryWindowULong(w, QWL_STYLE) & WS_DISABLED);
}

// The item of the dialog that holds hwnd (hwnd itself, or the item a child of which it is).
HWND itemHolding(HWND dlg, HWND hwnd) {
    // Climbs until the parent is the dialog. A null handle ends the loop at once, and a window
    // outside the dialog climbs to the desktop and gives null.
    while (hwnd && WinQueryWindow(hwnd, QW_PARENT) != dlg) {
        hwnd = WinQueryWindow(hwnd, QW_PARENT);
        if (hwnd == HWND_DESKTOP) return NULLHANDLE;
    }
    return hwnd;
}

// A null item is ignored, so callers can pass a WinEnumDlgItem result straight in. With byKeyboard
// false only the focus moves, which keeps the opening of a dialog from clicking a radio button.
void focusItem(HWND dlg, HWND item, bool byKeyboard) {
    if (!item) return;
    WinSetFocus(HWND_DESKTOP, item);
    const ULONG code = dlgCode(item);
    // Tabbing into an entry field selects its text, so typing replaces it.
    if (byKeyboard && (code & DLGC_ENTRYFIELD)) WinSendMsg(item, EM_SETSEL, MPFROM2SHORT(0, 0xffff), MPVOID);
    // Arrowing onto an automatic radio button chooses it.
    if (byKeyboard && (code & DLGC_RADIOBUTTON) &&
        (WinQueryWindowULong(item, QWL_STYLE) & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
        WinSendMsg(item, BM_CLICK, MPVOID, MPVOID);
    (void)dlg;
}

HWND defaultPushButton(HWND dlg) {
    // Both bits have to be present, so a push button that isn't the default doesn't match. A
    // hidden or disabled default button is passed over, and Enter then falls back to posting
    // DID_OK.
    for (HWND w : items(dlg))
        if ((dlgCode(w) & (DLGC_PUSHBUTTON | DLGC_DEFAULT)) == (DLGC_PUSHBUTTON | DLGC_DEFAULT) &&
            canTakeFocus(w))
            return w;
    return NULLHANDLE;
}

// The item whose text marks this letter; statics stand for the item after them.
bool pressMnemonic(HWND dlg, char letter) {
    // The first item in creation order that matches wins. With a static marking "n" followed by an
    // entry field, the letter n focuses the field and selects its text.
    const std::vector<HWND> list = items(dlg);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const HWND w = list[i];
        if (!canTakeFocus(w) || mnemonicChar(windowText(w)) != letter) continue;
        const ULONG code = dlgCode(w);
        if (code & DLGC_STATIC) {
            for (std::size_t j = i + 1; j < list.size(); ++j)
                if (canTakeFocus(list[j]) && !(dlgCode(list[j]) & DLGC_STATIC)) {
                    focusItem(dlg, list[j], true);
                    return true;
                }
            // A label with nothing usable after it ends the search; later items with the same
            // letter aren't tried.
            return false;
        }
        WinSetFocus(HWND_DESKTOP, w);
        // The click may run code that dismisses or destroys the dialog, so nothing after it
        // touches the window.
        if (code & DLGC_BUTTON) WinSendMsg(w, BM_CLICK, MPVOID, MPVOID);
        return true;
    }
    return false;
}

// Returns TRUE when the key was used up and FALSE when it was not. Key releases are ignored, so
// each press acts once.
MRESULT onChar(HWND dlg, MPARAM mp1, MPARAM mp2) {
    const CHARMSG c = charMsg(mp1, mp2);
    if (c.fs & KC_KEYUP) return MRFROMLONG(FALSE);
    // Focus may sit in a child of an item; the enumeration below knows only the dialog's direct
    // items, so it is mapped to the item that holds it.
    const HWND focus = itemHolding(dlg, WinQueryFocus(HWND_DESKTOP));
    if (c.fs & KC_VIRTUALKEY) {
        const bool shift = c.fs & KC_SHIFT;
        switch (c.vkey) {
            case VK_TAB:
            case VK_BACKTAB: {
                const bool back = shift || c.vkey == VK_BACKTAB;
                // With no item focused, focus is null and the enumeration starts from the matching
                // end: Tab reaches the first tab stop, Shift+Tab the last.
                focusItem(dlg, WinEnumDlgItem(dlg, focus, back ? EDI_PREVTABITEM : EDI_NEXTTABITEM), true);
                return MRFROMLONG(TRUE);
            }
            case VK_UP:
            case VK_LEFT:
                focusItem(dlg, WinEnumDlgItem(dlg, focus, EDI_PREVGROUPITEM), true);
                return MRFROMLONG(TRUE);
            case VK_DOWN:
            case VK_RIGHT:
                focusItem(dlg, WinEnumDlgItem(dlg, focus, EDI_NEXTGROUPITEM), true);
                return MRFROMLONG(TRUE);
            case VK_NEWLINE:
            case VK_ENTER: {
                // A focused push button beats the default one. Without either, the OK command is
                // posted, so it is handled from the queue after this key is finished.
                if (focus && (dlgCode(focus) & DLGC_PUSHBUTTON)) {
                    WinSendMsg(focus, BM_CLICK, MPVOID, MPVOID);
                } else if (HWND def = defaultPushButton(dlg)) {
                    WinSendMsg(def, BM_CLICK, MPVOID, MPVOID);
                } else {
                    WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
                }
                return MRFROMLONG(TRUE);
            }
            case VK_ESC:
                // No Cancel button is looked for: Esc works in a dialog that has none, and the
                // procedure sees an ordinary WM_COMMAND.
                WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
                return MRFROMLONG(TRUE);
            default:
                break;
        }
    }
    if ((c.fs & KC_CHAR) && !(c.fs & KC_CTRL)) {
        // Outside an editor a plain letter is a mnemonic too.
        const bool editor = focus && (dlgCode(focus) & (DLGC_ENTRYFIELD | DLGC_MLE));
        if ((c.fs & KC_ALT) || !editor) {
            // The cast to unsigned char matters: std::tolower is undefined for negative values
            // other than EOF.
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c.chr & 0xff)));
            // Space and control characters are not mnemonics and stay unhandled.
            if (letter > ' ' && pressMnemonic(dlg, letter)) return MRFROMLONG(TRUE);
        }
    }
    return MRFROMLONG(FALSE);
}

// Called after every message the modal loop dispatches, hence the early return when the dialog is
// already on top.
void keepInFront(HWND dlg) {
    // A modal dialog is never lost behind another window of its parent.
    const HWND parent = WinQueryWindow(dlg, QW_PARENT);
    const HWND top = WinQueryWindow(parent, QW_TOP);
    if (top == dlg) return;
    const auto& stack = modalStack();
    if (std::find(stack.begin(), stack.end(), top) != stack.end()) return;  // a dialog opened over this one
    // With SWP_ZORDER alone, the zero position and size are not applied.
    WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
}

}  // namespace

// Replaces the earlier source. With an empty function every WinLoadDlg fails as an unknown
// template.
void setDialogTemplateSource(DialogTemplateSource source) {
    templateSource() = std::move(source);
}

HWND createDialogFrame(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, PCSZ title, ULONG frameFlags,
                       LONG cx, LONG cy) {
    // A dialog always has some border: a caller that names neither kind gets the dialog border.
    if (!(frameFlags & (FCF_BORDER | FCF_SIZEBORDER))) frameFlags |= FCF_DLGBORDER;
    ULONG flags = frameFlags;
    const HWND frame = WinCreateStdWindow(hwndParent, WS_CLIPSIBLINGS | WS_SAVEBITS, &flags, nullptr, title,
                                          0, 0, 0, nullptr);
    if (!frame) return NULLHANDLE;
    WinSetOwner(frame, hwndOwner);
    // The record has to be filled before the subclassing below, because DialogFrameProc finds the
    // dialog's procedure in it. Messages sent while the frame itself is created don't reach
    // pfnDlgProc.
    dialogs()[frame].proc = pfnDlgProc;
    dialogs()[frame].focusBefore = WinQueryFocus(HWND_DESKTOP);
    WinSubclassWindow(frame, DialogFrameProc);
    const LONG border = frameBorderWidth(frame);
    const LONG title_h = WinWindowFromID(frame, FID_TITLEBAR) ? controlLineHeight() + 6 : 0;
    // cx and cy are the client area, so the frame grows around it. With a border of 3 and a title
    // height of 22, a 200 by 100 client needs a frame of 206 by 128.
    const LONG fx = cx + 2 * border, fy = cy + 2 * border + title_h;
    RECTL pr;
    WinQueryWindowRect(hwndParent, &pr);
    // Centres the frame in the parent: 206 wide in a parent of 640 starts at 217. A frame larger
    // than its parent starts at 0 instead of at a negative position.
    WinSetWindowPos(frame, HWND_TOP, std::max<LONG>(0, (pr.xRight - fx) / 2),
                    std::max<LONG>(0, (pr.yTop - fy) / 2), fx, fy, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    return frame;
}

void startDialog(HWND hwndDlg, PVOID pCreateParams) {
    const HWND first = WinEnumDlgItem(hwndDlg, NULLHANDLE, EDI_FIRSTTABITEM);
    const MRESULT took = WinSendMsg(hwndDlg, WM_INITDLG, MPFROMHWND(first), MPFROMP(pCreateParams));
    // The procedure may have set the focus itself (a TRUE reply) or destroyed the dialog during
    // WM_INITDLG; in both cases the focus is left alone.
    if (!took && first && WinIsWindow(0, hwndDlg)) {
        // The default push button of a dialog is where Enter goes; the first tab stop gets the focus.
        WinSetFocus(HWND_DESKTOP, first);
    }
}

HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DialogTemplate& t,
                  PVOID pCreateParams) {
    const HWND dlg = createDialogFrame(hwndParent, hwndOwner, pfnDlgProc, t.title, t.frameFlags,
                                       dialogUnitsToPixelsX(t.cx), dialogUnitsToPixelsY(t.cy));
    if (!dlg) return NULLHANDLE;
    dialogs()[dlg].templateId = t.id;
    // Item positions are relative to the client area, while the items are children of the frame,
    // so the client's corner is added to each.
    const RECTL client = frameClientRect(dlg);
    for (const DialogItemTemplate& item : t.items) {
        const LONG x = client.xLeft + dialogUnitsToPixelsX(item.x),
                   y = client.yBottom + dialogUnitsToPixelsY(item.y);
        const HWND w =
            WinCreateWindow(dlg, item.windowClass, item.text, item.style, x, y, dialogUnitsToPixelsX(item.cx),
                            dialogUnitsToPixelsY(item.cy), dlg, HWND_TOP, item.id, nullptr, nullptr);
        if (!w) {
            traceLine("dialog " + std::to_string(t.id) + ": item " + std::to_string(item.id) + " of class " +
                      (item.windowClass ? item.windowClass : "(none)") + " cannot be created");
            // One failed item fails the whole dialog. Destroying the frame also removes its
            // record, through WM_DESTROY.
            WinDestroyWindow(dlg);
            return NULLHANDLE;
        }
    }
    startDialog(dlg, pCreateParams);
    // The WM_INITDLG handler can destroy the dialog, so the handle is checked before it is given
    // out.
    return WinIsWindow(0, dlg) ? dlg : NULLHANDLE;
}

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, ULONG hmod, ULONG idDlg,
                PVOID pCreateParams) {
    const DialogTemplate* t = templateSource() ? templateSource()(hmod, idDlg) : nullptr;
    if (!t) {
        traceLine("dialog " + std::to_string(idDlg) + ": no such dialog template");
        return NULLHANDLE;
    }
    return WinCreateDlg(hwndParent, hwndOwner, pfnDlgProc, *t, pCreateParams);
}

ULONG WinProcessDlg(HWND hwndDlg) {
    DialogState* d = dialogOf(hwndDlg);
    if (!d) return DID_ERROR;
    // Title and trace flag are copied now because the closing trace line is written even when the
    // dialog and its record are gone.
    const std::string title = windowText(hwndDlg);
    const bool traced = d->traced;
    if (traced) traceLine("dialog open " + std::to_string(d->templateId) + " " + traceQuoted(title));
    // Clears an earlier dismissal, so the same dialog can be run again.
    d->dismissed = false;
    modalStack().push_back(hwndDlg);

    // The windows the user may not reach while the dialog runs.
    std::vector<HWND> disabled;
    auto disable = [&](HWND w) {
        // Windows already disabled are left off the list, so they stay disabled afterwards. When a
        // second dialog is owned by the first, it disables and later re-enables only the first;
        // the main window waits for the first to end. A window containing the dialog is skipped,
        // as disabling it would cut off the dialog too.
        if (w && w != hwndDlg && WinIsWindowEnabled(w) && !WinIsChild(hwndDlg, w)) {
            WinEnableWindow(w, FALSE);
            disabled.push_back(w);
        }
    };
    if (d->systemModal) {
        for (HWND top : childWindows(HWND_DESKTOP)) disable(top);
    } else {
        disable(topWindowOf(WinQueryWindow(hwndDlg, QW_OWNER)));
    }
    const HWND focusNow = WinQueryFocus(HWND_DESKTOP);
    const HWND focusInDialog = WinIsChild(focusNow, hwndDlg) ? focusNow : NULLHANDLE;
    // If WM_INITDLG already moved the focus into the dialog, the place to return to is the one
    // recorded at creation; otherwise it is wherever the focus is now.
    const HWND focusBefore = focusInDialog ? d->focusBefore : focusNow;
    // Activating the dialog can move the focus, so the item chosen during WM_INITDLG is focused
    // again after this call.
    WinSetWindowPos(hwndDlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    if (focusInDialog && focusInDialog != hwndDlg)
        WinSetFocus(HWND_DESKTOP, focusInDialog);
    else if (!itemHolding(hwndDlg, WinQueryFocus(HWND_DESKTOP)))
        focusItem(hwndDlg, WinEnumDlgItem(hwndDlg, NULLHANDLE, EDI_FIRSTTABITEM), false);

    const HAB hab = WinQueryAnchorBlock(hwndDlg);
    ULONG result = DID_ERROR;
    QMSG qmsg;
    while (true) {
        // Looked up on each round because the last message may have destroyed the dialog. Checking
        // before WinGetMsg also means a dismissal ends the loop without waiting for another
        // message.
        d = dialogOf(hwndDlg);
        if (!d) break;  // destroyed while running
        if (d->dismissed) {
            result = d->result;
            break;
        }
        // No window filter: messages for all windows are served here, so the others go on painting
        // while the dialog runs.
        if (!WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) {
            // The run is ending: the caller's own loop must see the quit too.
            if (!queueEndedByHost()) WinPostQueueMsg(1, WM_QUIT, qmsg.mp1, qmsg.mp2);
            break;
        }
        WinDispatchMsg(hab, &qmsg);
        if (WinIsWindow(0, hwndDlg)) keepInFront(hwndDlg);
    }
    // Done before the dialog is hidden and the focus handed back, so the owner can take input
    // again by then. A listed window that has died does no harm to a newer one, since handles are
    // not reused.
    for (HWND w : disabled) WinEnableWindow(w, TRUE);
    auto& stack = modalStack();
    // Removed by value, so the dialog need not be the last entry.
    stack.erase(std::remove(stack.begin(), stack.end(), hwndDlg), stack.end());
    // A dismissed dialog is hidden already; one ended by WM_QUIT is not. The window itself stays
    // alive for the caller to destroy.
    if (WinIsWindow(0, hwndDlg)) WinShowWindow(hwndDlg, FALSE);
    if (traced) traceLine("dialog end " + std::to_string(result) + " " + traceQuoted(title));
    // The focus goes back where it was before the dialog.
    if (WinIsWindow(0, focusBefore) && !WinIsChild(focusBefore, hwndDlg))
        WinSetFocus(HWND_DESKTOP, focusBefore);
    return result;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, ULONG hmod, ULONG idDlg,
                PVOID pCreateParams) {
    const HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    // DID_ERROR stands both for a dialog that could not be created and for a run cut short, so the
    // caller can't tell them apart.
    if (!dlg) return DID_ERROR;
    const ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return result;
}

// Neither destroys the window nor leaves the loop itself; WinProcessDlg returns the result on its
// next round. A second call before that replaces the result.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    DialogState* d = dialogOf(hwndDlg);
    if (!d) return FALSE;
    d->result = usResult;
    d->dismissed = true;
    WinShowWindow(hwndDlg, FALSE);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            // Any command not handled by the dialog's procedure ends the dialog with the command's
            // id: a button with id 7 gives the result 7. A procedure whose button should keep the
            // dialog open must handle WM_COMMAND itself.
            WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
            return MRESULT{};
        case WM_CLOSE:
            // Closing takes the same path as Esc, so a procedure can handle cancelling in one
            // place.
            WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return MRESULT{};
        case WM_CHAR:
            return onChar(hwndDlg, mp1, mp2);
        case WM_CONTROL:
        // Answered here so that they don't go on to FrameWindowProc.
        case WM_HELP:
            return MRESULT{};
        default:
            return FrameWindowProc(hwndDlg, msg, mp1, mp2);
    }
}

// WinProcessDlg reads this once at its start, so set it before the run; a later change has no
// effect on that run.
void setDialogSystemModal(HWND hwndDlg, bool systemModal) {
    if (DialogState* d = dialogOf(hwndDlg)) d->systemModal = systemModal;
}

void setDialogTraced(HWND hwndDlg, bool traced) {
    if (DialogState* d = dialogOf(hwndDlg)) d->traced = traced;
}

std::vector<HWND> openModalDialogs() {
    std::vector<HWND> open;
    for (HWND w : modalStack())
        if (WinIsWindow(0, w)) open.push_back(w);
    return open;
}

std::string dialogReadableText(HWND hwndDlg) {
    std::string text;
    for (HWND w : items(hwndDlg)) {
        if (className(w) != WC_STATIC || !WinIsWindowVisible(w)) continue;
        const std::string t = windowText(w);
        if (t.empty() || t[0] == '#') continue;  // icons name their pointer
        if (!text.empty()) text += '\n';
        text += t;
    }
    return text;
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    // A missing item gives a zero result, the same as an item that answers zero.
    return item ? WinSendMsg(item, msg, mp1, mp2) : MRESULT{};
}

LONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    if (!item) {
        // For a missing item the caller still gets a terminated, empty string if the buffer has
        // room for one.
        if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = '\0';
        return 0;
    }
    return WinQueryWindowText(item, cchBufferMax, pchBuffer);
}

LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem) {
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinQueryWindowTextLength(item) : 0;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    return item ? WinSetWindowText(item, pszText) : FALSE;
}

BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT value, BOOL fSigned) {
    // The same bits read two ways: 65535 becomes "-1" when signed and "65535" otherwise.
    const std::string text = fSigned ? std::to_string(static_cast<SHORT>(value)) : std::to_string(value);
    return WinSetDlgItemText(hwndDlg, idItem, text.c_str());
}

HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
    const std::vector<HWND> list = items(hwndDlg);
    if (list.empty()) return NULLHANDLE;
    auto isTab = [](HWND w) { return canTakeFocus(w) && (WinQueryWindowULong(w, QWL_STYLE) & WS_TABSTOP); };
    const auto n = static_cast<long>(list.size());
    // Stays -1 when hwnd is null or not an item of this dialog. The tab searches accept that; the
    // group searches return null.
    long at = -1;
    for (long i = 0; i < n; ++i)
        if (list[i] == hwnd) at = i;
    switch (code) {
        case EDI_FIRSTTABITEM:
            for (HWND w : list)
                if (isTab(w)) return w;
            return NULLHANDLE;
        case EDI_LASTTABITEM:
            for (long i = n - 1; i >= 0; --i)
                if (isTab(list[i])) return list[i];
            return NULLHANDLE;
        case EDI_NEXTTABITEM:
        case EDI_PREVTABITEM: {
            const long step = code == EDI_NEXTTABITEM ? 1 : -1;
            // Chosen so that the first step lands on an end. With 4 items and no start, next goes
            // from -1 to 0 and previous from 0 to (0 - 1 + 4) % 4 = 3.
            long i = at < 0 ? (step > 0 ? -1 : 0) : at;
            // The n steps visit every item once, a known start last. If there is no tab stop at
            // all, hwnd comes back unchanged.
            for (long k = 0; k < n; ++k) {
                i = (i + step + n) % n;
                if (isTab(list[i])) return list[i];
            }
            return hwnd;
        }
        default:
            break;
    }
    // Groups run from an item with WS_GROUP to the item before the next one.
    if (at < 0) return NULLHANDLE;
    // With 5 items and WS_GROUP on items 0 and 3, starting at 4 gives first 3, last 4 and size 2.
    // Items before the first WS_GROUP form a group of their own.
    long first = at;
    while (first > 0 && !(WinQueryWindowULong(list[first], QWL_STYLE) & WS_GROUP)) --first;
    long last = at;
    while (last + 1 < n && !(WinQueryWindowULong(list[last + 1], QWL_STYLE) & WS_GROUP)) ++last;
    const long size = last - first + 1;
    switch (code) {
        case EDI_FIRSTGROUPITEM:
            // The group's ends are returned as they are, even when hidden, disabled or static.
            return list[first];
        case EDI_LASTGROUPITEM:
            return list[last];
        case EDI_NEXTGROUPITEM:
        case EDI_PREVGROUPITEM: {
            const long step = code == EDI_NEXTGROUPITEM ? 1 : -1;
            long i = at - first;
            // Wraps inside the group and leaves out the start: in the group of items 3 and 4, next
            // from 4 is 3. A group of one returns hwnd.
            for (long k = 1; k < size; ++k) {
                i = (i + step + size) % size;
                const HWND w = list[first + i];
                // Statics are skipped so that the arrow keys don't stop on a label inside the
                // group.
                if (canTakeFocus(w) && !(dlgCode(w) & DLGC_STATIC)) return w;
            }
            return hwnd;
        }
        default:
            return NULLHANDLE;
    }
}

}  // namespace pm
