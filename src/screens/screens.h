// The screens layer's entry points for the run: its window classes, the hooks it fills in the
// layers below (the desktop's creation, message boxes, help, conversion messages) and its script
// commands.
#pragma once

#include <optional>

#include "pm/core/types.h"

namespace screens {

// Registers "kltDesktop", "Line", "TEXT WINDOW", "AC_HEBREW", "AC_DATE", "AC_NUMERIC" and the
// read-only field class; false when one registration failed.
bool registerScreenClasses(pm::HAB hab);
// Fills interp::runServices() (New_Scrn, messageBox, ZepKltDisplayHelp), installs the message
// handler of the conversions and registers the script command click-field.
void installScreenServices();

// The number of the field whose window is shown at a screen point (the input's screen first), for
// a session recorded as `click-field N`; nullopt over anything else.
std::optional<short> fieldAtPoint(pm::POINTL pt);

}  // namespace screens
