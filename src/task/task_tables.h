// The loaded task program: the record types of a task file and the in-memory tables every layer
// above reaches the program through.
//
// In memory the records are plain structs with the system's own member names; their in-memory sizes
// are free. The on-disk size of each record is its kRecordSize, and the codec
// ("task/task_file_codec.h") reads and writes them field by field. Padding bytes are kept as members
// (ucPadNN, NN = offset in the record) so that a file can be rewritten byte for byte.
//
// Counts of the tables are the usTimes of their Directory entry (tableCount()). The loader
// ("task/task_loader.h") fills all of this; other layers read and write records in place but never
// free or reallocate the tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pm/core/types.h"  // HWND only: a header-only value type, nothing linked

namespace task {

// ---- Directory -------------------------------------------------------------------------------------

inline constexpr int kDirectoryEntries = 25;
inline constexpr std::size_t kVersionSize = 3;
inline constexpr std::size_t kDirectoryEntrySize = 8;
inline constexpr std::size_t kHeaderSize = kVersionSize + kDirectoryEntries * kDirectoryEntrySize;  // 203

// Directory slot numbers; every other slot (0, 4, 13, 15-18, 22-24) is unused and skipped.
enum Slot : int {
    SLOT_GENERAL = 1,
    SLOT_PRINTERS = 2,
    SLOT_FILES = 3,
    SLOT_FIELDS = 5,
    SLOT_WINDOWS = 6,
    SLOT_WINDOW_FIELDS = 7,
    SLOT_SQL_TEXT = 8,
    SLOT_COMMANDS = 9,
    SLOT_BREAKS = 10,
    SLOT_RANGES = 11,
    SLOT_EDIT_WINDOWS = 12,
    SLOT_KEYS = 14,
    SLOT_VAR_POOL = 19,
    SLOT_EDIT_OPS = 20,
    SLOT_EXT_COMMANDS = 21,
};

struct _ZepVersion {
    char cVer1 = 0;
    char cVer2 = 0;
    char cVer3 = 0;
};

struct _DIRECTORY {
    static constexpr std::size_t kRecordSize = 8;
    std::int32_t usBase = 0;    // file offset of the table
    std::uint16_t usLen = 0;    // record length in bytes
    std::uint16_t usTimes = 0;  // number of records
};

// ---- Fixed-record tables ---------------------------------------------------------------------------

struct _ZepPoint {
    static constexpr std::size_t kRecordSize = 8;
    float cx = 0;
    float cy = 0;
};

struct _GnrlStruct {  // slot 1; record t describes task number t of the file
    static constexpr std::size_t kRecordSize = 34;
    char cTskName[18] = {};
    std::int16_t sInitLabel = -1;
    std::int16_t sMainLabel = 0;
    std::int16_t sTermLabel = -1;
    char cCycleVal = 0;
    char cFileDicType = 0;
    std::int16_t sMainTblName = 0;
    std::int16_t sMainKeyName = 0;
    std::int16_t sIntervLabel = 0;
    char cAccessVal = 0;
    std::uint8_t ucPad33 = 0;
};

struct _PrinterStruct {  // slot 2
    static constexpr std::size_t kRecordSize = 22;
    char cName[8] = {};
    std::int16_t sPaperType = 0;
    std::int16_t sFormSize = 0;
    std::int16_t sStartLine = 0;
    std::int16_t sEndLine = 0;
    std::int16_t sOpenRoutine = -1;
    std::int16_t sEndRoutine = -1;
    std::int16_t sScreenWidth = 0;
};

struct _FilStruct {  // slot 3
    static constexpr std::size_t kRecordSize = 50;
    char cDicType = 0;
    char cFile[29] = {};
    char cHandle = 0;
    std::uint8_t ucPad31 = 0;
    std::uint16_t usRecordLength = 0;
    std::uint16_t usNoOfRecords = 0;
    char cOrganization = 0;
    char cAccess = 0;
    char cSharing = 0;
    std::uint8_t ucPad39 = 0;
    std::uint16_t usBufferAddres = 0;
    char cDBaseName[8] = {};
};

struct _FldFormat {
    char cType = 0;
    char cSubType = 0;
    std::uint16_t sLength = 0;  // display length
};

struct _FldStruct {  // slot 5; one field, i.e. one variable
    static constexpr std::size_t kRecordSize = 28;
    char cDictType = 0;
    char cDescription[15] = {};
    _FldFormat Format;
    std::int32_t lBufPtr = 0;      // offset in the variable pool; only the low 16 bits count
    std::uint16_t sRepFactor = 0;  // 2 or more makes the field a vector of that capacity
    std::uint16_t sLength = 0;     // stored length of one element
};

struct _WindowStruct {  // slot 6
    static constexpr std::size_t kRecordSize = 62;
    _ZepPoint Pos;
    _ZepPoint Dimensions;
    std::uint16_t cStyle = 0;
    std::uint16_t sBGAttrib = 0;
    std::uint16_t sTitleFieldPtr = 0;
    char cTitle[16] = {};
    char usIcon[8] = {};
    _ZepPoint IconPos;
    _ZepPoint IconDim;
};

struct _WindowFields {  // slot 7
    static constexpr std::size_t kRecordSize = 44;
    std::uint16_t sWindowID = 0;
    std::uint16_t sOutFieldPtr = 0;
    std::uint16_t sInFieldPtr = 0;
    _ZepPoint Pos;
    _ZepPoint Dimensions;
    std::uint16_t cStyle = 0;
    std::uint16_t sBGAttrib = 0;
    std::uint16_t sFGAttrib = 0;
    std::uint16_t sSubScreen = 0;
    std::uint16_t sHelpFieldPtr = 0;
    std::uint16_t sHelpPanel = 0;
    std::int16_t Mtg = -1;
    char MtgVal = 0;
    char cTitPlace = 0;
    float fSplitLinePos = 0;
    std::int16_t sPrintAttrib = 0;
};

struct _COMMANDSCTL {  // slot 9
    static constexpr std::size_t kRecordSize = 24;
    std::int16_t Mtg1 = -1;
    char Mtg1Val = ' ';
    std::uint8_t ucPad3 = 0;
    std::int16_t Mtg2 = -1;
    char Mtg2Val = ' ';
    std::uint8_t ucPad7 = 0;
    std::int16_t sBoolCode = 0;
    std::int16_t sCmdOpCode = 0;
    std::int16_t sParam1 = -1;
    std::int16_t sParam2 = -1;
    std::int16_t sParam3 = -1;
    std::int16_t GotoMtg = -1;
    char GotoMtgVal = ' ';
    std::uint8_t ucPad21 = 0;
    std::int16_t sGotoCmd = -1;
};

struct _BREAKSTRUCT {  // slot 10
    static constexpr std::size_t kRecordSize = 20;
    std::int16_t sBreakNumber = 0;
    std::int16_t sBreakField = -1;
    std::int16_t sOldField = -1;
    std::int16_t sInitLabel = -1;
    std::int16_t sEndLabel = -1;
    std::int16_t sLineId = 0;
    std::int16_t sSkipPage = 0;
    std::int16_t sStatus = 0;
    std::int16_t sAddLab = -1;
    std::int16_t sTaskNum = 0;
};

struct _RANGES_STRUCTURE {  // slot 11
    static constexpr std::size_t kRecordSize = 10;
    std::int16_t sLabel = -1;
    std::int16_t sFieldName = -1;
    std::int16_t sMinimName = -1;
    std::int16_t sMaximName = -1;
    std::int16_t sOperator = 0;
};

struct _EditWindow {  // slot 12
    static constexpr std::size_t kRecordSize = 28;
    std::uint16_t sWindowID = 0;
    _ZepPoint Pos;
    _ZepPoint Dimensions;
    std::uint16_t cStyle = 0;
    std::uint16_t sBGAttrib = 0;
    std::uint16_t sBGColor = 0;
    std::uint16_t sTitleBarPtr = 0;
    std::uint16_t sUserTilePtr = 0;
};

struct _KeyStruct {  // slot 14
    static constexpr std::size_t kRecordSize = 20;
    static constexpr int kSegments = 8;
    std::int16_t sUnitNum = 0;  // file number
    std::int16_t sKeyNum = 0;
    std::int16_t sKeySegments[kSegments] = {-1, -1, -1, -1, -1, -1, -1, -1};  // fields of the key
};

struct _EditOp {  // slot 20; one key operation of an edit window
    static constexpr std::size_t kRecordSize = 36;
    std::uint16_t sID = 0;
    std::int16_t sKey = 0;
    std::uint16_t sActionCode = 0;
    std::uint16_t sKeyCode = 0;
    std::int16_t sRoutinePC = -1;  // command index of the routine to run
    std::int16_t Mtg = -1;
    char cKeyText[24] = {};
};

struct _ExternalCommand {  // slot 21; packed, no padding
    static constexpr std::size_t kRecordSize = 17;
    char cIDType = 0;
    char acName[8] = {};
    char acServer[8] = {};  // for a task call: the called task's number, a little-endian short
};

// ---- Desktop control arrays (sized by the loader, filled by the desktop) ---------------------------

struct _DSKTPWINCTL {
    pm::HWND hwndLineWnd;
    std::uint16_t sIsOn = 0;
    std::uint16_t sIsInputAble = 0;
    char cType = 0;
    std::int16_t sWinID = 0;
    pm::HWND hwndBitMap;
};

struct _DSKTPEDTCTL {
    pm::HWND hwndStdEdit;
    pm::HWND hwndChildEdit;
    pm::HWND hwndFramEdit;
};

struct _DSKTPSUBCTL {
    std::int16_t sWinID = -1;
    std::uint16_t sIsInputAble = 0;
    std::uint16_t SSNeedsInputRfrsh = 0;
};

// ---- Slot descriptions (load order, names for messages and the tool box) --------------------------

enum class SlotKind { Records, Bytes };

struct SlotInfo {
    int slot;
    const char* tableName;   // name of the in-memory table, e.g. "pFldStruct"
    const char* recordType;  // e.g. "_FldStruct"; "bytes" for the byte blocks
    std::size_t recordSize;  // on-disk record size; 0 for byte blocks (their usLen is the block length)
    SlotKind kind;
};

// The used slots, in the order the loader reads them: X(slot, kind, record type, member of
// TaskProgram ("task/task_file_codec.h"), global table pointer). A byte block's record type is the
// element type of its global. The globals, the program struct, its encoding and decoding, the
// loader's install and its wipe are all generated from this list.
// clang-format off
#define ZEPHON_TASK_SLOTS(X)                                                                  \
  X(SLOT_PRINTERS,      Records, _PrinterStruct,    printers,     pPrinterStruct)            \
  X(SLOT_FILES,         Records, _FilStruct,        files,        pFilStruct)                \
  X(SLOT_FIELDS,        Records, _FldStruct,        fields,       pFldStruct)                \
  X(SLOT_KEYS,          Records, _KeyStruct,        keys,         pKeyStruct)                \
  X(SLOT_WINDOWS,       Records, _WindowStruct,     windows,      pWindowStruct)             \
  X(SLOT_WINDOW_FIELDS, Records, _WindowFields,     windowFields, pWindowFields)             \
  X(SLOT_EDIT_WINDOWS,  Records, _EditWindow,       editWindows,  pEditWindow)               \
  X(SLOT_EDIT_OPS,      Records, _EditOp,           editOps,      pEditOp)                   \
  X(SLOT_VAR_POOL,      Bytes,   unsigned char,     varPool,      pVarPool)                  \
  X(SLOT_COMMANDS,      Records, _COMMANDSCTL,      commands,     pCommandsCtl)              \
  X(SLOT_RANGES,        Records, _RANGES_STRUCTURE, ranges,       pRangeStruct)              \
  X(SLOT_SQL_TEXT,      Bytes,   char,              sqlText,      pBinarySQLBuff)            \
  X(SLOT_BREAKS,        Records, _BREAKSTRUCT,      breaks,       pBreakStruct)              \
  X(SLOT_GENERAL,       Records, _GnrlStruct,       general,      pGeneralStruct)            \
  X(SLOT_EXT_COMMANDS,  Records, _ExternalCommand,  extCommands,  pExtCmnStruct)
// clang-format on

// The on-disk record size of a slot's records; 0 for a byte block (its usLen is the block length).
template <SlotKind K, class T>
constexpr std::size_t slotRecordSize() {
    if constexpr (K == SlotKind::Records)
        return T::kRecordSize;
    else
        return 0;
}

inline constexpr SlotInfo kSlotInfos[] = {
#define ZEPHON_SLOT_INFO(slot, kind, type, member, global)               \
    {slot, #global, SlotKind::kind == SlotKind::Bytes ? "bytes" : #type, \
     slotRecordSize<SlotKind::kind, type>(), SlotKind::kind},
    ZEPHON_TASK_SLOTS(ZEPHON_SLOT_INFO)
#undef ZEPHON_SLOT_INFO
};

// The description of a used slot, or nullptr for an unused one.
const SlotInfo* slotInfo(int slot);

// ---- The loaded program ----------------------------------------------------------------------------
// Valid between a successful sVirLoad and sVirWipe; all null / zero otherwise. Each fixed-record table
// has room for tableCount() + 1 records (the extra one default-constructed), so an empty table is
// never null.

extern _ZepVersion ZepVersion;
extern _DIRECTORY Directory[kDirectoryEntries];

#define ZEPHON_SLOT_GLOBAL(slot, kind, type, member, global) extern type* global;
ZEPHON_TASK_SLOTS(ZEPHON_SLOT_GLOBAL)
#undef ZEPHON_SLOT_GLOBAL

// Bytes of the variable pool and of the SQL text as read from the file (usLen x usTimes).
extern std::size_t ulVarPoolSize;
extern std::size_t ulSQLBuffSize;

extern int MAX_WINDOWS;               // windows + edit windows + 1
extern int MAX_SUBSCREENS;            // window-field records + 1
extern _DSKTPWINCTL* ctlDesktopWin;   // MAX_WINDOWS records
extern _DSKTPEDTCTL* ctlDesktopEdit;  // MAX_WINDOWS records
extern _DSKTPSUBCTL* ctlDesktopSub;   // MAX_SUBSCREENS records
extern std::int16_t* sFieldNumArray;  // MAX_SUBSCREENS shorts

// Number of records (or blocks) of a slot: its Directory usTimes.
inline int tableCount(int slot) {
    return Directory[slot].usTimes;
}

}  // namespace task
