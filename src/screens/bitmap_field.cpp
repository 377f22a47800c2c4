/*
 * Shows a field's value as a picture. load() copies the value into String, and paint() reads the
 * named file only when String differs from OldString, then stretches the kept bitmap over the
 * window. The memory handles stay in the field's data between paints and are released by its
 * destructor.
 */
#include "screens/bitmap_field.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pm/core/update.h"
#include "pm/core/window.h"
#include "screens/bitmaps.h"
#include "screens/field_common.h"
#include "screens/field_data.h"
#include "screens/field_window.h"
#include "task/environment.h"
#include "task/field_storage.h"

namespace screens {

_BitMapField::~_BitMapField() {
    RemoveBitmapFromMem(&hdcMem, &hpsMem, &hbmMem);
}

namespace {

short load(pm::HWND, _BitMapField* d) {
    // The whole array is cleared because paint() compares all its bytes, and so that a field that
    // cannot be read leaves an empty name.
    std::memset(d->String, 0, sizeof d->String);
    if (d->sFieldID >= task::tableCount(task::SLOT_FIELDS)) return 0;
    const task::_FldStruct& f = task::pFldStruct[d->sFieldID];
    // At least one byte, so that a field of length 0 still gives a usable buffer.
    std::vector<char> value(std::max<std::size_t>(f.sLength, 1), '\0');
    if (task::VsHighGet(static_cast<short>(d->sFieldID), value.data()) != 0) return 0;
    // Copying at most one byte less than String holds leaves the last zero as terminator.
    std::memcpy(d->String, value.data(), std::min<std::size_t>(value.size(), sizeof d->String - 1));
    return 0;
}

short initialize(pm::HWND hwnd, _BitMapField* d) {
    const short r = load(hwnd, d);
    pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
    // Repaints at once instead of waiting for the queue to run empty.
    pm::WinUpdateWindow(hwnd);
    return r;
}

void paint(pm::HWND hwnd, pm::HPS hps, const pm::RECTL&, _BitMapField* d) {
    RemoveWhiteSpace(d->String);
    if (std::memcmp(d->String, d->OldString, sizeof d->String) != 0) {
        // A different picture: loaded once, kept until the value names another.
        std::string file = d->String;
        if (task::FIndPath(file, file.size()) != 0) {
            file = "nobmp.bmp";
            task::FIndPath(file, file.size());
        }
        LoadBitmapFile(file.c_str(), 0, &d->hdcMem, &d->hpsMem, &d->hbmMem, true);
    }
    // Recorded whether or not the load worked, so a bad file is not read again at each paint.
    std::memcpy(d->OldString, d->String, sizeof d->String);
    pm::RECTL whole;
    // The picture is scaled to the full window, so the target is the window's rectangle, not the
    // part to be repainted.
    pm::WinQueryWindowRect(hwnd, &whole);
    paintStretched(hps, d->hpsMem, d->hbmMem, whole);
}

constexpr FieldEditor<_BitMapField> kEditor{
    .names = {.proc = "BitmapFieldProc", .releaseFailure = nullptr},
    .paint = paint,
    .load = load,
    .initialize = initialize,
};

}  // namespace

pm::MRESULT BitmapFieldProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    // Clicking a bitmap field does nothing.
    if (msg == pm::WM_BUTTON1DOWN || msg == pm::WM_BUTTON1UP) return pm::MRESULT{};
    return fieldWindowProc(kEditor, hwnd, msg, mp1, mp2);
}

bool attachBitmapData(pm::HWND hwnd, const task::_WindowFields& record, char, int) {
    auto* d = newFieldData<_BitMapField>(record, ' ');
    if (!d) return false;
    pm::WinSetWindowPtr(hwnd, 0, d);
    return true;
}

}  // namespace screens
