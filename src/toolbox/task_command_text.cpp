/*
 * Turns a command record into one line of text and back. Both directions ask operandKinds how an
 * operand is written, so they agree on which ones are field references. renderCommand writes the
 * readable clauses, runs its own line through parseCommand and adds an attribute for each schema
 * member that came back different. A change to the clauses therefore has to be made in both
 * functions, or correct members start to appear as attributes.
 */
#include "toolbox/task_command_text.h"

#include <array>
#include <cctype>

#include "task/little_endian.h"
#include "task/opcode_table.h"
#include "toolbox/task_record_schema.h"

namespace toolbox {

using task::_COMMANDSCTL;
using task::_ExternalCommand;

namespace {

// The opcode table knows more kinds than these, but the text has only two notations for an
// operand.
enum class Operand { Number, Field };

// Which operands of a command are field numbers (the rest are shown as plain numbers), as the
// loader's check reads them.
std::array<Operand, 3> operandKinds(int op) {
    constexpr Operand F = Operand::Field;
    if (op <= 0) return {F, F, F};  // external routines: their parameters, the result into p3
    const task::Operands& kinds = task::opcodeOperands(op);
    const auto shown = [](task::Operand k) {
        return k == task::Operand::Field || k == task::Operand::FieldOrKey ? Operand::Field : Operand::Number;
    };
    return {shown(kinds.p1), shown(kinds.p2), shown(kinds.p3)};
}

// External commands are kept as zero or negative opcodes: -5 is written EXT:5. An opcode without a
// name, say 900, becomes OP_900, which parseOpcode reads as a number because a digit follows the
// prefix.
std::string renderOpcode(std::int16_t op) {
    if (op <= 0) return "EXT:" + std::to_string(-static_cast<int>(op));
    if (const char* name = task::opcodeName(op)) return name;
    return "OP_" + std::to_string(op);
}

// The token must have passed isCommandStart: what does not begin with EXT: is taken to begin with
// OP_, and three characters are skipped without a look.
std::int16_t parseOpcode(const Token& t, int line) {
    // The limit is 32768, one more than a positive 16-bit number can be, because the value is
    // stored negated and -32768 still fits.
    if (t.text.rfind("EXT:", 0) == 0)
        return static_cast<std::int16_t>(
            -parseInteger(t.text.substr(4), 0, 32768, line, "external command number"));
    const std::string rest = t.text.substr(3);
    if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])))
        return static_cast<std::int16_t>(parseInteger(rest, 1, 32767, line, "opcode"));
    const auto op = task::opcodeFromName(t.text);
    if (!op) throw TextError(line, "unknown opcode " + t.text);
    return *op;
}

std::string renderState(char c) {
    if (c == '=' || c == '+' || c == '-') return std::string(1, c);
    return "";  // blank: the flag is set (not 0); other bytes are written as attributes
}

std::string renderFlag(std::int16_t flag, char state) {
    return "F" + std::to_string(flag) + renderState(state);
}

// Takes the flag number and its state out of one word. "F12+" gives 12 and '+', "F12" gives 12 and
// a blank.
void parseFlag(const Token& t, int line, std::int16_t& flag, char& state) {
    const std::string& s = t.text;
    if (t.kind != Token::Word || s.size() < 2 || s[0] != 'F')
        throw TextError(line,
                        "a flag is written F<number> with =, + or - after it (or nothing: set), e.g. F12+");
    std::size_t i = 1;
    // A minus before the digits belongs to the number, one after them is the state: "F-3-" is flag
    // -3 with state '-'.
    if (s[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == digits) throw TextError(line, "a flag is written F<number>, e.g. F12+; not " + s);
    flag = static_cast<std::int16_t>(parseInteger(s.substr(1, i - 1), -32768, 32767, line, "flag"));
    const std::string rest = s.substr(i);
    if (rest.empty())
        state = ' ';
    else if (rest == "=" || rest == "+" || rest == "-")
        state = rest[0];
    else
        throw TextError(line, "the state of a flag is =, + or -, not " + rest);
}

}  // namespace

bool isCommandStart(const Token& t) {
    return t.kind == Token::Word && (t.text.rfind("OP_", 0) == 0 || t.text.rfind("EXT:", 0) == 0);
}

