// Small pieces every field window of the screens uses: its private data behind window word 0,
// character widths, the caret in the shapes of insert and overwrite mode, the failure report of a
// post, the frame under the text, the replies every field gives alike (a released key, the end
// of the window), and the pause between the steps of a sliding text.
#pragma once

#include <functional>
#include <initializer_list>

#include "pm/core/input.h"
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
// The insert-mode caret (a flashing bar one pixel wide at x) shown without first removing one.
void showInsertCaret(pm::HWND hwnd, pm::LONG x, pm::LONG height);

// True while the field holds the keyboard.
bool hasFocus(pm::HWND hwnd);
// WM_SETFOCUS of a field with a caret: gaining the input shows the insert caret at the field's
// caret column on its base row; losing it removes the caret.
template <class Data>
void fieldFocusChanged(pm::HWND hwnd, Data* d, bool gained) {
    if (!gained) {
        removeCaret(hwnd);
        return;
    }
    d->CursorPos[1] = 2;
    showInsertCaret(hwnd, d->CursorPos[0], d->CursorHeight);
}

// Tones, then the "POST Failure\n" box titled with `where`, owned by `owner`.
struct Tone {
    unsigned frequency;
    unsigned duration;
};
void reportPostFailure(pm::HWND owner, std::initializer_list<Tone> tones, const char* where);
// Posts msg with the field's identifier to its line window; a failed post is reported with the
// field windows' three tones and `where`. False when the post failed.
bool postToLineWindow(pm::HWND hwnd, pm::ULONG msg, const char* where);

// WM_PAINT's ground: the part to redraw filled with `background`, the frame around the whole field.
void paintFieldGround(pm::HWND hwnd, pm::HPS hps, const pm::RECTL& update, pm::LONG background);

// A released key: F1 goes on to the default procedure (help asks for it), any other is taken.
pm::MRESULT keyReleased(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2, const pm::CHARMSG& c);

// WM_DESTROY and WM_CLOSE: the private data goes; missing data is reported as `failure` in a box
// titled `where`. A field never ends the run: closing one only releases it.
template <class Data>
pm::MRESULT releaseField(pm::HWND hwnd, Data* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
                         const char* failure, const char* where);
// The part of releaseField that does not depend on the kind of data.
pm::MRESULT fieldReleased(pm::HWND hwnd, bool hadData, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
                          const char* failure, const char* where);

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

template <class Data>
pm::MRESULT screens::releaseField(pm::HWND hwnd, Data* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
                                  const char* failure, const char* where) {
    if (d) {
        pm::WinSetWindowPtr(hwnd, 0, nullptr);
        delete d;
    }
    return fieldReleased(hwnd, d != nullptr, msg, mp1, mp2, failure, where);
}
