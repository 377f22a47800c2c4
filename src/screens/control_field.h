// What the field windows over the platform's controls share: subclassing a new control with its
// private data, their colours, the question whether the field's subscreen takes input now, the
// focus test that counts a control's children, the texts of a vector's choices and the store of a
// typed text into the out-field.
#pragma once

#include <cstdint>
#include <string>

#include "pm/core/types.h"
#include "screens/field_data.h"
#include "task/task_tables.h"

namespace screens {

// Puts `data` into the private-area table for hwnd and subclasses hwnd with `proc`; the replaced
// procedure goes to *original (one per class: every control of the class had the same). False,
// after the allocation tones, when the table is full (the data is then the caller's to free).
bool subclassControl(pm::HWND hwnd, void* data, pm::PFNWP proc, pm::PFNWP* original);

// The private data of a new choice control (radio group, combo box, list box): what every field
// takes, the out-field's width, the vector of the choices and the record's style code.
_ZepRadioButtonData* newChoiceData(const task::_WindowFields& record, int width, bool radio = false);
// subclassControl for a new field's data, which goes again when that fails; false then (and for null).
template <class Data>
bool attachToControl(pm::HWND hwnd, Data* d, pm::PFNWP proc, pm::PFNWP* original) {
    if (!d) return false;
    if (subclassControl(hwnd, d, proc, original)) return true;
    delete d;
    return false;
}

// The four colours of buttons, statics, list and combo boxes: background Atr[1], foreground
// Atr[0], and the highlight the other way round.
void setControlColours(pm::HWND hwnd, const std::int32_t atr[2]);

// AM_QUERY_ACCEPTABLE to the line window: may the field act on a click now?
bool fieldAcceptable(pm::HWND hwnd);
// The keyboard is at hwnd or one of its children.
bool holdsFocus(pm::HWND hwnd);

// Element `index` of vector `vector` as display text, cut to `width` characters (0: not cut).
std::string choiceText(std::uint16_t vector, int index, int width);
// The out-field's value as display text, cut to `width` characters.
std::string fieldText(std::uint16_t field, int width);
// Text padded with blanks to `size` into the out-field through the display conversion; true when
// it was accepted (a refusal sounds the error alarm).
bool storeFieldText(std::uint16_t field, const std::string& text, int size);
// Whether that text converts with the field's format, nothing stored (refused: the error alarm).
bool textConverts(std::uint16_t field, const std::string& text, int size);
// The control's text as it answers WM_QUERYWINDOWPARAMS (an editing control keeps its own).
std::string controlText(pm::HWND hwnd);
// The text without its trailing blanks.
std::string withoutTrailingBlanks(std::string text);

// A typed character the out-field's type refuses (the filter of entry, multi-line and combo fields).
bool refusedByType(std::uint16_t field, pm::MPARAM mp1, pm::MPARAM mp2);

// Entry and multi-line fields: a click without the focus asks for it and is kept in mp1/mp2 (true:
// the click is taken); at the grant the kept click is replayed to the control, which takes the
// focus and places the cursor there (the bottom-left corner when no click was ever kept).
template <class Data>
bool keepClickUnlessFocused(pm::HWND hwnd, Data* d, pm::MPARAM mp1, pm::MPARAM mp2, const char* where);

// The click a field replays when the focus is granted: down and up through the procedure.
void replayClick(pm::PFNWP proc, pm::HWND hwnd, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace screens

#include "interp/app_messages.h"
#include "pm/core/messages.h"
#include "screens/field_common.h"

template <class Data>
bool screens::keepClickUnlessFocused(pm::HWND hwnd, Data* d, pm::MPARAM mp1, pm::MPARAM mp2,
                                     const char* where) {
    if (holdsFocus(hwnd)) return false;
    postToLineWindow(hwnd, interp::AM_ASKFOCUS, where);
    d->mp1 = mp1;
    d->mp2 = mp2;
    return true;
}
