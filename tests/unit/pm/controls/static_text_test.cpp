/*
 * Creates static controls, lets them paint by running the session until it is idle, and judges the
 * result by reading screen pixels. Text is recognised by its colour within a rectangle, icons by
 * the colour at one chosen point. Nothing can be read before the session has run, since painting
 * happens there.
 */
#include "pm/controls/static_text.h"
#include "controls_fixture.h"
#include "pm/core/pointer.h"
#include "pm/gpi/colors.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/screen.h"
#include "pm/gpi/text.h"

namespace pm::test {
namespace {

class StaticTextTest : public ControlsTest {
  protected:
    static std::uint32_t rgb(LONG index) { return *rgbOfColorIndex(index); }
    // Whether any pixel of the screen rectangle has the colour.
    static bool anyPixel(const RECTL& r, std::uint32_t color) {
        // Right and top edges are excluded, so neighbouring row bands share no pixels.
        for (LONG y = r.yBottom; y < r.yTop; ++y)
            for (LONG x = r.xLeft; x < r.xRight; ++x)
                if (screen().pixel(x, y) == color) return true;
        return false;
    }
};

TEST_F(StaticTextTest, WordBreakTextRunsOnToTheNextLines) {
    // 80 pixels: ten characters of the test font a line; rows are 13 high from the top.
    for (const auto& [text, rows] :
         std::vector<std::pair<const char*, int>>{{"short", 1}, {"one two three four", 2}, {"a\nb\nc", 3}}) {
        SCOPED_TRACE(text);
        // The window is four rows high, 4 * 13 = 52, with its top at 152. "one two three four"
        // breaks before "three", because "one two three" needs 13 characters and "three four"
        // exactly ten.
        const HWND st = make(WC_STATIC, text, SS_TEXT | DT_WORDBREAK, 10, 100, 80, 52, 3);
        session.runUntilIdle();
        // Row 0 covers y 139 to 152 and row 3 covers 100 to 113. Rows beyond the text are checked
        // as well and must hold no black.
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(anyPixel({10, 152 - 13 * (row + 1), 90, 152 - 13 * row}, rgb(CLR_BLACK)), row < rows)
                << row;
        // The next case uses the same rectangle, so this window must be gone and the screen
        // repainted first.
        WinDestroyWindow(st);
        session.runUntilIdle();
    }
}

TEST_F(StaticTextTest, DisabledTextIsGreyed) {
    const HWND st = make(WC_STATIC, "label", SS_TEXT, 10, 100, 80, 13, 3);
    WinEnableWindow(st, FALSE);
    session.runUntilIdle();
    // Both checks are needed: the absence of black alone would also hold if no text were drawn.
    EXPECT_FALSE(anyPixel({10, 100, 90, 113}, rgb(CLR_BLACK)));
    EXPECT_TRUE(anyPixel({10, 100, 90, 113}, rgb(CLR_DARKGRAY)));
}

// Fills the whole rectangle, so a green pixel inside the icon shows that this painter ran.
void PaintGreen(ULONG hps, const RECTL& r, HPOINTER) {
    WinFillRect(hps, &r, CLR_GREEN);
}

TEST_F(StaticTextTest, IconsAreDrawnBySystemPointerOrByTheInstalledPainter) {
    const HWND sys = make(WC_STATIC, "#13", SS_SYSICON, 10, 10, 32, 32, 1);  // the error icon: a red disc
    setIconPainter(PaintGreen);
    const HWND app = make(WC_STATIC, "", SS_ICON, 100, 10, 32, 32, 2);
    WinSendMsg(app, SM_SETHANDLE, MPFROMLONG(0x00100003), MPVOID);
    session.runUntilIdle();
    EXPECT_EQ(screen().pixel(10 + 16, 10 + 4), rgb(CLR_RED));
    EXPECT_EQ(screen().pixel(100 + 16, 10 + 16), rgb(CLR_GREEN));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(app, SM_QUERYHANDLE, MPVOID, MPVOID)), 0x00100003u);
    // The painter is set outside any window and would outlast this test, so it is taken out again.
    setIconPainter(nullptr);
    WinDestroyWindow(sys);
}

}  // namespace
}  // namespace pm::test
