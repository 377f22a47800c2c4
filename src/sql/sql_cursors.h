// The table of named cursors: 30 slots, each a 256-byte blank-padded name and a free marker. A
// SELECT takes a slot under its cursor name, fetches read through it, a CLOSE (or a failed SELECT)
// frees it. Freed slots keep their names; MaxCursorIndex is one past the highest slot in use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sql {

inline constexpr int kCursorSlots = 30;
inline constexpr std::size_t kCursorNameSize = 256;
inline constexpr short kCursorFailure = -10;

struct _SqlCursor {
    char CursorName[kCursorNameSize];
    std::uint16_t IsFree;
};

extern _SqlCursor SqlCursors[kCursorSlots];
extern int MaxCursorIndex;

// Every slot free (the first SQL command of a run).
void ResetCursors();
// The first slot below MaxCursorIndex holding that name; -10 when none does or that slot is free.
short CursorExists(const char* name);
// The lowest free slot below MaxCursorIndex, else a new one while fewer than 30 are used; -10 when
// all are taken.
short AddNewCursor(const char* name);
void RemoveCursor(short slot);

}  // namespace sql
