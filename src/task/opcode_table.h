// The operation codes of the command list: one table for everything that knows an opcode.
//
// ZEPHON_OPCODES(X) expands X(number, name, p1, p2, p3, target, family, what) once per opcode that
// has a command: its number, its name, the kinds of its three operands (the loader checks each
// reference against the table it names, the tool box writes fields by name), whether sGotoCmd must
// name a command (Target / NoTarget), who carries it out, and what it does in a line (the tool
// box's reference of commands). The interpreter's dispatch, the loader's
// check, the trace and the tool box's text form all read it. Numbers 1 ... kHighestOpcode that are
// not listed have no command; values <= 0 name external commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace task {

// Who carries out a command: the interpreter itself, or a layer that registers its handler with it.
enum class OpFamily : std::uint8_t {
    Interpreter,  // built into the interpreter (flow, field, date, vector, block and screen requests)
    File,         // file commands
    Print,        // print engine (break processing through its run services)
    Lock,         // record locks
    Sql,          // SQL statements
};

// Operand kinds of command records. An operand of kind None is not read by its command (or is a
// plain number) and is not checked.
enum class Operand : std::uint8_t {
    None,
    Field,       // field number, -1 absent
    Window,      // screen window number
    EditWindow,  // window number that an edit-window record shows
    Subscreen,   // subscreen number
    Display,     // > 0 a subscreen, <= 0 the window -n
    KeyOrFile,   // <= 250 a key record, above a file unit + 250
    ExtCommand,  // external-command record
    RangeGroup,  // first range record of a group
    BreakGroup,  // first break level of a group
    SqlOffset,   // offset in the SQL text
    FieldOrKey,  // >= 0 a field, <= -3 the key record -3 - n
    Printable,   // window printed by a print command
};

