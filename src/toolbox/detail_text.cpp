/*
 * Converts a printer detail file to editable text and back. Disassembly writes one line per
 * record, "esc" for the records in the escape range and "record" for the others, with the blank
 * padding trimmed. Assembly starts each record as blanks and fills in what its line gives. A
 * record's index is never read from the text: it is the line's position among the records, so both
 * directions use the same index test to decide which form belongs where. Input that breaks the
 * syntax ends assembly with a TextError carrying the line number.
 */
#include "toolbox/detail_text.h"

#include <algorithm>

#include "toolbox/text_syntax.h"

namespace toolbox {

namespace {

using print::DetailRecord;
using print::kDetailRecordSize;
using print::kEscapeHexOffset;
using print::kEscapeHexSize;
using print::kEscapeMaxBytes;
using print::kEscapeSequences;
using print::kFirstEscapeRecord;

// An escape record is three adjacent areas: the label before kEscapeHexOffset, the hexadecimal
// digits, then the tail from here to the end of the record.
constexpr std::size_t kTailOffset = kEscapeHexOffset + kEscapeHexSize;  // 70

// The upper bound is exclusive: records 3 to 22 qualify, and record 23 is plain again.
bool isEscapeRecord(std::size_t index) {
    return index >= kFirstEscapeRecord && index < kFirstEscapeRecord + kEscapeSequences;
}

std::span<const char> chars(const DetailRecord& r, std::size_t from, std::size_t n) {
    return {reinterpret_cast<const char*>(r.data()) + from, n};
}

// A writable view into the record itself, so filling it changes the record; it must not outlive r.
std::span<char> chars(DetailRecord& r, std::size_t from, std::size_t n) {
    return {reinterpret_cast<char*>(r.data()) + from, n};
}

// An empty string passes, so callers that care test for it themselves; lower-case digits and an
// odd count such as "A1B" fail.
bool isCleanHex(const std::string& s) {
    return s.size() % 2 == 0 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace

std::string disassembleDetail(const print::PrinterDetailFile& file) {
    std::string out = "# Printer detail file of " + std::to_string(file.records.size()) +
                      " records; records 3-22 hold escape sequences 0-19 in hexadecimal.\n";
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        const DetailRecord& r = file.records[i];
        if (!isEscapeRecord(i)) {
            // The index goes into a trailing note for the reader only; assembly counts the records
            // itself.
            out += "record " + quoteBytes(trimPadded(chars(r, 0, kDetailRecordSize), ' ')) + "   # " +
                   std::to_string(i) + "\n";
            continue;
        }
        std::string row = "esc " + std::to_string(i - kFirstEscapeRecord);
        // Pads to seven columns, so "esc 5" and "esc 12" both leave a blank before hex= and the
        // values line up.
        row.resize(7, ' ');
        const std::string hex = trimPadded(chars(r, kEscapeHexOffset, kEscapeHexSize), ' ');
        // Three forms: clean digits go bare, a blank area becomes an explicit pair of quotes, and
        // anything else is quoted, which assembly accepts without its digit check.
        row += "hex=" + (isCleanHex(hex) ? (hex.empty() ? std::string("\"\"") : hex) : quoteBytes(hex));
        const std::string label = trimPadded(chars(r, 0, kEscapeHexOffset), ' ');
        if (!label.empty()) row += " label=" + quoteBytes(label);
        const std::string tail = trimPadded(chars(r, kTailOffset, kDetailRecordSize - kTailOffset), ' ');
        if (!tail.empty()) row += " tail=" + quoteBytes(tail);
        // Decodes the whole stored area rather than the trimmed text, to show the resulting bytes
        // as a note.
        const std::vector<std::uint8_t> seq =
            print::ZepGetEsc(std::span<const std::uint8_t>(r).subspan(kEscapeHexOffset, kEscapeHexSize));
        if (!seq.empty()) row += "   # " + quoteBytes(seq);
        out += row + "\n";
    }
    return out;
}

print::PrinterDetailFile assembleDetail(std::string_view text) {
    print::PrinterDetailFile file;
    for (const SourceLine& l : tokenize(text)) {
        // Records already stored give the index of this one, so inserting or removing a line
        // shifts every later record.
        const std::size_t index = file.records.size();
        const Token& head = l.tokens[0];
        DetailRecord r;
        // Blanks are the padding, so an attribute left out of an esc line leaves its area blank.
        r.fill(' ');
        if (head.kind == Token::Word && head.text == "record") {
            if (l.tokens.size() != 2 || l.tokens[1].kind != Token::String)
                throw TextError(l.number, "record is followed by the record's text in quotes");
            // Refuses the plain form in the escape range; at index 5 the message asks for esc 2.
            if (isEscapeRecord(index))
                throw TextError(l.number, "record " + std::to_string(index) + " holds escape sequence " +
                                              std::to_string(index - kFirstEscapeRecord) +
                                              ": write it as esc " +
                                              std::to_string(index - kFirstEscapeRecord));
            fillPadded(chars(r, 0, kDetailRecordSize), l.tokens[1].text, ' ', l.number, "record");
        } else if (head.kind == Token::Word && head.text == "esc") {
            if (l.tokens.size() < 2) throw TextError(l.number, "esc needs the number of its sequence");
            const long long n =
                parseInteger(l.tokens[1].text, 0, kEscapeSequences - 1, l.number, "escape sequence number");
            // The number is redundant and serves as a check: at index 5 only esc 2 is accepted, so
            // a missing or swapped line is reported instead of moving sequences.
            if (!isEscapeRecord(index) || static_cast<std::size_t>(n) != index - kFirstEscapeRecord)
                throw TextError(l.number,
                                "this is record " + std::to_string(index) +
                                    (isEscapeRecord(index)
                                         ? ", the place of esc " + std::to_string(index - kFirstEscapeRecord)
                                         : ", which holds no escape sequence") +
                                    ", not of esc " + std::to_string(n));
            for (const Attribute& a : parseAttributes(l, 2)) {
                if (a.name == "hex") {
                    // Only a bare word is held to clean digits; a quoted value passes as it
                    // stands, though the length limit below still applies.
                    if (a.value.kind == Token::Word && !isCleanHex(a.value.text))
                        throw TextError(
                            l.number,
                            "hex is an even number of digits 0-9 and upper-case A-F (the printer reads any "
                            "other character as 0); quote it to keep it as it stands");
                    // The limit is the printer's: bytes of the escape, two digits each.
                    if (a.value.text.size() > kEscapeHexSize)
                        throw TextError(l.number, "an escape sequence holds at most " +
                                                      std::to_string(kEscapeMaxBytes) + " bytes (" +
                                                      std::to_string(kEscapeHexSize) +
                                                      " hexadecimal digits), not " +
                                                      std::to_string((a.value.text.size() + 1) / 2));
                    fillPadded(chars(r, kEscapeHexOffset, kEscapeHexSize), a.value.text, ' ', l.number,
                               "hex");
                } else if (a.name == "label") {
                    fillPadded(chars(r, 0, kEscapeHexOffset), a.value.text, ' ', l.number, "label");
                } else if (a.name == "tail") {
                    fillPadded(chars(r, kTailOffset, kDetailRecordSize - kTailOffset), a.value.text, ' ',
                               l.number, "tail");
                } else {
                    throw TextError(l.number, "unknown attribute '" + a.name + "' of esc (hex, label, tail)");
                }
            }
        } else {
            throw TextError(l.number, "a line is record \"...\" or esc <n> hex=...");
        }
        file.records.push_back(r);
    }
    return file;
}

}  // namespace toolbox
