#include "pm/core/window_table.h"

#include <memory>
#include <unordered_map>

namespace pm::detail {

// Constant-initialised (empty until the roots come up), so a lookup needs no guard of first use.
constinit std::vector<WindowSlot> g_windowSlots;

namespace {

// Slot 0 is never used (handle value 0 is null); slots 1 and 2 hold the desktop and object roots.
constexpr std::size_t kFirstWindowSlot = 3;

void reserveRootSlots() {
    if (g_windowSlots.size() < kFirstWindowSlot) g_windowSlots.resize(kFirstWindowSlot);
}

std::vector<USHORT>& freeSlots() {
    static std::vector<USHORT> list;
    return list;
}

std::unordered_map<std::string, WindowClass>& classes() {
    static std::unordered_map<std::string, WindowClass> table;
    return table;
}

Window* makeRoot(USHORT index, const char* className) {
    reserveRootSlots();
    WindowSlot& slot = g_windowSlots[index];
    if (!slot.window) {
        slot.generation = 1;
        slot.window = std::make_unique<Window>();
        slot.window->self = HWND{(ULONG{1} << 16) | index};
        slot.window->className = className;
        slot.window->proc = nullptr;  // WinDefWindowProc
    }
    return slot.window.get();
}

}  // namespace

Window* allocateWindow() {
    reserveRootSlots();
    auto& table = g_windowSlots;
    auto& free = freeSlots();
    USHORT index = 0;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        if (table.size() > 0xffff) return nullptr;  // 65535 windows alive at once
        index = static_cast<USHORT>(table.size());
        table.emplace_back();
    }
    WindowSlot& slot = table[index];
    ++slot.generation;
    slot.window = std::make_unique<Window>();
    slot.window->self = HWND{(ULONG{slot.generation} << 16) | index};
    return slot.window.get();
}

void releaseWindow(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (!w) return;
    if (!w->update.empty() && desktop().invalidWindows > 0) --desktop().invalidWindows;
    WindowSlot& slot = g_windowSlots[hwnd.index()];
    slot.window.reset();
    // A slot whose generation is used up is retired: its handles must never come back.
    if (slot.generation != 0xffff && hwnd.index() > 2) freeSlots().push_back(hwnd.index());
}

std::vector<HWND> allWindows() {
    std::vector<HWND> result;
    for (const WindowSlot& slot : g_windowSlots)
        if (slot.window) result.push_back(slot.window->self);
    return result;
}

const WindowClass* findClass(const std::string& name) {
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : &it->second;
}

void registerClass(WindowClass cls) {
    std::string name = cls.name;
    classes()[name] = std::move(cls);
}

void forgetClasses() {
    classes().clear();
}

DesktopState& desktop() {
    static DesktopState state;
    return state;
}

void ensureRoots() {
    Window* root = makeRoot(1, "#32766");  // the desktop
    makeRoot(2, "#32767");                 // the object-window root
    if (root->cx == 0 && root->cy == 0) {
        root->cx = 800;
        root->cy = 600;
    }
    root->style |= 0x80000000u;  // WS_VISIBLE
}

void setUpdateRegion(Window& w, Region region) {
    const bool was = !w.update.empty();
    w.update = std::move(region);
    const bool is = !w.update.empty();
    if (was && !is) --desktop().invalidWindows;
    if (!was && is) ++desktop().invalidWindows;
}

}  // namespace pm::detail
