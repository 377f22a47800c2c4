// Cells to pixels, text areas, class and style resolution, title placement, radio and combo
// geometry, and the colour of the input frames.
#include <gtest/gtest.h>

#include <vector>

#include "pm/gpi/font.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/window_paint.h"
#include "screens/display_services.h"
#include "screens/field_kinds.h"
#include "screens/line_window.h"
#include "screens_test_support.h"
#include "support/pm_session.h"

namespace {

// The first four values are in character cells, measured from the origin at the bottom left;
// expected holds the left, bottom, right and top edges in pixels.
struct CellCase {
    float x, y, w, h;
    pm::RECTL expected;
};

TEST(DisplayServices, CellsToPixelsTruncateEachEdgeFromTheTruncatedOrigin) {
    pm::testing::Session s;
    pm::setDefaultFont(pm::makeFixedTestFont());  // width 8, baseline extent 13 + descent 3 = 16
    pm::WindowPS ps(pm::HWND_DESKTOP);
    // A cell is 8 by 16 pixels here. The origin is truncated first and the size is added to it: in
    // the last row 0.3 * 8 = 2.4 gives left 2 and 0.1 * 16 = 1.6 gives bottom 1, so right is 2 + 8
    // = 10 and top is 1 + 24 = 25.
    const CellCase cases[] = {
        {2.5f, 1, 10, 1, {20, 16, 100, 32}},
        {0.3f, 0, 1, 1, {2, 0, 10, 16}},
        {0.3f, 0.1f, 1, 1.5f, {2, 1, 10, 25}},
    };
    for (const CellCase& c : cases) {
        pm::RECTL r;
        screens::Char2DispLocation(ps.hps(), &r, c.x, c.y, c.w, c.h);
        EXPECT_EQ(r, c.expected) << c.x << "," << c.y;
    }
    // Left and bottom are inputs here and must come back unchanged. Right and top end exactly 32
    // pixels beyond them, although the width asked for is 4.9 and the height 4.
    pm::RECTL icon{40, 50, 0, 0};
    screens::Char2IconDimension(&icon, 0, 0, 4.9f, 4);
    EXPECT_EQ(icon, (pm::RECTL{40, 50, 72, 82}));
    EXPECT_EQ(screens::ZepSingleLineHight(ps.hps()), 16);  // baseline extent 13 + descender 3
    // An edit window's text area: its height in cells read as text lines, truncated.
    std::vector<task::_WindowStruct> windows(1);
    // The height of 2.7 cells gives 2.7 * 16 = 43.2, truncated to 43. The directory entry counts
    // one window, which makes index 0 valid and index 1 the first one out of range.
    windows[0].Dimensions = {40, 2.7f};
    task::pWindowStruct = windows.data();
    task::Directory[task::SLOT_WINDOWS].usTimes = 1;
    EXPECT_EQ(screens::ZepLineHight(ps.hps(), 0), 43);
    EXPECT_EQ(screens::ZepLineHight(ps.hps(), 1), 0);  // no such window
    // Both globals outlive this test while the vector does not, so the pointer and the count are
    // cleared together before it is destroyed.
    task::pWindowStruct = nullptr;
    task::Directory[task::SLOT_WINDOWS] = task::_DIRECTORY{};
}

TEST(DisplayServices, TextAreaShrinksByHalfTheAverageWidthAndHalfTheXHeight) {
    pm::testing::Session s;
    pm::FixedFontSpec spec;
    spec.charWidth = 7;
    spec.xHeight = 9;
    pm::setDefaultFont(pm::makeFixedTestFont(spec));
    pm::WindowPS ps(pm::HWND_DESKTOP);
    // Odd font measures show the truncation: half of 7 is 3 and half of 9 is 4. Each side moves
    // inwards by that much, so left goes from 10 to 13 and top from 60 to 56.
    pm::RECTL r{10, 20, 110, 60};
    screens::ZepSetWinRect1(ps.hps(), &r);
    EXPECT_EQ(r, (pm::RECTL{13, 24, 107, 56}));
    pm::setDefaultFont(pm::makeFixedTestFont());
}

// kind is what FieldClass returns; resolved is the style code it writes through its last argument,
// which can differ from the style passed in.
struct ClassCase {
    char type, subtype;
    short style;
    short kind;
    short resolved;
};

TEST(FieldClass, StyleCodeAndTypeChooseTheWindow) {
    // With style 99 the type and subtype decide. A given style such as 5 is normally kept, but
    // some subtypes override it: X with a blank subtype and style 5 stays 5, while subtype G with
    // the same style becomes 19.
    const ClassCase cases[] = {
        {'D', ' ', 99, 4, 20}, {'T', ' ', 99, 4, 20}, {'S', ' ', 99, 0, 19},  {'I', '0', 99, 5, 21},
        {'F', '2', 99, 5, 21}, {'I', 'F', 99, 0, 19},  // subtype F forces the text window, even over a number
        {'Z', '0', 99, 5, 21}, {'X', '-', 99, 5, 21}, {'X', 'I', 99, 5, 21},  {'X', 'A', 99, 4, 20},
        {'X', 'E', 99, 0, 19}, {'X', 'H', 99, 8, 22}, {'X', 'C', 21, 0, 19},  {'X', 'G', 5, 0, 19},
        {'X', ' ', 5, 3, 5},   {'X', ' ', 14, 9, 14}, {'X', ' ', 28, 14, 28}, {'X', ' ', 23, 12, 23},
        {'X', ' ', 40, 2, 0},  // outside the tables: shown read-only as static text
    };
    for (const ClassCase& c : cases) {
        // No row expects -1, so a call that leaves the style code unwritten fails the second
        // check.
        short resolved = -1;
        EXPECT_EQ(screens::FieldClass(c.type, c.subtype, c.style, &resolved), c.kind)
            << c.type << c.subtype << " " << c.style;
        EXPECT_EQ(resolved, c.resolved) << c.type << c.subtype << " " << c.style;
    }
    // All three results carry the top bit; the low bits come with the style code, and the date
    // field with style 99 has none.
    EXPECT_EQ(screens::FieldStyle('X', ' ', 5), 0x80000804u);
    EXPECT_EQ(screens::FieldStyle('X', ' ', 10), 0x80000002u);
    EXPECT_EQ(screens::FieldStyle('D', ' ', 99), 0x80000000u);
}

TEST(GetContrastColor, FramesStandOutOnEveryBackground) {
    // Each pair is a background and the frame colour expected on it. In no row does the frame
    // equal its background.
    const std::pair<long, long> cases[] = {{15, 2}, {4, 6},  {1, 6},  {9, 6},  {12, 6}, {5, 1}, {2, 1},
                                           {3, 1},  {10, 1}, {11, 1}, {13, 1}, {0, 2},  {7, 2}};
    for (auto [bg, frame] : cases) EXPECT_EQ(screens::GetContrastColor(bg), frame) << bg;
}

class TitleLayout : public screens_test::TableTest {};

TEST_F(TitleLayout, FieldAndTitlePartsFollowTheTitlePlace) {
    // The place reads like an hour on a clock face: 3 puts the title right of the field, 6 below,
    // 9 left and 12 above. The split is always the size of the left or lower part, whichever of
    // the two that is, and the other part gets the rest. The parts add up to the record even when
    // the split is larger than it: with height 3 and split 4 the upper part starts at 5 + 4 = 9
    // and has height 3 - 4 = -1.
    struct Case {
        char place;
        task::_ZepPoint fieldPos, fieldSize, titlePos, titleSize;
    };
    // Record at (10, 5), 20 x 3 cells, split 4.
    const Case cases[] = {
        {3, {10, 5}, {4, 3}, {14, 5}, {16, 3}},
        {6, {10, 9}, {20, -1}, {10, 5}, {20, 4}},
        {9, {14, 5}, {16, 3}, {10, 5}, {4, 3}},
        {12, {10, 5}, {20, 4}, {10, 9}, {20, -1}},
    };
    for (const Case& c : cases) {
        setRecord(10, 5, 20, 3, 19, c.place, 4);
        task::_ZepPoint p, z;
        ASSERT_TRUE(screens::CalcTitFldCoord(0, &p, &z, 'F'));
        EXPECT_EQ(p.cx, c.fieldPos.cx);
        EXPECT_EQ(p.cy, c.fieldPos.cy);
        EXPECT_EQ(z.cx, c.fieldSize.cx);
        EXPECT_EQ(z.cy, c.fieldSize.cy);
        ASSERT_TRUE(screens::CalcTitFldCoord(0, &p, &z, 'T'));
        EXPECT_EQ(p.cx, c.titlePos.cx);
        EXPECT_EQ(p.cy, c.titlePos.cy);
        EXPECT_EQ(z.cx, c.titleSize.cx);
        EXPECT_EQ(z.cy, c.titleSize.cy);
    }
    // A place that is none of the four hours is refused, and the preset 1 shows that the output
    // was left alone.
    setRecord(10, 5, 20, 3, 19, '#', 4);
    task::_ZepPoint p{1, 1}, z{1, 1};
    EXPECT_FALSE(screens::CalcTitFldCoord(0, &p, &z, 'F'));
    EXPECT_EQ(p.cx, 1);  // nothing set
}

TEST(RadioLayout, RowsAndColumnsOfChoices) {
    task::_WindowFields r;
    r.Pos = {5, 10};
    r.Dimensions = {30, 3};
    r.cStyle = 5;  // one choice per row
    screens::RadioLayout l = screens::radioGroupLayout(r, 9, 10);
    // The area has three rows, which limits nine choices to three buttons. The first sits at 10 +
    // 3 - 1 = 12 and each next one a row lower.
    EXPECT_EQ(l.buttons, 3);
    EXPECT_EQ(l.height, 1);
    EXPECT_EQ(l.y, 12);  // the top row first
    EXPECT_EQ(l.dy, -1);

    // A button takes its label length plus five cells, 10 + 5 = 15, so 40 cells hold two of them,
    // and the step to the next is that same width.
    r.Dimensions = {40, 2};
    r.cStyle = 6;  // side by side
    l = screens::radioGroupLayout(r, 9, 10);
    EXPECT_EQ(l.width, 15);
    EXPECT_EQ(l.buttons, 2);
    EXPECT_EQ(l.dx, 15);
    EXPECT_EQ(l.y, 10);  // one row at the bottom of the area

    // Fifteen cells do not fit into 8, so the width becomes 8 and leaves 8 - 5 = 3 for the label.
    // Here the two choices, not the three rows, limit the buttons.
    r.cStyle = 26;
    r.Dimensions = {8, 3};  // labels cut to the area
    l = screens::radioGroupLayout(r, 2, 10);
    EXPECT_EQ(l.labelLength, 3);
    EXPECT_EQ(l.width, 8);
    EXPECT_EQ(l.buttons, 2);
}

TEST(ComboLayout, LowComboBoxesGrowDownwardsForTheirList) {
    // The box grows by 4 cells while its bottom drops by 3.8, so the top edge moves only from 11
    // to 11.2. A box already 3 cells high keeps its place and size.
    task::_ZepPoint pos{4, 10}, size{12, 1};
    screens::comboCreationRect(&pos, &size);
    EXPECT_EQ(size.cy, 5);
    EXPECT_FLOAT_EQ(pos.cy, 6.2f);
    task::_ZepPoint pos2{4, 10}, size2{12, 3};
    screens::comboCreationRect(&pos2, &size2);
    EXPECT_EQ(size2.cy, 3);
    EXPECT_EQ(pos2.cy, 10);
}

}  // namespace
