// `zephon pgmlst asm|dis`: the installer's program list and its text form, one line per record:
//
//   group    title="Order entry"
//   program  title="Orders" name=C:\ZEPHON\RZEPHON.EXE param=ENTRY.TSK dir=C:\APP number=1
//   end
//   record   kind="X" ...          a record of any other kind (the installer skips it)
//
// Members left out are empty. Text fields are padded with blanks, or with zeros after pad=zero;
// tail=HEX holds the unused bytes when they are not all zero.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/program_list.h"

namespace toolbox {

std::string disassemblePgmLst(const std::vector<runtime::_PgmLst>& records);
// Throws TextError naming the line of the first problem.
std::vector<runtime::_PgmLst> assemblePgmLst(std::string_view text);

// words[0] is "pgmlst". Exit code: 0 done, 1 failed, 2 a usage error.
int runPgmlstCommand(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                     std::ostream& err);

}  // namespace toolbox
