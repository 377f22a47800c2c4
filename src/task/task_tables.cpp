/*
 * Defines the globals of the loaded program, the table pointers generated from the slot list; they
 * start zero or null.
 */
#include "task/task_tables.h"

namespace task {

_ZepVersion ZepVersion;
_DIRECTORY Directory[kDirectoryEntries];

#define ZEPHON_SLOT_GLOBAL(slot, kind, type, member, global) type* global = nullptr;
ZEPHON_TASK_SLOTS(ZEPHON_SLOT_GLOBAL)
#undef ZEPHON_SLOT_GLOBAL

std::size_t ulVarPoolSize = 0;
std::size_t ulSQLBuffSize = 0;

int MAX_WINDOWS = 0;
int MAX_SUBSCREENS = 0;
_DSKTPWINCTL* ctlDesktopWin = nullptr;
_DSKTPEDTCTL* ctlDesktopEdit = nullptr;
_DSKTPSUBCTL* ctlDesktopSub = nullptr;
std::int16_t* sFieldNumArray = nullptr;

// A linear scan, since kSlotInfos is in load order and cannot be indexed by slot number.
const SlotInfo* slotInfo(int slot) {
    for (const SlotInfo& info : kSlotInfos)
        if (info.slot == slot) return &info;
    return nullptr;
}

}  // namespace task
