// Small pieces every field window of the screens uses: its private data behind window word 0,
// character widths, the caret in the shapes of insert and overwrite mode, the post to the line
// window, the frame under the text, the replies every field gives alike (a released key, the end
// of the window), and the pause between the steps of a sliding text.
#pragma once

#include <functional>

#include "pm/core/input.h"
#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"
#include "task/task_tables.h"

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
// The insert caret of a field gaining the input: a flashing bar at the caret column on its base row.
template <class Data>
void insertCaretAtCursor(pm::HWND hwnd, Data* d) {
    d->CursorPos[1] = 2;
    showInsertCaret(hwnd, d->CursorPos[0], d->CursorHeight);
}

// Posts msg with the field's identifier to its line window; a failed post sounds the field windows'
// three tones and shows "POST Failure\n" titled `where`. False when the post failed.
bool postToLineWindow(pm::HWND hwnd, pm::ULONG msg, const char* where);

// WM_PAINT's ground: the part to redraw filled with `background`, the frame around the whole field.
void paintFieldGround(pm::HWND hwnd, pm::HPS hps, const pm::RECTL& update, pm::LONG background);

// The private data of a new field window with what every kind takes from its record (colours,
// type letter, field number, where the data has them); null, after the three tones of a failed
// allocation (a radio group's own with `radio`), when memory runs out.
template <class Data>
Data* newFieldData(const task::_WindowFields& record, char type, bool radio = false);
// The tones of a failed allocation of a field's private data (a radio group's own).
void allocationTones(bool radio);

// A released key: F1 goes on to the default procedure (help asks for it), any other is taken.
pm::MRESULT keyReleased(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2, const pm::CHARMSG& c);

// WM_DESTROY and WM_CLOSE: the private data goes; missing data is reported as `failure` in a box
// titled `where` (no box when `failure` is null). A field never ends the run: closing one only releases it.
template <class Data>
pm::MRESULT releaseField(pm::HWND hwnd, Data* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
                         const char* failure, const char* where);
// The same for a field over a platform control, whose data is in the private-area table: the
// window's entry goes, the data with it unless another window's entry still holds it, and the
// message goes on to the control's procedure (WM_CLOSE replies 0).
template <class Data>
pm::MRESULT releaseControlField(pm::HWND hwnd, Data* d, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
                                const char* failure, const char* where, pm::PFNWP control);
// The part of releaseField that does not depend on the kind of data; a null `failure` shows no box.
pm::MRESULT fieldReleased(pm::HWND hwnd, bool hadData, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2,
                          const char* failure, const char* where);

// The type filter of typed characters: B, I and L take digits only, F and R digits and the point,
// every other type any character.
bool typeAcceptsChar(char type, pm::USHORT chr);

// Called between the steps of a text that slides to follow the caret, after each step is drawn,
// so that a display can show it; nothing by default (a headless run needs no pause).
void setScrollStepHook(std::function<void()> hook);
void scrollStepPause();

}  // namespace screens

#include <new>

#include "pm/core/messages.h"
#include "pm/core/window.h"
#include "screens/private_area.h"

template <class Data>
Data* screens::fieldData(pm::HWND hwnd) {
    return static_cast<Data*>(pm::WinQueryWindowPtr(hwnd, 0));
}

template <class Data>
Data* screens::newFieldData(const task::_WindowFields& record, char type, bool radio) {
    auto* d = new (std::nothrow) Data;
    if (!d) {
        allocationTones(radio);
        return nullptr;
    }
    if constexpr (requires { d->Atr[0]; }) {
        d->Atr[0] = record.sFGAttrib;
        d->Atr[1] = record.sBGAttrib;
    }
    if constexpr (requires { d->Style; })
        d->Style = static_cast<std::uint16_t>(static_cast<unsigned char>(type));
    d->sFieldID = record.sOutFieldPtr;
    return d;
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

template <class Data>
pm::MRESULT screens::releaseControlField(pm::HWND hwnd, Data* d, pm::ULONG msg, pm::MPARAM mp1,
                                         pm::MPARAM mp2, const char* failure, const char* where,
                                         pm::PFNWP control) {
    if (d) {
        ZepWinSetWindowPtr(hwnd, 0, nullptr);
        if (!privAreaInUse(d)) delete d;
    }
    fieldReleased(hwnd, d != nullptr, pm::WM_CLOSE, mp1, mp2, failure, where);
    if (msg == pm::WM_CLOSE) return pm::MRESULT{};
    return control(hwnd, msg, mp1, mp2);
}
