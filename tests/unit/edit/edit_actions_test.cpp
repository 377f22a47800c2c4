// The pieces an edit window is built from that need no window: the accelerators and item texts of
// its operations, and the row under the mouse.
#include <gtest/gtest.h>

#include <cstring>

#include "edit/edit_actions.h"
#include "edit/edit_display.h"
#include "pm/controls/menu.h"
#include "task/environment.h"

namespace {

using namespace edit;

TEST(EditActionsTest, KeyCodesGiveTheirAcceleratorsWithTheCaseAndShiftRules) {
    struct Case {
        std::uint16_t keyCode;
        std::vector<pm::ACCEL> keys;
    };
    const pm::USHORT cmd = kEntryCommandBase + 4;
    const std::vector<Case> cases = {
        {0x16, {{pm::AF_VIRTUALKEY, 0x16, cmd}}},                         // a virtual key
        {256 + 'A', {{pm::AF_CHAR, 'A', cmd}, {pm::AF_CHAR, 'a', cmd}}},  // both cases
        {256 + 'x', {{pm::AF_CHAR, 'x', cmd}, {pm::AF_CHAR, 'X', cmd}}},
        {256 + '+',
         {{pm::AF_CHAR, '+', cmd}, {pm::AF_CHAR | pm::AF_SHIFT, '+', cmd}}},  // with and without shift
        {256 + '?', {{pm::AF_CHAR | pm::AF_SHIFT, '?', cmd}}},                // shift only
        {256 + '@', {{pm::AF_CHAR | pm::AF_SHIFT, '@', cmd}}},
        {256 + '5', {{pm::AF_CHAR, '5', cmd}}},
        {0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<pm::ACCEL> got = OperationAccelerators(c.keyCode, cmd);
        ASSERT_EQ(got.size(), c.keys.size()) << c.keyCode;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].fs, c.keys[i].fs) << c.keyCode;
            EXPECT_EQ(got[i].key, c.keys[i].key) << c.keyCode;
            EXPECT_EQ(got[i].cmd, cmd);
        }
    }
}

TEST(EditActionsTest, ABlankItemTextIsNoItemExceptInHebrewWhereThePrefixStays) {
    task::_EditOp op;
    std::memset(op.cKeyText, ' ', sizeof op.cKeyText);
    EXPECT_EQ(OperationItemText(op, task::kLanguageEnglish), "");
    EXPECT_EQ(OperationItemText(op, task::kLanguageHebrew), "\x08");
    std::memcpy(op.cKeyText, "~Next", 5);
    EXPECT_EQ(OperationItemText(op, task::kLanguageEnglish), "~Next");
    EXPECT_EQ(OperationItemText(op, task::kLanguageHebrew), "\x08~Next");
}

TEST(EditActionsTest, TheRowUnderTheMouseCountsFromTheTop) {
    // Rows of 20 pixels under a window height of 100: row 1 covers 80-99.
    bool boundary = false;
    EXPECT_EQ(sEditFindLine(99, 20, 100, 5, &boundary), 1);
    EXPECT_TRUE(boundary);
    EXPECT_EQ(sEditFindLine(80, 20, 100, 5, &boundary), 1);
    EXPECT_FALSE(boundary);
    EXPECT_EQ(sEditFindLine(0, 20, 100, 5, &boundary), 5);
    EXPECT_EQ(sEditFindLine(100, 20, 100, 5, &boundary), -2);  // the column titles
    EXPECT_EQ(sEditFindLine(-1, 20, 100, 5, &boundary), -1);
    EXPECT_EQ(sEditFindLine(5, 20, 100, 4, &boundary), -1);  // below the last of four rows
}

}  // namespace
