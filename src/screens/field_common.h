// Small pieces every field window of the screens uses: its private data behind window word 0,
// character widths, the caret in the shapes of insert and overwrite mode, the failure report of a
// post, and the pause between the steps of a sliding text.
#pragma once

#include <functional>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"

namespace screens {

template <class Data>
Data* fieldData(pm::HWND hwnd);

// The advance of one character in the space's font.
pm::LONG charWidth(pm::HPS hps, char c);

// Creates the caret anew (the old one of the window goes) and shows it: insert mode a flashing bar
// one pixel wide at x, overwrite mode a frame `width` wide starting at x (left to right) or ending
// at x (right to left).
void placeCaret(pm::HWND hwnd, pm::LONG x, pm::LONG width, pm::LONG height, bool insertMode,
                bool rightToLeft);
void removeCaret(pm::HWND hwnd);

// Tones, then the "POST Failure\n" box titled with `where`, owned by `owner`.
struct Tone {
    unsigned frequency;
    unsigned duration;
};
void reportPostFailure(pm::HWND owner, std::initializer_list<Tone> tones, const char* where);

// Called between the steps of a text that slides to follow the caret, after each step is drawn,
// so that a display can show it; nothing by default (a headless run needs no pause).
void setScrollStepHook(std::function<void()> hook);
void scrollStepPause();

}  // namespace screens

#include "pm/core/window.h"

template <class Data>
Data* screens::fieldData(pm::HWND hwnd) {
    return static_cast<Data*>(pm::WinQueryWindowPtr(hwnd, 0));
}
