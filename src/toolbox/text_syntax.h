// The line-oriented syntax shared by every text form of the tool box (tasks, menus, environment,
// printer detail and users files): tokens, quoted byte strings, numbers and the errors that name
// the line they were found on.
//
// A line holds words and quoted strings; "#" starts a comment that runs to the end of the line.
// A word is any run of characters other than blanks, quotes and "#". A quoted string holds bytes:
// printable ASCII stands for itself, \" \\ \t \n \r \0 and \xHH for the rest, and the Hebrew letters
// of code page 862 (0x80-0x9A) may be written as the UTF-8 Hebrew letters they show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace toolbox {

// A problem in a text source, with the 1-based line it was found on (0: not tied to a line).
class TextError : public std::runtime_error {
  public:
    TextError(int line, const std::string& message);
    int line() const { return line_; }
    const std::string& bare() const { return bare_; }

  private:
    int line_;
    std::string bare_;
};

struct Token {
    enum Kind { Word, String } kind = Word;
    std::string text;    // the word, or the string's bytes (CP862)
    bool glued = false;  // no blank between this token and the one before it
};

struct SourceLine {
    int number = 0;  // 1-based line number in the source
    std::vector<Token> tokens;
};

// Splits a source text into its non-empty lines of tokens; throws TextError on a malformed string.
std::vector<SourceLine> tokenize(std::string_view source);

// The quoted form of bytes (with the quotes), readable back by tokenize.
std::string quoteBytes(std::span<const std::uint8_t> bytes);
std::string quoteBytes(std::string_view bytes);

// Fixed-width character fields: the bytes up to the last one that is not the pad byte, and back.
std::string trimPadded(std::span<const char> field, char pad);
// Copies text into field and pads the rest with pad; throws TextError when text is longer.
void fillPadded(std::span<char> field, std::string_view text, char pad, int line, std::string_view what);

// Upper-case hexadecimal, two digits per byte, and back (blanks between pairs are allowed).
std::string toHex(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> fromHex(std::string_view hex, int line, std::string_view what);

// A decimal (or 0x hexadecimal) integer within [min, max]; throws TextError naming what otherwise.
long long parseInteger(std::string_view text, long long min, long long max, int line, std::string_view what);
// A float written so that it reads back to the same bits ("nan:HHHHHHHH" for a NaN).
std::string formatFloat(float value);
float parseFloat(std::string_view text, int line, std::string_view what);

// A single character written as 'c', or as 0xHH when it is not printable (or is a quote or blank
// that would be unclear).
std::string formatChar(char c);
char parseChar(const Token& token, int line, std::string_view what);

// Splits "name=value" words. A value may also be a string glued to "name=".
struct Attribute {
    std::string name;
    Token value;
};
// Reads tokens[from...] as attributes; throws TextError for anything that is not name=value.
std::vector<Attribute> parseAttributes(const SourceLine& line, std::size_t from);

// A name the text forms can use bare: a letter or "_" first, then letters, digits, "_" and ".".
bool isIdentifier(std::string_view text);
// "NAME:" as the first token of a line defines a label; returns NAME, or "" for any other token.
std::string labelDefinition(const Token& token);

}  // namespace toolbox
