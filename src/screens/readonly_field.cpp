#include "screens/readonly_field.h"

#include <string>

#include "interp/app_messages.h"
#include "pm/core/focus.h"
#include "pm/core/messages.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/window_paint.h"
#include "screens/display_services.h"
#include "screens/field_common.h"
#include "screens/field_data.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"

namespace screens {

pm::MRESULT ReadOnlyFieldProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    auto* d = fieldData<_ZepReadOnlyData>(hwnd);
    switch (msg) {
        case pm::WM_PAINT: {
            pm::PaintPS ps(hwnd);
            if (!ps) return pm::MRESULT{};
            pm::RECTL whole;
            pm::WinQueryWindowRect(hwnd, &whole);
            const std::string text = pm::windowText(hwnd);
            const char subtype = d && d->sFieldID < task::tableCount(task::SLOT_FIELDS)
                                     ? task::pFldStruct[d->sFieldID].Format.cSubType
                                     : ' ';
            StickText(ps.hps(), &whole, text.c_str(), subtype, d ? d->Atr[1] : pm::LONG{15},
                      d ? d->Atr[0] : pm::LONG{0});
            return pm::MRESULT{};
        }
        case interp::AM_SHOW_VALUE:
        case interp::AM_INITIALIZE: {
            if (!d || d->sFieldID >= task::tableCount(task::SLOT_FIELDS)) return pm::MRESULT{};
            // A radio button keeps the choice text it was created with.
            if (d->kind == 3) return pm::MRESULT{};
            char text[kStringCells + 2] = {};
            values::TransField(text, static_cast<short>(d->sFieldID), values::TRANS_FIELD_TO_TEXT,
                               sizeof text);
            text[kStringCells] = '\0';
            pm::WinSetWindowText(hwnd, text);
            pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
            return pm::MRESULT{};
        }
        case interp::AM_GIVEFOCUS:
            // The keyboard comes here only so that Tab, Enter and Esc reach the line window.
            pm::WinSetFocus(pm::HWND_DESKTOP, hwnd);
            return pm::MRESULT{};
        case interp::AM_CREATE_FIELDS:
        case interp::AM_CHECK_VALUE:
        case interp::AM_STORE_VALUE:
            // Nothing can have been typed here, so the stored value stands as it is.
            return pm::MRESULT{};
        case pm::WM_DESTROY:
            pm::WinSetWindowPtr(hwnd, 0, nullptr);
            delete d;
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace screens
