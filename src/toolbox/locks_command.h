// `zephon locks list|clear`: the record locks held in a lock file, and their removal.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace toolbox {

// words[0] is "locks". Exit code: 0 done, 1 failed, 2 a usage error.
int runLocksCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace toolbox
