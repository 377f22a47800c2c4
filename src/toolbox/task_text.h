// The text form of a task file: every table of the file as readable statements, and back.
//
//   task      name="CUSTOMERS" init=INIT main=MAIN
//   field     CUSTNO  type=I display=6 at=0 length=2 value=42
//   window    pos=0,0 size=60,20 title="Customers"
//   INIT:     OP_NEW_SCR - - -
//             OP_ACCEPT 1
//   MAIN:     OP_COMP_NUM CUSTNO ZERO  if F12+ and F3=  flag F20+ goto DONE
//
// Fields are named by their names, commands by labels, opcodes by their OP_ names; values of the
// variable pool are written typed with their fields. docs/task-format.md describes the whole form.
// Disassembling and assembling again reproduces the file byte for byte: padding bytes, odd directory
// layouts, gaps and bytes no field explains are written out explicitly when a file has them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolbox {

// Throws ToolError when the file's directory or tables cannot be read at all.
std::string disassembleTask(std::span<const std::uint8_t> bytes);

// Throws TextError naming the line of the first problem.
std::vector<std::uint8_t> assembleTask(std::string_view text);

}  // namespace toolbox
