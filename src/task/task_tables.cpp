#include "task/task_tables.h"

namespace task {

_ZepVersion ZepVersion;
_DIRECTORY Directory[kDirectoryEntries];

_GnrlStruct* pGeneralStruct = nullptr;
_PrinterStruct* pPrinterStruct = nullptr;
_FilStruct* pFilStruct = nullptr;
_FldStruct* pFldStruct = nullptr;
_WindowStruct* pWindowStruct = nullptr;
_WindowFields* pWindowFields = nullptr;
char* pBinarySQLBuff = nullptr;
_COMMANDSCTL* pCommandsCtl = nullptr;
_BREAKSTRUCT* pBreakStruct = nullptr;
_RANGES_STRUCTURE* pRangeStruct = nullptr;
_EditWindow* pEditWindow = nullptr;
_KeyStruct* pKeyStruct = nullptr;
unsigned char* pVarPool = nullptr;
_EditOp* pEditOp = nullptr;
_ExternalCommand* pExtCmnStruct = nullptr;

std::size_t ulVarPoolSize = 0;
std::size_t ulSQLBuffSize = 0;

int MAX_WINDOWS = 0;
int MAX_SUBSCREENS = 0;
_DSKTPWINCTL* ctlDesktopWin = nullptr;
_DSKTPEDTCTL* ctlDesktopEdit = nullptr;
_DSKTPSUBCTL* ctlDesktopSub = nullptr;
std::int16_t* sFieldNumArray = nullptr;

const SlotInfo* slotInfo(int slot) {
    for (const SlotInfo& info : kSlotInfos)
        if (info.slot == slot) return &info;
    return nullptr;
}

}  // namespace task
