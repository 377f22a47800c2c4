// `zephon isam ...`: keyed files for the tool box (create one laid out for a task's file or as the
// lock file, verify, dump, load, stat), thin wrappers over the store's whole-file operations.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace toolbox {

// words[0] is "isam". Exit code: 0 done, 1 failed or problems found, 2 a usage error.
int runIsamCommand(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace toolbox
