/*
 * Checks the script parser without a display or any window. A line is split into a command and
 * unquoted arguments, a whole text becomes a list of steps that know their line and source, and a
 * key name becomes a virtual key, a character and shift flags. Input that cannot be parsed must be
 * refused with an error or an empty result.
 */
#include "pm/backend/script.h"

#include <gtest/gtest.h>

#include "pm/core/input.h"

namespace pm {
namespace {

TEST(ScriptTest, LinesSplitIntoCommandAndArguments) {
    struct Case {
        const char* line;
        const char* command;
        std::vector<std::string> args;
    };
    // Blanks and tabs separate arguments outside quotes and are kept inside them. A backslash in
    // quotes escapes a quote or another backslash, an empty pair of quotes is still one argument,
    // and a trailing carriage return is dropped.
    const Case cases[] = {
        {"key Tab", "key", {"Tab"}},
        {"  click   10\t20  ", "click", {"10", "20"}},
        {"type \"123\"", "type", {"123"}},
        {"type \"a \\\"quoted\\\" word\"", "type", {"a \"quoted\" word"}},
        {"type \"back\\\\slash\"", "type", {"back\\slash"}},
        {"expect-box \"\"", "expect-box", {""}},
        {"expect-field 5 \"  42\"\r", "expect-field", {"5", "  42"}},
        {"type \"שלום\"", "type", {"שלום"}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto step = parseScriptLine(c.line, 7, &error);
        ASSERT_TRUE(step) << c.line << ": " << error;
        EXPECT_EQ(step->command, c.command) << c.line;
        EXPECT_EQ(step->args, c.args) << c.line;
        EXPECT_EQ(step->line, 7);
    }
}

TEST(ScriptTest, CommentsBlankLinesAndBrokenQuotes) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(parseScript("# a test\n\nkey Tab\n   # indented comment\nquit\n", &steps, &error)) << error;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[1].line, 5);
    EXPECT_EQ(steps[1].source, "quit");

    steps.clear();
    EXPECT_FALSE(parseScript("key Tab\ntype \"open\nquit\n", &steps, &error));
    EXPECT_EQ(error, "line 2: unterminated quote: type \"open");
}

TEST(ScriptTest, KeyNames) {
    struct Case {
        const char* name;
        USHORT vkey, chr, shift;
    };
    // Case does not matter, modifiers combine, and a lone plus sign is a key, not a separator.
    const Case cases[] = {
        {"Tab", VK_TAB, 9, 0},
        {"Shift+Tab", VK_BACKTAB, 9, KC_SHIFT},
        {"enter", VK_NEWLINE, 13, 0},
        {"PadEnter", VK_ENTER, 13, 0},
        {"Esc", VK_ESC, 27, 0},
        {"F1", VK_F1, 0, 0},
        {"F12", VK_F12, 0, 0},
        {"Left", VK_LEFT, 0, 0},
        {"PageDown", VK_PAGEDOWN, 0, 0},
        {"Backspace", VK_BACKSPACE, 8, 0},
        {"Space", VK_SPACE, ' ', 0},
        {"Ctrl+Alt+Delete", VK_DELETE, 0, KC_CTRL | KC_ALT},
        {"a", 0, 'a', 0},
        {"Ctrl+c", 0, 'c', KC_CTRL},
        {"+", 0, '+', 0},
    };
    for (const Case& c : cases) {
        const auto k = parseKeyName(c.name);
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(k->vkey, c.vkey) << c.name;
        EXPECT_EQ(k->chr, c.chr) << c.name;
        EXPECT_EQ(k->shift, c.shift) << c.name;
    }
    // Function keys end at F12, a modifier needs a key after it, and two letters are not a name.
    for (const char* bad : {"", "F0", "F13", "Hyper+Tab", "Tabb", "Shift+", "ab"})
        EXPECT_FALSE(parseKeyName(bad)) << bad;
}

}  // namespace
}  // namespace pm
