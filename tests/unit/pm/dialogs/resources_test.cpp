/*
 * Checks the program's strings, menus, bitmap and pointers through the loading calls, both for
 * identifiers that exist and for ones that do not. A failed load shows as a zero result, an
 * emptied buffer or a cleared frame flag, depending on the call. The fixture supplies the session
 * and resources, and no modal loop is run here.
 */
#include <cstring>
#include <string>

#include "dialogs_fixture.h"
#include "pm/controls/frame.h"
#include "pm/controls/menu.h"
#include "pm/gpi/bitmap.h"
#include "pm/gpi/presentation_space.h"

namespace pm::test {
namespace {

using ResourcesTest = DialogsTest;

TEST_F(ResourcesTest, StringsComeOutAsTheProgramQuotesThemAndCutToTheBuffer) {
    struct Case {
        ULONG id;
        const char* text;
    };
    const std::vector<Case> cases{
        {2, "PROGRAMING ERROR"},           {15, "    Try to input again."},
        {302, "Changes have been made !"}, {334, "Quorell MESSAGE"},
        {337, "Illegal calculation"},      {1002, "The File '%s' Is Alredy Exist, Overwrite it ?"},
    };
    char buffer[140];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The returned length leaves out the terminator, so it must equal strlen of the text.
        EXPECT_EQ(WinLoadString(session.hab(), 0, c.id, sizeof buffer, buffer),
                  static_cast<LONG>(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
    }
    // Every number the program loads has a text.
    for (ULONG id = 2; id <= 21; ++id)
        EXPECT_GT(WinLoadString(session.hab(), 0, id, sizeof buffer, buffer), 0) << id;
    for (ULONG id = 301; id <= 337; ++id)
        EXPECT_GT(WinLoadString(session.hab(), 0, id, sizeof buffer, buffer), 0) << id;
    // Six bytes hold five characters and the terminator, so "Changes have been made !" is cut to
    // "Chang".
    char small[6];
    EXPECT_EQ(WinLoadString(session.hab(), 0, 302, sizeof small, small), 5);
    EXPECT_STREQ(small, "Chang");
    EXPECT_EQ(WinLoadString(session.hab(), 0, 999, sizeof buffer, buffer), 0);
    // The buffer held the last text loaded, so this shows that a failed load empties it.
    EXPECT_STREQ(buffer, "");
}

TEST_F(ResourcesTest, MenusLoadOntoAFrameAndTheirItemsWork) {
    // Passed by address because WinCreateStdWindow also writes to it: a flag whose resource cannot
    // be loaded is cleared. The checks below that menu and icon are still set prove that both were
    // found under number 3.
    ULONG flags = FCF_TITLEBAR | FCF_MENU | FCF_ICON | FCF_SIZEBORDER;
    HWND client;
    WinRegisterClass(session.hab(), "Plain", WinDefWindowProc, 0, 0);
    const HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Plain", "Desk", 0, 0, 3, &client);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(flags & FCF_MENU);
    EXPECT_TRUE(flags & FCF_ICON);
    // Comparing handles works because loading the same pointer again gives the same handle.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID)),
              WinLoadPointer(HWND_DESKTOP, 0, 3));
    const HWND bar = WinWindowFromID(frame, FID_MENU);
    ASSERT_TRUE(bar);
    char text[32];
    // The first parameter packs the item's identifier with the buffer size. The tilde that marks
    // the mnemonic stays in the text.
    WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(81, sizeof text), MPFROMP(text));
    EXPECT_STREQ(text, "~TextWindow");
    // Menu 2's pull-downs exist, empty, for the edit window to fill.
    const HWND edit = WinLoadMenu(frame, 0, 2);
    ASSERT_TRUE(edit);
    // The newly loaded menu has taken over the FID_MENU identifier, so the lookup finds it and not
    // the earlier bar.
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), edit);
    for (USHORT id : {44, 42, 41, 43}) {
        MENUITEM mi;
        // FALSE limits the search to the bar itself, so the four items must stand at its top
        // level.
        ASSERT_TRUE(WinSendMsg(edit, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&mi))) << id;
        EXPECT_TRUE(mi.hwndSubMenu) << id;
    }
    EXPECT_EQ(WinLoadMenu(frame, 0, 4), NULLHANDLE);
    // An unknown resource number leaves the flags cleared.
    ULONG more = FCF_TITLEBAR | FCF_MENU | FCF_ICON;
    // No menu or icon has number 77, so both flags go. The title bar needs no resource and keeps
    // its flag.
    const HWND other = WinCreateStdWindow(HWND_DESKTOP, 0, &more, nullptr, "", 0, 0, 77, nullptr);
    EXPECT_EQ(more, FCF_TITLEBAR);
    WinDestroyWindow(other);
}

TEST_F(ResourcesTest, TheBackgroundBitmapIsAnEightByEightPatternOrStretched) {
    const HDC dc = DevOpenDC(session.hab(), OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL size{8, 8};
    const HPS ps = GpiCreatePS(session.hab(), dc, &size, PU_PELS | GPIA_ASSOC);
    // Zero for a side keeps the pattern's own 8 pels; 16 by 24 stretches it by a different factor
    // each way.
    for (auto [cx, cy] : {std::pair<LONG, LONG>{0, 0}, {16, 24}}) {
        const HBITMAP bm = GpiLoadBitmap(ps, 0, 99, cx, cy);
        ASSERT_NE(bm, 0u);
        BITMAPINFOHEADER2 h;
        ASSERT_TRUE(GpiQueryBitmapParameters(bm, &h));
        EXPECT_EQ(h.cx, cx ? 16u : 8u);
        EXPECT_EQ(h.cy, cy ? 24u : 8u);
        GpiDeleteBitmap(bm);
    }
    EXPECT_EQ(GpiLoadBitmap(ps, 0, 98, 0, 0), 0u);
    // The presentation space is associated with the device context, so it is destroyed before the
    // context is closed.
    GpiDestroyPS(ps);
    DevCloseDC(dc);
}

TEST_F(ResourcesTest, OnlyThePointersOfTheProgramLoad) {
    EXPECT_NE(WinLoadPointer(HWND_DESKTOP, 0, 3), 0u);
    EXPECT_NE(WinLoadPointer(HWND_DESKTOP, 0, 80), 0u);
    EXPECT_NE(WinLoadPointer(HWND_DESKTOP, 0, 3), WinLoadPointer(HWND_DESKTOP, 0, 80));
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 4), 0u);
    // Number 3 loads from module 0 above, so it is the module handle that makes this fail.
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 1, 3), 0u);
}

}  // namespace
}  // namespace pm::test
