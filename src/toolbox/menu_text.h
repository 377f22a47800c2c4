// The text form of a menu file: one line per menu line, its kind first, then name=value attributes.
//
//   L2:  menu      text="Main menu" icon="80"
//        task      param="CUST" text="Customers" if=V3:1..5 result=V0 icon="CUST"
//        end-menu
//
// Lines that are targets of batch, open and goto lines carry labels (L<line number> when
// disassembled); a target may also be written as a line number.
#pragma once

#include <string>
#include <string_view>

#include "runtime/menu_file.h"

namespace toolbox {

std::string disassembleMenu(const runtime::MenuFile& menu);
// Throws TextError naming the line of the first problem.
runtime::MenuFile assembleMenu(std::string_view text);

}  // namespace toolbox
