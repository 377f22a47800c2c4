// The standard controls as the user sees them, drawn with the fixed test font on a small screen
// and compared pixel for pixel with the expected images under golden/ (UPDATE_GOLDEN=1 rewrites
// them).
#include <filesystem>
#include <initializer_list>
#include <string>

#include "controls_fixture.h"
#include "pm/controls/button.h"
#include "pm/controls/combo_box.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/menu.h"
#include "pm/controls/static_text.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/window_paint.h"
#include "support/golden_image.h"

namespace pm::test {
namespace {

// A client that fills itself with one colour, as an application's would.
template <LONG color>
MRESULT FilledClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return OwnerProc(hwnd, msg, mp1, mp2);
    RECTL r;
    const HPS hps = WinBeginPaint(hwnd, 0, &r);
    WinFillRect(hps, &r, color);
    WinEndPaint(hps);
    return MRESULT{};
}

class ControlsGoldenTest : public ControlsTest {
  protected:
    static constexpr LONG kWidth = 360, kHeight = 260;
    ControlsGoldenTest() : ControlsTest(kWidth, kHeight) {
        WinRegisterClass(session.hab(), "WhiteClient", FilledClientProc<CLR_WHITE>, 0, 0);
        WinRegisterClass(session.hab(), "FaceClient", FilledClientProc<CLR_PALEGRAY>, 0, 0);
    }
    // A frame covering the screen, active, with a client of the class.
    HWND frameWithClient(ULONG flags, PCSZ clientClass, PCSZ title, HWND* client) {
        const HWND frame =
            WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, clientClass, title, 0, 0, 0, client);
        WinSetWindowPos(frame, HWND_TOP, 0, 0, kWidth, kHeight, SWP_MOVE | SWP_SIZE | SWP_ACTIVATE);
        return frame;
    }
    HWND child(HWND parent, PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, USHORT id) {
        return WinCreateWindow(parent, cls, text, style | WS_VISIBLE, x, y, cx, cy, parent, HWND_TOP, id,
                               nullptr, nullptr);
    }
    static void insertItems(HWND listOrCombo, std::initializer_list<PCSZ> items) {
        for (PCSZ item : items)
            WinSendMsg(listOrCombo, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
    }
    static void expectScreenMatches(const std::string& name) {
        golden::expectScreenMatches(std::filesystem::path(GOLDEN_DIR) / (name + ".png"), TEST_ARTIFACTS);
    }
};

TEST_F(ControlsGoldenTest, FrameWithTitleBarActionBarAndPulledDownMenu) {
    HWND client;
    const HWND frame = frameWithClient(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER,
                                       "WhiteClient", "Customers", &client);
    const HWND bar = createMenu(frame, frame, MS_ACTIONBAR, FID_MENU);
    struct Item {
        USHORT id;
        PCSZ text;
        USHORT attribute;
    };
    const auto pullDown = [&](USHORT id, PCSZ text, std::initializer_list<Item> items) {
        const HWND pd = createMenu(frame, bar, 0, id);
        for (const Item& item : items) {
            MENUITEM mi;
            mi.afStyle = item.id ? MIS_TEXT : MIS_SEPARATOR;
            mi.afAttribute = item.attribute;
            mi.id = item.id;
            WinSendMsg(pd, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(item.text));
        }
        MENUITEM mi;
        mi.afStyle = MIS_TEXT | MIS_SUBMENU;
        mi.id = id;
        mi.hwndSubMenu = pd;
        WinSendMsg(bar, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
    };
    pullDown(10, "~File",
             {{11, "~New", 0},
              {12, "~Open...", 0},
              {13, "~Print", MIA_DISABLED},
              {14, "~Autosave", MIA_CHECKED},
              {0, "", 0},
              {15, "E~xit", 0}});
    pullDown(20, "~Edit", {{21, "~Copy", 0}});
    pullDown(30, "~Help", {{31, "~About", 0}});
    WinShowWindow(bar, TRUE);
    formatFrame(frame);
    WinSetFocus(HWND_DESKTOP, client);
    // The keyboard opens File and moves the cursor to its second item.
    ASSERT_EQ(session.run({"key F10", "key Down", "key Down"}), "");
    expectScreenMatches("frame_menu");
}

TEST_F(ControlsGoldenTest, OneWindowOfEveryStandardControl) {
    HWND client;
    frameWithClient(FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, "FaceClient", "Controls", &client);
    const HWND entry = child(client, WC_ENTRYFIELD, "Hello world", ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP, 12,
                             198, 150, 21, 1);
    WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(6, 11), MPVOID);
    const HWND sound = child(client, WC_BUTTON, "~Beep", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 174, 140, 18, 2);
    WinSendMsg(sound, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    child(client, WC_STATIC, "Size", SS_GROUPBOX, 8, 58, 154, 108, 3);
    child(client, WC_BUTTON, "~Small", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, 130, 130, 18, 4);
    const HWND medium = child(client, WC_BUTTON, "~Medium", BS_AUTORADIOBUTTON, 16, 106, 130, 18, 5);
    child(client, WC_BUTTON, "~Large", BS_AUTORADIOBUTTON, 16, 82, 130, 18, 6);
    WinSendMsg(medium, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    const HWND ok =
        child(client, WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_GROUP | WS_TABSTOP, 10, 12, 70, 26, 7);
    child(client, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 90, 12, 70, 26, 8);
    const HWND list = child(client, WC_LISTBOX, "", WS_GROUP | WS_TABSTOP, 180, 118, 160, 94, 9);
    insertItems(list, {"Amsterdam", "Berlin", "Copenhagen", "Dublin", "Edinburgh", "Florence", "Geneva",
                       "Helsinki", "Istanbul", "Jerusalem", "Kiev", "Lisbon"});
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(2), MPVOID);
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(4), MPFROMSHORT(TRUE));
    // Created at its dropped height; closed, it keeps only the entry row at the top. The list box
    // heights hold whole rows (2 + 15 per row + 2), as the list boxes do not adjust them.
    const HWND combo =
        child(client, WC_COMBOBOX, "", CBS_DROPDOWN | WS_GROUP | WS_TABSTOP, 180, 12, 160, 85, 10);
    insertItems(combo, {"Red", "Green", "Blue", "Yellow", "Black", "White"});
    WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    WinSendMsg(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE), MPVOID);

    // The entry field shows its selection only while it has the focus, so the window is shown
    // twice: the focus on the default push button, then in the entry field.
    WinSetFocus(HWND_DESKTOP, ok);
    session.runUntilIdle();
    expectScreenMatches("controls_button_focused");
    WinSetFocus(HWND_DESKTOP, entry);
    session.runUntilIdle();
    expectScreenMatches("controls_entry_focused");
}

}  // namespace
}  // namespace pm::test
