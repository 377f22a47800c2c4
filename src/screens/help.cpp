/*
 * Keeps the state of the run's help, a library name and a flag, and turns help requests into trace
 * lines, tones and message boxes. ZepKltInitHelp must run first: until it has found a library that
 * opens, display requests return 0 without a message.
 */
#include "screens/help.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "pm/core/trace.h"
#include "pm/os/beep.h"
#include "pm/os/dos_path.h"
#include "screens/message_box.h"
#include "screens/screen_hooks.h"

namespace screens {

namespace {
std::string HelpFileName;
bool hwndHelpInstance = false;  // an instance exists: its library could be opened

void helpBox(const char* text, const char* caption) {
    showMessageBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, text, caption, 1, pm::MB_OK | pm::MB_MOVEABLE);
}
}  // namespace

void ZepKltInitHelp(pm::HAB, pm::HWND, short) {
    HelpFileName = screenHooks().helpLibrary.substr(0, 79);
    // The name is the application's (a DOS name under the VARN directory).
    const auto path = HelpFileName.empty() ? std::nullopt : pm::resolveForReading(HelpFileName);
    // A directory of that name is refused, and the file is opened once as a trial; the stream
    // closes again at the end of this expression.
    hwndHelpInstance = path && std::filesystem::is_regular_file(*path) &&
                       static_cast<bool>(std::ifstream(*path, std::ios::binary));
    if (!hwndHelpInstance) {
        pm::traceLine("screens: no help: the help library \"" + HelpFileName + "\" cannot be opened");
        helpBox("Help Not Available", "Help Creation Error");
        return;
    }
    pm::traceLine("screens: help library " + HelpFileName);
}

void ZepKltDestroyHelp() {
    // The name stays; clearing the flag is enough to make later display requests return 0.
    hwndHelpInstance = false;
}

short ZepKltDisplayHelp(pm::USHORT code, std::uint32_t argument) {
    if (code == HM_DISPLAY_HELP) {
        if (!hwndHelpInstance) return 0;
        pm::traceLine("screens: help panel " + std::to_string(argument & 0xFFFF) + " of " + HelpFileName +
                      ": the library's panels cannot be read");
        // Reports through its own error branch, then returns the code's low word: 0x3001 is 12289,
        // which fits a short.
        ZepKltDisplayHelp(HM_ERROR, HMERR_PANELS_UNREADABLE);
        return static_cast<short>(HMERR_PANELS_UNREADABLE & 0xFFFF);
    }
    if (code == HM_ERROR) {
        pm::DosBeep(200, 200);
        // Running out of memory ends help for the rest of the run; other errors leave the instance
        // in place.
        if (hwndHelpInstance && argument == HMERR_NO_MEMORY) {
            helpBox("Help Terminated Due to Error", "Help Error");
            ZepKltDestroyHelp();
        } else {
            helpBox("Help Error Occurred", "Help Error");
        }
        return 0;
    }
    return 0;
}

}  // namespace screens
