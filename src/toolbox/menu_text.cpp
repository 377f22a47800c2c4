/*
 * Converts a menu file between its records and editable text, one record to a line. Disassembly
 * first collects the lines that jumps point at, then prints each record with labels on those
 * targets and only the attributes whose values differ from the usual ones. Assembly goes over the
 * tokenized source twice: the first pass gives each label the index of the record after it, the
 * second builds the records and resolves jumps, so a goto may name a label further down. Both
 * passes must agree on which source lines produce a record, or the labels would point at the wrong
 * ones.
 */
#include "toolbox/menu_text.h"

#include <cctype>
#include <map>
#include <set>

#include "toolbox/text_syntax.h"

namespace toolbox {

namespace {

using runtime::_MenuStruct;

// Decides where sGoToLabel is read as a line index and so shown as a label. In a line of another
// kind the same field is printed as a plain number.
bool usesTarget(std::int16_t kind) {
    return kind == runtime::MENU_BATCH || kind == runtime::MENU_OPEN || kind == runtime::MENU_GOTO;
}

std::string text(const char* field, std::size_t size) {
    return quoteBytes(trimPadded({field, size}, ' '));
}

// The bounds passed to parseInteger are those of a 16-bit integer, so the cast loses nothing.
std::int16_t parseShort(const std::string& s, int line, const char* what) {
    return static_cast<std::int16_t>(parseInteger(s, -32768, 32767, line, what));
}

// V<n>, or a bare number.
std::int16_t parseVariable(const std::string& s, int line, const char* what) {
    // V3 and 3 both give 3; the letter is only there for the reader.
    if (!s.empty() && (s[0] == 'V' || s[0] == 'v')) return parseShort(s.substr(1), line, what);
    return parseShort(s, line, what);
}

// Splits at the first "..", which leaves minus signs alone: -5..-1 gives -5 and -1. The bounds are
// stored as written, without being compared, so a range that disassembly prints reads back
// unchanged.
void parseRange(const std::string& s, _MenuStruct& m, int line) {
    const std::size_t dots = s.find("..");
    if (dots == std::string::npos) throw TextError(line, "a range is written MIN..MAX, e.g. 1..5");
    m.sInRangeMin = parseShort(s.substr(0, dots), line, "range minimum");
    m.sInRangeMax = parseShort(s.substr(dots + 2), line, "range maximum");
}

}  // namespace

std::string disassembleMenu(const runtime::MenuFile& menu) {
    const auto& lines = menu.lines;
    std::set<std::size_t> targets;
    // Only targets inside the file get a label, because there must be a line to carry it. In a
    // menu of 3 lines, goto 2 becomes L2 and goto 3 stays a number.
    for (const _MenuStruct& m : lines)
        if (usesTarget(m.sCmndOpcode) && m.sGoToLabel >= 0 &&
            static_cast<std::size_t>(m.sGoToLabel) < lines.size())
            targets.insert(static_cast<std::size_t>(m.sGoToLabel));

    std::string out = "# Menu file of " + std::to_string(lines.size()) +
                      " lines; \"zephon menu asm\" turns this text back into the file.\n";
    const _MenuStruct blank;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const _MenuStruct& m = lines[i];
        std::string row = targets.count(i) ? "L" + std::to_string(i) + ":" : "";
        // Labels exist only for indexes that fit sGoToLabel, so the longest is L32767:, which is
        // exactly 7 characters and is not cut.
        row.resize(7, ' ');
        // A kind without a name is printed as its number, which assembleMenu accepts in the same
        // place.
        const char* kind = runtime::menuKindName(m.sCmndOpcode);
        std::string head = kind ? kind : std::to_string(m.sCmndOpcode);
        head.resize(10, ' ');
        row += head;
        std::string attrs;
        const auto add = [&attrs](const std::string& a) { attrs += (attrs.empty() ? "" : " ") + a; };
        if (!trimPadded(m.cParameter, ' ').empty()) add("param=" + text(m.cParameter, sizeof m.cParameter));
        if (!trimPadded(m.cRemarks, ' ').empty()) add("text=" + text(m.cRemarks, sizeof m.cRemarks));
        // A check variable of 0 or more is written together with its range, as in if=V3:1..5, even
        // when the range is 0..0.
        if (m.sCheckVar >= 0) {
            add("if=V" + std::to_string(m.sCheckVar) + ":" + std::to_string(m.sInRangeMin) + ".." +
                std::to_string(m.sInRangeMax));
        } else {
            // Without a check variable the two parts are written separately, so unusual values
            // survive the round trip: a variable of -2 becomes check=-2, while -1 means none and
            // is left out.
            if (m.sCheckVar != -1) add("check=" + std::to_string(m.sCheckVar));
            if (m.sInRangeMin != 0 || m.sInRangeMax != 0)
                add("range=" + std::to_string(m.sInRangeMin) + ".." + std::to_string(m.sInRangeMax));
        }
        if (m.sGoToLabel != -1) {
            // A target without a label falls through to the plain number. A negative one turns
            // into a huge index in the cast, which the set cannot contain.
            if (usesTarget(m.sCmndOpcode) && targets.count(static_cast<std::size_t>(m.sGoToLabel)) &&
                m.sGoToLabel >= 0)
                add("goto=L" + std::to_string(m.sGoToLabel));
            else
                add("goto=" + std::to_string(m.sGoToLabel));
        }
        if (m.sResult >= 0)
            add("result=V" + std::to_string(m.sResult));
        else if (m.sResult != -1)
            add("result=" + std::to_string(m.sResult));
        if (!trimPadded(m.sIconIDRes, ' ').empty()) add("icon=" + text(m.sIconIDRes, sizeof m.sIconIDRes));
        // Compared with a fresh record, not with zeros, because the assembler starts from a fresh
        // record when work= is missing.
        if (m.work != blank.work) add("work=" + toHex(m.work));
        // A record without attributes still ends in the padding of the kind column, which is
        // stripped before the row is written.
        row += attrs;
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out += row + "\n";
    }
    if (!menu.trailer.empty()) out += "trailer hex=" + toHex(menu.trailer) + "\n";
    return out;
}

