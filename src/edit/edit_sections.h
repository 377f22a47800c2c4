// An edit window's way into the section line store: its section is found from the dictionary of
// its line's fields, and a line moves between the store and the record buffer of the task file with
// that section's number.
#pragma once

#include <cstdint>
#include <string>

namespace edit {

// The section of edit-window record `editWindow`: the dictionary of the first field of its line
// that is not of dictionary '0'; -1 when there is none (a line of dictionary-'0' fields only).
int FindSec(int editWindow, char type = 'E');

short EditFind(int editWindow, int object, short* isChosen, short* isLastChosen);
short EditNext(int editWindow, int object, short* isChosen, short* isLastChosen);
short EditPrev(int editWindow, int object, short* isChosen, short* isLastChosen);
short EditUpdate(int editWindow);
short EditInsert(int editWindow, int opcode);
short EditDelete(int editWindow);
void EditSaveChosen(int editWindow);
void EditTop2Current(int editWindow);
void EditTop2Chosen(int editWindow);
void EditCurrent2Top(int editWindow);
short EditInit(const std::string& fileName);
short EditSave(const std::string& fileName);
short EditQueryNoOfLines(int editWindow);

}  // namespace edit
