// The menu file (.MNU): a 4-byte little-endian count N, then N records of 82 bytes (_MenuStruct).
//
// The last 18 bytes of a record are the running menu's working storage (window and bitmap handles,
// the shown mark); they are 0 in a compiled file and kept here as raw bytes so that a file is
// rewritten byte for byte. The runtime keeps its live handles beside the lines, not in them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace runtime {

inline constexpr std::size_t kMenuCountSize = 4;
inline constexpr std::size_t kMenuRecordSize = 82;
inline constexpr std::size_t kMenuWorkOffset = 64;
inline constexpr std::size_t kMenuWorkSize = kMenuRecordSize - kMenuWorkOffset;  // 18
inline constexpr int kMenuConditionVariables = 22;                               // VirCheckVariable[0..21]
inline constexpr int kMenuCommandResults = 26;                                   // aMenComExRslt[0..25]

// Line kinds (sCmndOpcode).
enum MenuLineKind : std::int16_t {
    MENU_COMMAND = 1,    // run an operating-system command (cParameter)
    MENU_HEADER = 2,     // begins a menu
    MENU_END = 3,        // ends a menu
    MENU_TASK = 4,       // run the task cParameter.TSK
    MENU_BATCH = 5,      // run the lines from sGoToLabel up to an end-of-batch line
    MENU_PASSWORD = 6,   // password check
    MENU_OPEN = 7,       // open the menu whose header is line sGoToLabel
    MENU_END_BATCH = 9,  // ends a batch
    MENU_GOTO = 10,      // go to line sGoToLabel
};

struct _MenuStruct {
    std::int16_t sCheckVar = -1;  // condition variable; negative: the line always applies
    std::int16_t sInRangeMin = 0;
    std::int16_t sInRangeMax = 0;
    std::int16_t sCmndOpcode = 0;  // MenuLineKind
    char cParameter[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::int16_t sGoToLabel = -1;
    std::int16_t sResult = -1;  // variable receiving the line's result; negative: none
    char sIconIDRes[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    char cRemarks[35] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::array<std::uint8_t, kMenuWorkSize> work{};  // hMenuFrame, hpsMem, hdcMem, hbmMem, bIsLineInserted
};

struct MenuFile {
    std::vector<_MenuStruct> lines;
    std::vector<std::uint8_t> trailer;  // bytes after the last record (ignored by the runtime, kept)
};

// A blank-padded field's text without its trailing blanks and zero bytes (an item's text, a task name).
std::string paddedText(const char* field, std::size_t size);

// The name of a line kind ("task", "menu" ...) or nullptr for a number that is no kind.
const char* menuKindName(std::int16_t kind);

_MenuStruct decodeMenuRecord(std::span<const std::uint8_t, kMenuRecordSize> bytes);
void encodeMenuRecord(const _MenuStruct& line, std::span<std::uint8_t, kMenuRecordSize> out);

// The whole file. nullopt and a message in error when the count is missing, negative, or promises
// more records than the file holds.
std::optional<MenuFile> decodeMenuFile(std::span<const std::uint8_t> bytes, std::string& error);
std::vector<std::uint8_t> encodeMenuFile(const MenuFile& menu);

// Reads and decodes a file; the message names the file.
std::optional<MenuFile> readMenuFile(const std::string& path, std::string& error);

// Whether the line applies with these condition variables: sCheckVar negative, or the variable lies
// in [sInRangeMin, sInRangeMax]. A variable number past the 22 variables never applies (a compiled
// menu only has 0-21; the system left others undefined).
bool menuLineApplies(const _MenuStruct& line,
                     std::span<const std::int16_t, kMenuConditionVariables> variables);

// The variable numbers a line uses that lie outside their variables: a condition past 21, a result
// past 21 (past 25 on a command line, whose results have 26 slots). One message per problem, each
// naming its line. The runtime refuses a menu file with any of these.
std::vector<std::string> checkMenuRanges(const MenuFile& menu);

// Problems a runtime would trip over (the range problems among them): unknown kinds, variable numbers past
// 21, line targets outside the file or of the wrong kind, menus and batches without their end lines. One
// message per problem, each naming its line.
std::vector<std::string> checkMenu(const MenuFile& menu);

}  // namespace runtime
