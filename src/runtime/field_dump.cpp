/*
 * Turns the fields of the loaded task into text lines and lets a script compare one field's text.
 * writeFieldDump makes the lines, fieldDumpText collects them in a string, and writeFieldDumpText
 * puts such a string into a file or on standard output, so a dump can be taken while the task is
 * loaded and written later. The dump and expect-field both get their text from fieldDisplayText
 * and so agree on it. The data lies in the task module's global tables, where a vector's current
 * element decides which value is read.
 */
#include "runtime/field_dump.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "pm/backend/script_driver.h"
#include "pm/gpi/cp862.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"

namespace runtime {

namespace {

// The caller passes an unsigned char so that bytes from 0x80 up compare as greater than 0x7E and
// not as negative numbers. Names and type letters set blankAsHex to stay one word; quoted texts
// keep their blanks.
void appendEscaped(std::string& out, unsigned char c, bool blankAsHex) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E || (blankAsHex && c == ' ')) {
        out += "\\x";
        // The high four bits give the first digit and the low four the second: byte 0x9A becomes
        // \x9A.
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    } else {
        out += static_cast<char>(c);
    }
}

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) appendEscaped(out, static_cast<unsigned char>(*p), false);
    return out + '"';
}

std::string fieldName(const task::_FldStruct& fld) {
    // The name fills a fixed-size array and may have no closing zero byte, so its length is found
    // from the back; a blank name comes out empty.
    std::size_t n = sizeof fld.cDescription;
    while (n > 0 && (fld.cDescription[n - 1] == ' ' || fld.cDescription[n - 1] == '\0')) --n;
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        appendEscaped(out, static_cast<unsigned char>(fld.cDescription[i]), true);
    return out;
}

std::string typeLetter(const task::_FldStruct& fld) {
    std::string out;
    appendEscaped(out, static_cast<unsigned char>(fld.Format.cType), true);
    return out;
}

// A field named by its number or by its name (trailing blanks cut); -1 when none is.
short findField(const std::string& given) {
    // With no task loaded the count is 0, so neither search below touches pFldStruct.
    const int count = fieldCount();
    int number = -1;
    const auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), number);
    // The text counts as a number when it is one to its last character: "12" is field 12, while
    // "12AB", or a number too large for an int, is looked up as a name.
    if (ec == std::errc() && end == given.data() + given.size())
        return number >= 0 && number < count ? number : -1;
    for (int i = 0; i < count; ++i) {
        const task::_FldStruct& fld = task::pFldStruct[i];
        std::string_view name(fld.cDescription, sizeof fld.cDescription);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
        // Case matters, and of two fields with the same name the lower number wins.
        if (name == given) return static_cast<short>(i);
    }
    return -1;
}

pm::StepResult dumpFieldsCommand(const pm::ScriptStep& step) {
    if (step.args.size() != 1) return pm::StepResult::fail("expected: dump-fields FILE");
    std::string error;
    if (!writeFieldDumpFile(step.args[0], &error)) return pm::StepResult::fail(error);
    return pm::StepResult::done();
}

pm::StepResult expectFieldCommand(const pm::ScriptStep& step) {
    if (step.args.size() != 2) return pm::StepResult::fail("expected: expect-field FIELD \"display text\"");
    const short field = findField(step.args[0]);
    if (field < 0) return pm::StepResult::fail("the task has no field " + step.args[0]);
    // The script is UTF-8; the program's text is code page 862.
    const std::string wanted = pm::utf8ToCp862(step.args[1], '\0');
    // The zero byte asked for as replacement marks each character that had no counterpart, so one
    // search finds them.
    if (wanted.find('\0') != std::string::npos)
        return pm::StepResult::fail("the text has a character code page 862 lacks");
    const std::string have = fieldDisplayText(field);
    // The comparison is exact, leading blanks included: a field showing "    42" does not match
    // "42". The UTF-8 form joins the message when conversion changes the text, as it does for
    // Hebrew letters.
    if (have != wanted)
        return pm::StepResult::fail(
            "field " + std::to_string(field) + " shows " + quoted(have.c_str()) +
            (have == pm::cp862ToUtf8(have) ? "" : " (" + pm::cp862ToUtf8(have) + ")"));
    return pm::StepResult::done();
}

}  // namespace

int fieldCount() {
    return task::pFldStruct ? task::tableCount(task::SLOT_FIELDS) : 0;
}

// The number is used as an index as it stands, so callers keep it below fieldCount().
std::string fieldDisplayText(short field) {
    // The extra byte leaves room for a closing zero, and the returned string ends at the first
    // zero byte.
    std::vector<char> text(values::displayTextCapacity(task::pFldStruct[field].Format) + 1, '\0');
    values::TransField(text.data(), field, values::TRANS_FIELD_TO_TEXT, text.size());
    return text.data();
}

void writeFieldDump(std::ostream& out) {
    const int count = fieldCount();
    for (int i = 0; i < count; ++i) {
        const task::_FldStruct& fld = task::pFldStruct[i];
        const auto field = static_cast<short>(i);
        const std::string head = "field " + std::to_string(i) + " " + fieldName(fld);
        if (!task::isVector(fld)) {
            out << head << " " << typeLetter(fld) << " " << quoted(fieldDisplayText(field).c_str()) << "\n";
            continue;
        }
        // The header comes from the task's own writes: never walk past the capacity.
        const std::uint16_t used = task::vectorCount(field);
        // The count in the line stays the task's own: with 5 in use and a capacity of 3, the lines
        // are [0/5], [1/5] and [2/5].
        const std::uint16_t shown = std::min<std::uint16_t>(used, fld.sRepFactor);
        if (shown == 0) {
            out << head << "[] " << typeLetter(fld) << "\n";
            continue;
        }
        // fieldDisplayText reads the current element, so the loop moves the task's own index. It
        // is put back afterwards, or the task would go on with the last element dumped.
        const std::uint16_t current = task::vectorCurrent(field);
        for (std::uint16_t e = 0; e < shown; ++e) {
            task::setVectorCurrent(field, e);
            out << head << "[" << e << "/" << used << "] " << typeLetter(fld) << " "
                << quoted(fieldDisplayText(field).c_str()) << "\n";
        }
        task::setVectorCurrent(field, current);
    }
    out << "flags ";
    for (std::int16_t f : task::Metagim) out << task::flagStateChar(f);
    out << "\n";
}

std::string fieldDumpText() {
    std::ostringstream out;
    writeFieldDump(out);
    return out.str();
}

bool writeFieldDumpFile(const std::string& path, std::string* error) {
    return writeFieldDumpText(path, fieldDumpText(), error);
}

bool writeFieldDumpText(const std::string& path, const std::string& text, std::string* error) {
    // Standard output is written where it stands: reopening it would truncate a file it is
    // redirected to, under the feet of what was written before.
    if (path == "-" || path == "/dev/stdout") {
        std::cout << text;
        std::cout.flush();
        if (std::cout) return true;
        if (error) *error = "cannot write the field dump to standard output";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out << text;
        // Flushing before the test below brings out write errors, such as a full disk, that
        // buffering would hide until the stream closes.
        out.flush();
    }
    if (!out) {
        if (error) *error = "cannot write the field dump to " + path;
        return false;
    }
    return true;
}

void registerRuntimeScriptCommands() {
    pm::registerScriptCommand("dump-fields", dumpFieldsCommand);
    pm::registerScriptCommand("expect-field", expectFieldCommand);
}

}  // namespace runtime
