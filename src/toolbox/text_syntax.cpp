/*
 * Splits source text into lines of tokens and converts single values between written and stored
 * form. tokenize makes the first pass and decodes quoted strings through readString on the way;
 * parseAttributes, labelDefinition and parseChar then work on the tokens it made. Writers are
 * paired with readers that take their output back: quoteBytes with tokenize, toHex with fromHex,
 * formatFloat with parseFloat, formatChar with parseChar. Nothing is remembered between calls, and
 * the readers report bad input as a TextError with the line number their caller hands in.
 */
#include "toolbox/text_syntax.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace toolbox {

namespace {

// Code page 862 holds the 27 Hebrew letters (finals included) at 0x80-0x9A in Unicode's order.
constexpr unsigned kHebrewFirstByte = 0x80;
constexpr unsigned kHebrewLastByte = 0x9A;
// A letter keeps its offset in both codes: 0x9A - 0x80 = 26, so the last byte stands for U+05EA.
constexpr unsigned kHebrewFirstCodePoint = 0x05D0;

std::string withLine(int line, const std::string& message) {
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

// The -1 for anything else lets callers test the sign. Lower-case digits are read too, though
// toHex and quoteBytes write upper case.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a quoted string starting at text[pos] == '"'; leaves pos after the closing quote.
std::string readString(std::string_view text, std::size_t& pos, int line) {
    std::string bytes;
    // Steps over the opening quote, which the caller has already seen.
    ++pos;
    while (true) {
        // tokenize passes one line at a time, so the end of text is the end of the line and a
        // string cannot run on to the next one.
        if (pos >= text.size()) throw TextError(line, "string without its closing quote");
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == '"') {
            ++pos;
            return bytes;
        }
        if (c == '\\') {
            if (pos + 1 >= text.size()) throw TextError(line, "string ends inside an escape");
            const char e = text[pos + 1];
            // Both characters of the escape are passed here, so in the \x case pos already stands
            // on the first hexadecimal digit.
            pos += 2;
            switch (e) {
                case '"':
                    bytes += '"';
                    break;
                case '\\':
                    bytes += '\\';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'n':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case '0':
                    bytes += '\0';
                    break;
                case 'x': {
                    // Each digit has its own bounds test, so a line ending right after \x gives -1
                    // instead of a read past the end. \x9A gives 9 * 16 + 10 = 154.
                    const int hi = pos < text.size() ? hexDigit(text[pos]) : -1;
                    const int lo = pos + 1 < text.size() ? hexDigit(text[pos + 1]) : -1;
                    if (hi < 0 || lo < 0)
                        throw TextError(line, "\\x in a string needs two hexadecimal digits");
                    bytes += static_cast<char>(hi * 16 + lo);
                    pos += 2;
                    break;
                }
                default:
                    throw TextError(line, std::string("unknown escape \\") + e + " in a string");
            }
            continue;
        }
        // This refuses a raw tab as well, although a tab is an ordinary blank between tokens.
        if (c < 0x20 || c == 0x7F) throw TextError(line, "control character in a string: write it as \\xHH");
        if (c < 0x80) {
            bytes += static_cast<char>(c);
            ++pos;
            continue;
        }
        // UTF-8: only the Hebrew letters that code page 862 has.
        if (c == 0xD7 && pos + 1 < text.size()) {
            const unsigned c2 = static_cast<unsigned char>(text[pos + 1]);
            // The lead byte carries five bits and the next one six: D7 90 gives 0x17 << 6 | 0x10 =
            // 0x5D0, which becomes byte 0x80.
            const unsigned cp = ((c & 0x1F) << 6) | (c2 & 0x3F);
            // The test for a continuation byte is needed because the mask hides its top bits: D7
            // followed by "P" (0x50) would also come out as 0x5D0.
            if ((c2 & 0xC0) == 0x80 && cp >= kHebrewFirstCodePoint &&
                cp <= kHebrewFirstCodePoint + (kHebrewLastByte - kHebrewFirstByte)) {
                bytes += static_cast<char>(kHebrewFirstByte + (cp - kHebrewFirstCodePoint));
                pos += 2;
                continue;
            }
        }
        throw TextError(
            line, "only Hebrew letters may be written as UTF-8 in a string; write other bytes as \\xHH");
    }
}

}  // namespace

// what() carries the line prefix while bare_ keeps the message without it.
TextError::TextError(int line, const std::string& message)
    : std::runtime_error(withLine(line, message)), line_(line), bare_(message) {}

