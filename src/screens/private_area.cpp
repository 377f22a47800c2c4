/*
 * Keeps one pointer per window handle in a fixed table that is searched from the front. The
 * window-pointer calls come down to store, look up and remove on that table, where an entry is
 * taken exactly while its pointer is non-null.
 */
#include "screens/private_area.h"

namespace screens {

_ZepPrivArea PrivAreaArr[kPrivAreaEntries];

namespace {
// The pointer is tested along with the handle because removal clears only the pointer and leaves
// WinHwnd behind; by the handle alone, a freed entry would still match its former window.
_ZepPrivArea* entryOf(pm::HWND hwnd) {
    for (_ZepPrivArea& e : PrivAreaArr)
        if (e.PrivAreaPtr && e.WinHwnd == hwnd) return &e;
    return nullptr;
}
}  // namespace

void* GetPrivAreaEntry(short operation, pm::HWND hwnd, void* pointer) {
    switch (operation) {
        case PRIV_STORE:
            for (_ZepPrivArea& e : PrivAreaArr)
                if (!e.PrivAreaPtr) {
                    e.WinHwnd = hwnd;
                    e.PrivAreaPtr = pointer;
                    return pointer;
                }
            return nullptr;
        case PRIV_QUERY: {
            const _ZepPrivArea* e = entryOf(hwnd);
            return e ? e->PrivAreaPtr : nullptr;
        }
        case PRIV_REMOVE: {
            _ZepPrivArea* e = entryOf(hwnd);
            if (!e) return nullptr;
            void* former = e->PrivAreaPtr;
            e->PrivAreaPtr = nullptr;
            return former;
        }
        default:
            return nullptr;
    }
}

short ZepWinSetWindowPtr(pm::HWND hwnd, short, void* pointer) {
    if (pointer) return GetPrivAreaEntry(PRIV_STORE, hwnd, pointer) ? 1 : 0;
    return GetPrivAreaEntry(PRIV_REMOVE, hwnd, nullptr) ? 1 : 0;
}

void* ZepWinQueryWindowPtr(pm::HWND hwnd, short) {
    return GetPrivAreaEntry(PRIV_QUERY, hwnd, nullptr);
}

bool privAreaInUse(const void* pointer) {
    for (const _ZepPrivArea& e : PrivAreaArr)
        if (e.PrivAreaPtr == pointer) return true;
    return false;
}

}  // namespace screens
