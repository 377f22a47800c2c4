/*
 * Measures and draws text, mostly with a fixed test font whose cell sizes are chosen per test so
 * that expected pixels can be worked out by hand. A font must be set in the presentation space
 * before metrics, text boxes or drawing are asked for. Strings are bytes in code page 862, one
 * character per byte, and the last test checks the conversions between that page, Unicode and
 * UTF-8. Fonts opened by family name are covered separately, because they depend on what is
 * installed.
 */
#include "memory_space.h"

#include "pm/gpi/cp862.h"
#include "pm/gpi/font.h"
#include "pm/gpi/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pm {
namespace {

using testing::MemorySpace;

TEST(FixedTestFont, MetricsAreTheOnesSet) {
    FixedFontSpec spec;
    spec.charWidth = 8;
    spec.maxAscender = 12;
    spec.maxDescender = 4;
    spec.lowerCaseDescent = 3;
    spec.xHeight = 7;
    MemorySpace m(4, 4);
    GpiSetFont(m.hps, makeFixedTestFont(spec));
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(m.hps, sizeof fm, &fm));
    EXPECT_EQ(fm.lAveCharWidth, 8);
    // The line height is the sum of both parts, 12 + 4.
    EXPECT_EQ(fm.lMaxBaselineExt, 16);
    EXPECT_EQ(fm.lMaxAscender, 12);
    EXPECT_EQ(fm.lMaxDescender, 4);
    EXPECT_EQ(fm.lLowerCaseDescent, 3);
    EXPECT_EQ(fm.lXHeight, 7);
    // The em size of the fixed font follows its character width.
    EXPECT_EQ(fm.lEmInc, 8);
}

TEST(TextBox, PointsAndConcatenationOnTheFixedFont) {
    MemorySpace m(4, 4);
    GpiSetFont(m.hps, makeFixedTestFont({}));  // width 8, ascender 10, descender 3
    struct Case {
        const char* text;
        LONG width;
    };
    // The empty string has no width but keeps its height, as the corner checks below show. The
    // four high bytes count as four characters, 4 * 8 = 32.
    const Case cases[] = {{"", 0}, {" ", 8}, {"abc", 24}, {"\x80\x81\x82\x83", 32}};
    for (const Case& c : cases) {
        POINTL box[TXTBOX_COUNT];
        ASSERT_TRUE(
            GpiQueryTextBox(m.hps, static_cast<LONG>(std::strlen(c.text)), c.text, TXTBOX_COUNT, box));
        EXPECT_EQ(box[TXTBOX_CONCAT], (POINTL{c.width, 0})) << c.text;
        EXPECT_EQ(box[TXTBOX_TOPLEFT], (POINTL{0, 10}));
        // Corners are relative to the start of the baseline, so the descender gives a negative y.
        EXPECT_EQ(box[TXTBOX_BOTTOMLEFT], (POINTL{0, -3}));
        EXPECT_EQ(box[TXTBOX_TOPRIGHT], (POINTL{c.width, 10}));
        EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT], (POINTL{c.width, -3}));
    }
    POINTL box[TXTBOX_COUNT];
    // Asking for more points than the five there are is refused, and so is a negative length.
    EXPECT_FALSE(GpiQueryTextBox(m.hps, 1, "a", 6, box));
    EXPECT_FALSE(GpiQueryTextBox(m.hps, -1, "a", 5, box));
}

TEST(DefaultFont, DejaVuSansAtTenPointsHasTheKnownMetrics) {
    std::string error;
    auto font = openFreeTypeFont("DejaVu Sans", 10, 96, &error);
    // The metrics below hold only for this font, so a machine without it skips the test instead of
    // failing.
    if (!font) GTEST_SKIP() << error;
    const FONTMETRICS& m = font->metrics();
    EXPECT_EQ(font->family(), "DejaVu Sans");
    EXPECT_EQ(m.lAveCharWidth, 7);
    EXPECT_EQ(m.lMaxBaselineExt, 15);
    EXPECT_EQ(m.lMaxDescender, 3);
    EXPECT_EQ(m.lLowerCaseDescent, 3);
    EXPECT_EQ(m.lEmInc, 11);
    EXPECT_GT(font->advance(0x80), 0) << "alef has a glyph";
    EXPECT_FALSE(font->glyph(0x80).mask.empty());
}