std::vector<SourceLine> tokenize(std::string_view source) {
    std::vector<SourceLine> lines;
    int number = 0;
    std::size_t start = 0;
    // The <= lets an empty source, or one ending in a newline, pass through once more with an
    // empty line; that line yields no tokens and the break below ends the loop.
    while (start <= source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string_view text = source.substr(start, end - start);
        // Files with CR LF line ends would otherwise carry the CR into the last word.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // Blank and comment lines count too, so the numbers agree with those of an editor.
        ++number;
        SourceLine line;
        line.number = number;
        std::size_t pos = 0;
        // No position equals npos, so the first token of a line is not marked as glued.
        std::size_t lastEnd = std::string_view::npos;
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == ' ' || c == '\t') {
                ++pos;
                continue;
            }
            // A "#" inside quotes does not get here, since readString consumes the string whole.
            if (c == '#') break;
            Token token;
            // In name="X" the word name= ends at 5 and the string starts at 5, so the string is
            // glued. parseAttributes depends on this.
            token.glued = lastEnd == pos;
            if (c == '"') {
                token.kind = Token::String;
                token.text = readString(text, pos, number);
            } else {
                const std::size_t wordStart = pos;
                // Blanks, "#" and quotes were dealt with above, so the word has at least one
                // character and the outer loop moves on.
                while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != '"' &&
                       text[pos] != '#') {
                    if (static_cast<unsigned char>(text[pos]) >= 0x80)
                        throw TextError(number, "non-ASCII character outside a string");
                    ++pos;
                }
                token.text = std::string(text.substr(wordStart, pos - wordStart));
            }
            lastEnd = pos;
            line.tokens.push_back(std::move(token));
        }
        if (!line.tokens.empty()) lines.push_back(std::move(line));
        if (end == source.size()) break;
        start = end + 1;
    }
    return lines;
}

