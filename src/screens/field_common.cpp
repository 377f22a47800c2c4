#include "screens/field_common.h"

#include "pm/core/caret.h"
#include "pm/gpi/text.h"
#include "pm/os/beep.h"
#include "screens/message_box.h"

namespace screens {

namespace {
std::function<void()> scrollHook;
}

pm::LONG charWidth(pm::HPS hps, char c) {
    pm::POINTL box[pm::TXTBOX_COUNT];
    if (!pm::GpiQueryTextBox(hps, 1, &c, pm::TXTBOX_COUNT, box)) return 0;
    return box[pm::TXTBOX_CONCAT].x;
}

void placeCaret(pm::HWND hwnd, pm::LONG x, pm::LONG width, pm::LONG height, bool insertMode,
                bool rightToLeft) {
    pm::WinDestroyCursor(hwnd);
    if (insertMode)
        pm::WinCreateCursor(hwnd, x, 2, 0, height, pm::CURSOR_FLASH, nullptr);
    else
        pm::WinCreateCursor(hwnd, rightToLeft ? x - width : x, 2, width, height, pm::CURSOR_FRAME, nullptr);
    pm::WinShowCursor(hwnd, pm::TRUE);
}

void removeCaret(pm::HWND hwnd) {
    pm::WinShowCursor(hwnd, pm::FALSE);
    pm::WinDestroyCursor(hwnd);
}

void reportPostFailure(pm::HWND owner, std::initializer_list<Tone> tones, const char* where) {
    for (const Tone& t : tones) pm::DosBeep(t.frequency, t.duration);
    showMessageBox(pm::HWND_DESKTOP, owner, "POST Failure\n", where, 0, pm::MB_OK);
}

void setScrollStepHook(std::function<void()> hook) {
    scrollHook = std::move(hook);
}

void scrollStepPause() {
    if (scrollHook) scrollHook();
}

}  // namespace screens
