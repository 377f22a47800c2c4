// The command line of rzephon.
#pragma once

#include <string>
#include <vector>

#include "runtime/start_up.h"

namespace rzephon {

struct CommandLine {
    runtime::StartOptions start;  // settings filled by the caller; the rest from the words
    bool help = false;
    bool version = false;
    std::vector<std::string> ignored;  // arguments after the first, which the runtime never looks at
};

// Parses the words after the program name over `start` (whose settings give the defaults). False with
// the reason in *error for an unknown option, a missing or malformed value.
bool parseCommandLine(const std::vector<std::string>& words, CommandLine* line, std::string* error);

const char* usageText();

}  // namespace rzephon
