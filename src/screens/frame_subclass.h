// The frames of screens and embedded edit windows take part in the focus protocol: a click on an
// inactive screen's frame or frame controls asks the desktop for the focus of the whole screen,
// and the minimise button of the active screen minimises it to its icon.
#pragma once

#include "pm/core/types.h"

namespace screens {

// Subclasses the frame and the frame controls its creation flags made (title bar, system menu,
// menu, minimise/maximise buttons, scroll bars) with ZepSubStdProc.
void SubclassStdWindow(pm::HWND frame, pm::ULONG frameFlags);
pm::MRESULT ZepSubStdProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace screens
