// The run record `develop`: what start-up decided for the runs of this process (the task file, the
// menu file to open, the help library, the desktop's title prefix).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

struct _Develop {
    std::string szExten;    // default extension of application menu files: "MNU"
    std::string szModule;   // not used by the runtime
    std::string szTitle;    // the desktop's title prefix: "RUN ZEPHON "
    std::string szTskFile;  // the task file to run, upper case, as the search path found it
    std::string cmds;       // not used by the runtime
    std::string dll;        // not used by the runtime
    std::string hlp;        // help library: VARN + "rzeph.hlp" (Hebrew) or "rzepe.hlp" (English), else empty
    char cCode = 0;
    std::string szWork;  // menu file to open at start (empty when none)
};

extern _Develop develop;

// Fills `develop` as start-up does once the configuration is read: the extension, the title, the help
// library of the language (at most 50 characters of the directory, trailing blanks cut) and an empty
// szWork. szTskFile is left as it is.
void fillDevelop(std::string_view varn, std::int16_t language);

}  // namespace runtime
