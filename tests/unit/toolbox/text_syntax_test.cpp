/*
 * Tests the lexical layer under the text formats: splitting lines into tokens, quoting bytes,
 * reading attributes and numbers, and filling padded fields. Writers and readers are tested as
 * pairs, since a value that is written and read back must return bit for bit. Malformed input has
 * to raise a TextError, and the tokenizer cases also check that it carries the right line.
 */
#include "toolbox/text_syntax.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace toolbox {
namespace {

TEST(TextSyntax, QuotedBytesReadBackExactly) {
    // The length is given for the string that starts with a zero byte; without it the string would
    // end there and be empty.
    const std::string cases[] = {
        "",
        "plain text",
        std::string("\0\x01\x7F\xFF", 4),
        "quote \" and backslash \\",
        "\x80\x81\x9A",  // Hebrew letters: alef, bet, tav
        "\x9B\xA0\xE1",  // code page 862 bytes that are no Hebrew letters
        "#not a comment",
    };
    for (const std::string& bytes : cases) {
        const std::string quoted = quoteBytes(bytes);
        // The leading x makes the quoted text the second token, so a '#' inside the quotes that
        // was taken for a comment would show up as a missing token.
        const auto lines = tokenize("x " + quoted);
        ASSERT_EQ(lines.size(), 1u) << quoted;
        ASSERT_EQ(lines[0].tokens.size(), 2u) << quoted;
        EXPECT_EQ(lines[0].tokens[1].kind, Token::String);
        EXPECT_EQ(lines[0].tokens[1].text, bytes) << quoted;
    }
}

TEST(TextSyntax, HebrewIsWrittenAsUtf8) {
    // Letters are stored in reading order, one code page 862 byte each, from shin at 0x99 to final
    // mem at 0x8D.
    EXPECT_EQ(quoteBytes(std::string("\x99\x8C\x85\x8D", 4)), "\"שלום\"");
    EXPECT_EQ(tokenize("\"שלום\"")[0].tokens[0].text, std::string("\x99\x8C\x85\x8D", 4));
}

// Non-ASCII text is accepted only inside quotes, and there only as Hebrew letters, so the same é
// gives two different messages.
TEST(TextSyntax, MalformedInputNamesItsLine) {
    const struct {
        const char* source;
        int line;
        const char* message;
    } cases[] = {
        {"a\nb \"open", 2, "closing quote"},
        {"\n\nx \"\\q\"", 3, "unknown escape"},
        {"x \"\\x4\"", 1, "two hexadecimal digits"},
        {"x \"é\"", 1, "only Hebrew letters"},
        {"x é", 1, "non-ASCII"},
    };
    for (const auto& c : cases) {
        try {
            tokenize(c.source);
            ADD_FAILURE() << c.source;
        } catch (const TextError& e) {
            EXPECT_EQ(e.line(), c.line) << c.source;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(TextSyntax, CommentsGluedStringsAndAttributes) {
    const auto lines = tokenize("  # only a comment\nname=\"a b\" n=5 # tail\n\n");
    // Comment lines and blank lines yield no entry but are still counted, so the one entry has
    // number 2.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].number, 2);
    const auto attrs = parseAttributes(lines[0], 0);
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].name, "name");
    EXPECT_EQ(attrs[0].value.text, "a b");
    EXPECT_EQ(attrs[1].value.text, "5");
    EXPECT_THROW(parseAttributes(tokenize("name= \"x\"")[0], 0), TextError);  // value not glued to '='
    EXPECT_THROW(parseAttributes(tokenize("a=1 a=2")[0], 0), TextError);      // given twice
}

TEST(TextSyntax, IntegersAreRangeChecked) {
    EXPECT_EQ(parseInteger("-32768", -32768, 32767, 1, "v"), -32768);
    EXPECT_EQ(parseInteger("0x1F", 0, 255, 1, "v"), 31);
    // 32768 is one past the upper limit, and the 23-digit number is too large even for 64 bits, so
    // it must be refused and not wrap round into the range.
    for (const char* bad : {"32768", "", "-", "1x", "0x", "--1", "+-2", "99999999999999999999999"})
        EXPECT_THROW(parseInteger(bad, -32768, 32767, 4, "v"), TextError) << bad;
}

TEST(TextSyntax, FloatsReadBackToTheSameBits) {
    // 3.4028234e38 rounds to the largest finite float. The last value is a NaN with extra bits
    // set, which the text has to preserve.
    const float cases[] = {0.0f,
                           -0.0f,
                           1.5f,
                           40.0f,
                           0.1f,
                           1e-30f,
                           3.4028234e38f,
                           -7.25f,
                           std::numeric_limits<float>::infinity(),
                           std::bit_cast<float>(0x7FC00123u)};
    for (const float f : cases) {
        const std::string text = formatFloat(f);
        // Bits are compared because == would call 0 and -0 equal and a NaN unequal to itself.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(parseFloat(text, 1, "f")), std::bit_cast<std::uint32_t>(f))
            << text;
    }
    EXPECT_EQ(formatFloat(40.0f), "40");
    EXPECT_EQ(formatFloat(2.5f), "2.5");
}

TEST(TextSyntax, PaddedFields) {
    char field[6];
    fillPadded(field, "AB", ' ', 1, "f");
    // The array has no terminating zero, so the length is given.
    EXPECT_EQ(std::string(field, 6), "AB    ");
    EXPECT_EQ(trimPadded(field, ' '), "AB");
    // Only the named padding byte is trimmed; the blanks are data when the padding is zero.
    EXPECT_EQ(trimPadded(field, '\0'), "AB    ");
    EXPECT_THROW(fillPadded(field, "1234567", ' ', 3, "name"), TextError);
}

}  // namespace
}  // namespace toolbox
