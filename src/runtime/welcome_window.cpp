/*
 * Connects the menu road's main window to the running menu: it paints the named picture, loads a
 * menu file through File -> Open and runs the line behind a chosen item. WelcomProc dispatches the
 * messages, and the helpers share the frame handle and the kept picture through menuRoadState(). A
 * choice in the dialog goes from chooseMenuFile() to openChosenMenuFile(), which disables Open
 * only once ProcessMNU() has answered Started.
 */
#include "runtime/welcome_window.h"

#include "pm/controls/frame.h"
#include "pm/controls/menu.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/window_paint.h"
#include "runtime/menu_exec.h"
#include "runtime/menu_road.h"
#include "runtime/task_run.h"
#include "screens/bitmaps.h"
#include "screens/file_dialogs.h"
#include "screens/message_box.h"

namespace runtime {

namespace {

// The picture the last password line named, over the whole client (loaded when the name changes);
// without one the client is erased.
void paint(pm::HWND hwnd) {
    pm::PaintPS ps(hwnd);
    if (!ps) return;
    pm::RECTL r;
    pm::WinQueryWindowRect(hwnd, &r);
    pm::WinFillRect(ps.hps(), &r, pm::CLR_PALEGRAY);
    if (!IsDrawBitmap()) return;
    LoadedPicture& shown = menuRoadState().welcomePicture;
    const std::string name = GetMnuBmpFile() + ".BMP";
    // The name is recorded before the load is tried, so a file that fails is not read again at
    // each paint, only after the name changes.
    const bool load = name != shown.name;
    shown.name = name;
    screens::PaintBitmap(name.c_str(), ps.hps(), &shown.hpsMem, &shown.hdcMem, r, &shown.hbmMem, load);
}

void chooseMenuFile() {
    // The buffer goes in holding the file pattern and comes back holding the chosen name, which is
    // used only on DID_OK.
    char name[screens::kFileDialogBuffer] = "*.MNU";
    if (pm::WinDlgBox(pm::HWND_DESKTOP, menuRoadState().hwndWelcomeFrame, screens::OpenDlgProc, ZepHmod,
                      screens::kOpenDialogId, name) == pm::DID_OK)
        openChosenMenuFile(name);
}

}  // namespace

void disableWelcomeOpen() {
    const pm::HWND menu = pm::WinWindowFromID(menuRoadState().hwndWelcomeFrame, pm::FID_MENU);
    // TRUE makes the menu look for the item in its submenus too. Mask and value are both
    // MIA_DISABLED, so the item's other attributes stay as they are.
    pm::WinSendMsg(menu, pm::MM_SETITEMATTR, pm::MPFROM2SHORT(kWelcomeOpen, pm::TRUE),
                   pm::MPFROM2SHORT(pm::MIA_DISABLED, pm::MIA_DISABLED));
}

void openChosenMenuFile(const std::string& fileName) {
    MenuRoadState& s = menuRoadState();
    std::string message;
    const MenuLoad loaded = ProcessMNU(fileName, &message);
    // A file the user chose and that gives no menu is said, and Open stays for another choice.
    if (loaded == MenuLoad::Ignored) message = fileName + " cannot be read as a menu file.";
    if (loaded != MenuLoad::Started) {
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
            // The picture is stretched to the client, so a new size makes all of it stale, not
            // just the uncovered strip.
            if (IsDrawBitmap()) pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
            break;
        case pm::WM_COMMAND:
            if (pm::SHORT1FROMMP(mp1) == kWelcomeOpen) {
                chooseMenuFile();
                return pm::MRESULT{};
            }
            break;
        case WM_MENU_CHOSEN: {
            // The cast to a signed SHORT turns a header or item sent as 0xFFFF into -1 instead of
            // 65535.
            const int header = static_cast<pm::SHORT>(pm::SHORT1FROMMP(mp1));
            const int item = static_cast<pm::SHORT>(pm::SHORT1FROMMP(mp2));
            menuRoadState().sCurrMnuStart = header;
            const int line = SelectedCommmand(header, item);
            // A negative line means the choice has nothing to run.
            if (line >= 0) ExecMenuLine(line);
            return pm::MRESULT{};
        }
        default:
            break;
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace runtime
