// Entry fields (style codes 9-11) over the platform's entry field, and TextInBoxEntryField for the
// entry fields of dialog boxes. Typed characters pass the out-field's type filter; the value is
// shown without its trailing blanks and padded again to the display width before it is checked
// and stored.
#pragma once

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace screens {

pm::MRESULT EntryWndProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
bool attachEntryData(pm::HWND hwnd, const task::_WindowFields& record, char type, int width);

inline constexpr short TIB_SET_LIMIT = 3160, TIB_SET_TEXT = 3165, TIB_QUERY_TEXT = 3166;
// 3160: the item's text limit := length, its selection cleared; 3165: the text := buffer, shown
// from its first character; 3166: the item's text into the buffer, at most 29 characters (the
// buffer holds at least 30). Always 0.
short TextInBoxEntryField(pm::HWND dialog, pm::ULONG item, short length, char* buffer, short operation);

}  // namespace screens
