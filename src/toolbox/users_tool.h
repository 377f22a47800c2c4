// Making and listing the users file pass.usr. A listing never shows a password, not even masked to
// its length; only the work code, the remark and the end mark.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/users_file.h"

namespace toolbox {

// One line per record, with the records the runtime never reaches marked: those after the "#" mark
// and those whose passwords an earlier record already has.
std::string listUsers(const std::vector<runtime::_Record>& records);

// Text typed in UTF-8 as the users file keeps it, in code page 862 (one byte a character). Throws
// ToolError naming `what` for a character code page 862 lacks or text that is not UTF-8.
std::string typedText(std::string_view utf8, const char* what);

// The records with a new user after the last record the runtime reads, which becomes the marked
// end; the texts are code page 862. Throws ToolError for a password longer than 8 characters or holding
// control characters, a work code outside 0-999 or a remark longer than 32 characters.
std::vector<runtime::_Record> addUser(std::vector<runtime::_Record> records, std::string_view userPassword,
                                      std::string_view generalPassword, int workCode,
                                      std::string_view remark);

// A warning when others than the owner may read or write the users file (its passwords are kept
// in the clear, as the runtime reads them); empty when it is the owner's alone.
std::string usersFileExposure(const std::string& path);

// The records without record index; the end mark moves to the record before when it was on it.
std::vector<runtime::_Record> removeUser(std::vector<runtime::_Record> records, std::size_t index);

}  // namespace toolbox