// clang-format off
#define ZEPHON_OPCODES(X) \
  X(1,   OP_ACCEPT,         Subscreen,  None,       None,       NoTarget, Interpreter, "input on subscreen p1: the user types into its fields until Enter (or Tab past the last field)") \
  X(2,   OP_DISPLAY,        Display,    None,       None,       NoTarget, Interpreter, "show subscreen p1 (p1 <= 0: window -p1) with the fields' values, without input") \
  X(3,   OP_PRINT,          Printable,  None,       None,       NoTarget, Print, "print window p1 as the next lines of the report (page foot and head when the page is full)") \
  X(4,   OP_SKIP,           None,       None,       None,       NoTarget, Print, "skip a line, or to a new page, in the report") \
  X(5,   OP_PRINT_TITLE,    Printable,  None,       None,       NoTarget, Print, "print window p1 as a title of the report (a title whose text starts with # is not printed)") \
  X(6,   OP_MESSAGE,        Field,      Field,      Field,      NoTarget, Interpreter, "show the message of field p1 in a box of style field p2, after field p3 alarms; waits for the answer") \
  X(7,   OP_NEW_SCR,        None,       None,       Field,      NoTarget, Interpreter, "declare the screen: create the desktop, titled by field p3") \
  X(8,   OP_PUT_WIN,        Window,     None,       None,       NoTarget, Interpreter, "put window p1 on the screen (p3: the field of its title)") \
  X(9,   OP_REMOVE_WIN,     Window,     None,       None,       NoTarget, Interpreter, "remove window p1 from the screen") \
  X(10,  OP_EDIT,           EditWindow, None,       None,       NoTarget, Interpreter, "open edit (browse) window p1: its lines come from the task's own routines") \
  X(11,  OP_FIND,           KeyOrFile,  None,       None,       NoTarget, File, "find a record by key p1 (a key record, or a file unit + 250)") \
  X(12,  OP_READ_NEXT,      KeyOrFile,  None,       None,       NoTarget, File, "read the next record along key or file p1") \
  X(13,  OP_ADD_RECORD,     KeyOrFile,  None,       None,       NoTarget, File, "add a record to the file of p1") \
  X(14,  OP_REWRITE,        KeyOrFile,  None,       None,       NoTarget, File, "rewrite the current record of p1") \
  X(15,  OP_DELETE_RECORD,  KeyOrFile,  None,       None,       NoTarget, File, "delete the current record of p1") \
  X(16,  OP_READ_PREV,      KeyOrFile,  None,       None,       NoTarget, File, "read the previous record along key or file p1") \
  X(19,  OP_REOPEN,         KeyOrFile,  Field,      Field,      NoTarget, File, "close and reopen the file of p1, renamed to field p2 (and extension field p3) when given") \
  X(21,  OP_MOVE_NUM,       Field,      None,       Field,      NoTarget, Interpreter, "move the number of field p1 into field p3, in p3's own form") \
  X(22,  OP_MOVE_STR,       Field,      Field,      Field,      NoTarget, Interpreter, "move the text of field p1, followed by that of p2 when given, into field p3") \
  X(23,  OP_ADD,            Field,      Field,      Field,      NoTarget, Interpreter, "p3 = p1 + p2") \
  X(24,  OP_SUB,            Field,      Field,      Field,      NoTarget, Interpreter, "p3 = p1 - p2") \
  X(25,  OP_MUL,            Field,      Field,      Field,      NoTarget, Interpreter, "p3 = p1 * p2") \
  X(26,  OP_DIV,            Field,      Field,      Field,      NoTarget, Interpreter, "p3 = p1 / p2 (division by zero: a message, flag -1)") \
  X(27,  OP_COMP_NUM,       Field,      Field,      None,       NoTarget, Interpreter, "compare the numbers of fields p1 and p2 into the flag (= + -)") \
  X(28,  OP_COMP_STR,       Field,      Field,      None,       NoTarget, Interpreter, "compare the texts of fields p1 and p2 into the flag") \
  X(29,  OP_SEARCH,         Field,      Field,      Field,      NoTarget, Interpreter, "look for the text of p1 in p2; its position into p3") \
  X(31,  OP_SET_FLAG,       None,       None,       None,       NoTarget, Interpreter, "set the command's flag to 1") \
  X(32,  OP_RESET_FLAG,     None,       None,       None,       NoTarget, Interpreter, "set the command's flag to 0") \
  X(34,  OP_EXEC_SQL,       SqlOffset,  Field,      Field,      NoTarget, Sql, "execute the SQL statement at offset p1 of the SQL text (p3: the return value)") \
  X(35,  OP_FETCH,          SqlOffset,  Field,      Field,      NoTarget, Sql, "fetch the next row of the SQL cursor at offset p1 into the INTO fields") \
  X(41,  OP_GOTO,           None,       None,       None,       Target,   Interpreter, "go to the command named by the jump target") \
  X(42,  OP_PERFORM,        None,       None,       None,       Target,   Interpreter, "perform the routine at the jump target; its end command returns here") \
  X(43,  OP_END,            None,       None,       None,       NoTarget, Interpreter, "end of a section or routine: return through the control stack, or end the task") \
  X(47,  OP_CALL_TASK,      ExtCommand, None,       None,       NoTarget, Interpreter, "call another task of the file (external-command record p1)") \
  X(51,  OP_LOCK_EXCLUSIVE, Field,      ExtCommand, FieldOrKey, NoTarget, Lock, "lock resource p2 for the key value p3 (a field or a key record) exclusively; p1 names the system") \
  X(52,  OP_LOCK_SHARED,    Field,      ExtCommand, FieldOrKey, NoTarget, Lock, "lock resource p2 for the key value p3 shared") \
  X(53,  OP_UNLOCK,         Field,      ExtCommand, FieldOrKey, NoTarget, Lock, "release this run's lock of resource p2 for the key value p3") \
  X(61,  OP_MONTH_DIFF,     Field,      Field,      Field,      NoTarget, Interpreter, "months between the dates of p1 and p2 into p3") \
  X(62,  OP_YEAR_DIFF,      Field,      Field,      Field,      NoTarget, Interpreter, "years between the dates of p1 and p2 into p3") \
  X(63,  OP_ADD_MONTH,      Field,      Field,      Field,      NoTarget, Interpreter, "p3 = the date of p1 plus p2 months") \
  X(64,  OP_ADD_YEAR,       Field,      Field,      Field,      NoTarget, Interpreter, "p3 = the date of p1 plus p2 years") \
  X(65,  OP_WEEKDAY,        Field,      Field,      Field,      NoTarget, Interpreter, "the weekday of date p1: its name into p2, its number into p3") \
  X(67,  OP_GET_USER,       None,       None,       Field,      NoTarget, Interpreter, "the signed-on user's name into p3") \
  X(68,  OP_GET_DATE,       Field,      Field,      None,       NoTarget, Interpreter, "today's date into p1, the time into p2") \
  X(69,  OP_GET_ENV,        None,       None,       Field,      NoTarget, Interpreter, "the environment's system code name into p3") \
  X(72,  OP_RANGE,          RangeGroup, None,       None,       NoTarget, Interpreter, "test the range group starting at range record p1; the result into the flag") \
  X(73,  OP_BREAK,          BreakGroup, Field,      None,       NoTarget, Print, "report break on break group p1 (field p2 not 0: the final breaks)") \
  X(83,  OP_STRLEN,         Field,      None,       Field,      NoTarget, Interpreter, "the length of p1's text without trailing blanks into p3") \
  X(84,  OP_INSERT,         Field,      Field,      Field,      NoTarget, Interpreter, "overlay the text of p1 onto p3 at position p2") \
  X(85,  OP_SUBSTR,         Field,      Field,      Field,      NoTarget, Interpreter, "cut p3 in place to length p1 from position p2") \
  X(86,  OP_ENCODE,         Field,      Field,      Field,      NoTarget, Interpreter, "the number of p1 as text into p3 (p2: the text for zero)") \
  X(87,  OP_DECODE,         Field,      None,       Field,      NoTarget, Interpreter, "the number at the start of text p1 into p3") \
  X(95,  OP_EXIT_VALUE,     Field,      None,       None,       NoTarget, Interpreter, "the task's exit value = p1 (a menu stores it in its condition variable)") \
  X(100, OP_CLOSE_FILES,    None,       None,       None,       NoTarget, File, "close every file of the task and end the command list") \
  X(101, OP_RESTART,        None,       None,       None,       NoTarget, Interpreter, "restart the task from its initialisation section") \
  X(110, OP_V_SET_INX,      Field,      Field,      Field,      NoTarget, Interpreter, "vector p1: set its current index to p2 and/or read it into p3") \
  X(111, OP_V_ADD,          Field,      Field,      Field,      NoTarget, Interpreter, "add p2 copies of value p1 to vector p3") \
  X(112, OP_V_UPD,          Field,      Field,      Field,      NoTarget, Interpreter, "overwrite p2 elements of vector p3 with value p1") \
  X(113, OP_V_DELETE,       None,       Field,      Field,      NoTarget, Interpreter, "delete p2 elements of vector p3 from its current one") \
  X(114, OP_V_FIND,         Field,      Field,      Field,      NoTarget, Interpreter, "find value p1 in vector p3 from its current element (p2: run length)") \
  X(115, OP_V_SORT,         None,       Field,      Field,      NoTarget, Interpreter, "sort vector p3 (p2: the order)") \
  X(120, OP_DIALOG,         Field,      None,       None,       NoTarget, Interpreter, "dialog: input on every subscreen whose Accept follows, up to the end-dialog command") \
  X(121, OP_END_DIALOG,     None,       None,       None,       NoTarget, Interpreter, "end of the commands of a dialog") \
  X(130, OP_BLOCK_130,      RangeGroup, Field,      Field,      NoTarget, Interpreter, "counted loop head: step counter p2 by p3 (default 1) and enter while range group p1 holds") \
  X(131, OP_BLOCK_131,      RangeGroup, None,       None,       NoTarget, Interpreter, "if: enter the block when range group p1 holds") \
  X(132, OP_BLOCK_132,      RangeGroup, None,       None,       NoTarget, Interpreter, "if not: enter the block when range group p1 does not hold") \
  X(133, OP_BLOCK_133,      None,       None,       None,       NoTarget, Interpreter, "else: continue after its own block") \
  X(134, OP_END_BLOCK_134,  None,       None,       None,       NoTarget, Interpreter, "end of a counted loop: back to its head") \
  X(140, OP_SWITCH,         None,       None,       None,       NoTarget, Interpreter, "switch: the case commands that follow compare their fields") \
  X(141, OP_CASE,           Field,      Field,      None,       NoTarget, Interpreter, "case: enter when field p1 equals field p2 (or an earlier case matched)") \
  X(142, OP_END_SWITCH,     None,       None,       None,       NoTarget, Interpreter, "end of a switch") \
  X(143, OP_END_BLOCK_143,  None,       None,       None,       NoTarget, Interpreter, "end of a block") \
  X(144, OP_BLOCK_144,      RangeGroup, None,       None,       NoTarget, Interpreter, "while: enter the block when range group p1 holds") \
  X(145, OP_END_BLOCK_145,  None,       None,       None,       NoTarget, Interpreter, "end of a block") \
  X(146, OP_END_BLOCK_146,  None,       None,       None,       NoTarget, Interpreter, "end of a block")
