// The window system as a whole: WinInitialize starts it. Its parts lend each other services the
// lower ones cannot name (the framebuffer that WinScrollWindow moves, the resources that frames and
// dialogs load, the dialogs that a script's `answer` finds); installWindowSystem connects them all,
// once, from WinInitialize, so that no API call installs anything on the way. A display then
// connects itself as the host driver (pm/core/host_driver.h).
#pragma once

#include "pm/core/types.h"

namespace pm {

// Creates the desktop and installs the window system; returns the anchor block.
HAB WinInitialize(ULONG flOptions);

// Registers the standard control classes and installs the window system's own services: the
// screen scroller, the resources (dialog templates, frame menus and icons, icon statics) and the
// script's finder of the open box. WinInitialize calls it; nothing else needs to.
void installWindowSystem(HAB hab);

}  // namespace pm
