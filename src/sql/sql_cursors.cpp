/*
 * Keeps cursor names in a fixed table and hands out slot numbers, which the engines use as keys
 * for open rows. ResetCursors must run first: it blanks the names and frees the slots.
 */
#include "sql/sql_cursors.h"

#include <cstring>

namespace sql {

_SqlCursor SqlCursors[kCursorSlots];
int MaxCursorIndex = 0;

void ResetCursors() {
    for (_SqlCursor& c : SqlCursors) {
        std::memset(c.CursorName, ' ', kCursorNameSize);
        c.IsFree = 1;
    }
    MaxCursorIndex = 0;
}

short CursorExists(const char* name) {
    for (int i = 0; i < MaxCursorIndex; ++i) {
        if (std::memcmp(SqlCursors[i].CursorName, name, kCursorNameSize) == 0)
            return SqlCursors[i].IsFree ? kCursorFailure : static_cast<short>(i);
    }
    return kCursorFailure;
}

short AddNewCursor(const char* name) {
    int slot = 0;
    while (slot < MaxCursorIndex && !SqlCursors[slot].IsFree) ++slot;
    if (slot == MaxCursorIndex) {
        if (MaxCursorIndex >= kCursorSlots) return kCursorFailure;
        ++MaxCursorIndex;
    }
    std::memcpy(SqlCursors[slot].CursorName, name, kCursorNameSize);
    SqlCursors[slot].IsFree = 0;
    return static_cast<short>(slot);
}

void RemoveCursor(short slot) {
    if (slot < 0 || slot >= MaxCursorIndex) return;
    SqlCursors[slot].IsFree = 1;
    // Only the top slot lowers the index, by one: with 0 to 2 in use, freeing 1 and then 2 leaves
    // 2, and AddNewCursor takes slot 1 next.
    if (slot == MaxCursorIndex - 1) --MaxCursorIndex;
}

}  // namespace sql
