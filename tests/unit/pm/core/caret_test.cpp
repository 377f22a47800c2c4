/*
 * Checks the caret as the display would draw it, by comparing the drawing state with the screen
 * rectangle expected for a given position, size and window. The caret belongs to one window, and
 * whether it shows depends both on that window's calls and on whether the window itself can be
 * seen. Positions are passed in window coordinates and come out in screen coordinates.
 */
#include "pm/core/caret.h"

#include <gtest/gtest.h>

#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;

class CaretTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        frame = make(HWND_DESKTOP, 1, 100, 100, 200, 100);
        // The field's lower left corner is at 100 + 10 = 110 on the screen in both directions, and
        // its exclusive upper right corner is at (190, 130).
        field = make(frame, 2, 10, 10, 80, 20);
    }
    HWND frame, field;
};

// The shapes the fields use: an insert bar, an overwrite frame, the decimal field's half-height
// halftone frame; zero sizes become one pixel.
TEST_F(CaretTest, ShapesAsTheDisplaySeesThem) {
    struct Case {
        const char* what;
        LONG x, y, cx, cy;
        ULONG fs;
        RECTL screen;
    };
    // Expected rectangles are the position plus 110: x 12 and width 1 give 122 to 123. In the last
    // case 186 + 8 = 194 is cut to 190 and 112 + 30 = 142 to 130.
    const Case cases[] = {
        {"insert bar", 12, 2, 1, 15, CURSOR_FLASH, {122, 112, 123, 127}},
        {"overwrite frame", 24, 2, 7, 15, CURSOR_FRAME, {134, 112, 141, 127}},
        {"half-height halftone frame", 31, 3, 7, 7, CURSOR_HALFTONE | CURSOR_FRAME, {141, 113, 148, 120}},
        {"zero width is one pixel", 0, 2, 0, 15, CURSOR_FLASH, {110, 112, 111, 127}},
        {"clipped at the window's edge", 76, 2, 8, 30, CURSOR_FRAME, {186, 112, 190, 130}},
    };
    for (const Case& c : cases) {
        // A pass replaces the caret of the one before without destroying it, and the new caret is
        // hidden although the old one was shown.
        ASSERT_TRUE(WinCreateCursor(field, c.x, c.y, c.cx, c.cy, c.fs, nullptr)) << c.what;
        EXPECT_FALSE(caretDrawState().shown) << c.what << ": a new caret starts hidden";
        WinShowCursor(field, TRUE);
        const CaretDrawState s = caretDrawState();
        EXPECT_TRUE(s.shown) << c.what;
        EXPECT_EQ(s.screenRect, c.screen) << c.what;
        EXPECT_EQ(s.fs, c.fs) << c.what;
    }
}

TEST_F(CaretTest, HideMoveDestroyAndOwnership) {
    WinCreateCursor(field, 5, 2, 1, 15, CURSOR_FLASH, nullptr);
    WinShowCursor(field, TRUE);
    // CURSOR_SETPOS moves the existing caret, so the zero sizes are not a new shape; the left edge
    // becomes 110 + 9 = 119.
    ASSERT_TRUE(WinCreateCursor(field, 9, 2, 0, 0, CURSOR_SETPOS, nullptr));
    EXPECT_EQ(caretDrawState().screenRect.xLeft, 119);
    EXPECT_TRUE(caretDrawState().shown) << "moving keeps it shown";
    // Another window cannot hide or destroy the caret it does not own.
    EXPECT_FALSE(WinShowCursor(frame, FALSE));
    EXPECT_FALSE(WinDestroyCursor(frame));
    // Hiding the parent is enough, since the field cannot be seen without it.
    WinShowWindow(frame, FALSE);
    EXPECT_FALSE(caretDrawState().shown) << "a hidden window shows no caret";
    WinShowWindow(frame, TRUE);
    CURSORINFO info;
    ASSERT_TRUE(WinQueryCursorInfo(HWND_DESKTOP, &info));
    EXPECT_EQ(info.hwnd, field);
    // The query gives the position within the window, 9, not the screen position 119. The caret
    // has survived the hiding and showing of the frame.
    EXPECT_EQ(info.x, 9);
    WinDestroyWindow(field);
    EXPECT_FALSE(WinQueryCursorInfo(HWND_DESKTOP, &info)) << "the caret goes with its window";
    EXPECT_FALSE(caretDrawState().shown);
}

TEST_F(CaretTest, CoveredCaretIsNotDrawn) {
    WinCreateCursor(field, 5, 2, 1, 15, CURSOR_FLASH, nullptr);
    WinShowCursor(field, TRUE);
    // No caret call is made here: the drawing state alone turns to not shown once the field is
    // covered.
    make(HWND_DESKTOP, 3, 0, 0, 400, 400);  // a top window over everything
    EXPECT_FALSE(caretDrawState().shown);
}

}  // namespace
}  // namespace pm
