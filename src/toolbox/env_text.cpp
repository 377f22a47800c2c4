/*
 * Turns an environment file's records into lines of text and back, and checks the record order
 * that the runtime depends on. Two tables tie attribute names to fixed-width character fields, and
 * one pair of templates writes and reads both kinds of record through them. Going out, a record's
 * first byte selects the line's form; coming in, the line's first word selects the encoder. Both
 * directions measure against a freshly constructed record, so an attribute left out of a line
 * stands for its fresh value. The check looks only at type bytes and changes nothing.
 */
#include "toolbox/env_text.h"

#include <functional>

#include "toolbox/text_syntax.h"

namespace toolbox {

namespace {

using task::_EnvGeneral;
using task::_EnvPrinters;
using task::EnvRecord;

// The span that field returns points into the record it is given, so it can be read or written
// through but must not outlive that record.
template <class R>
struct TextMember {
    const char* name;
    std::function<std::span<char>(R&)> field;
};

// N is deduced from the array, so fields of different widths share one table type and the width
// always matches the declaration. The lambda keeps the member pointer by value and can outlive
// this call.
template <class R, std::size_t N>
TextMember<R> member(const char* name, std::array<char, N> R::*m) {
    return {name, [m](R& r) { return std::span<char>((r.*m).data(), N); }};
}

// Built on the first call and kept. The order here is the order in which attributes are written,
// and the names are what readMembers accepts, so renaming one changes the text format.
const std::vector<TextMember<_EnvGeneral>>& generalMembers() {
    static const std::vector<TextMember<_EnvGeneral>> m = {
        member("code", &_EnvGeneral::cSysCodename), member("users", &_EnvGeneral::cUsers),
        member("language", &_EnvGeneral::cLanguage), member("description", &_EnvGeneral::cDescr),
        member("tail", &_EnvGeneral::cTail)};
    return m;
}

const std::vector<TextMember<_EnvPrinters>>& printerMembers() {
    static const std::vector<TextMember<_EnvPrinters>> m = {
        member("number", &_EnvPrinters::APNumber), member("type", &_EnvPrinters::APType),
        member("detail", &_EnvPrinters::APDetFil), member("program", &_EnvPrinters::APComFil),
        member("tmp", &_EnvPrinters::APTmpRec),    member("multi", &_EnvPrinters::APMltLng),
        member("tail", &_EnvPrinters::cTail)};
    return m;
}

// Members that differ from the record a fresh statement starts from.
template <class R>
std::string writeMembers(R r, const std::vector<TextMember<R>>& members) {
    // Must be built the same way as the record in readMembers: an attribute skipped here is
    // restored there only because both start from the same R.
    R fresh;
    std::string out;
    for (const TextMember<R>& m : members) {
        const std::span<char> mine = m.field(r);
        const std::span<char> theirs = m.field(fresh);
        // Compares the full width, padding included, so a field that was blanked where the fresh
        // record has a value is still written.
        if (std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end())) continue;
        const std::string text = trimPadded(mine, ' ');
        out += std::string(" ") + m.name + "=" + (isIdentifier(text) ? text : quoteBytes(text));
    }
    return out;
}

// Attributes begin at token 1, after the keyword. An unknown name is an error that lists the
// accepted ones, so a misspelt attribute cannot silently leave its field at the fresh value.
template <class R>
R readMembers(const SourceLine& l, const std::vector<TextMember<R>>& members, const char* keyword) {
    R r;
    for (const Attribute& a : parseAttributes(l, 1)) {
        bool known = false;
        for (const TextMember<R>& m : members)
            if (a.name == m.name) {
                // The span carries the field's width to fillPadded, and the line number and
                // attribute name go along for its error message.
                fillPadded(m.field(r), a.value.text, ' ', l.number, a.name);
                known = true;
            }
        if (!known) {
            std::string names;
            for (const TextMember<R>& m : members) names += (names.empty() ? "" : ", ") + std::string(m.name);
            throw TextError(l.number,
                            "unknown attribute '" + a.name + "' of " + keyword + " (" + names + ")");
        }
    }
    return r;
}

// A view of the record's bytes as characters, with no copy; the record must stay alive while it is
// used.
std::span<const char> chars(const EnvRecord& r) {
    return {reinterpret_cast<const char*>(r.data()), r.size()};
}

}  // namespace