// Reads tokens[0] of each line unchecked, so tokenize must not return a line without tokens.
runtime::MenuFile assembleMenu(std::string_view source) {
    const std::vector<SourceLine> lines = tokenize(source);
    // Pass 1: labels and the line numbers they name.
    std::map<std::string, std::size_t> labels;
    // Index that the next record will get in menu.lines.
    std::size_t count = 0;
    for (const SourceLine& l : lines) {
        std::size_t first = 0;
        const std::string label = labelDefinition(l.tokens[0]);
        if (!label.empty()) {
            if (labels.count(label)) throw TextError(l.number, "label " + label + " is defined twice");
            // The label takes the index of the next record, whatever its own name says: L2 in
            // front of the sixth record means 5. Lines can therefore be inserted without renaming
            // labels. A label alone on its line names the record below it.
            labels[label] = count;
            first = 1;
        }
        // Mirrors the second pass: a bare label and the trailer add no record and must not be
        // counted.
        if (first < l.tokens.size() && l.tokens[first].text != "trailer") ++count;
    }

    runtime::MenuFile menu;
    bool trailerSeen = false;
    for (const SourceLine& l : lines) {
        std::size_t first = labelDefinition(l.tokens[0]).empty() ? 0 : 1;
        if (first >= l.tokens.size()) continue;
        const Token& head = l.tokens[first];
        if (head.kind != Token::Word)
            throw TextError(l.number, "a line starts with its kind, e.g. task or menu");
        if (trailerSeen) throw TextError(l.number, "nothing may follow the trailer");
        const std::vector<Attribute> attrs = parseAttributes(l, first + 1);
        if (head.text == "trailer") {
            for (const Attribute& a : attrs) {
                if (a.name != "hex") throw TextError(l.number, "a trailer has only hex=");
                menu.trailer = fromHex(a.value.text, l.number, "trailer");
            }
            trailerSeen = true;
            continue;
        }
        _MenuStruct m;
        bool known = false;
        // Names come from menuKindName, as in disassembly, and numbers without a name are skipped.
        // A kind named there with a number above 10 needs this bound raised, or its disassembled
        // line is refused.
        for (std::int16_t k = 0; k <= 10 && !known; ++k)
            if (const char* name = runtime::menuKindName(k); name && head.text == name) {
                m.sCmndOpcode = k;
                known = true;
            }
        if (!known) {
            if (head.text.empty() ||
                !(isdigit(static_cast<unsigned char>(head.text[0])) || head.text[0] == '-'))
                throw TextError(
                    l.number,
                    "unknown line kind '" + head.text +
                        "' (command, menu, end-menu, task, batch, password, open, end-batch, goto)");
            m.sCmndOpcode = parseShort(head.text, l.number, "line kind");
        }
        // Attributes apply in the order written and a later one overwrites an earlier one. This
        // matters for if, which sets the same fields as check and range together.
        for (const Attribute& a : attrs) {
            const std::string& v = a.value.text;
            if (a.name == "param")
                fillPadded(m.cParameter, a.value.text, ' ', l.number, "param");
            else if (a.name == "text")
                fillPadded(m.cRemarks, a.value.text, ' ', l.number, "text");
            else if (a.name == "icon")
                fillPadded(m.sIconIDRes, a.value.text, ' ', l.number, "icon");
            else if (a.name == "if") {
                // For V3:1..5 the part before the colon gives variable 3 and the rest gives the
                // range 1 to 5.
                const std::size_t colon = v.find(':');
                if (colon == std::string::npos)
                    throw TextError(l.number, "a condition is written V<n>:MIN..MAX, e.g. V3:1..5");
                m.sCheckVar = parseVariable(v.substr(0, colon), l.number, "condition variable");
                parseRange(v.substr(colon + 1), m, l.number);
            } else if (a.name == "check")
                m.sCheckVar = parseShort(v, l.number, "check");
            else if (a.name == "range")
                parseRange(v, m, l.number);
            else if (a.name == "result")
                m.sResult = parseVariable(v, l.number, "result variable");
            else if (a.name == "goto") {
                // An identifier must be a defined label. Anything else is read as a line number
                // and is not compared with the number of lines, so a target outside the file can
                // be kept.
                if (a.value.kind == Token::Word && isIdentifier(v)) {
                    const auto it = labels.find(v);
                    if (it == labels.end()) throw TextError(l.number, "no line is labelled " + v);
                    m.sGoToLabel = static_cast<std::int16_t>(it->second);
                } else {
                    m.sGoToLabel = parseShort(v, l.number, "goto");
                }
            } else if (a.name == "work") {
                const std::vector<std::uint8_t> work = fromHex(v, l.number, "work");
                // The size must match exactly, since the copy below fills a fixed-size member.
                if (work.size() != m.work.size())
                    throw TextError(l.number,
                                    "work is " + std::to_string(m.work.size()) + " bytes of hexadecimal");
                std::copy(work.begin(), work.end(), m.work.begin());
            } else {
                throw TextError(l.number, "unknown attribute '" + a.name +
                                              "' (param, text, icon, if, check, range, goto, result, work)");
            }
        }
        if (menu.lines.size() >= 0x7FFFFFFF) throw TextError(l.number, "too many lines");
        menu.lines.push_back(m);
    }
    return menu;
}

}  // namespace toolbox
