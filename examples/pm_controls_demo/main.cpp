// pm_controls_demo: a frame with an action bar whose client holds one of each standard control;
// the menu opens the password dialog and message boxes.
//
//   pm_controls_demo [--display=headless|sdl] [--script FILE] [--trace FILE] [--scale N]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "pm/backend/display.h"
#include "pm/backend/script_driver.h"
#include "pm/backend/window_system.h"
#include "pm/controls/button.h"
#include "pm/controls/combo_box.h"
#include "pm/controls/controls.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/menu.h"
#include "pm/controls/mle.h"
#include "pm/controls/static_text.h"
#include "pm/core/focus.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/gpi_types.h"
#include "pm/gpi/window_paint.h"
#include "pm/resources/resources.h"

namespace {

using namespace pm;

// Builds a window with its controls in code and runs a message loop over it. main opens the
// display, creates the frame and its client, whose WM_CREATE makes the controls, adds the action
// bar, and then dispatches messages until WM_QUIT. Menu items and push buttons share their command
// ids, so both reach the client as WM_COMMAND and take the same path. Leaving is decided in one
// place: Exit sends WM_CLOSE, and a Yes to its question posts WM_QUIT.
constexpr USHORT kCmdPassword = 201;
constexpr USHORT kCmdAbout = 202;
constexpr USHORT kCmdExit = 203;

// Procedure of dialog 4000. It limits the entry fields 4020 and 4040 to eight characters and
// treats 4110 as the accepting command; other commands dismiss the dialog with 4120.
MRESULT PasswordProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        WinSendDlgItemMsg(dlg, 4020, EM_SETTEXTLIMIT, MPFROMSHORT(8), MPVOID);
        WinSendDlgItemMsg(dlg, 4040, EM_SETTEXTLIMIT, MPFROMSHORT(8), MPVOID);
        // FALSE says that the focus was not moved here, so the dialog gives it to its default
        // control.
        return MRFROMLONG(FALSE);
    }
    if (msg == WM_COMMAND) {
        const USHORT id = SHORT1FROMMP(mp1);
        // Dismissing hides the dialog and ends its modal loop but does not destroy the window, so
        // field 4020 can still be asked for its length below.
        WinDismissDlg(dlg, id == 4110 ? 4110 : 4120);
        if (id == 4110) {
            const std::string text =
                "User password has " + std::to_string(WinQueryDlgItemTextLength(dlg, 4020)) + " characters.";
            WinMessageBox(HWND_DESKTOP, dlg, text.c_str(), "PASSWORD", 0,
                          MB_OK | MB_INFORMATION | MB_MOVEABLE);
        }
        // Returns without the default procedure, which would dismiss the dialog on a command
        // itself.
        return MRESULT{};
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

// Window procedure of the client. It creates the controls as its children and is their owner too,
// so their commands come back here. Positions count from the lower left corner, with y growing
// upwards.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            // Shared by the controls that are both a tab stop and the start of their own group.
            const ULONG v = WS_VISIBLE | WS_TABSTOP | WS_GROUP;
            // The id 0xffff marks windows that are not addressed by id, here and for the group
            // box.
            WinCreateWindow(hwnd, WC_STATIC, "~Name:", WS_VISIBLE | SS_TEXT | DT_MNEMONIC | DT_VCENTER, 10,
                            330, 60, 22, hwnd, HWND_TOP, 0xffff, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_ENTRYFIELD, "", v | ES_MARGIN, 80, 330, 200, 22, hwnd, HWND_TOP, 1,
                            nullptr, nullptr);
            const HWND list = WinCreateWindow(hwnd, WC_LISTBOX, nullptr, v, 10, 180, 130, 140, hwnd, HWND_TOP,
                                              2, nullptr, nullptr);
            // The height of 120 includes the list that drops down, not just the entry field.
            const HWND combo = WinCreateWindow(hwnd, WC_COMBOBOX, "", v | CBS_DROPDOWN, 150, 200, 130, 120,
                                               hwnd, HWND_TOP, 3, nullptr, nullptr);
            for (const char* t : {"Tel Aviv", "Haifa", "Jerusalem", "Beer Sheva", "Eilat", "Nazareth",
                                  "Ashdod", "Netanya", "Holon", "Rehovot", "Acre"}) {
                // The list box sorts while the combo box keeps the order given: Acre, last in the
                // array, comes first in the list and last in the combo box.
                WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_SORTASCENDING)),
                           MPFROMP(t));
                WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(t));
            }
            WinCreateWindow(hwnd, WC_BUTTON, "~Bold", v | BS_AUTOCHECKBOX, 300, 330, 100, 20, hwnd, HWND_TOP,
                            4, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_STATIC, "Size", WS_VISIBLE | SS_GROUPBOX, 300, 220, 150, 100, hwnd,
                            HWND_TOP, 0xffff, nullptr, nullptr);
            const char* sizes[] = {"~Small", "~Medium", "~Large"};
            // Ids 5, 6 and 7 at heights 280, 255 and 230. Only the first starts a group and is a
            // tab stop, so Tab enters the three as one and the arrow keys move among them; the
            // group ends at the editor, which starts the next.
            for (int i = 0; i < 3; ++i)
                WinCreateWindow(hwnd, WC_BUTTON, sizes[i],
                                WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 310,
                                280 - 25 * i, 120, 20, hwnd, HWND_TOP, static_cast<USHORT>(5 + i), nullptr,
                                nullptr);
            // Id 6 is the second radio button, Medium.
            WinSendDlgItemMsg(hwnd, 6, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
            WinCreateWindow(hwnd, WC_MLE, "A multi-line editor: its words wrap at the edge of the window.",
                            v | MLS_BORDER | MLS_WORDWRAP | MLS_VSCROLL, 10, 20, 270, 150, hwnd, HWND_TOP, 8,
                            nullptr, nullptr);
            WinCreateWindow(hwnd, WC_BUTTON, "~Password...", v | BS_PUSHBUTTON, 300, 60, 150, 28, hwnd,
                            HWND_TOP, kCmdPassword, nullptr, nullptr);
            // Has no WS_GROUP, so it belongs to the group that the Password button starts.
            WinCreateWindow(hwnd, WC_BUTTON, "E~xit", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 300, 20, 150,
                            28, hwnd, HWND_TOP, kCmdExit, nullptr, nullptr);
            // A zero result lets the creation go on; a nonzero one would make it fail.
            return MRESULT{};
        }
        case WM_PAINT: {
            // The client's own face, behind the controls.
            const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            WinFillRect(hps, &r, CLR_PALEGRAY);
            // The begin and end pair marks the area as painted; without it WM_PAINT would keep
            // coming.
            WinEndPaint(hps);
            return MRESULT{};
        }
        case WM_COMMAND:
            // The low half of mp1 holds the command id, whether a menu item or a button sent it.
            switch (SHORT1FROMMP(mp1)) {
                case kCmdPassword:
                    // Modal: returns after PasswordProc has dismissed the dialog.
                    WinDlgBox(HWND_DESKTOP, hwnd, PasswordProc, 0, 4000, nullptr);
                    return MRESULT{};
                case kCmdAbout:
                    WinMessageBox(HWND_DESKTOP, hwnd, "The standard controls of the window system.", "About",
                                  0, MB_OK | MB_INFORMATION);
                    return MRESULT{};
                case kCmdExit:
                    // Sent rather than posted, so Exit goes through the same question as closing
                    // from the title bar.
                    WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
                    return MRESULT{};
                default:
                    // Commands without an action end here, such as item 0 of the Edit menu.
                    return MRESULT{};
            }
        case WM_CLOSE:
            // Handled here because the default procedure would post WM_QUIT without asking; after
            // a No the window simply stays.
            if (WinMessageBox(HWND_DESKTOP, hwnd, "Leave the demonstration?", "Exit", 0,
                              MB_YESNO | MB_QUERY) == MBID_YES)
                WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            return MRESULT{};
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The demonstration's own action bar: "~File" (~Password..., E~xit) and "~Help" (~About).
void buildMenu(HWND frame) {
    // FID_MENU is the id by which the frame finds its action bar when it lays out its parts.
    const HWND bar = createMenu(frame, frame, MS_ACTIONBAR, FID_MENU);
    // Makes one pull-down menu, fills it with its items and then hangs it on the bar under the
    // given text.
    auto pullDown = [&](USHORT id, PCSZ text, std::initializer_list<std::pair<USHORT, PCSZ>> items) {
        const HWND pd = createMenu(frame, bar, 0, id);
        for (auto [itemId, itemText] : items) {
            MENUITEM mi;
            mi.id = itemId;
            // A sent message is finished when the call returns, so a local MENUITEM is enough.
            WinSendMsg(pd, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(itemText));
        }
        MENUITEM mi;
        mi.id = id;
        // Links the bar's entry to the pull-down that opens from it.
        mi.hwndSubMenu = pd;
        WinSendMsg(bar, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
    };
    pullDown(100, "~File", {{kCmdPassword, "~Password..."}, {kCmdExit, "E~xit"}});
    pullDown(101, "~Edit", {{0, "~Nothing here"}});
    pullDown(102, "~Help", {{kCmdAbout, "~About..."}});
    WinShowWindow(bar, TRUE);
    // The bar was added after the frame had been laid out, so the frame must arrange its parts
    // again to make room for it.
    formatFrame(frame);
}

}  // namespace