TEST(DefaultFont, AFamilyThatIsNotInstalledIsRefusedNotSubstituted) {
    std::string error;
    EXPECT_EQ(openFreeTypeFont("No Such Family Zq", 10, 96, &error), nullptr);
    // The message must name the missing family, so that the caller can tell what was asked for.
    EXPECT_NE(error.find("No Such Family Zq"), std::string::npos) << error;
}

TEST(CharString, GlyphsStandOnTheBaselineAndFillCellsWithOverpaint) {
    MemorySpace m(20, 8);
    m.fill(0xFFFFFF);
    FixedFontSpec spec;
    spec.charWidth = 4;
    spec.maxAscender = 4;
    spec.maxDescender = 2;
    GpiSetFont(m.hps, makeFixedTestFont(spec));
    GpiSetColor(m.hps, CLR_BLACK);
    GpiSetBackColor(m.hps, CLR_RED);
    // Without overpaint the character cells would not be filled with the back colour, and the red
    // picture below depends on that fill.
    GpiSetBackMix(m.hps, BM_OVERPAINT);
    const POINTL at{1, 2};
    ASSERT_EQ(GpiCharStringAt(m.hps, &at, 3, "A B"), GPI_OK);
    POINTL now;
    GpiQueryCurrentPosition(m.hps, &now);
    // Three cells of 4 pixels from x = 1 end at x = 13; the baseline stays at y = 2.
    EXPECT_EQ(now, (POINTL{13, 2}));
    // Cells span rows 0..5 (descender 2 below the baseline, ascender 4 above); a glyph is a box
    // 3 wide standing on the baseline; the blank leaves only background.
    EXPECT_EQ(m.picture(0x000000),
              "....................\n"
              "....................\n"
              ".###.....###........\n"
              ".#.#.....#.#........\n"
              ".#.#.....#.#........\n"
              ".###.....###........\n"
              "....................\n"
              "....................\n");
    // Red fills columns 1 to 12 of rows 0 to 5 except where the black boxes stand, so it also
    // shows inside them, in the gap column after a glyph and across the blank.
    EXPECT_EQ(m.picture(0xFF0000),
              "....................\n"
              "....................\n"
              "....#####...#.......\n"
              "..#.#####.#.#.......\n"
              "..#.#####.#.#.......\n"
              "....#####...#.......\n"
              ".############.......\n"
              ".############.......\n");
}

TEST(CharString, ClipOptionKeepsDrawingInsideTheRectangle) {
    MemorySpace m(20, 6);
    m.fill(0xFFFFFF);
    FixedFontSpec spec;
    spec.charWidth = 4;
    spec.maxAscender = 4;
    spec.maxDescender = 1;
    GpiSetFont(m.hps, makeFixedTestFont(spec));
    GpiSetColor(m.hps, CLR_BLACK);
    const POINTL at{0, 1};
    // The right edge is exclusive: columns 2 to 9 may be drawn.
    const RECTL clip{2, 0, 10, 6};
    ASSERT_EQ(GpiCharStringPosAt(m.hps, &at, &clip, CHS_CLIP, 4, "XXXX", nullptr), GPI_OK);
    for (int x = 0; x < 20; ++x) {
        bool inked = false;
        for (int y = 0; y < 6; ++y) inked |= m.pixel(x, y) == 0;
        // Glyph boxes are 3 wide in cells of 4, so every fourth column is a gap. Within the clip
        // that leaves ink in columns 2, 4, 5, 6, 8 and 9.
        EXPECT_EQ(inked, x >= 2 && x < 10 && x % 4 != 3) << x;
    }
}

