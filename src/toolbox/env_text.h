// The text form of an environment file: one line per 76-byte record.
//
//   general  code="ZEPHON" users="5" language=HEBREW description="Sales office"
//   printer  number="1" type="LASER" detail="LASER.DET" program="LPR.CMD"
//   record   "..."                 any other record, its 76 bytes as text
#pragma once

#include <string>
#include <string_view>

#include "task/environment_file.h"

namespace toolbox {

std::string disassembleEnvironment(const task::EnvironmentFile& file);
// Throws TextError naming the line of the first problem.
task::EnvironmentFile assembleEnvironment(std::string_view text);

}  // namespace toolbox
