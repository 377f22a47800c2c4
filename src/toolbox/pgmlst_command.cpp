/*
 * Implements the command that turns a program list of fixed-length binary records into text and
 * back. runPgmlstCommand reads the arguments and the input; for asm the text goes through
 * assemblePgmLst and encodePgmLst, for dis the bytes go through decodePgmLst and
 * disassemblePgmLst. Both directions use the same member table, so the attribute names they write
 * and accept agree. Problems in the input are thrown as exceptions and become messages and exit
 * codes at the end of the command.
 */
#include "toolbox/pgmlst_command.h"

#include <algorithm>
#include <iostream>
#include <iterator>

#include "toolbox/file_io.h"
#include "toolbox/text_syntax.h"

namespace toolbox {

namespace {

using runtime::_PgmLst;

constexpr const char* kPgmlstHelp =
    "usage: zephon pgmlst asm LIST.txt -o PGMLST\n"
    "       zephon pgmlst dis PGMLST [-o LIST.txt]\n"
    "  The program list pelnar installs, one line per 400-byte record, e.g.\n"
    "    group    title=\"Order entry\"\n"
    "    program  title=\"Orders\" name=C:\\ZEPHON\\RZEPHON.EXE param=ENTRY.TSK dir=C:\\APP\n"
    "    end\n"
    "  Members: title name param dir number pad=zero tail=HEX; \"record kind=C\" for other kinds.\n";

// Ties an attribute name to a field of the record. The span points into the record passed in, so
// writing through it changes that record, and it must not outlive it.
struct TextMember {
    const char* name;
    std::span<char> (*field)(_PgmLst&);
};

// The order here is the order in which attributes are printed. A new entry is read, written,
// padded and counted by padOf without further code, but the help text and the message for unknown
// attributes list the names by hand.
const TextMember kMembers[] = {
    {"title", [](_PgmLst& r) { return std::span<char>(r.Title); }},
    {"name", [](_PgmLst& r) { return std::span<char>(r.Name); }},
    {"param", [](_PgmLst& r) { return std::span<char>(r.Param); }},
    {"dir", [](_PgmLst& r) { return std::span<char>(r.WoDir); }},
};

// Returns null for other kinds. Disassembly then writes a record line; assembly asks only about
// the three kinds that have a keyword.
const char* keywordOf(char id) {
    return id == runtime::kPgmLstGroup     ? "group"
           : id == runtime::kPgmLstProgram ? "program"
           : id == runtime::kPgmLstEnd     ? "end"
                                           : nullptr;
}

// Bare when the tokenizer reads it back as one word, quoted otherwise.
std::string valueText(const std::string& text) {
    // C:\APP stays bare, while Order entry is quoted for its blank. An empty text is quoted too,
    // as are bytes from 0x7f up, whether char is signed or not.
    const bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > ' ' && c < 0x7f && c != '"' && c != '#';
    });
    return bare ? text : quoteBytes(text);
}

// The pad most of the record's padded fields use.
char padOf(_PgmLst r) {
    int zeros = 0, blanks = 0;
    for (const TextMember& m : kMembers) {
        // The last byte of a field shows its pad. A field filled to the end with text votes for
        // neither, and a tie, such as two against two, counts as blanks.
        const std::span<char> f = m.field(r);
        if (f.back() == '\0') ++zeros;
        if (f.back() == ' ') ++blanks;
    }
    return zeros > blanks ? '\0' : ' ';
}

}  // namespace

std::string disassemblePgmLst(const std::vector<_PgmLst>& records) {
    std::string out = "# Program list of " + std::to_string(records.size()) +
                      " records: groups, their programs, the end of the list.\n";
    // Works on a copy because the accessors in kMembers take a record they may change.
    for (_PgmLst r : records) {
        const char* keyword = keywordOf(r.Id);
        out += keyword ? keyword : "record kind=" + formatChar(r.Id);
        // The pad must be known before trimming. Only zero is written out, since the assembler
        // assumes blanks.
        const char pad = padOf(r);
        if (pad == '\0') out += " pad=zero";
        for (const TextMember& m : kMembers)
            if (const std::string text = trimPadded(m.field(r), pad); !text.empty())
                out += std::string(" ") + m.name + "=" + valueText(text);
        // A number of 0 and a tail of zeros are left out, so a fresh _PgmLst must hold zeros there
        // for the text to read back the same.
        if (r.PgmNum != 0) out += " number=" + std::to_string(r.PgmNum);
        if (std::any_of(r.unused.begin(), r.unused.end(), [](std::uint8_t b) { return b != 0; }))
            out += " tail=" + toHex(r.unused);
        out += "\n";
    }
    return out;
}