int main(int argc, char** argv) {
    DisplaySettings settings;
    settings.width = 640;
    settings.height = 480;
    settings.title = "ZEPHON controls";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Accepts both spellings: with --scale=2, the text after the first eight characters is
        // taken; with --scale 2, the next argument is, and i moves past it. A name at the very end
        // with no value gives false and falls through to the unknown option message.
        auto value = [&](const std::string& name, std::string& out) {
            if (a.rfind(name + "=", 0) == 0) return out = a.substr(name.size() + 1), true;
            if (a == name && i + 1 < argc) return out = argv[++i], true;
            return false;
        };
        std::string scale;
        // The alternatives stop at the first match, so an argument is taken by one option at most.
        if (value("--display", settings.display) || value("--script", settings.scriptPath) ||
            value("--trace", settings.tracePath))
            continue;
        if (value("--scale", scale)) {
            settings.scale = std::atoi(scale.c_str());
            continue;
        }
        std::fprintf(stderr, "pm_controls_demo: unknown option %s\n", a.c_str());
        return 2;
    }
    const HAB hab = WinInitialize(0);
    // The message queue must exist before windows are created, because their messages are
    // delivered through it.
    WinCreateMsgQueue(hab, 0);
    std::string error;
    auto display = pm::Display::open(settings, &error);
    if (!display) {
        std::fprintf(stderr, "pm_controls_demo: %s\n", error.c_str());
        return 1;
    }
    // CS_SIZEREDRAW repaints the whole client when its size changes, which suits a background
    // drawn by WM_PAINT.
    WinRegisterClass(hab, "DemoClient", ClientProc, CS_SIZEREDRAW, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER | FCF_ICON;
    HWND client;
    // The frame's style of 0 leaves it hidden until its menu is in place. WS_CLIPCHILDREN keeps
    // the client's background fill from painting over the controls.
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "DemoClient", "ZEPHON controls",
                                          WS_CLIPCHILDREN, 0, 80, &client);
    buildMenu(frame);
    // Sizes, shows and activates the frame in one step.
    WinSetWindowPos(frame, HWND_TOP, 60, 10, 480, 460, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    // Puts the focus on the entry field, id 1, after the activation, which sets a focus of its
    // own.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(client, 1));
    // The loop ends when WinGetMsg returns FALSE, which it does on taking WM_QUIT from the queue.
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    // Read before the teardown and kept, since it decides the exit code.
    const bool ranOut = queueEndedByHost();
    WinDestroyWindow(frame);
    // Released after the frame is gone and before WinTerminate, the reverse of the order in which
    // they were set up.
    display.reset();
    WinTerminate(hab);
    return ranOut ? kExitWaitingWithNoScript : 0;
}
