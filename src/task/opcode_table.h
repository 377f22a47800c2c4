// The operation codes of the command list: one table for everything that knows an opcode.
//
// ZEPHON_OPCODES(X) expands X(number, name, p1, p2, p3, target, family) once per opcode that has a
// command: its number, its name, the kinds of its three operands (the loader checks each reference
// against the table it names, the tool box writes fields by name), whether sGotoCmd must name a
// command (Target / NoTarget), and who carries it out. The interpreter's dispatch, the loader's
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
  X(1,   OP_ACCEPT,         Subscreen,  None,       None,       NoTarget, Interpreter) \
  X(2,   OP_DISPLAY,        Display,    None,       None,       NoTarget, Interpreter) \
  X(3,   OP_PRINT,          Printable,  None,       None,       NoTarget, Print) \
  X(4,   OP_SKIP,           None,       None,       None,       NoTarget, Print) \
  X(5,   OP_PRINT_TITLE,    Printable,  None,       None,       NoTarget, Print) \
  X(6,   OP_MESSAGE,        Field,      Field,      Field,      NoTarget, Interpreter) \
  X(7,   OP_NEW_SCR,        None,       None,       Field,      NoTarget, Interpreter) \
  X(8,   OP_PUT_WIN,        Window,     None,       None,       NoTarget, Interpreter) \
  X(9,   OP_REMOVE_WIN,     Window,     None,       None,       NoTarget, Interpreter) \
  X(10,  OP_EDIT,           EditWindow, None,       None,       NoTarget, Interpreter) \
  X(11,  OP_FIND,           KeyOrFile,  None,       None,       NoTarget, File) \
  X(12,  OP_READ_NEXT,      KeyOrFile,  None,       None,       NoTarget, File) \
  X(13,  OP_ADD_RECORD,     KeyOrFile,  None,       None,       NoTarget, File) \
  X(14,  OP_REWRITE,        KeyOrFile,  None,       None,       NoTarget, File) \
  X(15,  OP_DELETE_RECORD,  KeyOrFile,  None,       None,       NoTarget, File) \
  X(16,  OP_READ_PREV,      KeyOrFile,  None,       None,       NoTarget, File) \
  X(19,  OP_REOPEN,         KeyOrFile,  Field,      Field,      NoTarget, File) \
  X(21,  OP_MOVE_NUM,       Field,      None,       Field,      NoTarget, Interpreter) \
  X(22,  OP_MOVE_STR,       Field,      Field,      Field,      NoTarget, Interpreter) \
  X(23,  OP_ADD,            Field,      Field,      Field,      NoTarget, Interpreter) \
  X(24,  OP_SUB,            Field,      Field,      Field,      NoTarget, Interpreter) \
  X(25,  OP_MUL,            Field,      Field,      Field,      NoTarget, Interpreter) \
  X(26,  OP_DIV,            Field,      Field,      Field,      NoTarget, Interpreter) \
  X(27,  OP_COMP_NUM,       Field,      Field,      None,       NoTarget, Interpreter) \
  X(28,  OP_COMP_STR,       Field,      Field,      None,       NoTarget, Interpreter) \
  X(29,  OP_SEARCH,         Field,      Field,      Field,      NoTarget, Interpreter) \
  X(31,  OP_SET_FLAG,       None,       None,       None,       NoTarget, Interpreter) \
  X(32,  OP_RESET_FLAG,     None,       None,       None,       NoTarget, Interpreter) \
  X(34,  OP_EXEC_SQL,       SqlOffset,  Field,      Field,      NoTarget, Sql) \
  X(35,  OP_FETCH,          SqlOffset,  Field,      Field,      NoTarget, Sql) \
  X(41,  OP_GOTO,           None,       None,       None,       Target,   Interpreter) \
  X(42,  OP_PERFORM,        None,       None,       None,       Target,   Interpreter) \
  X(43,  OP_END,            None,       None,       None,       NoTarget, Interpreter) \
  X(47,  OP_CALL_TASK,      ExtCommand, None,       None,       NoTarget, Interpreter) \
  X(51,  OP_LOCK_EXCLUSIVE, Field,      ExtCommand, FieldOrKey, NoTarget, Lock) \
  X(52,  OP_LOCK_SHARED,    Field,      ExtCommand, FieldOrKey, NoTarget, Lock) \
  X(53,  OP_UNLOCK,         Field,      ExtCommand, FieldOrKey, NoTarget, Lock) \
  X(61,  OP_MONTH_DIFF,     Field,      Field,      Field,      NoTarget, Interpreter) \
  X(62,  OP_YEAR_DIFF,      Field,      Field,      Field,      NoTarget, Interpreter) \
  X(63,  OP_ADD_MONTH,      Field,      Field,      Field,      NoTarget, Interpreter) \
  X(64,  OP_ADD_YEAR,       Field,      Field,      Field,      NoTarget, Interpreter) \
  X(65,  OP_WEEKDAY,        Field,      Field,      Field,      NoTarget, Interpreter) \
  X(67,  OP_GET_USER,       None,       None,       Field,      NoTarget, Interpreter) \
  X(68,  OP_GET_DATE,       Field,      Field,      None,       NoTarget, Interpreter) \
  X(69,  OP_GET_ENV,        None,       None,       Field,      NoTarget, Interpreter) \
  X(72,  OP_RANGE,          RangeGroup, None,       None,       NoTarget, Interpreter) \
  X(73,  OP_BREAK,          BreakGroup, Field,      None,       NoTarget, Print) \
  X(83,  OP_STRLEN,         Field,      None,       Field,      NoTarget, Interpreter) \
  X(84,  OP_INSERT,         Field,      Field,      Field,      NoTarget, Interpreter) \
  X(85,  OP_SUBSTR,         Field,      Field,      Field,      NoTarget, Interpreter) \
  X(86,  OP_ENCODE,         Field,      Field,      Field,      NoTarget, Interpreter) \
  X(87,  OP_DECODE,         Field,      None,       Field,      NoTarget, Interpreter) \
  X(95,  OP_EXIT_VALUE,     Field,      None,       None,       NoTarget, Interpreter) \
  X(100, OP_CLOSE_FILES,    None,       None,       None,       NoTarget, File) \
  X(101, OP_RESTART,        None,       None,       None,       NoTarget, Interpreter) \
  X(110, OP_V_SET_INX,      Field,      Field,      Field,      NoTarget, Interpreter) \
  X(111, OP_V_ADD,          Field,      Field,      Field,      NoTarget, Interpreter) \
  X(112, OP_V_UPD,          Field,      Field,      Field,      NoTarget, Interpreter) \
  X(113, OP_V_DELETE,       None,       Field,      Field,      NoTarget, Interpreter) \
  X(114, OP_V_FIND,         Field,      Field,      Field,      NoTarget, Interpreter) \
  X(115, OP_V_SORT,         None,       Field,      Field,      NoTarget, Interpreter) \
  X(120, OP_DIALOG,         Field,      None,       None,       NoTarget, Interpreter) \
  X(121, OP_END_DIALOG,     None,       None,       None,       NoTarget, Interpreter) \
  X(130, OP_BLOCK_130,      RangeGroup, Field,      Field,      NoTarget, Interpreter) \
  X(131, OP_BLOCK_131,      RangeGroup, None,       None,       NoTarget, Interpreter) \
  X(132, OP_BLOCK_132,      RangeGroup, None,       None,       NoTarget, Interpreter) \
  X(133, OP_BLOCK_133,      None,       None,       None,       NoTarget, Interpreter) \
  X(134, OP_END_BLOCK_134,  None,       None,       None,       NoTarget, Interpreter) \
  X(140, OP_SWITCH,         None,       None,       None,       NoTarget, Interpreter) \
  X(141, OP_CASE,           Field,      Field,      None,       NoTarget, Interpreter) \
  X(142, OP_END_SWITCH,     None,       None,       None,       NoTarget, Interpreter) \
  X(143, OP_END_BLOCK_143,  None,       None,       None,       NoTarget, Interpreter) \
  X(144, OP_BLOCK_144,      RangeGroup, None,       None,       NoTarget, Interpreter) \
  X(145, OP_END_BLOCK_145,  None,       None,       None,       NoTarget, Interpreter) \
  X(146, OP_END_BLOCK_146,  None,       None,       None,       NoTarget, Interpreter)
// clang-format on

enum Opcode : std::int16_t {
#define ZEPHON_OPCODE_ENUM(number, name, p1, p2, p3, target, family) name = number,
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
namespace opcode_rows {
inline constexpr bool Target = true;
inline constexpr bool NoTarget = false;
constexpr std::array<Operands, kHighestOpcode + 1> operands() {
    std::array<Operands, kHighestOpcode + 1> kinds{};
#define ZEPHON_OPCODE_OPERANDS(number, name, p1, p2, p3, target, family) \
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
