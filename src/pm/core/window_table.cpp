#include "pm/core/window_table.h"

#include <memory>
#include <unordered_map>

namespace pm::detail {
namespace {

struct Slot {
    USHORT generation = 0;  // of the window living here, or of the last one that did
    std::unique_ptr<Window> window;
};

// Slot 0 is never used (handle value 0 is null); slots 1 and 2 hold the desktop and object roots.
std::vector<Slot>& slots() {
    static std::vector<Slot> table(3);
    return table;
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
    Slot& slot = slots()[index];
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

Window* lookup(HWND hwnd) {
    const USHORT index = hwnd.index();
    const USHORT generation = hwnd.generation();
    auto& table = slots();
    if (generation == 0 || index >= table.size()) return nullptr;
    Slot& slot = table[index];
    if (slot.generation != generation || !slot.window) return nullptr;
    return slot.window.get();
}

Window* allocateWindow() {
    auto& table = slots();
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
    Slot& slot = table[index];
    ++slot.generation;
    slot.window = std::make_unique<Window>();
    slot.window->self = HWND{(ULONG{slot.generation} << 16) | index};
    return slot.window.get();
}

void releaseWindow(HWND hwnd) {
    Window* w = lookup(hwnd);
    if (!w) return;
    if (!w->update.empty() && desktop().invalidWindows > 0) --desktop().invalidWindows;
    Slot& slot = slots()[hwnd.index()];
    slot.window.reset();
    // A slot whose generation is used up is retired: its handles must never come back.
    if (slot.generation != 0xffff && hwnd.index() > 2) freeSlots().push_back(hwnd.index());
}

std::vector<HWND> allWindows() {
    std::vector<HWND> result;
    for (const Slot& slot : slots())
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
