// What the two text editors, the entry field and the multi-line entry field, do alike: the focus
// coming and going, the end of a drag selection, and WM_QUERYWINDOWPARAMS answered from the text
// they hold themselves (not the window's own text).
#pragma once

#include <string>

#include "pm/controls/controls.h"
#include "pm/core/caret.h"
#include "pm/core/types.h"
#include "pm/core/update.h"

namespace pm {

// WM_SETFOCUS: gaining, the caret is placed and the owner hears setCode; losing, the caret goes,
// a drag selection in progress is forgotten and the owner hears killCode. Either way it repaints.
template <class PlaceCaret>
void editorFocusChanged(HWND hwnd, bool gained, bool& tracking, USHORT setCode, USHORT killCode,
                        PlaceCaret placeCaret) {
    if (gained) {
        placeCaret();
        notifyOwner(hwnd, setCode);
    } else {
        WinDestroyCursor(hwnd);
        tracking = false;
        notifyOwner(hwnd, killCode);
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// WM_BUTTON1UP: a drag selection ends and the mouse is free again.
void endDragSelection(bool& tracking);

// WM_QUERYWINDOWPARAMS (mp1 the WNDPARAMS) from `text`; no presentation parameters or control data.
MRESULT queryEditorWindowParams(MPARAM mp1, const std::string& text);

}  // namespace pm
