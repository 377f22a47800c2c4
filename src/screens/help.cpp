#include "screens/help.h"

#include <filesystem>
#include <fstream>

#include "pm/core/trace.h"
#include "pm/os/beep.h"
#include "screens/message_box.h"
#include "screens/screen_hooks.h"

namespace screens {

namespace {
std::string HelpFileName;
bool libraryReadable = false;

void helpBox(const char* text, const char* caption) {
    showMessageBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, text, caption, 1, pm::MB_OK | pm::MB_MOVEABLE);
}
}  // namespace

void ZepKltInitHelp(pm::HAB, pm::HWND, short) {
    HelpFileName = screenHooks().helpLibrary.substr(0, 79);
    libraryReadable = false;
    if (HelpFileName.empty()) {
        pm::traceLine("screens: no help library for this language");
        return;
    }
    std::ifstream in(HelpFileName, std::ios::binary);
    libraryReadable = static_cast<bool>(in);
    pm::traceLine("screens: help library " + HelpFileName +
                  (libraryReadable ? " found; its panels cannot be read yet" : " is missing or unreadable"));
}

void ZepKltDestroyHelp() {
    libraryReadable = false;
}

short ZepKltDisplayHelp(pm::USHORT code, std::uint32_t argument) {
    if (code == HM_DISPLAY_HELP) {
        pm::traceLine("screens: help panel " + std::to_string(argument & 0xFFFF) +
                      " requested; help not available");
        helpBox("Help Not Available", "Help Error");
        return 1;
    }
    if (code == HM_ERROR) {
        pm::DosBeep(200, 200);
        helpBox("Help Error Occurred", "Help Error");
        return 0;
    }
    return 0;
}

}  // namespace screens
