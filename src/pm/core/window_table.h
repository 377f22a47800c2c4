// Internal: the window table and the state of the one desktop, shared by the core's modules.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pm/core/region.h"
#include "pm/core/types.h"

namespace pm::detail {

struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
};

struct PresParam {
    ULONG id = 0;
    std::vector<BYTE> value;
};

struct Window {
    HWND self;
    HWND parent;
    HWND owner;
    std::vector<HWND> children;  // z-order, topmost first
    std::string className;
    PFNWP proc = nullptr;
    ULONG classStyle = 0;
    ULONG style = 0;
    USHORT id = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    LONG restoreX = 0, restoreY = 0, restoreCx = 0, restoreCy = 0;  // before maximizing
    std::vector<BYTE> words;
    std::string text;
    std::vector<PresParam> presParams;
    Region update;   // window coordinates
    HWND lastFocus;  // top windows: the focus when they were last deactivated
    bool destroying = false;
};

struct WindowSlot {
    USHORT generation = 0;  // of the window living here, or of the last one that did
    std::unique_ptr<Window> window;
};
// Indexed by the handle's index; only window_table.cpp changes it.
extern std::vector<WindowSlot> g_windowSlots;

// Looks a handle up; null for an invalid, destroyed or pseudo handle. Inline: every post, get and
// dispatch does a few.
inline Window* lookup(HWND hwnd) {
    const USHORT index = hwnd.index();
    if (index >= g_windowSlots.size()) return nullptr;
    // A slot of generation 0 has never held a window, so a handle of generation 0 (null or a
    // pseudo handle) finds nothing without a test of its own.
    const WindowSlot& slot = g_windowSlots[index];
    return slot.generation == hwnd.generation() ? slot.window.get() : nullptr;
}

// A new window in a fresh slot (never a handle used before).
Window* allocateWindow();
void releaseWindow(HWND hwnd);
// Every live window, in slot order (for self-checks and the paint walk's bookkeeping).
std::vector<HWND> allWindows();

const WindowClass* findClass(const std::string& name);
void registerClass(WindowClass cls);

// The state kept for the one desktop: focus, activation, capture, the number of windows with a
// non-empty update region (so an idle queue need not walk the tree).
struct DesktopState {
    HWND focus;
    HWND focusHolder;  // told it gained the focus and not yet that it lost it
    HWND lastLost;     // the last window told it lost the focus
    HWND active;
    HWND capture;
    ULONG invalidWindows = 0;
    ULONG focusChanges = 0;
};
DesktopState& desktop();

// Brings up the desktop and object roots (idempotent); tears every window down.
void ensureRoots();
void destroyAllWindows();
void forgetClasses();

// Bookkeeping the other modules hook into when a window goes.
void caretWindowDestroyed(HWND hwnd);
void queueReset();
void inputReset();
void caretReset();
void pointerReset();
void sysValuesReset();

// Keeps invalidWindows right when an update region changes.
void setUpdateRegion(Window& w, Region region);

}  // namespace pm::detail

namespace pm::detail {

// Input waiting in the input queue, turned into its message (the focus or the window under the
// pointer decides where it goes). commit takes the event off the queue and does what taking it
// does (activating a clicked top window, moving the pointer); without it the queue is unchanged.
// Events no window can take are dropped. False when no input is left.
bool takeInputMessage(QMSG& out, bool commit);

// The first window back to front under root (root included) with a non-empty update region.
HWND firstInvalidUnder(HWND root);

// Traces a posted or sent application message.
void traceMessage(const char* how, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace pm::detail
