// Password lines: the password dialog (4000 "PASSWORD"), the lookup of the typed pair in the users
// file pass.usr found on the search path, and the work code it gives. Passwords are compared and
// forgotten: never traced, logged or kept after the check.
#pragma once

#include <cstdint>
#include <string>

#include "pm/core/types.h"
#include "runtime/menu_file.h"

namespace runtime {

inline constexpr pm::USHORT kPasswordDialog = 4000;
inline constexpr pm::USHORT kUserPasswordField = 4020;
inline constexpr pm::USHORT kGeneralPasswordField = 4040;
inline constexpr pm::USHORT kPasswordAccept = 4110;
inline constexpr pm::USHORT kPasswordCancel = 4120;

// The entered credentials, each password blank-padded to 8.
struct _Password {
    char cUser[9] = {};
    char cGenerl[9] = {};
    std::int16_t sWorkCode = 0;
    std::string userName;  // the matching record's remark (see signedOnUser)
};

// 0 accepted (the work code in the line's result variable); 1 refused: the menu program ends.
short ExecPassWrd(const _MenuStruct& line);
pm::MRESULT PASSWORDDLGBOX(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
// 0 a record matches (work code and user name filled in); 1 none does; 2 the users file is missing,
// cannot be opened or cannot be read (its box has been shown).
short CheckWorkCode(_Password& entered);

// The entry-field service: 3160 sets the limit and clears, 3165 clears, sets text and selects it,
// 3166 reads the text (up to limit bytes) into text.
inline constexpr short kEntrySetLimit = 3160;
inline constexpr short kEntrySetText = 3165;
inline constexpr short kEntryReadText = 3166;
void TextInBoxEntryField(pm::HWND dialog, pm::USHORT field, short limit, char* text, short operation);

// The name of the user signed on by the last accepted password line, for the interpreter's
// user-name command: the remark of the user's record (the personal password, which the record
// begins with, is never handed out). Empty before any sign-on.
std::string signedOnUser();

}  // namespace runtime
