/*
 * Runs script steps whenever the program waits for input. The driver takes the next step, looks
 * its command up in one table shared by the whole process and runs it, going on until a step
 * reports that it gave input, a step fails or none is left; the last two end the run. Other layers
 * plug into the same shared registry with commands, item choosers, a finder for the open box, a
 * description of the wait and a hook for the end. Commands act by injecting keys and mouse events
 * or by posting messages.
 */
#include "pm/backend/script_driver.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/cp862.h"
#include "pm/gpi/display_frame.h"

namespace pm {

namespace {

// Declared ahead because the initializer of Registry::commands needs it, while the command
// functions it lists come later.
std::map<std::string, ScriptCommand> builtinCommands();

struct Registry {
    std::map<std::string, ScriptCommand> commands = builtinCommands();
    OpenBoxFinder boxFinder;
    std::function<std::string()> waitDescriber;
    std::function<void()> endHook;
    std::vector<ItemChooser> choosers;
};

Registry& registry() {
    // Built at the first use, so a layer can register during start-up without depending on the
    // order in which files are initialized.
    static Registry r;
    return r;
}

std::string lowered(std::string_view s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An empty failure means the count is right; callers pass on just a result that has a failure.
StepResult needArgs(const ScriptStep& step, std::size_t n, const char* usage) {
    if (step.args.size() == n) return StepResult::done();
    return StepResult::fail(std::string("expected: ") + usage);
}

StepResult keyCommand(const ScriptStep& step) {
    if (step.args.empty()) return StepResult::fail("expected: key NAME …");
    // All names are parsed before any key goes out, so a bad name late in the line leaves no
    // half-typed input behind.
    std::vector<Keystroke> keys;
    for (const std::string& name : step.args) {
        auto k = parseKeyName(name);
        if (!k) return StepResult::fail("unknown key '" + name + "'");
        keys.push_back(*k);
    }
    for (const Keystroke& k : keys) injectKeystroke(k.vkey, k.chr, k.shift);
    return StepResult::input();
}

StepResult typeCommand(const ScriptStep& step) {
    if (auto r = needArgs(step, 1, "type \"TEXT\""); !r.failure.empty()) return r;
    // A character the code page lacks cannot be typed: say so rather than type something else.
    const std::string bytes = utf8ToCp862(step.args[0], '\0');
    if (bytes.find('\0') != std::string::npos)
        return StepResult::fail("the text has a character code page 862 lacks");
    // Empty text injects nothing, so it must not claim to have given input; the driver goes on to
    // the next step.
    if (bytes.empty()) return StepResult::done();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ')
            injectKeystroke(VK_SPACE, ' ');
        else
            injectKeystroke(0, b);
    }
    return StepResult::input();
}

bool parseInt(const std::string& s, LONG& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // The number must fill the whole argument: "12" passes, while "12px", an empty text and a
    // value too large for LONG fail.
    return ec == std::errc() && p == end;
}

StepResult clickCommand(const ScriptStep& step, int button, bool twice) {
    LONG x = 0, y = 0;
    if (step.args.size() != 2 || !parseInt(step.args[0], x) || !parseInt(step.args[1], y))
        return StepResult::fail("expected: " + step.command + " X Y (screen pixels, origin bottom-left)");
    RECTL screen;
    WinQueryWindowRect(HWND_DESKTOP, &screen);
    // The right and top edges lie just outside: on an 800 x 600 screen the last valid point is
    // 799, 599.
    if (x < 0 || y < 0 || x >= screen.xRight || y >= screen.yTop)
        return StepResult::fail("the point is outside the " + std::to_string(screen.xRight) + " x " +
                                std::to_string(screen.yTop) + " screen");
    const POINTL pt{x, y};
    injectClick(pt, button);
    // The full first click is already sent above, so only the second press, as a double click, and
    // its release remain.
    if (twice) {
        injectMouse({MouseAction::DoubleClick, button, pt, 0});
        injectMouse({MouseAction::Up, button, pt, 0});
    }
    return StepResult::input();
}

// Drops every ~, so a script can write a button or item text without its mnemonic marker.
std::string withoutMnemonic(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '~') out += c;
    return out;
}

StepResult answerCommand(const ScriptStep& step) {
    if (step.args.size() != 1) return StepResult::fail("expected: answer BUTTON");
    const auto box = findOpenBox();
    if (!box) return StepResult::fail("no message box or dialog is open");
    // Buttons match without regard to case or mnemonic marker: "ok" finds "~OK".
    const std::string wanted = lowered(withoutMnemonic(step.args[0]));
    std::string have;
    for (const OpenBox::Button& b : box->buttons) {
        if (lowered(withoutMnemonic(b.text)) == wanted) {
            // The first button with this text decides. If it is hidden or disabled the step fails
            // rather than clicking where nothing would answer.
            if (!WinIsWindowVisible(b.hwnd) || isWindowInputDisabled(b.hwnd))
                return StepResult::fail("the button '" + b.text + "' cannot be pressed");
            // A real click in the middle of the button, so the box sees what a user's press does.
            const RECTL r = windowScreenRect(b.hwnd);
            injectClick({(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2});
            return StepResult::input();
        }
        // Collects the names passed over, for the message when none matches.
        have += (have.empty() ? "" : ", ") + b.text;
    }
    return StepResult::fail("the open box has no button '" + step.args[0] + "' (it has: " + have + ")");
}

StepResult expectBoxCommand(const ScriptStep& step) {
    if (step.args.size() != 1) return StepResult::fail("expected: expect-box \"TEXT\"");
    const auto box = findOpenBox();
    if (!box) return StepResult::fail("no message box is open");
    // The script is UTF-8, the box's text code page 862.
    if (box->text.find(utf8ToCp862(step.args[0], '\0')) == std::string::npos)
        return StepResult::fail("the open box says \"" + cp862ToUtf8(box->text) + "\"");
    return StepResult::done();
}

StepResult screenshotCommand(const ScriptStep& step) {
    if (step.args.size() != 1) return StepResult::fail("expected: screenshot FILE.png");
    if (!writeScreenshot(step.args[0])) return StepResult::fail("cannot write " + step.args[0]);
    return StepResult::done();
}

StepResult quitCommand(const ScriptStep& step) {
    if (!step.args.empty()) return StepResult::fail("expected: quit");
    // Only posts the message: the program quits when it takes it from the queue, so the step
    // counts as input.
    if (!WinPostQueueMsg(1, WM_QUIT, MPVOID, MPVOID)) return StepResult::fail("the message queue is full");
    return StepResult::input();
}

// The first chooser (of a menu window, for `expect-menu`) that offers items now.
struct Offer {
    // Points into the registry's chooser list, so it holds only until another chooser is added.
    const ItemChooser* chooser = nullptr;
    std::vector<std::string> items;
};

std::optional<Offer> currentOffer(bool menusOnly) {
    // Choosers are asked in the order they were added. One that offers an empty list still counts
    // as an offer, and those after it are not asked.
    for (const ItemChooser& c : registry().choosers) {
        if (menusOnly && !c.isMenu) continue;
        if (auto items = c.items()) return Offer{&c, std::move(*items)};
    }
    return std::nullopt;
}

// Items are matched as shown, trailing blanks and the mnemonic marker aside.
std::string shownItem(std::string_view item) {
    std::string s = withoutMnemonic(item);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string offeredList(const std::vector<std::string>& items) {
    std::string have;
    for (const std::string& item : items)
        have += (have.empty() ? "\"" : ", \"") + cp862ToUtf8(shownItem(item)) + "\"";
    return have.empty() ? "no items" : have;
}

std::optional<std::size_t> findItem(const std::vector<std::string>& items, const std::string& utf8) {
    const std::string wanted = shownItem(utf8ToCp862(utf8, '\0'));
    // Upper and lower case count here, unlike for buttons, and the first of several equal items is
    // taken.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (shownItem(items[i]) == wanted) return i;
    return std::nullopt;
}

StepResult chooseCommand(const ScriptStep& step) {
    if (step.args.size() != 1) return StepResult::fail("expected: choose \"ITEM TEXT\"");
    const auto offer = currentOffer(false);
    if (!offer) return StepResult::fail("no menu window or list offers items");
    const auto index = findItem(offer->items, step.args[0]);
    if (!index)
        return StepResult::fail("no item \"" + step.args[0] + "\" (there are: " + offeredList(offer->items) +
                                ")");
    // The index refers to the items read just above, and the same chooser that listed them does
    // the picking.
    return offer->chooser->pick(*index);
}

// Looks without picking, and among menu choosers only, so a list box with the same text does not
// satisfy it.
StepResult expectMenuCommand(const ScriptStep& step) {
    if (step.args.size() != 1) return StepResult::fail("expected: expect-menu \"ITEM TEXT\"");
    const auto offer = currentOffer(true);
    if (!offer) return StepResult::fail("no menu window is shown");
    if (!findItem(offer->items, step.args[0]))
        return StepResult::fail("the menu window has no item \"" + step.args[0] +
                                "\" (it has: " + offeredList(offer->items) + ")");
    return StepResult::done();
}

// The built-in commands are in the table from the start; the layers above add theirs.
std::map<std::string, ScriptCommand> builtinCommands() {
    // The three click commands share one function and differ in the button number and the double
    // click.
    return {
        {"key", keyCommand},
        {"type", typeCommand},
        {"click", [](const ScriptStep& s) { return clickCommand(s, 1, false); }},
        {"rclick", [](const ScriptStep& s) { return clickCommand(s, 2, false); }},
        {"dblclick", [](const ScriptStep& s) { return clickCommand(s, 1, true); }},
        {"answer", answerCommand},
        {"expect-box", expectBoxCommand},
        {"screenshot", screenshotCommand},
        {"quit", quitCommand},
        {"choose", chooseCommand},
        {"expect-menu", expectMenuCommand},
    };
}

}  // namespace

void registerScriptCommand(const std::string& name, ScriptCommand command) {
    // A name already in the table is replaced, built-in commands included.
    registry().commands[name] = std::move(command);
}

void addItemChooser(ItemChooser chooser) {
    registry().choosers.push_back(std::move(chooser));
}

std::optional<std::string> itemTextAt(POINTL pt) {
    for (const ItemChooser& c : registry().choosers) {
        // Finding an item by its position is optional for a chooser.
        if (!c.itemAt) continue;
        const auto index = c.itemAt(pt);
        if (!index) continue;
        const auto items = c.items();
        // An index beyond the current items is passed over, and the next chooser is tried.
        if (items && *index < items->size()) return shownItem((*items)[*index]);
    }
    return std::nullopt;
}

void setOpenBoxFinder(OpenBoxFinder finder) {
    registry().boxFinder = std::move(finder);
}

std::optional<OpenBox> findOpenBox() {
    // Without a finder installed there is simply no open box, and answer fails with that message.
    if (!registry().boxFinder) return std::nullopt;
    return registry().boxFinder();
}

void setWaitDescriber(std::function<std::string()> describer) {
    registry().waitDescriber = std::move(describer);
}

// Goes from the most specific answer to the least: the installed describer if it has something to
// say, then the open box, then the window with the focus.
std::string describeWait() {
    if (registry().waitDescriber) {
        std::string d = registry().waitDescriber();
        if (!d.empty()) return d;
    }
    if (auto box = findOpenBox())
        return "the box \"" + cp862ToUtf8(box->title) + "\": \"" + cp862ToUtf8(box->text) + "\"";
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    return focus ? "input to " + windowLabel(focus) : "input, with no window holding the focus";
}

void setRunEndHook(std::function<void()> hook) {
    registry().endHook = std::move(hook);
}

void endScriptRun(int exitCode, const std::string& message) {
    // The hook runs first, while the process is still whole; std::exit below does not return and
    // does not destroy the objects on the stack.
    if (registry().endHook) registry().endHook();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::exit(exitCode);
}

ScriptDriver::ScriptDriver(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {
    // Ending the process is only the default handler. The code below must also work with a handler
    // that returns.
    endHandler_ = [](int code, const std::string& message) { endScriptRun(code, message); };
}

StepResult ScriptDriver::execute(const ScriptStep& step) {
    auto it = registry().commands.find(step.command);
    if (it == registry().commands.end()) return StepResult::fail("unknown command '" + step.command + "'");
    return it->second(step);
}

std::string ScriptDriver::runStep(const ScriptStep& step) {
    // Runs a step outside the script's own list: the position and the ended state stay as they
    // are, and an empty result means success.
    return execute(step).failure;
}

bool ScriptDriver::giveInput() {
    // Once ended, it keeps answering false, so a handler that returns does not cause the message
    // twice.
    if (ended_) return false;
    while (next_ < steps_.size()) {
        // Moved on before the step runs, so no step is run twice, even if its command leads back
        // here.
        const ScriptStep& step = steps_[next_++];
        lastLine_ = step.line;
        const StepResult result = execute(step);
        if (!result.failure.empty()) {
            end(kExitScriptFailed,
                "script line " + std::to_string(step.line) + ": " + step.source + ": " + result.failure);
            return false;
        }
        // Checks and screenshots give no input, so several can run within one wait. For
        // "expect-box", "answer", "key" the first call runs two steps and returns; the next wait
        // takes the third.
        if (result.gaveInput) return true;
    }
    const std::string where = steps_.empty() ? "the headless display has no script"
                                             : "script: no step left after line " + std::to_string(lastLine_);
    // The steps ran out while the program still wants input. This ends the run with a code of its
    // own, different from a failed step, and says what the program waits for.
    end(kExitWaitingWithNoScript, where + "; the program waits for " + describeWait());
    return false;
}

void ScriptDriver::end(int code, const std::string& message) {
    // Set before the handler is called, so that a wait started from within the handler gets false
    // at once.
    ended_ = true;
    if (endHandler_) endHandler_(code, message);
}

}  // namespace pm