// Goes over the attributes of a line several times, for kind, then pad, then the rest, because
// they may come in any order while the fields depend on the pad.
std::vector<_PgmLst> assemblePgmLst(std::string_view text) {
    std::vector<_PgmLst> records;
    for (const SourceLine& l : tokenize(text)) {
        const Token& head = l.tokens[0];
        _PgmLst r;
        const std::vector<Attribute> attributes = parseAttributes(l, 1);
        const bool other = head.kind == Token::Word && head.text == "record";
        for (const char id : {runtime::kPgmLstGroup, runtime::kPgmLstProgram, runtime::kPgmLstEnd})
            if (head.kind == Token::Word && head.text == keywordOf(id)) r.Id = id;
        // An Id still at 0 means that no keyword matched.
        if (r.Id == 0 && !other) throw TextError(l.number, "a line is group, program, end or record");
        // Kept apart from r.Id, where a kind of zero could not be told from a missing one.
        bool kindGiven = false;
        for (const Attribute& a : attributes)
            if (a.name == "kind") {
                if (!other) throw TextError(l.number, "only a record line takes kind=");
                r.Id = parseChar(a.value, l.number, "kind");
                kindGiven = true;
            }
        if (other && !kindGiven) throw TextError(l.number, "record needs kind=C, the record kind");
        // Found before any field is filled: in title=A pad=zero the title comes first but must
        // still be padded with zeros.
        char pad = ' ';
        for (const Attribute& a : attributes)
            if (a.name == "pad") {
                if (a.value.text != "zero" && a.value.text != "blank")
                    throw TextError(l.number, "pad is zero or blank");
                pad = a.value.text == "zero" ? '\0' : ' ';
            }
        // Fills each text field with the pad first, so that members the line leaves out are padded
        // the same way as those it gives.
        for (const TextMember& m : kMembers) fillPadded(m.field(r), "", pad, l.number, m.name);
        for (const Attribute& a : attributes) {
            // These two were handled by the loops above and only need to be accepted here.
            bool known = a.name == "pad" || a.name == "kind";
            for (const TextMember& m : kMembers)
                if (a.name == m.name) {
                    fillPadded(m.field(r), a.value.text, pad, l.number, a.name);
                    known = true;
                }
            if (a.name == "number") {
                r.PgmNum = static_cast<std::int16_t>(
                    parseInteger(a.value.text, INT16_MIN, INT16_MAX, l.number, "number"));
                known = true;
            } else if (a.name == "tail") {
                const std::vector<std::uint8_t> tail = fromHex(a.value.text, l.number, "tail");
                // The copy below fills a fixed-size member, so a shorter or longer tail is
                // refused.
                if (tail.size() != r.unused.size())
                    throw TextError(l.number, "tail holds " + std::to_string(r.unused.size()) + " bytes");
                std::copy(tail.begin(), tail.end(), r.unused.begin());
                known = true;
            }
            if (!known)
                throw TextError(l.number, "unknown attribute '" + a.name +
                                              "' (title, name, param, dir, number, pad, tail)");
        }
        records.push_back(r);
    }
    return records;
}

int runPgmlstCommand(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                     std::ostream& err) {
    // Reports a wrong call with the help text on err and gives exit code 2, so callers can return
    // its result directly.
    const auto usage = [&](const std::string& what) {
        err << "zephon pgmlst: " << what << "\n" << kPgmlstHelp;
        return 2;
    };
    std::vector<std::string> positional;
    std::string output;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Takes effect when the loop reaches it, so a wrong option further left is reported first.
        if (words[i] == "--help" || words[i] == "-h") return out << kPgmlstHelp, 0;
        if (words[i] == "-o") {
            // The word after -o is taken as the file name whatever it looks like, even if it
            // starts with a dash.
            if (++i == words.size()) return usage("-o needs a value");
            output = words[i];
        } else if (words[i].size() > 1 && words[i][0] == '-') {
            // A single dash is not an option but counts as a file name; asm reads standard input
            // for it.
            return usage("unknown option " + words[i]);
        } else {
            positional.push_back(words[i]);
        }
    }
    if (positional.size() != 2) return usage("asm or dis, and one file");
    const std::string& sub = positional[0];
    const std::string& path = positional[1];
    try {
        if (sub == "asm") {
            if (output.empty()) return usage("missing -o OUTPUT");
            const std::string text =
                path == "-" ? std::string(std::istreambuf_iterator<char>(in), {}) : readTextFile(path);
            // All records are encoded in memory before the output is touched, so an error in the
            // last line still leaves an existing file as it was.
            std::vector<std::uint8_t> bytes;
            for (const _PgmLst& r : assemblePgmLst(text)) {
                runtime::PgmLstRecord record{};
                runtime::encodePgmLst(r, record);
                bytes.insert(bytes.end(), record.begin(), record.end());
            }
            writeFileAtomically(output, bytes);
            return 0;
        }
        if (sub == "dis") {
            const std::vector<std::uint8_t> bytes = readBinaryFile(path);
            // With records of 400 bytes, a file of 1000 would leave 200 over and is refused; the
            // loop below relies on this to stay inside the buffer. An empty file passes and gives
            // a list without records.
            if (bytes.size() % runtime::kPgmLstRecordLength != 0)
                throw ToolError(path + ": " + std::to_string(bytes.size()) +
                                " bytes are not whole records of " +
                                std::to_string(runtime::kPgmLstRecordLength) + " bytes");
            std::vector<_PgmLst> records;
            for (std::size_t at = 0; at < bytes.size(); at += runtime::kPgmLstRecordLength)
                records.push_back(
                    runtime::decodePgmLst(std::span<const std::uint8_t, runtime::kPgmLstRecordLength>(
                        bytes.data() + at, runtime::kPgmLstRecordLength)));
            const std::string text = disassemblePgmLst(records);
            if (output.empty())
                out << text;
            else
                writeFileAtomically(output, text);
            return 0;
        }
    } catch (const TextError& e) {
        err << (path == "-" ? "standard input" : path) << ":" << e.line() << ": " << e.bare() << "\n";
        return 1;
    } catch (const ToolError& e) {
        err << "zephon pgmlst: " << e.what() << "\n";
        return 1;
    }
    // Reached only when the first word is neither asm nor dis, as both branches return.
    return usage("pgmlst takes asm or dis, not " + sub);
}

}  // namespace toolbox
