/*
 * Lets a script choose an item by its text from the list that has the input. The list is looked up
 * afresh for each call, its items are read with list box messages, and the pick is made with
 * injected keys counted from the current selection. The selection and focus must therefore not
 * change between the reading and the pick.
 */
#include "pm/backend/list_chooser.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pm/backend/script_driver.h"
#include "pm/controls/combo_box.h"
#include "pm/controls/controls.h"
#include "pm/controls/list_box.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"

namespace pm {

namespace {

// False for a null window and for a class name that cannot be read.
bool isClass(HWND hwnd, PCSZ cls) {
    char name[16] = {};
    return hwnd && WinQueryClassName(hwnd, sizeof name, name) > 0 && std::strcmp(name, cls) == 0;
}

struct Target {
    HWND list;
    bool combo = false;
};

// The list behind the window with the input.
std::optional<Target> target() {
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (!focus) return std::nullopt;
    // The parent is looked at first: a list inside a combo box could pass for a plain list box by
    // its own class, and pick needs to know the difference.
    const HWND parent = WinQueryWindow(focus, QW_PARENT);
    if (isClass(parent, WC_COMBOBOX)) return Target{WinWindowFromID(parent, CBID_LIST), true};
    if (isClass(focus, WC_COMBOBOX)) return Target{WinWindowFromID(focus, CBID_LIST), true};
    if (isClass(focus, WC_LISTBOX)) return Target{focus, false};
    return std::nullopt;
}

std::optional<std::vector<std::string>> items() {
    const std::optional<Target> t = target();
    if (!t || !t->list) return std::nullopt;
    const auto count =
        static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(t->list, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
    std::vector<std::string> texts;
    for (SHORT i = 0; i < count; ++i) {
        const auto length = SHORT1FROMMR(
            WinSendMsg(t->list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(i)), MPVOID));
        // One byte more than the text for the terminating zero; the full buffer size goes along as
        // the limit.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        WinSendMsg(t->list, LM_QUERYITEMTEXT,
                   MPFROM2SHORT(static_cast<USHORT>(i), static_cast<USHORT>(text.size())),
                   MPFROMP(text.data()));
        text.resize(std::strlen(text.c_str()));
        texts.push_back(std::move(text));
    }
    return texts;
}

StepResult pick(std::size_t index) {
    const std::optional<Target> t = target();
    if (!t) return StepResult::fail("choose: no list box has the input");
    const auto selected = static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(t->list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)));
    long from = selected;
    if (selected < 0) {
        // Nothing chosen: a list box goes to its first item with Home, a combo box's first arrow
        // chooses its first item.
        injectKeystroke(t->combo ? VK_DOWN : VK_HOME, 0);
        from = 0;
    }
    const long to = static_cast<long>(index);
    // With item 4 selected and item 1 wanted, three Up keys go out. With nothing selected and item
    // 2 wanted, the key above selects item 0 and two Down keys follow. No arrow is sent when the
    // item is already selected.
    for (long k = 0; k < std::labs(to - from); ++k) injectKeystroke(to > from ? VK_DOWN : VK_UP, 0);
    return StepResult::done();
}

}  // namespace

void installListChooser() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The false marks this chooser as no menu, so expect-menu passes it over.
    addItemChooser(ItemChooser{items, pick, false});
}

}  // namespace pm
