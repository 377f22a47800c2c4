#include "screens/readonly_field.h"

#include <new>
#include <string>

#include "interp/app_messages.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "screens/display_services.h"
#include "screens/field_window.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"

namespace screens {

namespace {

void paint(pm::HWND hwnd, pm::HPS hps, const pm::RECTL&, _ZepReadOnlyData* d) {
    pm::RECTL whole;
    pm::WinQueryWindowRect(hwnd, &whole);
    const std::string text = pm::windowText(hwnd);
    const char subtype = d->sFieldID < task::tableCount(task::SLOT_FIELDS)
                             ? task::pFldStruct[d->sFieldID].Format.cSubType
                             : ' ';
    StickText(hps, &whole, text.c_str(), subtype, d->Atr[1], d->Atr[0]);
}

// AM_SHOW_VALUE and AM_INITIALIZE alike: the value as text, drawn anew.
short load(pm::HWND hwnd, _ZepReadOnlyData* d) {
    if (d->sFieldID >= task::tableCount(task::SLOT_FIELDS)) return 0;
    // A radio button keeps the choice text it was created with.
    if (d->kind == 3) return 0;
    char text[kStringCells + 2] = {};
    values::TransField(text, static_cast<short>(d->sFieldID), values::TRANS_FIELD_TO_TEXT, sizeof text);
    text[kStringCells] = '\0';
    pm::WinSetWindowText(hwnd, text);
    pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
    return 0;
}

// Nothing can be typed here, so check and store leave the stored value as it is; the keyboard
// comes here only so that Tab, Enter and Esc reach the line window.
constexpr FieldEditor<_ZepReadOnlyData> kReadOnlyEditor{.paint = paint, .load = load, .initialize = load};

}  // namespace

bool attachReadOnlyData(pm::HWND hwnd, const task::_WindowFields& record, short kind) {
    auto* data = new (std::nothrow) _ZepReadOnlyData;
    if (!data) return false;
    data->sFieldID = record.sOutFieldPtr;
    data->Atr[0] = record.sFGAttrib;
    data->Atr[1] = record.sBGAttrib;
    data->kind = kind;
    pm::WinSetWindowPtr(hwnd, 0, data);
    return true;
}

pm::MRESULT readOnlyFieldProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    return fieldWindowProc(kReadOnlyEditor, hwnd, msg, mp1, mp2);
}

}  // namespace screens
