/*
 * Walks the windows of the table and gathers a line of text for each broken rule it finds. Per
 * window it compares the links between parent and children from both ends, the owner and the
 * bounds of the update region; afterwards it compares the desktop's shared state (invalid count,
 * focus, active window, focus holder, caret) with the walk and the table. It repairs nothing, and
 * it should run between operations: in the middle of a destruction it would report the windows
 * still marked.
 */
#include "pm/core/self_check.h"

#include <algorithm>

#include "pm/core/caret.h"
#include "pm/core/focus.h"
#include "pm/core/window.h"
#include "pm/core/window_table.h"

namespace pm {

using detail::lookup;

std::vector<std::string> windowSystemProblems() {
    std::vector<std::string> problems;
    auto problem = [&](HWND h, const std::string& what) { problems.push_back(windowLabel(h) + ": " + what); };
    ULONG invalid = 0;
    for (HWND h : detail::allWindows()) {
        const detail::Window* w = lookup(h);
        if (!w->update.empty()) ++invalid;
        if (w->destroying) problem(h, "still marked as being destroyed");
        for (HWND c : w->children) {
            const detail::Window* cw = lookup(c);
            if (!cw)
                problem(h, "lists a child that is gone");
            else if (cw->parent != h)
                problem(c, "is listed by a window that is not its parent");
            if (std::count(w->children.begin(), w->children.end(), c) != 1)
                problem(c, "is listed twice by its parent");
        }
        // The roots are the tops of their trees, so the parent checks below would report them
        // wrongly.
        if (h == HWND_DESKTOP || h == HWND_OBJECT) continue;
        const detail::Window* p = lookup(w->parent);
        if (!p)
            problem(h, "has no parent");
        else if (std::find(p->children.begin(), p->children.end(), h) == p->children.end())
            problem(h, "is missing from its parent's children");
        if (w->owner && !lookup(w->owner)) problem(h, "is owned by a window that is gone");
        RECTL own{0, 0, w->cx, w->cy};
        // Clipping leaves the bounds unchanged just when they lie inside the window: bounds from 0
        // to 120 in a window 100 wide are cut to 100 and reported.
        if (!w->update.empty() && rectIntersect(w->update.bounds(), own) != w->update.bounds())
            problem(h, "has an update region outside itself");
    }
    if (invalid != detail::desktop().invalidWindows)
        problems.push_back("the count of invalid windows is " +
                           std::to_string(detail::desktop().invalidWindows) + ", there are " +
                           std::to_string(invalid));
    const auto& state = detail::desktop();
    if (state.focus && !lookup(state.focus)) problems.push_back("the focus is on a window that is gone");
    if (lookup(state.focus) && topWindowOf(state.focus) != state.active)
        problems.push_back("the active window is not the focus window's top window");
    if (lookup(state.focusHolder) && state.focusHolder != state.focus)
        problems.push_back("a window was told it has the focus but does not");
    CURSORINFO caret;
    if (WinQueryCursorInfo(HWND_DESKTOP, &caret) && !lookup(caret.hwnd))
        problems.push_back("the caret's window is gone");
    return problems;
}

}  // namespace pm