std::string disassembleEnvironment(const task::EnvironmentFile& file) {
    std::string out = "# Environment file of " + std::to_string(file.records.size()) +
                      " records: the general record, then printers (type 7).\n";
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        const EnvRecord& r = file.records[i];
        if (r[0] == static_cast<std::uint8_t>(task::kEnvGeneralType)) {
            out += "general" + writeMembers(task::decodeEnvGeneral(r), generalMembers()) + "\n";
        } else if (r[0] == static_cast<std::uint8_t>(task::kEnvPrinterType)) {
            out += "printer" + writeMembers(task::decodeEnvPrinter(r), printerMembers()) + "\n";
        } else {
            // A record of neither known type keeps its content as one quoted string. The number
            // after it is its index, counted from 0 as in checkEnvironment's messages.
            out += "record " + quoteBytes(trimPadded(chars(r), ' ')) + "   # " + std::to_string(i) + "\n";
        }
    }
    return out;
}

task::EnvironmentFile assembleEnvironment(std::string_view text) {
    task::EnvironmentFile file;
    for (const SourceLine& l : tokenize(text)) {
        // Relies on tokenize returning no line without tokens.
        const Token& head = l.tokens[0];
        EnvRecord r;
        // Blanks the whole record first, so a byte that an encoder leaves alone is a space and not
        // an undefined value.
        r.fill(' ');
        if (head.kind == Token::Word && head.text == "general") {
            task::encodeEnvGeneral(readMembers(l, generalMembers(), "general"), r);
        } else if (head.kind == Token::Word && head.text == "printer") {
            task::encodeEnvPrinter(readMembers(l, printerMembers(), "printer"), r);
        } else if (head.kind == Token::Word && head.text == "record") {
            // The size is tested first because tokens[1] exists only when there are two.
            if (l.tokens.size() != 2 || l.tokens[1].kind != Token::String)
                throw TextError(l.number, "record is followed by the record's 76 bytes in quotes");
            fillPadded(std::span<char>(reinterpret_cast<char*>(r.data()), r.size()), l.tokens[1].text, ' ',
                       l.number, "record");
        } else {
            throw TextError(l.number, "a line is general, printer or record");
        }
        file.records.push_back(r);
    }
    return file;
}

std::vector<std::string> checkEnvironment(const task::EnvironmentFile& file) {
    std::vector<std::string> problems;
    // Returns at once because the checks below read record 0.
    if (file.records.empty()) return {"the file has no records: the runtime needs the general record 0"};
    // Unsigned, so that a byte of 128 or more counts as above "7" and not as a negative number.
    const auto type = [&](std::size_t i) { return static_cast<unsigned char>(file.records[i][0]); };
    if (type(0) == static_cast<unsigned char>(task::kEnvPrinterType))
        problems.push_back(
            "record 0 is a printer record: the runtime reads record 0 as the general record, "
            "and the printer list never offers it");
    else if (type(0) != static_cast<unsigned char>(task::kEnvGeneralType))
        problems.push_back(
            "record 0 is not the general record (type \"1\"): the runtime reads its code, "
            "users and language from it");
    // The printer list stops at the first record of type NUL or above "7".
    std::size_t stop = 0;
    // With types "1", "7", NUL, "7" the loop leaves stop at 2, and record 3 is then reported. When
    // nothing ends the list, stop equals the record count and the next loop does not run.
    while (stop < file.records.size() && type(stop) != 0 &&
           type(stop) <= static_cast<unsigned char>(task::kEnvPrinterType))
        ++stop;
    for (std::size_t i = stop + 1; i < file.records.size(); ++i)
        if (type(i) == static_cast<unsigned char>(task::kEnvPrinterType))
            problems.push_back("record " + std::to_string(i) + " is a printer record after record " +
                               std::to_string(stop) + ", which ends the printer list: it is never offered");
    return problems;
}

}  // namespace toolbox
