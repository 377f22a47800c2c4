// The command list in text form:
//
//   [LABEL:]  OP_NAME [p1 [p2 [p3]]]  [if COND [and|or COND]]  [flag FLAG]  [goto TARGET]  [member=value ...]
//
// Operands that the command's family reads as field numbers are field references, the others plain
// numbers; members the clauses cannot express follow as attributes, so every record reads back
// exactly.
#pragma once

#include <cstddef>
#include <string>

#include "task/task_file_codec.h"
#include "task/task_tables.h"
#include "toolbox/task_references.h"
#include "toolbox/text_syntax.h"

namespace toolbox {

// A line's first token (after its label) starts a command: OP_NAME, OP_<number> or EXT:<number>.
bool isCommandStart(const Token& t);

// The command on tokens[from...] of a line; throws TextError naming the line.
task::_COMMANDSCTL parseCommand(const SourceLine& line, std::size_t from, const Context& ctx);
std::string renderCommand(const task::_COMMANDSCTL& c, const Context& ctx);

// What a command calls, for a comment: ": calls task 1" for a task call, the routine's name for an
// external command; "" otherwise.
std::string callNote(const task::_COMMANDSCTL& c, const task::TaskProgram& p);

}  // namespace toolbox