TEST(DrawText, AlignsInTheRectangleAndErasesIt) {
    FixedFontSpec spec;
    spec.charWidth = 2;
    spec.maxAscender = 2;
    spec.maxDescender = 0;
    struct Case {
        ULONG flags;
        int inkX0, inkY0;  // bottom-left pixel of the first glyph's box
    };
    // Rectangle 2..12 × 1..7 (10 × 6), text of 2 glyphs = 4 pixels wide, 2 high.
    const Case cases[] = {
        {DT_LEFT | DT_TOP, 2, 5},       {DT_LEFT | DT_VCENTER, 2, 3}, {DT_LEFT | DT_BOTTOM, 2, 1},
        {DT_CENTER | DT_VCENTER, 5, 3}, {DT_RIGHT | DT_BOTTOM, 8, 1},
    };
    for (const Case& c : cases) {
        MemorySpace m(14, 8);
        m.fill(0x00FF00);
        GpiSetFont(m.hps, makeFixedTestFont(spec));
        RECTL r{2, 1, 12, 7};
        // A length of -1 means the string ends at its null; the result is the number of characters
        // handled.
        EXPECT_EQ(WinDrawText(m.hps, -1, "ab", &r, CLR_BLACK, CLR_WHITE, c.flags | DT_ERASERECT), 2);
        EXPECT_EQ(m.pixel(c.inkX0, c.inkY0), 0x000000u) << c.flags;
        // The pixels to the left of and below the expected corner must not be black, which pins
        // the position exactly.
        EXPECT_NE(m.pixel(c.inkX0 - 1, c.inkY0), 0x000000u) << c.flags;
        EXPECT_NE(m.pixel(c.inkX0, c.inkY0 - 1), 0x000000u) << c.flags;
        EXPECT_EQ(m.pixel(1, 1), 0x00FF00u) << "outside the rectangle stays";
        EXPECT_EQ(m.pixel(2, 7), 0x00FF00u) << "the top row is outside";
        EXPECT_EQ(m.pixel(11, 6), 0xFFFFFFu) << "erased inside";
    }
}

TEST(DrawText, WordBreakDrawsTheWordsThatFitAndQueryExtentMeasures) {
    MemorySpace m(40, 10);
    FixedFontSpec spec;
    spec.charWidth = 2;
    GpiSetFont(m.hps, makeFixedTestFont(spec));
    RECTL r{0, 0, 13, 10};  // room for 6 characters
    // "abc def" would need 14 pixels of the 13, so the line ends after "abc" and the blank behind
    // it is counted too, making 4.
    EXPECT_EQ(WinDrawText(m.hps, -1, "abc def ghi", &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 4);
    // With no blank to break at, the word is cut after the 6 characters that fit.
    EXPECT_EQ(WinDrawText(m.hps, -1, "abcdefghij", &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 6);
    // The line feed ends the line and is included in the count: 2 + 1 = 3.
    EXPECT_EQ(WinDrawText(m.hps, -1, "ab\ncd", &r, CLR_BLACK, CLR_WHITE, 0), 3);
    RECTL q{10, 0, 30, 10};
    EXPECT_EQ(WinDrawText(m.hps, 3, "abc", &q, CLR_BLACK, CLR_WHITE, DT_QUERYEXTENT | DT_RIGHT | DT_BOTTOM),
              3);
    // The rectangle shrinks to the text: 3 characters are 6 wide, and right alignment puts them at
    // 30 - 6 = 24.
    EXPECT_EQ(q.xLeft, 24);
    EXPECT_EQ(q.xRight, 30);
    EXPECT_EQ(q.yBottom, 0);
}

TEST(Cp862, HebrewLettersAndTheUpperHalfRoundTrip) {
    EXPECT_EQ(cp862ToUnicode(0x80), U'\u05D0');  // alef
    EXPECT_EQ(cp862ToUnicode(0x9A), U'\u05EA');  // tav
    EXPECT_EQ(cp862ToUnicode('A'), U'A');
    // Passing for all 256 bytes also proves that no two bytes share a Unicode character.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(unicodeToCp862(cp862ToUnicode(static_cast<unsigned char>(b))), b);
    EXPECT_EQ(utf8ToCp862("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), "\x99\x8C\x85\x8D");  // shalom
    // The literal is split because a b directly after \xAC would be read as another hex digit. The
    // three bytes of the euro sign yield a single question mark.
    EXPECT_EQ(utf8ToCp862("a\xE2\x82\xAC"
                          "b"),
              "a?b")
        << "euro sign is not in the code page";
    // A lead byte without its continuation becomes one question mark and does not swallow the x
    // after it.
    EXPECT_EQ(utf8ToCp862("\xD7"
                          "x\xFF"),
              "?x?")
        << "malformed bytes";
    EXPECT_EQ(cp862ToUtf8("\x80z"), "\xD7\x90z");
}

}  // namespace
}  // namespace pm
