/*
 * Starts the window system in a fixed order: the window table is opened first and yields the
 * anchor block, the control classes are registered with it, and then the shared services are
 * installed. The desktop is subclassed on the way, so that its WM_PAINT fills black while its
 * other messages take the default procedure.
 */
#include "pm/backend/window_system.h"

#include "pm/backend/list_chooser.h"
#include "pm/backend/script_driver.h"
#include "pm/controls/controls.h"
#include "pm/core/messages.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/display_frame.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/window_paint.h"
#include "pm/resources/resources.h"

namespace pm {

namespace {

// The bare screen shows black, as it starts: what a window leaves there is painted over.
MRESULT screenBackgroundProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    PaintPS ps(hwnd);
    if (ps) WinFillRect(ps.hps(), &ps.rect(), CLR_BLACK);
    return MRESULT{};
}

}  // namespace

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
    WinSubclassWindow(HWND_DESKTOP, screenBackgroundProc);
    installListChooser();
}

}  // namespace pm
