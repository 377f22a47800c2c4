/*
 * Connects the screens to the interpreter and the script driver, and finds field windows on the
 * shown screens. One function registers the window classes; another fills the interpreter's
 * service table, sets the message handler and adds the click-field command. That command and
 * fieldAtPoint share findFieldEntry: the first goes from a field number to a window, the second
 * from a screen point to a field number.
 */
#include "screens/screens.h"

#include <string>

#include "interp/desktop_link.h"
#include "interp/interp_services.h"
#include "pm/backend/script_driver.h"
#include "pm/core/input.h"
#include "pm/core/window.h"
#include "screens/date_field.h"
#include "screens/desktop.h"
#include "screens/field_kinds.h"
#include "screens/help.h"
#include "screens/icon_window.h"
#include "screens/line_window.h"
#include "screens/message_box.h"
#include "screens/numeric_field.h"
#include "screens/readonly_field.h"
#include "screens/text_field.h"
#include "task/task_tables.h"
#include "values/message_request.h"

namespace screens {

namespace {

// The first field window of the shown screens that `matches` (window, its out-field) accepts: the
// screen that holds the input first, then the others in order.
template <class Match>
const _WNDCTL* findFieldEntry(Match matches) {
    // The range test comes before w is used as an index, so CurrentLineId can be passed in
    // unchecked: an id outside the table finds nothing. A screen whose line window has no entries
    // or no focus record is passed over the same way.
    auto search = [&](short w) -> const _WNDCTL* {
        if (w < 0 || w >= task::MAX_WINDOWS || !task::ctlDesktopWin) return nullptr;
        const LineWords words = lineWords(task::ctlDesktopWin[w].hwndLineWnd);
        if (!words.entries || !words.focus) return nullptr;
        for (std::uint16_t i = 0; i < words.focus->sFieldsInWin; ++i) {
            const _WNDCTL& e = words.entries[i];
            if (e.hwndFieldWnd && matches(e.hwndFieldWnd, task::pWindowFields[e.sVirIndex].sOutFieldPtr))
                return &e;
        }
        return nullptr;
    };
    if (const _WNDCTL* e = search(interp::CurrentLineId)) return e;
    // The current screen comes up again in this loop, which is harmless: a match there would
    // already have been returned.
    for (short w = 0; w < task::MAX_WINDOWS; ++w)
        if (const _WNDCTL* e = search(w)) return e;
    return nullptr;
}

// The window of field `field` on the screen that holds the input (or, failing that, any shown one).
pm::HWND fieldWindow(short field) {
    const _WNDCTL* e = findFieldEntry(
        [field](pm::HWND, std::uint16_t out) { return out == static_cast<std::uint16_t>(field); });
    return e ? e->hwndFieldWnd : pm::NULLHANDLE;
}

pm::StepResult clickFieldCommand(const pm::ScriptStep& step) {
    if (step.args.size() != 1) return pm::StepResult::fail("expected: click-field N");
    char* end = nullptr;
    const long field = std::strtol(step.args[0].c_str(), &end, 10);
    // The whole argument has to be a number, so "12x" is refused because end stops at the x. 32767
    // is the largest value that the cast to short below can keep.
    if (!end || *end != '\0' || field < 0 || field > 32767)
        return pm::StepResult::fail("click-field needs a field number, not " + step.args[0]);
    const pm::HWND h = fieldWindow(static_cast<short>(field));
    if (!h) return pm::StepResult::fail("field " + step.args[0] + " has no window on a shown screen");
    // A field 200 wide is clicked 50 from its left edge. At a width of 3 the division gives 0,
    // which is raised to 1.
    const pm::RECTL r = pm::windowScreenRect(h);
    // The left quarter of the field: a click lands on a character of a left-to-right text.
    pm::injectClick({r.xLeft + std::max<pm::LONG>(1, (r.xRight - r.xLeft) / 4), (r.yBottom + r.yTop) / 2});
    return pm::StepResult::input();
}

}  // namespace

bool registerScreenClasses(pm::HAB hab) {
    // Each &= evaluates its right side even after a failure, so all the registrations are
    // attempted and the result is true only if every one succeeded.
    bool ok = true;
    ok &= pm::WinRegisterClass(hab, kDesktopClass, kltDesktopProc, pm::CS_SIZEREDRAW, 0) != 0;
    ok &= pm::WinRegisterClass(hab, kLineClass, LineWndProc, pm::CS_SIZEREDRAW, kLineWindowWords) != 0;
    ok &= pm::WinRegisterClass(hab, kIconWindowClass, BitMapProc, pm::CS_SIZEREDRAW, 4) != 0;
    ok &= registerFieldClasses(hab);
    return ok;
}

void installScreenServices() {
    interp::RunServices& rs = interp::runServices();
    rs.New_Scrn = [](short p1, short p2, short p3, pm::HWND interpWindow) {
        return New_Scrn(p1, p2, p3, interpWindow);
    };
    rs.messageBox = [](pm::HWND owner, const std::string& text, const std::string& caption, pm::ULONG style) {
        return showMessageBox(pm::HWND_DESKTOP, owner, text, caption, 0, style);
    };
    rs.ZepKltDisplayHelp = [](short, short panel) {
        return ZepKltDisplayHelp(HM_DISPLAY_HELP, static_cast<std::uint16_t>(panel));
    };
    values::setMessageHandler([](const values::MessageRequest& r) {
        ZepMessageBox(r.sType, r.sIcon, r.sDefaultButton, r.sMessage);
    });
    pm::registerScriptCommand("click-field", clickFieldCommand);
}

std::optional<short> fieldAtPoint(pm::POINTL pt) {
    const _WNDCTL* e = findFieldEntry([pt](pm::HWND h, std::uint16_t) {
        if (!pm::WinIsWindowVisible(h)) return false;
        // The rectangle is in screen coordinates, so pt must be too. Left and bottom edges belong
        // to a field, right and top ones do not, so a point on the edge shared by two adjoining
        // fields matches just one of them.
        const pm::RECTL r = pm::windowScreenRect(h);
        return pt.x >= r.xLeft && pt.x < r.xRight && pt.y >= r.yBottom && pt.y < r.yTop;
    });
    if (!e) return std::nullopt;
    return static_cast<short>(task::pWindowFields[e->sVirIndex].sOutFieldPtr);
}

}  // namespace screens
