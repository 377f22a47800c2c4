// The two file dialogs: open (dialog 71: directories and the files matching a pattern) and save
// (dialog 72: directories only; the typed name's extension checked, overwriting confirmed, names
// that do not fit 8.3 refused). Both move the process's current drive and directory as the user
// goes through the lists, and leave them there, also after Cancel.
//
// A caller opens the open dialog with a buffer of kFileDialogBuffer characters holding the pattern:
//     char name[screens::kFileDialogBuffer] = "*.MNU";
//     if (pm::WinDlgBox(pm::HWND_DESKTOP, owner, screens::OpenDlgProc, 0, screens::kOpenDialogId, name) == 1)
//         ... name now holds the chosen file's full path, X:\DIR\NAME.EXT
// and the save dialog the same way with kSaveDialogId, DlgDirProc and the required extension
// without its dot ("MNU") in the buffer.
#pragma once

#include <cstddef>

#include "pm/core/types.h"

namespace screens {

inline constexpr pm::ULONG kOpenDialogId = 71, kSaveDialogId = 72;
// The caller's buffer: 80 characters and the terminating zero.
inline constexpr std::size_t kFileDialogBuffer = 81;
// The items of the dialogs.
inline constexpr pm::ULONG DID_CURRENT_DIR = 10, DID_FILENAME = 11, DID_DIRECTORIES = 12, DID_FILES = 13;
// The messages of the string table.
inline constexpr short MSG_WRONG_EXTENSION = 1001, MSG_OVERWRITE = 1002, MSG_INVALID_NAME = 1003;

pm::MRESULT OpenDlgProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
pm::MRESULT DlgDirProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// The current path ("X:\DIR") into `path` (kFileDialogBuffer characters) and control 10; list 12
// gets the drives of the drive map (" X") and the current directory's directories (".." but not
// "."), upper case, ascending.
void FillDirListBox(pm::HWND dialog, char* path);
// List 13: the files of the current directory matching `pattern`, upper case, ascending.
void FillFileListBox(pm::HWND dialog, const char* pattern);

inline constexpr short PARSE_INVALID = 0, PARSE_MOVED = 1, PARSE_FILE = 2;
// The typed text, upper-cased: 0 invalid; 1 it named a drive or directory, now current (or was at
// most one character); 2 the full path of a file is in `out` (kFileDialogBuffer characters).
short ParseFileName(char* out, const char* typed);
// 1 when the save dialog may take the path (the extension appended when it has none; an existing
// file only after OK to message 1002); 0 after message 1001 or 1003, or Cancel. `path` holds
// kFileDialogBuffer characters.
short bRightExt(char* path, const char* extension);
// 1 when the last component's base name is empty or longer than 8 characters.
short bInvalidFileName(const char* path);

}  // namespace screens