// Control bytes come out as \xHH, tab and newline included, though tokenize reads \t and \n as
// well.
std::string quoteBytes(std::span<const std::uint8_t> bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out = "\"";
    for (const std::uint8_t b : bytes) {
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else if (b >= kHebrewFirstByte && b <= kHebrewLastByte) {
            // The reverse of readString: 0x9A gives 0x5EA, written as the two bytes D7 AA.
            const unsigned cp = kHebrewFirstCodePoint + (b - kHebrewFirstByte);
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    out += '"';
    return out;
}

std::string quoteBytes(std::string_view bytes) {
    return quoteBytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Pad bytes inside the text stay, but those at its end cannot be told from padding; a field of
// nothing but padding gives an empty string.
std::string trimPadded(std::span<const char> field, char pad) {
    std::size_t n = field.size();
    while (n > 0 && field[n - 1] == pad) --n;
    return std::string(field.data(), n);
}

// A text exactly as long as the field fills it, with no pad byte and no terminator after it.
void fillPadded(std::span<char> field, std::string_view text, char pad, int line, std::string_view what) {
    if (text.size() > field.size())
        throw TextError(line, std::string(what) + " holds at most " + std::to_string(field.size()) +
                                  " bytes, not " + std::to_string(text.size()));
    for (std::size_t i = 0; i < field.size(); ++i) field[i] = i < text.size() ? text[i] : pad;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> fromHex(std::string_view hex, int line, std::string_view what) {
    std::vector<std::uint8_t> out;
    // Holds the first digit of a pair until the second arrives; -1 means that no pair is open.
    // "4A" gives 4 * 16 + 10 = 74.
    int high = -1;
    for (const char c : hex) {
        // Blanks are skipped wherever they stand, so "4 A" is still one byte.
        if (c == ' ') continue;
        const int d = hexDigit(c);
        if (d < 0) throw TextError(line, std::string(what) + ": '" + c + "' is not a hexadecimal digit");
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0) throw TextError(line, std::string(what) + ": an odd number of hexadecimal digits");
    return out;
}

// Sign and 0x are taken off by hand and the base is passed explicitly, so a leading zero does not
// mean octal: "010" is 10.
long long parseInteger(std::string_view text, long long min, long long max, int line, std::string_view what) {
    std::string s(text);
    const char* begin = s.c_str();
    bool negative = false;
    const char* p = begin;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Catches an empty text, a lone sign and a bare "0x".
    if (*p == '\0') throw TextError(line, std::string(what) + ": '" + s + "' is not a number");
    // strtoull reports overflow through errno but does not clear it, so an older ERANGE would be
    // mistaken for its own.
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(p, &end, base);
    // strtoull accepts a sign or blank of its own, which would let "--5" and "- 5" through.
    if (*end != '\0' || *p == '-' || *p == '+' || *p == ' ')
        throw TextError(line, std::string(what) + ": '" + s + "' is not a number");
    // The cap at 2^63 - 1 keeps the cast and the negation below from overflowing.
    if (errno == ERANGE || magnitude > 0x7FFFFFFFFFFFFFFFull)
        throw TextError(line, std::string(what) + ": " + s + " is out of range");
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < min || value > max)
        throw TextError(line, std::string(what) + " must lie between " + std::to_string(min) + " and " +
                                  std::to_string(max) + ", not " + s);
    return value;
}

std::string formatFloat(float value) {
    if (std::isnan(value)) {
        char buf[24];
        // The bits are written out because the sign and payload of a NaN would be lost in plain
        // "nan".
        std::snprintf(buf, sizeof buf, "nan:%08X", std::bit_cast<std::uint32_t>(value));
        return buf;
    }
    // The shortest form that reads back to the same bits; plain decimals where they are short enough.
    char buf[64];
    // Comparing bits instead of values tells -0.0 from 0.0.
    const auto same = [&] {
        return std::bit_cast<std::uint32_t>(std::strtof(buf, nullptr)) == std::bit_cast<std::uint32_t>(value);
    };
    // For 0.5 the first try prints "0", which reads back differently, and the second prints "0.5",
    // which matches. A tiny value such as 1e-20 shows only zeros here and goes on to the loop
    // below.
    if (std::fabs(value) < 1e9f)
        for (int decimals = 0; decimals <= 9; ++decimals) {
            std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
            if (same()) return buf;
        }
    // Nine significant digits are enough to identify any float, so a match is found by the last
    // round.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (same()) break;
    }
    return buf;
}

float parseFloat(std::string_view text, int line, std::string_view what) {
    std::string s(text);
    if (s.rfind("nan:", 0) == 0) {
        // Putting 0x in front lets parseInteger check the digits and the 32-bit range.
        const long long bits = parseInteger("0x" + s.substr(4), 0, 0xFFFFFFFFll, line, what);
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    }
    char* end = nullptr;
    const float value = std::strtof(s.c_str(), &end);
    // A plain "nan" is refused because it does not say which bits are meant.
    if (s.empty() || *end != '\0' || std::isnan(value))
        throw TextError(line, std::string(what) + ": '" + s + "' is not a number");
    return value;
}

// The result is a quoted string such as "+" or "\x00", which parseChar takes back as a string
// token.
std::string formatChar(char c) {
    return quoteBytes(std::string_view(&c, 1));
}

char parseChar(const Token& token, int line, std::string_view what) {
    if (token.kind == Token::String) {
        if (token.text.size() != 1)
            throw TextError(line, std::string(what) + " is one character, written like \"+\" or \"\\x00\"");
        return token.text[0];
    }
    // A one-character word stands for itself, so 7 is the character '7' (0x37). Longer words are
    // codes: 65 and 0x41 both give 'A', and byte 7 can be written 0x7.
    if (token.text.size() == 1) return token.text[0];
    return static_cast<char>(parseInteger(token.text, 0, 255, line, what));
}

std::vector<Attribute> parseAttributes(const SourceLine& line, std::size_t from) {
    std::vector<Attribute> out;
    for (std::size_t i = from; i < line.tokens.size(); ++i) {
        const Token& t = line.tokens[i];
        // A string token counts as having no '=', even when its bytes hold one. The first '='
        // splits, so a=b=c has the name a and the value b=c.
        const std::size_t eq = t.kind == Token::Word ? t.text.find('=') : std::string::npos;
        if (eq == std::string::npos || eq == 0)
            throw TextError(line.number,
                            "expected name=value, found " +
                                (t.kind == Token::String ? quoteBytes(t.text) : "'" + t.text + "'"));
        Attribute a;
        a.name = t.text.substr(0, eq);
        if (eq + 1 < t.text.size()) {
            a.value.kind = Token::Word;
            a.value.text = t.text.substr(eq + 1);
        } else {
            // Here the word ends at its '=', so the value must be the string glued to it; title=
            // "X" with a blank is refused.
            if (i + 1 >= line.tokens.size() || !line.tokens[i + 1].glued)
                throw TextError(line.number, "'" + a.name + "=' needs a value right after the '='");
            // Advancing i consumes the string, which would otherwise be read as the next attribute
            // and rejected.
            a.value = line.tokens[++i];
        }
        for (const Attribute& seen : out)
            if (seen.name == a.name) throw TextError(line.number, "'" + a.name + "' is given twice");
        out.push_back(std::move(a));
    }
    return out;
}

// Spelling out the letter ranges keeps the result independent of the C locale. A digit cannot come
// first, so a name is not mistaken for a decimal number.
bool isIdentifier(std::string_view text) {
    if (text.empty()) return false;
    const auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(text[0])) return false;
    for (const char c : text)
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '.') return false;
    return true;
}

std::string labelDefinition(const Token& token) {
    // The length test turns away a lone ":", which would leave an empty name.
    if (token.kind != Token::Word || token.text.size() < 2 || token.text.back() != ':') return "";
    const std::string name = token.text.substr(0, token.text.size() - 1);
    return isIdentifier(name) ? name : "";
}

}  // namespace toolbox
