#include "pm/backend/window_system.h"

#include "pm/backend/list_chooser.h"
#include "pm/backend/script_driver.h"
#include "pm/controls/controls.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/display_frame.h"
#include "pm/resources/resources.h"

namespace pm {

HAB WinInitialize(ULONG) {
    const HAB hab = openWindowTable();
    installWindowSystem(hab);
    return hab;
}

void installWindowSystem(HAB hab) {
    registerStandardControls(hab);
    installScreenScroller();
    installResources();
    setOpenBoxFinder(innermostOpenBox);
    installListChooser();
}

}  // namespace pm
