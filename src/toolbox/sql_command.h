// `zephon sql dis TASK.TSK`: every compiled SQL statement of a task, as each server's dialect
// writes it, for the people who maintain the application.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace toolbox {

// words[0] is "sql". Exit code: 0 done, 1 failed, 2 a usage error.
int runSqlCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace toolbox
