#include "runtime/welcome_window.h"

#include "pm/controls/frame.h"
#include "pm/controls/menu.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/window_paint.h"
#include "runtime/menu_exec.h"
#include "runtime/menu_road.h"
#include "screens/message_box.h"

namespace runtime {

namespace {

void paint(pm::HWND hwnd) {
    pm::PaintPS ps(hwnd);
    if (!ps) return;
    pm::RECTL r;
    pm::WinQueryWindowRect(hwnd, &r);
    // The bitmap a password line names is painted here once bitmap files can be loaded; until then
    // the client is erased either way.
    pm::WinFillRect(ps.hps(), &r, pm::CLR_PALEGRAY);
}

void chooseMenuFile(pm::HWND hwnd) {
    // The open dialog (dialog 71) is not part of this build: say so rather than pretend.
    screens::showMessageBox(pm::HWND_DESKTOP, hwnd,
                            "The open dialog is not available in this version.\n"
                            "Start rzephon with the menu file instead: rzephon APP.MNU",
                            "Open File", 0, pm::MB_OK | pm::MB_INFORMATION | pm::MB_MOVEABLE);
}

}  // namespace

void disableWelcomeOpen() {
    const pm::HWND menu = pm::WinWindowFromID(menuRoadState().hwndWelcomeFrame, pm::FID_MENU);
    pm::WinSendMsg(menu, pm::MM_SETITEMATTR, pm::MPFROM2SHORT(kWelcomeOpen, pm::TRUE),
                   pm::MPFROM2SHORT(pm::MIA_DISABLED, pm::MIA_DISABLED));
}

void openChosenMenuFile(const std::string& fileName) {
    MenuRoadState& s = menuRoadState();
    std::string message;
    if (ProcessMNU(fileName, &message) == MenuLoad::Refused) {
        screens::showMessageBox(pm::HWND_DESKTOP, s.hwndWelcomeFrame, message, "Menu file refused", 0,
                                pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
        return;
    }
    disableWelcomeOpen();
    pm::WinSetWindowText(s.hwndWelcomeFrame, ("Run Application " + fileName).c_str());
}

pm::MRESULT WelcomProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_PAINT:
            paint(hwnd);
            return pm::MRESULT{};
        case pm::WM_SIZE:
            if (IsDrawBitmap()) pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
            break;
        case pm::WM_COMMAND:
            if (pm::SHORT1FROMMP(mp1) == kWelcomeOpen) {
                chooseMenuFile(hwnd);
                return pm::MRESULT{};
            }
            break;
        case WM_MENU_CHOSEN: {
            const int header = static_cast<pm::SHORT>(pm::SHORT1FROMMP(mp1));
            const int item = static_cast<pm::SHORT>(pm::SHORT1FROMMP(mp2));
            menuRoadState().sCurrMnuStart = header;
            const int line = SelectedCommmand(header, item);
            if (line >= 0) ExecMenuLine(line);
            return pm::MRESULT{};
        }
        default:
            break;
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace runtime
