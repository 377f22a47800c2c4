// The operation codes of the command list.
//
// One table gives the enum, the names traces and the disassembler print, and (in the interpreter)
// the handlers: ZEPHON_OPCODES(X) expands X(number, name, handler, family) once per opcode that has
// a command. Numbers 1 ... 146 that are not listed have no command; values <= 0 name external
// commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace interp {

// Who carries out a command: the interpreter itself, or a layer that registers its handler.
enum class OpFamily : std::uint8_t {
    Interpreter,  // built into the interpreter (flow, field, date, vector, block and screen requests)
    File,         // file commands
    Print,        // print engine
    Lock,         // record locks
    Sql,          // SQL statements
};

// clang-format off
#define ZEPHON_OPCODES(X)                                        \
  X(1,   OP_ACCEPT,          opAccept,       Interpreter)        \
  X(2,   OP_DISPLAY,         opDisplay,      Interpreter)        \
  X(3,   OP_PRINT,           opRegistered,   Print)              \
  X(4,   OP_SKIP,            opRegistered,   Print)              \
  X(5,   OP_PRINT_TITLE,     opRegistered,   Print)              \
  X(6,   OP_MESSAGE,         opMessage,      Interpreter)        \
  X(7,   OP_NEW_SCR,         opNewScr,       Interpreter)        \
  X(8,   OP_PUT_WIN,         opPutWin,       Interpreter)        \
  X(9,   OP_REMOVE_WIN,      opRemoveWin,    Interpreter)        \
  X(10,  OP_EDIT,            opEdit,         Interpreter)        \
  X(11,  OP_FIND,            opRegistered,   File)               \
  X(12,  OP_READ_NEXT,       opRegistered,   File)               \
  X(13,  OP_ADD_RECORD,      opRegistered,   File)               \
  X(14,  OP_REWRITE,         opRegistered,   File)               \
  X(15,  OP_DELETE_RECORD,   opRegistered,   File)               \
  X(16,  OP_READ_PREV,       opRegistered,   File)               \
  X(19,  OP_REOPEN,          opRegistered,   File)               \
  X(21,  OP_MOVE_NUM,        opMove,         Interpreter)        \
  X(22,  OP_MOVE_STR,        opMove,         Interpreter)        \
  X(23,  OP_ADD,             opAlgebra,      Interpreter)        \
  X(24,  OP_SUB,             opAlgebra,      Interpreter)        \
  X(25,  OP_MUL,             opAlgebra,      Interpreter)        \
  X(26,  OP_DIV,             opAlgebra,      Interpreter)        \
  X(27,  OP_COMP_NUM,        opCompare,      Interpreter)        \
  X(28,  OP_COMP_STR,        opCompare,      Interpreter)        \
  X(29,  OP_SEARCH,          opSearch,       Interpreter)        \
  X(31,  OP_SET_FLAG,        opSetFlag,      Interpreter)        \
  X(32,  OP_RESET_FLAG,      opSetFlag,      Interpreter)        \
  X(34,  OP_EXEC_SQL,        opSql,          Sql)                \
  X(35,  OP_FETCH,           opSql,          Sql)                \
  X(41,  OP_GOTO,            opGoto,         Interpreter)        \
  X(42,  OP_PERFORM,         opPerform,      Interpreter)        \
  X(43,  OP_END,             opEnd,          Interpreter)        \
  X(47,  OP_CALL_TASK,       opCallTask,     Interpreter)        \
  X(51,  OP_LOCK_EXCLUSIVE,  opRegistered,   Lock)               \
  X(52,  OP_LOCK_SHARED,     opRegistered,   Lock)               \
  X(53,  OP_UNLOCK,          opRegistered,   Lock)               \
  X(61,  OP_MONTH_DIFF,      opDateDiff,     Interpreter)        \
  X(62,  OP_YEAR_DIFF,       opDateDiff,     Interpreter)        \
  X(63,  OP_ADD_MONTH,       opDateAdd,      Interpreter)        \
  X(64,  OP_ADD_YEAR,        opDateAdd,      Interpreter)        \
  X(65,  OP_WEEKDAY,         opWeekday,      Interpreter)        \
  X(67,  OP_GET_USER,        opGetUser,      Interpreter)        \
  X(68,  OP_GET_DATE,        opGetDate,      Interpreter)        \
  X(69,  OP_GET_ENV,         opGetEnv,       Interpreter)        \
  X(72,  OP_RANGE,           opRange,        Interpreter)        \
  X(73,  OP_BREAK,           opBreak,        Print)              \
  X(83,  OP_STRLEN,          opStrLen,       Interpreter)        \
  X(84,  OP_INSERT,          opInsert,       Interpreter)        \
  X(85,  OP_SUBSTR,          opSubstr,       Interpreter)        \
  X(86,  OP_ENCODE,          opEncode,       Interpreter)        \
  X(87,  OP_DECODE,          opDecode,       Interpreter)        \
  X(95,  OP_EXIT_VALUE,      opExitValue,    Interpreter)        \
  X(100, OP_CLOSE_FILES,     opCloseFiles,   File)               \
  X(101, OP_RESTART,         opRestart,      Interpreter)        \
  X(110, OP_V_SET_INX,       opVector,       Interpreter)        \
  X(111, OP_V_ADD,           opVector,       Interpreter)        \
  X(112, OP_V_UPD,           opVector,       Interpreter)        \
  X(113, OP_V_DELETE,        opVector,       Interpreter)        \
  X(114, OP_V_FIND,          opVector,       Interpreter)        \
  X(115, OP_V_SORT,          opVector,       Interpreter)        \
  X(120, OP_DIALOG,          opDialog,       Interpreter)        \
  X(121, OP_END_DIALOG,      opNothing,      Interpreter)        \
  X(130, OP_BLOCK_130,       opBlockHead,    Interpreter)        \
  X(131, OP_BLOCK_131,       opBlockHead,    Interpreter)        \
  X(132, OP_BLOCK_132,       opBlockHead,    Interpreter)        \
  X(133, OP_BLOCK_133,       opBlockHead,    Interpreter)        \
  X(134, OP_END_BLOCK_134,   opBlockEnd,     Interpreter)        \
  X(140, OP_SWITCH,          opSwitch,       Interpreter)        \
  X(141, OP_CASE,            opCase,         Interpreter)        \
  X(142, OP_END_SWITCH,      opEndSwitch,    Interpreter)        \
  X(143, OP_END_BLOCK_143,   opBlockEnd,     Interpreter)        \
  X(144, OP_BLOCK_144,       opBlockHead,    Interpreter)        \
  X(145, OP_END_BLOCK_145,   opBlockEnd,     Interpreter)        \
  X(146, OP_END_BLOCK_146,   opBlockEnd,     Interpreter)
// clang-format on

enum Opcode : std::int16_t {
#define ZEPHON_OPCODE_ENUM(number, name, handler, family) name = number,
    ZEPHON_OPCODES(ZEPHON_OPCODE_ENUM)
#undef ZEPHON_OPCODE_ENUM
};

inline constexpr int kMaxOpcode = 146;

// "OP_ACCEPT" for 1; nullptr for a number without a command (unassigned, <= 0 or above 146).
const char* opcodeName(int opcode);
// The name without its "OP_" prefix ("ACCEPT"), as the disassembler writes it; nullptr likewise.
const char* opcodeMnemonic(int opcode);
// The opcode of a name, with or without the "OP_" prefix, in any letter case.
std::optional<Opcode> opcodeFromName(std::string_view name);
// The family of an assigned opcode; nullopt for a number without a command.
std::optional<OpFamily> opcodeFamily(int opcode);

}  // namespace interp
