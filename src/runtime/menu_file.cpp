/*
 * Converts menu files between their bytes and _MenuStruct lines, and checks what the lines refer
 * to. readMenuFile loads the bytes and leaves the parsing to decodeMenuFile, which checks the
 * count before it decodes a record; encodeMenuFile is the reverse and keeps working storage and
 * trailer, so an unchanged menu gives the same bytes again. Decoding does not judge the values in
 * a line: that is left to checkMenuRanges and checkMenu, which share addRangeProblems and return
 * messages instead of stopping at the first problem. Apart from reading the file, the functions
 * work on their arguments and keep no state.
 */
#include "runtime/menu_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "task/little_endian.h"
#include "values/string_utils.h"

namespace runtime {

namespace {

using task::getI16;
using task::putI16;

std::string lineName(std::size_t n) {
    return "line " + std::to_string(n);
}

// Upper limits alone are tested, because a negative number means "no condition" or "no result".
// The runtime uses these numbers as array indexes.
void addRangeProblems(std::size_t i, const _MenuStruct& m, std::vector<std::string>& problems) {
    if (m.sCheckVar >= kMenuConditionVariables)
        problems.push_back(lineName(i) + ": condition variable " + std::to_string(m.sCheckVar) +
                           " does not exist (the variables are 0-21)");
    // The limit depends on the line's kind: result 24 is accepted on a command line, which has 26
    // slots, and reported on a task line, which has 22 variables.
    const bool command = m.sCmndOpcode == MENU_COMMAND;
    const int slots = command ? kMenuCommandResults : kMenuConditionVariables;
    if (m.sResult >= slots)
        problems.push_back(lineName(i) + ": result variable " + std::to_string(m.sResult) +
                           " does not exist (" +
                           (command ? "a command's results are 0-25" : "the variables are 0-21") + ")");
}

}  // namespace

std::string paddedText(const char* field, std::size_t size) {
    // strim gives the index of the last character kept, so 1 is added to make a length: "MAIN"
    // padded to 8 gives 3, hence 4 characters. The size goes through a short, which is ample for
    // the 8 to 35 bytes of these fields.
    return std::string(field, static_cast<std::size_t>(values::strim(field, static_cast<short>(size)) + 1));
}

const char* menuKindName(std::int16_t kind) {
    switch (kind) {
        case MENU_COMMAND:
            return "command";
        case MENU_HEADER:
            return "menu";
        case MENU_END:
            return "end-menu";
        case MENU_TASK:
            return "task";
        case MENU_BATCH:
            return "batch";
        case MENU_PASSWORD:
            return "password";
        case MENU_OPEN:
            return "open";
        case MENU_END_BATCH:
            return "end-batch";
        case MENU_GOTO:
            return "goto";
        default:
            return nullptr;
    }
}

// Field by field because the numbers are little-endian in the file whatever the machine. The parts
// follow without gaps: numbers at 0 to 7, cParameter at 8, two numbers at 16 and 18, the icon name
// at 20 (9 bytes), the remarks at 29 (35 bytes), and the working storage from 64 to 81.
_MenuStruct decodeMenuRecord(std::span<const std::uint8_t, kMenuRecordSize> bytes) {
    const std::uint8_t* p = bytes.data();
    _MenuStruct m;
    m.sCheckVar = getI16(p + 0);
    m.sInRangeMin = getI16(p + 2);
    m.sInRangeMax = getI16(p + 4);
    m.sCmndOpcode = getI16(p + 6);
    std::memcpy(m.cParameter, p + 8, sizeof m.cParameter);
    m.sGoToLabel = getI16(p + 16);
    m.sResult = getI16(p + 18);
    std::memcpy(m.sIconIDRes, p + 20, sizeof m.sIconIDRes);
    std::memcpy(m.cRemarks, p + 29, sizeof m.cRemarks);
    std::memcpy(m.work.data(), p + kMenuWorkOffset, kMenuWorkSize);
    return m;
}

// The offsets must stay the same as in decodeMenuRecord. They cover all 82 bytes, so nothing of
// the output's former contents remains.
void encodeMenuRecord(const _MenuStruct& m, std::span<std::uint8_t, kMenuRecordSize> out) {
    std::uint8_t* p = out.data();
    putI16(p + 0, m.sCheckVar);
    putI16(p + 2, m.sInRangeMin);
    putI16(p + 4, m.sInRangeMax);
    putI16(p + 6, m.sCmndOpcode);
    std::memcpy(p + 8, m.cParameter, sizeof m.cParameter);
    putI16(p + 16, m.sGoToLabel);
    putI16(p + 18, m.sResult);
    std::memcpy(p + 20, m.sIconIDRes, sizeof m.sIconIDRes);
    std::memcpy(p + 29, m.cRemarks, sizeof m.cRemarks);
    std::memcpy(p + kMenuWorkOffset, m.work.data(), kMenuWorkSize);
}

std::optional<MenuFile> decodeMenuFile(std::span<const std::uint8_t> bytes, std::string& error) {
    // The count can be read once its 4 bytes are known to be there.
    if (bytes.size() < kMenuCountSize) {
        error =
            "menu file of " + std::to_string(bytes.size()) + " bytes is shorter than its 4-byte line count";
        return std::nullopt;
    }
    const std::int64_t count = task::getI32(bytes.data());
    // Whole records that fit, a partial one at the end not counted: 260 bytes leave 256 after the
    // count, which is 3 records of 82 and 10 bytes over.
    const std::size_t available = (bytes.size() - kMenuCountSize) / kMenuRecordSize;
    // Negative counts go first, since the cast to unsigned below would turn them into huge ones.
    if (count < 0) {
        error = "menu file: negative line count " + std::to_string(count);
        return std::nullopt;
    }
    // Tested before the reserve, so a wrong count cannot ask for a huge block of memory, and the
    // subspans in the loop stay inside the bytes.
    if (static_cast<std::uint64_t>(count) > available) {
        error = "menu file: the count promises " + std::to_string(count) + " lines but the file holds " +
                std::to_string(available) + " (" + std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    MenuFile menu;
    menu.lines.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        menu.lines.push_back(
            decodeMenuRecord(bytes.subspan(kMenuCountSize + i * kMenuRecordSize).first<kMenuRecordSize>()));
    // What follows the promised records is kept, whole records included: 260 bytes with a count of
    // 2 end at 168, and the other 92 become the trailer.
    const std::size_t end = kMenuCountSize + static_cast<std::size_t>(count) * kMenuRecordSize;
    menu.trailer.assign(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
    return menu;
}

std::vector<std::uint8_t> encodeMenuFile(const MenuFile& menu) {
    std::vector<std::uint8_t> out(kMenuCountSize + menu.lines.size() * kMenuRecordSize);
    // The count comes from the lines present, so adding or removing lines needs no other
    // bookkeeping.
    task::putU32(out.data(), static_cast<std::uint32_t>(menu.lines.size()));
    for (std::size_t i = 0; i < menu.lines.size(); ++i)
        encodeMenuRecord(menu.lines[i], std::span<std::uint8_t>(out)
                                            .subspan(kMenuCountSize + i * kMenuRecordSize)
                                            .first<kMenuRecordSize>());
    out.insert(out.end(), menu.trailer.begin(), menu.trailer.end());
    return out;
}

std::optional<MenuFile> readMenuFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the menu file";
        return std::nullopt;
    }
    // Stream buffer iterators take the bytes as they are; formatted reading would skip those that
    // look like white space.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot read the menu file";
        return std::nullopt;
    }
    auto menu = decodeMenuFile(bytes, error);
    // decodeMenuFile knows no file name, so the path is put before its message here.
    if (!menu) error = path + ": " + error;
    return menu;
}

