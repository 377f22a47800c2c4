/*
 * Runs script steps against a headless window system from inside a test. A step given to run() is
 * carried out at once, with message dispatch before and after it. One given to queue() is appended
 * to the script driver, for a program loop to take. The constructor hands that driver to the
 * display, so both paths reach it through display_.
 */
#include "support/pm_session.h"

#include <algorithm>
#include <stdexcept>

#include "pm/backend/headless_display.h"
#include "pm/backend/script.h"
#include "pm/backend/script_driver.h"
#include "pm/backend/window_system.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/self_check.h"
#include "pm/core/window.h"

namespace pm::testing {

Session::Session(int width, int height) {
    hab_ = WinInitialize(0);
    WinCreateMsgQueue(hab_, 0);
    auto script = std::make_unique<ScriptDriver>();
    script->setEndHandler([this](int code, const std::string& message) {
        endCode_ = code;
        endMessage_ = message;
    });
    std::string error;
    display_ = HeadlessDisplay::open(width, height, std::move(script), &error);
    if (!display_) throw std::runtime_error("pm::testing::Session: " + error);
}

// The observer goes first because it captures this session. The display is reset by hand, since
// member destruction would come after WinTerminate.
Session::~Session() {
    setMessageObserver({});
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

// The log is emptied in both directions, so read messages() before calling spy(false).
void Session::spy(bool on) {
    messages_.clear();
    if (!on) {
        setMessageObserver({});
        return;
    }
    setMessageObserver([this](Delivery how, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        messages_.push_back({how, windowLabel(hwnd), msg, mp1, mp2});
    });
}

std::vector<std::string> Session::messageNames(std::initializer_list<ULONG> only) const {
    std::vector<std::string> names;
    for (const Message& m : messages_)
        if (only.size() == 0 || std::find(only.begin(), only.end(), m.msg) != only.end())
            names.push_back(m.window + " " + messageName(m.msg));
    return names;
}

std::vector<std::string> Session::problems() const {
    return windowSystemProblems();
}

void Session::runUntilIdle() {
    dispatchUntilIdle(hab_);
}

std::string Session::queue(std::string_view line) {
    std::string error;
    // The counter rises before parsing, so blank, comment and malformed lines take a number too:
    // after two such lines, the next is numbered 3.
    auto step = parseScriptLine(line, ++queued_, &error);
    if (step) display_->script().append(std::move(*step));
    return error;
}

}  // namespace pm::testing
