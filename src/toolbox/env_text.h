// The text form of an environment file: one line per 76-byte record.
//
//   general  code="ZEPHON" users="5" language=HEBREW description="Sales office"
//   printer  number="1" type="LASER" detail="LASER.DET" program="LPR.CMD"
//   record   "..."                 any other record, its 76 bytes as text
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "task/environment_file.h"

namespace toolbox {

std::string disassembleEnvironment(const task::EnvironmentFile& file);
// Throws TextError naming the line of the first problem.
task::EnvironmentFile assembleEnvironment(std::string_view text);

// What the runtime would read differently from what the file seems to say: record 0 that is not
// the general record, printer records after the record that ends the printer list. One line each.
std::vector<std::string> checkEnvironment(const task::EnvironmentFile& file);

}  // namespace toolbox
