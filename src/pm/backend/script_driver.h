// Runs a script against the program: whenever the message loop is idle (nothing posted, nothing
// to paint), the next steps run until one gives the program input. A failed expectation ends the
// run with exit code 3 naming the line; a wait for input with no step left ends it with exit
// code 4 saying what the program waits for.
//
// The window system's own commands are built in: key, type, click, rclick, dblclick, answer,
// expect-box, screenshot, quit. Layers above add theirs (click-field, expect-field, dump-fields)
// with registerScriptCommand; `answer` and `expect-box` find the open box through the finder that
// WinInitialize installs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pm/backend/script.h"
#include "pm/core/types.h"
#include "pm/dialogs/message_box.h"

namespace pm {

inline constexpr int kExitScriptFailed = 3;
inline constexpr int kExitWaitingWithNoScript = 4;

// What a step did. A step that gave input (or posted a message) lets the program run before the
// next step; a step that did not (screenshot, expect-…) is followed by the next one at once.
struct StepResult {
    bool gaveInput = false;
    std::string failure;  // not empty: the run ends with exit code 3 and this text

    static StepResult done() { return {}; }
    static StepResult input() { return {true, {}}; }
    static StepResult fail(std::string why) { return {false, std::move(why)}; }
};

using ScriptCommand = std::function<StepResult(const ScriptStep& step)>;
// Adds (or replaces) a command. Built-in names can be replaced too.
void registerScriptCommand(const std::string& name, ScriptCommand command);

// How `answer` and `expect-box` find the open box (WinInitialize installs the dialogs' own,
// pm::innermostOpenBox).
using OpenBoxFinder = std::function<std::optional<OpenBox>()>;
void setOpenBoxFinder(OpenBoxFinder finder);
std::optional<OpenBox> findOpenBox();

// Windows that offer items by their text (list boxes, combo lists, menu windows …) take part in
// `choose "TEXT"` and `expect-menu "TEXT"` through a chooser each. The choosers are asked in the
// order they were added; the first that offers items handles the step.
struct ItemChooser {
    // The items the window with the input offers, in their order (code page 862, as shown);
    // nullopt when this chooser has nothing to offer now.
    std::function<std::optional<std::vector<std::string>>()> items;
    // Picks item `index` as a user would (a click or the keys).
    std::function<StepResult(std::size_t index)> pick;
    // A menu window's items are what `expect-menu` looks at.
    bool isMenu = false;
    // The item shown at a screen point, for a session being recorded (`choose` rather than a
    // click at pixels); nullopt when the point shows none of this chooser's items.
    std::function<std::optional<std::size_t>(POINTL pt)> itemAt = nullptr;
};
// The text of the item at a screen point, from the first chooser that offers one there.
std::optional<std::string> itemTextAt(POINTL pt);
void addItemChooser(ItemChooser chooser);

// Says what the program waits for ("an Accept on subscreen 2", "the message box 'Saved'" …), for
// the exit-4 message; without one the open box, else the window with the focus, is named.
void setWaitDescriber(std::function<std::string()> describer);
std::string describeWait();

// Called before the run ends on a script failure or a stalled wait, so that what the run must
// still write (the field dump) is written.
void setRunEndHook(std::function<void()> hook);

class ScriptDriver {
  public:
    // How the run ends: by default the end hook runs, the message goes to stderr and the process
    // exits with the code. Tests install their own to record it instead.
    using EndHandler = std::function<void(int exitCode, const std::string& message)>;

    explicit ScriptDriver(std::vector<ScriptStep> steps = {});

    void setEndHandler(EndHandler handler) { endHandler_ = std::move(handler); }
    void append(ScriptStep step) { steps_.push_back(std::move(step)); }
    bool finished() const { return next_ >= steps_.size(); }

    // The host driver's wait: runs steps until one gave input (true). With no step left, or after a
    // failure, it ends the run through the end handler and returns false.
    bool giveInput();
    // Runs one step now (the loop is expected to be idle). Its failure text, empty on success.
    std::string runStep(const ScriptStep& step);

  private:
    static StepResult execute(const ScriptStep& step);
    void end(int code, const std::string& message);

    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    int lastLine_ = 0;
    bool ended_ = false;
    EndHandler endHandler_;
};

// Exits the process as a script run ends: end hook, message to stderr, exit code.
[[noreturn]] void endScriptRun(int exitCode, const std::string& message);

}  // namespace pm
