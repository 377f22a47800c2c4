// The one place where the layers above the window system are connected. Start-up calls
// wireLayers() once, before the configuration is read; no other code installs a service, a hook or
// a command handler of another layer, and nothing is installed later or on the way.
#pragma once

#include "runtime/settings.h"

namespace runtime {

// Connects the interpreter's run services and the command families' handlers
// (interp/interp_services.h), the screens' services and hooks (screens/screens.h,
// screens/screen_hooks.h), the script commands of the run and start-up's own messages.
//
// A new command family (SQL, external routines, printing …) adds its registerXxx() call to
// registerCommandFamilies() in wiring.cpp; that call registers the family's opcode handlers
// (interp::registerCommandHandler) and fills the run services the family carries out.
// `settings` and `traceFd` (the run's trace, -1 without one) are what the families take at start-up.
void wireLayers(const Settings& settings, int traceFd);

}  // namespace runtime