// Reads the line in three stretches: operands, clauses, attributes. Each loop stops at the first
// token that is not its own and leaves i there for the next. The clauses may come in any order,
// and members not mentioned keep the value of a fresh record.
_COMMANDSCTL parseCommand(const SourceLine& l, std::size_t from, const Context& ctx) {
    _COMMANDSCTL c;
    const int line = l.number;
    c.sCmdOpCode = parseOpcode(l.tokens[from], line);
    const auto kinds = operandKinds(c.sCmdOpCode);
    std::size_t i = from + 1;
    std::int16_t* params[3] = {&c.sParam1, &c.sParam2, &c.sParam3};
    int n = 0;
    const auto isKeyword = [](const Token& t) {
        return t.kind == Token::Word && (t.text == "if" || t.text == "flag" || t.text == "goto");
    };
    // A word with '=' begins the attributes. A flag such as "F12=" is not mistaken for one,
    // because the keyword before it has already ended this loop.
    while (i < l.tokens.size() && !isKeyword(l.tokens[i]) &&
           !(l.tokens[i].kind == Token::Word && l.tokens[i].text.find('=') != std::string::npos)) {
        if (n == 3) throw TextError(line, "a command has at most three operands");
        const Token& t = l.tokens[i++];
        const std::string what = "operand " + std::to_string(n + 1);
        long long v;
        if (kinds[static_cast<std::size_t>(n)] == Operand::Field) {
            v = parseFieldRef(t, ctx, line, what);
            if (v > 32767) throw TextError(line, what + " is out of range");
        } else {
            // A lone "-" is an operand that is not set; it holds the place of one before a later
            // operand, as in "- 5" for p1 = -1 and p2 = 5.
            v = t.text == "-" ? -1 : parseInteger(t.text, -32768, 32767, line, what);
        }
        *params[n++] = static_cast<std::int16_t>(v);
    }
    while (i < l.tokens.size() && isKeyword(l.tokens[i])) {
        const std::string kw = l.tokens[i++].text;
        if (i >= l.tokens.size()) throw TextError(line, "'" + kw + "' needs what follows it");
        if (kw == "if") {
            std::int16_t f;
            char s;
            parseFlag(l.tokens[i++], line, f, s);
            // A single condition belongs in Mtg2; the first flag moves to Mtg1 only when and/or
            // follows. "if F3= and F4+" gives Mtg1 3, Mtg2 4 and sBoolCode 0, while "if F3=" sets
            // just Mtg2 to 3.
            if (i < l.tokens.size() && (l.tokens[i].text == "and" || l.tokens[i].text == "or")) {
                c.Mtg1 = f;
                c.Mtg1Val = s;
                c.sBoolCode = l.tokens[i++].text == "and" ? 0 : 1;
                if (i >= l.tokens.size()) throw TextError(line, "a second condition must follow and/or");
                parseFlag(l.tokens[i++], line, f, s);
            }
            c.Mtg2 = f;
            c.Mtg2Val = s;
        } else if (kw == "flag") {
            parseFlag(l.tokens[i++], line, c.GotoMtg, c.GotoMtgVal);
        } else {
            c.sGotoCmd = static_cast<std::int16_t>(parseLabelRef(l.tokens[i++], ctx, line, "goto"));
        }
    }
    // Attributes are read last so that they override what the clauses have set; the exact copy
    // renderCommand promises rests on this order.
    readAttributes(c, parseAttributes(l, i), commandSchema(), ctx, line, "a command");
    return c;
}

std::string renderCommand(const _COMMANDSCTL& c, const Context& ctx) {
    std::string out = renderOpcode(c.sCmdOpCode);
    const auto kinds = operandKinds(c.sCmdOpCode);
    const std::int16_t params[3] = {c.sParam1, c.sParam2, c.sParam3};
    // Unset operands at the end are dropped, those before a set one are kept: number operands -1,
    // 5, -1 give "- 5".
    int last = 2;
    while (last >= 0 && params[last] == -1) --last;
    for (int i = 0; i <= last; ++i)
        out += " " + (kinds[static_cast<std::size_t>(i)] == Operand::Field
                          ? renderFieldRef(params[i], ctx)
                          : (params[i] == -1 ? std::string("-") : std::to_string(params[i])));
    // Without Mtg2 no condition is written, even if Mtg1 is set; the comparison below then brings
    // Mtg1 out as an attribute.
    if (c.Mtg2 != -1) {
        out += "  if ";
        if (c.Mtg1 != -1) out += renderFlag(c.Mtg1, c.Mtg1Val) + (c.sBoolCode == 1 ? " or " : " and ");
        out += renderFlag(c.Mtg2, c.Mtg2Val);
    }
    if (c.GotoMtg != -1) out += "  flag " + renderFlag(c.GotoMtg, c.GotoMtgVal);
    if (c.sGotoCmd != -1) out += "  goto " + renderLabelRef(c.sGotoCmd, ctx);
    // Whatever these clauses do not reproduce is written member by member.
    SourceLine pretty = tokenize(out).front();
    // This is the record a reader of the line would get so far, so the clauses above must produce
    // text that parseCommand accepts. With an sBoolCode of 2, for example, the line says "and",
    // which reads back as 0, and " sBoolCode=2" is added. Operands have no attribute and must come
    // out right in the clauses themselves.
    const _COMMANDSCTL shown = parseCommand(pretty, 0, ctx);
    for (const Attr<_COMMANDSCTL>& a : commandSchema()) {
        const std::string v = a.write(c, ctx);
        if (v != a.write(shown, ctx)) out += " " + a.name + "=" + v;
    }
    return out;
}

// An index outside the table of external commands gives an empty note, not an error, so a damaged
// record can still be listed.
std::string callNote(const _COMMANDSCTL& c, const task::TaskProgram& p) {
    const auto ext = [&p](long long index) -> const _ExternalCommand* {
        return index >= 0 && index < static_cast<long long>(p.extCommands.size())
                   ? &p.extCommands[static_cast<std::size_t>(index)]
                   : nullptr;
    };
    if (c.sCmdOpCode == task::OP_CALL_TASK) {
        if (const _ExternalCommand* e = ext(c.sParam1)) {
            // For a task call the first two bytes of acServer are read as a 16-bit task number,
            // not as text.
            const auto* server = reinterpret_cast<const std::uint8_t*>(e->acServer);
            return ": calls task " + std::to_string(task::getI16(server));
        }
    } else if (c.sCmdOpCode <= 0) {
        // The negated opcode is the index into the table, so EXT:4 takes its name from entry 4.
        if (const _ExternalCommand* e = ext(-static_cast<long long>(c.sCmdOpCode)))
            return ": " + quoteBytes(trimPadded(e->acName, ' '));
    }
    return "";
}

}  // namespace toolbox
