/*
 * Registers the built-in control classes with their window procedures, names their messages and
 * carries notifications from a control to its owner. Registration walks one table, and the message
 * names follow only after every class has been accepted. Notifying an owner needs nothing from
 * that table, only the control's own window.
 */
#include "pm/controls/controls.h"

#include <array>
#include <string>

#include "pm/controls/button.h"
#include "pm/controls/combo_box.h"
#include "pm/controls/control_messages.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/menu.h"
#include "pm/controls/mle.h"
#include "pm/controls/scroll_bar.h"
#include "pm/controls/static_text.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"

namespace pm {

namespace {

struct ClassEntry {
    PCSZ name;
    PFNWP proc;
    ULONG style;
};

// One table registers every built-in class.
const std::array kClasses{
    ClassEntry{WC_BUTTON, ButtonWindowProc, CS_PARENTCLIP | CS_SYNCPAINT},
    ClassEntry{WC_STATIC, StaticWindowProc, CS_PARENTCLIP | CS_SYNCPAINT},
    ClassEntry{WC_ENTRYFIELD, EntryFieldWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW},
    ClassEntry{WC_LISTBOX, ListBoxWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW | CS_CLIPCHILDREN},
    ClassEntry{WC_COMBOBOX, ComboBoxWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_CLIPCHILDREN},
    ClassEntry{WC_MLE, MleWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW | CS_CLIPCHILDREN},
    ClassEntry{WC_SCROLLBAR, ScrollBarWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW},
    ClassEntry{WC_MENU, MenuWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SAVEBITS},
    ClassEntry{WC_FRAME, FrameWindowProc, CS_FRAME | CS_SIZEREDRAW | CS_CLIPCHILDREN | CS_MOVENOTIFY},
    ClassEntry{WC_TITLEBAR, TitleBarWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW},
};

// The names of the control messages, from the lists that define their constants.
constexpr MessageInfo kMessageNames[] = {PM_CONTROL_MESSAGES(PM_MESSAGE_INFO)};

}  // namespace

// Stops at the first class that is refused: those before it are not unregistered here, and the
// message names are not added. CS_PUBLIC is added to each style here, so the table leaves it out.
BOOL registerStandardControls(HAB hab) {
    for (const ClassEntry& c : kClasses)
        if (!WinRegisterClass(hab, c.name, c.proc, c.style | CS_PUBLIC, 0)) return FALSE;
    registerMessageNames(kMessageNames);
    return TRUE;
}

// The message is sent, not posted, so the owner has dealt with it before this returns, and its
// reply is handed back. The id goes in the low word of mp1 and the code in the high word. A
// control without an owner gets a zero result.
MRESULT notifyOwner(HWND control, USHORT code) {
    const HWND owner = WinQueryWindow(control, QW_OWNER);
    if (!owner) return MRESULT{};
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(control, QWS_ID), code),
                      MPFROMHWND(control));
}

}  // namespace pm
