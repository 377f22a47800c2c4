/*
 * Drives the windowed program from a test by feeding script lines to a headless display's script
 * driver. Around each step that runs at once the messages are dispatched until none are left, so
 * the caller sees a settled state; queued steps are only appended to the driver's script.
 */
#include "pm/backend/testing.h"

#include <stdexcept>

#include "pm/backend/headless_display.h"
#include "pm/backend/script.h"
#include "pm/backend/script_driver.h"
#include "pm/core/queue.h"
#include "pm/core/self_check.h"
#include "pm/core/window.h"

namespace pm::testing {

Session::Session(int width, int height) {
    hab_ = WinInitialize(0);
    WinCreateMsgQueue(hab_, 0);
    auto script = std::make_unique<ScriptDriver>();
    // The handler captures this session, so how the script ended can be read from it later.
    script->setEndHandler([this](int code, const std::string& message) {
        endCode_ = code;
        endMessage_ = message;
    });
    std::string error;
    display_ = HeadlessDisplay::open(width, height, std::move(script), &error);
    if (!display_) throw std::runtime_error("pm::testing::Session: " + error);
}

// The display goes first, while the window system it was opened on still exists.
Session::~Session() {
    display_.reset();
    WinTerminate(hab_);
}

std::string Session::run(std::string_view line) {
    runUntilIdle();
    std::string error;
    const auto step = parseScriptLine(line, 1, &error);
    if (!error.empty()) return error;
    if (!step) return "";  // blank or comment
    std::string failure = display_->script().runStep(*step);
    runUntilIdle();
    return failure;
}

std::string Session::run(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines)
        if (std::string failure = run(line); !failure.empty()) return failure;
    return "";
}

std::vector<std::string> Session::problems() const {
    return windowSystemProblems();
}

void Session::runUntilIdle() {
    dispatchUntilIdle(hab_);
}

std::string Session::queue(std::string_view line) {
    std::string error;
    // The number rises with each call, even for a line that is blank or refused.
    auto step = parseScriptLine(line, ++queued_, &error);
    if (step) display_->script().append(std::move(*step));
    return error;
}

}  // namespace pm::testing