// clang-format on

enum Opcode : std::int16_t {
#define ZEPHON_OPCODE_ENUM(number, name, p1, p2, p3, target, family, what) name = number,
    ZEPHON_OPCODES(ZEPHON_OPCODE_ENUM)
#undef ZEPHON_OPCODE_ENUM
};

// The highest operation code a command can have; codes above it name nothing.
inline constexpr int kHighestOpcode = 146;

struct Operands {
    Operand p1 = Operand::None, p2 = Operand::None, p3 = Operand::None;
    bool needsTarget = false;  // sGotoCmd must name a command
};

// "OP_ACCEPT" for 1; nullptr for a number without a command (unassigned, <= 0 or above the highest).
const char* opcodeName(int opcode);
// The name without its "OP_" prefix ("ACCEPT"), as the disassembler writes it; nullptr likewise.
const char* opcodeMnemonic(int opcode);
// The opcode of a name, with or without the "OP_" prefix, in any letter case.
std::optional<Opcode> opcodeFromName(std::string_view name);
// The family of an assigned opcode; nullopt for a number without a command.
std::optional<OpFamily> opcodeFamily(int opcode);
// What the command does, in a line; nullptr for a number without a command.
const char* opcodeSummary(int opcode);
namespace opcode_rows {
inline constexpr bool Target = true;
inline constexpr bool NoTarget = false;
constexpr std::array<Operands, kHighestOpcode + 1> operands() {
    std::array<Operands, kHighestOpcode + 1> kinds{};
#define ZEPHON_OPCODE_OPERANDS(number, name, p1, p2, p3, target, family, what) \
    kinds[number] = {Operand::p1, Operand::p2, Operand::p3, target};
    ZEPHON_OPCODES(ZEPHON_OPCODE_OPERANDS)
#undef ZEPHON_OPCODE_OPERANDS
    return kinds;
}
inline constexpr std::array<Operands, kHighestOpcode + 1> kOperands = operands();
}  // namespace opcode_rows

// The operand kinds of an opcode; all None for a number without a command. Inline: the loader's
// check asks for every command.
inline const Operands& opcodeOperands(int opcode) {
    return opcode_rows::kOperands[opcode >= 1 && opcode <= kHighestOpcode ? opcode : 0];
}
// The opcodes of a family, in increasing order.
std::vector<Opcode> opcodesOf(OpFamily family);

}  // namespace task
