#pragma once
// Code page 862 (Hebrew DOS), the 8-bit text of the whole window system. Text turns into Unicode
// only at the glyph (drawing) and back at the keyboard (typed UTF-8).

#include <cstdint>
#include <string>
#include <string_view>

namespace pm {

// The Unicode code point of a CP862 byte (bytes below 0x80 are ASCII).
char32_t cp862ToUnicode(unsigned char byte);

// The CP862 byte of a code point, or -1 when the code page has no such character.
int unicodeToCp862(char32_t codePoint);

// UTF-8 text to CP862. A character the code page lacks, or a malformed sequence, becomes
// `replacement` (one byte per character or per malformed byte).
std::string utf8ToCp862(std::string_view utf8, char replacement = '?');

// CP862 text to UTF-8 (for traces, file names and the display's window title).
std::string cp862ToUtf8(std::string_view cp862);

}  // namespace pm
