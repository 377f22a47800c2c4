/*
 * Holds the one set of installed hooks and the fallbacks used where a hook is unset, so callers
 * need not know which source answered.
 */
#include "screens/screen_hooks.h"

#include "pm/core/trace.h"
#include "pm/resources/resources.h"

namespace screens {

namespace {
ScreenHooks hooks;
std::uint16_t ownCounter = 1000;
}  // namespace

ScreenHooks& screenHooks() {
    return hooks;
}

void resetScreenHooks() {
    // Clears the functions and both names together. ownCounter keeps running, so a reset does not
    // restart the fallback identifiers at 1000.
    hooks = ScreenHooks{};
}

std::uint16_t ZepGenerateWinId() {
    if (hooks.generateWinId) return hooks.generateWinId();
    return ownCounter++;
}

std::string GetString(short id) {
    std::string text;
    if (hooks.getString) {
        text = hooks.getString(id);
    } else {
        char buffer[256] = {};
        pm::WinLoadString(0, 0, static_cast<pm::ULONG>(id), sizeof buffer, buffer);
        text = buffer;
    }
    if (text.empty()) pm::traceLine("screens: string " + std::to_string(id) + " is not in the string table");
    return text;
}

}  // namespace screens
