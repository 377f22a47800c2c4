// The services an edit window is built from: its reserve area, the line and key buffers and the
// moves between them and the task's fields, the edit-operation table (routines, flags, the action
// bar's items and the accelerators), the routine starters and the set-up of a new window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pm/controls/menu.h"
#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"
#include "task/task_tables.h"

namespace edit {

inline constexpr int kMaxRows = 42;           // line buffers of a window
inline constexpr short kNominalLines = 1000;  // what the scroll bar pretends the list holds

// Action codes of the edit-operation table.
enum EditAction : std::uint16_t {
    ACT_FIRST = 1,
    ACT_LAST = 2,
    ACT_DISPLAY = 3,
    ACT_PREVIOUS = 4,
    ACT_NEXT = 5,
    ACT_EXIT = 8,
    ACT_EXIT_PLUS = 9,
    ACT_EXIT_MINUS = 10,
    ACT_LOCATE = 16,
    ACT_INSERT = 17,
    ACT_UPDATE = 18,
    ACT_DELETE = 19,
    ACT_APPEND = 20,
};

// The menu template carries only the four pull-downs (no fixed items); every item and accelerator
// made for an operation has the command kEntryCommandBase + its entry number, so that an entry
// number can never be taken for Refresh (62) or for a pull-down's own identifier.
inline constexpr pm::USHORT IDM_EDIT_REFRESH = 62;
inline constexpr pm::USHORT kEntryCommandBase = 0x2000;
inline constexpr pm::USHORT IDM_PULL_MOVE = 41, IDM_PULL_EDIT = 42, IDM_PULL_PAINT = 43, IDM_PULL_EXIT = 44;

// Key buffer types.
enum KeyBuffer { KEY_TOP = 1, KEY_CURRENT = 2, KEY_CHOSEN = 3 };

struct _Edit_Reserv_Area {
    short sID = -1;       // edit-window record
    short sPrivate = -1;  // desktop slot
    short sWinWidth = 0, sWinHight = 0, sLineHight = 1, sNoOfRows = 0, sNoOfRecords = kNominalLines;
    short sCurrentTopLogLine = 0, sCurrentLogLine = 0;
    pm::HWND hwndVScroll;
    short DisplayLength = 0;
    std::array<std::vector<char>, kMaxRows> pEditLine;  // fields, key, status byte
    short sVscrollPos = 0, sVscrollMax = 0;
    short sChosen = 1, sLastChosen = 1;
    short sWinPtr = -1;
    pm::HWND hwndLine;
    pm::HWND hwndTitle;  // the column-title strip, which reads this area when it paints
    short sFocusState = -1;
    short sPendingOP = 0;
    bool IsBusy = false;       // a line window is open over a row
    bool IsConfirmed = false;  // an insert was stored and the next one is offered
    pm::MPARAM mp1, mp2;
    short sPendingFocus = -2;
    short sOperTbl = -1;
    short sState = 100, sState1 = -1;
    short sKeySize = 0;
    std::vector<char> cChosenPtr, cCurrentPtr, cCurTopPtr;
    short sEntryOperTab = -1;
    short sDisplayLine = 0;
    pm::HWND hwndMove, hwndEdit, hwndPaint, hwndFile;
    std::vector<pm::ACCEL> accelerators;
    pm::HACCEL hAccel = 0;
    // What an edit that fails goes back to: the window's top key and numbers before it began.
    std::vector<char> savedTopKey;
    short savedTop = 0, savedChosen = 1;
    short sEditRow = -1;    // the row the line window is over
    short sLocateBack = 0;  // lines read back above a located line
};

// The window-field records of task window `window`: [first, end).
struct RecordRange {
    int first = 0, end = 0;
};
RecordRange windowRecords(short window);

short LineSize(short window);
void EditMaloc(_Edit_Reserv_Area* p);
void CreateEditKey(_Edit_Reserv_Area* p);
void PutKeyVal(_Edit_Reserv_Area* p, int type);
void GetKeyVal(_Edit_Reserv_Area* p, int type);
// The key part of row `row`'s buffer copied into key buffer `type`.
void RowKeyToBuffer(_Edit_Reserv_Area* p, int row, int type);
void DispServ(_Edit_Reserv_Area* p, int row);
// The reverse: row `row`'s values (fields and key) written into the fields.
void RowToFields(_Edit_Reserv_Area* p, int row);
bool IsDisplayed(const _Edit_Reserv_Area* p, int row);
int LastLineInArray(const _Edit_Reserv_Area* p);
int ShownRows(const _Edit_Reserv_Area* p);
void CleanDisBuffer(_Edit_Reserv_Area* p, int from, int to);
void CleanPointers(_Edit_Reserv_Area* p);
void LogScrlDown(_Edit_Reserv_Area* p, int from, int to);
void LogScrlUp(_Edit_Reserv_Area* p, int from, int to);

// The operation table, searched within the window's own entries only (an absent operation has no
// routine and no flag: -1).
short sGetOperEntryByName(const _Edit_Reserv_Area* p, std::uint16_t action);
short sGetRoutineByName(const _Edit_Reserv_Area* p, std::uint16_t action);
short sGetFlagByName(const _Edit_Reserv_Area* p, std::uint16_t action);
short sGetFlagByNumber(const _Edit_Reserv_Area* p);
short GetOperByNumber(const _Edit_Reserv_Area* p, short entry, short* routine);
// True when `flag` is defined and off: the routine succeeded.
bool FlagIsOff(short flag);

// The item text of an operation ("" for one that gets neither item nor key).
std::string OperationItemText(const task::_EditOp& op, std::int16_t language);
// The accelerator entries of an operation's key code (empty for no key).
std::vector<pm::ACCEL> OperationAccelerators(std::uint16_t keyCode, pm::USHORT command);
void EditActions(pm::HWND hwnd, _Edit_Reserv_Area* p);
void EnablePullDowns(pm::HWND hwnd, _Edit_Reserv_Area* p, bool enable);

// Routine starters: set sState and ask the interpreter to run the routine. A window lacking the
// operation hears AM_REACTIVATE at once, its flag undefined (a failure).
void StartRoutine(pm::HWND hwnd, _Edit_Reserv_Area* p, short state, short routine);
void StartAction(pm::HWND hwnd, _Edit_Reserv_Area* p, short state, std::uint16_t action);
void EditFirst(pm::HWND hwnd, _Edit_Reserv_Area* p);
void EditLast(pm::HWND hwnd, _Edit_Reserv_Area* p);

void EditCreate(pm::HWND hwnd, pm::HPS hps, _Edit_Reserv_Area* p);

}  // namespace edit
