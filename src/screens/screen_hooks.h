// What the screens take from the run above them: the process's window-identifier counter and the
// run record's help library and document name, which the runtime owns and installs at start-up.
// Unset, identifiers come from a counter of our own and strings from the resources' string table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace screens {

struct ScreenHooks {
    // The run's window-identifier counter (from 1000, never reset).
    std::function<std::uint16_t()> generateWinId;
    // Text of string `id`; unset, the program's string table of the resources is read.
    std::function<std::string(short id)> getString;
    std::string helpLibrary;   // path of the run's help library; empty when the language has none
    std::string documentName;  // the desktop's document (section file) name
};

ScreenHooks& screenHooks();
void resetScreenHooks();

// A new window identifier: the installed counter, or a counter of our own from 1000.
std::uint16_t ZepGenerateWinId();
// String `id`, or "" (with a trace line naming it) when the table lacks it.
std::string GetString(short id);

}  // namespace screens
