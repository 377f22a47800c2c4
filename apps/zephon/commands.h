// The command line of the tool box: `zephon <command> ...`, each command with its own help.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace toolbox {

// Runs one command line (without the program name). Returns the exit code: 0 done, 1 a failure or
// problems found (their messages on err), 2 a usage error.
int runZephon(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace toolbox
