// The interpreter's names for the operation codes of "task/opcode_table.h", where the one table of
// opcodes lives: interp::OP_FIND, interp::opcodeName and so on read as before.
#pragma once

#include "task/opcode_table.h"

namespace interp {

using task::kHighestOpcode;
using task::Opcode;
using task::opcodeFamily;
using task::opcodeFromName;
using task::opcodeMnemonic;
using task::opcodeName;
using task::OpFamily;
using enum task::Opcode;

}  // namespace interp
