// The private data of field windows over the platform's controls. A control keeps no spare window
// words, so its data lives in one process-wide table keyed by window handle.
#pragma once

#include "pm/core/types.h"

namespace screens {

struct _ZepPrivArea {
    pm::HWND WinHwnd;
    void* PrivAreaPtr = nullptr;  // null marks a free entry
};

inline constexpr int kPrivAreaEntries = 500;
extern _ZepPrivArea PrivAreaArr[kPrivAreaEntries];

inline constexpr short PRIV_STORE = 1, PRIV_QUERY = 2, PRIV_REMOVE = 3;
// Store: the first free entry takes the pointer (the pointer, or null when the table is full).
// Look up: the pointer of the window's first entry. Remove: frees that entry, the former pointer.
void* GetPrivAreaEntry(short operation, pm::HWND hwnd, void* pointer);

// A non-null pointer is stored, a null one removes the window's entry; 1 on success, 0 otherwise.
// The index is not used: a window has one private area.
short ZepWinSetWindowPtr(pm::HWND hwnd, short index, void* pointer);
void* ZepWinQueryWindowPtr(pm::HWND hwnd, short index);

// True while some window's entry still points to `pointer` (a radio group's shared record).
bool privAreaInUse(const void* pointer);

}  // namespace screens
