// The reference of commands, made from the one opcode table: every opcode with its operands and
// what it does, grouped by who carries it out (`zephon help opcodes`, docs/commands.md).
#pragma once

#include <string>

namespace toolbox {

std::string opcodeReference();

}  // namespace toolbox
