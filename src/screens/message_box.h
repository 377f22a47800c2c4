// Message boxes in the program's own codes: button sets, icons and default buttons chosen by small
// numbers, texts by string number, answers mapped back to the program's answer codes; and the box
// that shows a task field for the message command.
#pragma once

#include <string>

#include "pm/core/types.h"
#include "pm/dialogs/message_box.h"

namespace screens {

// Shows a platform message box and waits for the answer (an MBID_ value of the platform; MBID_ERROR when it
// cannot be shown). Every box of the screens goes through here, so the trace names each one.
pm::ULONG showMessageBox(pm::HWND parent, pm::HWND owner, const std::string& text, const std::string& caption,
                         pm::USHORT id, pm::ULONG style);

// The platform style of the program's button set, icon and default-button codes.
pm::ULONG zepBoxStyle(short buttons, short icon, short defaultButton);
// The program's answer code of a platform answer (9 for Help and for a box not shown).
short zepAnswerCode(pm::ULONG mbid);

// Caption string 334, text string `number`.
short ZepMessageBox(short buttons, short icon, short defaultButton, short number);
short ZepMessageBoxLow(short buttons, short icon, short defaultButton, const std::string& text,
                       const std::string& caption);
// The display text of `field` in box style 1-6; the raw platform answer goes to *answer.
// 0, or -1 when the box could not be shown (or the style is unknown).
short ZepHighMsgBox(short style, short field, pm::ULONG* answer);

}  // namespace screens