bool menuLineApplies(const _MenuStruct& line,
                     std::span<const std::int16_t, kMenuConditionVariables> variables) {
    if (line.sCheckVar < 0) return true;
    // Keeps the index below inside the span, even for a line that no check has seen.
    if (line.sCheckVar >= kMenuConditionVariables) return false;
    const std::int16_t v = variables[static_cast<std::size_t>(line.sCheckVar)];
    // Both ends belong to the range, so 5..5 holds for the value 5 alone, and a minimum above the
    // maximum holds for none.
    return v >= line.sInRangeMin && v <= line.sInRangeMax;
}

std::vector<std::string> checkMenuRanges(const MenuFile& menu) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < menu.lines.size(); ++i) addRangeProblems(i, menu.lines[i], problems);
    return problems;
}

// Messages come in two passes: first those about single lines and their targets, in line order,
// then those about menus without an end.
std::vector<std::string> checkMenu(const MenuFile& menu) {
    std::vector<std::string> problems;
    const auto& lines = menu.lines;
    const auto n = static_cast<std::int64_t>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const _MenuStruct& m = lines[i];
        const char* kind = menuKindName(m.sCmndOpcode);
        if (!kind) problems.push_back(lineName(i) + ": unknown line kind " + std::to_string(m.sCmndOpcode));
        addRangeProblems(i, m, problems);
        // A line without a condition ignores its range, so an empty range there is no problem.
        if (m.sCheckVar >= 0 && m.sInRangeMin > m.sInRangeMax)
            problems.push_back(lineName(i) + ": empty range " + std::to_string(m.sInRangeMin) + ".." +
                               std::to_string(m.sInRangeMax) + ": the line never applies");
        // From here on the kind is one of three that menuKindName knows, so kind is not nullptr in
        // the message below.
        const bool targets =
            m.sCmndOpcode == MENU_BATCH || m.sCmndOpcode == MENU_OPEN || m.sCmndOpcode == MENU_GOTO;
        if (!targets) continue;
        // This must come before the target is used as an index; the continue skips the checks that
        // look at the target line. In a file of 10 lines the valid targets are 0 to 9.
        if (m.sGoToLabel < 0 || m.sGoToLabel >= n) {
            problems.push_back(lineName(i) + ": " + kind + " target line " + std::to_string(m.sGoToLabel) +
                               " is outside the file (" + std::to_string(n) + " lines)");
            continue;
        }
        const auto target = static_cast<std::size_t>(m.sGoToLabel);
        if (m.sCmndOpcode == MENU_OPEN && lines[target].sCmndOpcode != MENU_HEADER)
            problems.push_back(lineName(i) + ": open names line " + std::to_string(target) +
                               ", which is no menu header");
        if (m.sCmndOpcode == MENU_BATCH) {
            bool ended = false;
            // The search includes the target itself, so a batch that starts on an end-batch line
            // is empty but complete.
            for (std::size_t j = target; j < lines.size() && !ended; ++j)
                ended = lines[j].sCmndOpcode == MENU_END_BATCH;
            if (!ended)
                problems.push_back(lineName(i) + ": the batch from line " + std::to_string(target) +
                                   " has no end-batch line after it");
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].sCmndOpcode != MENU_HEADER) continue;
        // The scan also stops at the next header, so an end-menu line belonging to a later menu
        // does not count for this one.
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j].sCmndOpcode != MENU_END && lines[j].sCmndOpcode != MENU_HEADER)
            ++j;
        // The comparison with the size stands first because j may be one past the last line.
        if (j == lines.size() || lines[j].sCmndOpcode != MENU_END)
            problems.push_back(lineName(i) + ": the menu has no end-menu line");
    }
    return problems;
}

}  // namespace runtime
