// The command line of pelnar.
#pragma once

#include <string>
#include <vector>

#include "runtime/program_list.h"

namespace pelnar {

struct CommandLine {
    std::string listFile = "pgmlst";
    char driveLetter = runtime::kNoDriveSubstitution;
    bool uninstall = false;  // remove what the list installed
    bool dryRun = false;     // show what would be written or removed, change nothing
    bool help = false;
    bool version = false;
    std::vector<std::string> ignored;  // arguments that select no option
};

// Each argument's first character is ignored ("-" or "/" by convention) and the second selects the
// option: D (or d) and a letter, the drive letter; F (or f) and a name, the list file. The later of
// two like options wins. --uninstall, --dry-run, --help and --version are whole words.
CommandLine parseCommandLine(const std::vector<std::string>& words);

const char* usageText();

}  // namespace pelnar
