/*
 * Releases the mouse when a drag selection ends and answers window-parameter queries from text the
 * caller passes in.
 */
#include "pm/controls/text_editor.h"

#include <algorithm>
#include <cstring>

#include "pm/core/focus.h"
#include "pm/core/window.h"

namespace pm {

void endDragSelection(bool& tracking) {
    if (!tracking) return;
    tracking = false;
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
}

MRESULT queryEditorWindowParams(MPARAM mp1, const std::string& text) {
    auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (!wp) return MRESULT{};
    if ((wp->fsStatus & WPM_TEXT) && wp->pszText && wp->cchText > 0) {
        // cchText holds the buffer size until it is overwritten below with the full length; a size
        // of 5 copies at most 4 characters plus the terminator.
        const std::size_t n = std::min<std::size_t>(text.size(), wp->cchText - 1);
        std::memcpy(wp->pszText, text.data(), n);
        wp->pszText[n] = '\0';
    }
    if (wp->fsStatus & WPM_CCHTEXT) wp->cchText = static_cast<ULONG>(text.size());
    if (wp->fsStatus & WPM_CBPRESPARAMS) wp->cbPresParams = 0;
    if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = 0;
    return MRFROMLONG(TRUE);
}

}  // namespace pm
