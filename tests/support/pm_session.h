// Driving a program from C++ tests the way a script drives a run: a fresh headless window system,
// script steps by their text, and the loop run until idle around each of them.
//
//     pm::testing::Session s;
//     makeMyWindows();
//     EXPECT_EQ(s.run("key Tab"), "");
//     EXPECT_EQ(s.run("expect-box \"Saved\""), "");
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pm/core/spy.h"
#include "pm/core/types.h"

namespace pm {
class HeadlessDisplay;
}

namespace pm::testing {

class Session {
  public:
    // Initialises the window system with a message queue and a headless screen of this size.
    explicit Session(int width = 640, int height = 480);
    // Tears every window down and uninstalls the display.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    HAB hab() const { return hab_; }
    // The display, for what a test may ask it (the tones that sounded, the pointer shape).
    HeadlessDisplay& display() { return *display_; }

    // Runs the loop until idle, one step, and the loop until idle again. "" when the step passed,
    // else why it failed (a parse error included).
    std::string run(std::string_view line);
    // Runs the lines in order, stopping at the first failure, which it returns.
    std::string run(std::initializer_list<std::string_view> lines);
    // Dispatches until nothing is posted, waiting or invalid (WM_QUIT stays queued).
    void runUntilIdle();

    // Steps for a loop of the program's own (a modal box, a main loop) to take when it waits.
    // When such a loop waits with none left, or a queued step fails, the loop is ended (WinGetMsg
    // returns FALSE) and the exit code and message a script run would end with are kept here.
    // "" when queued, else the line's parse error.
    std::string queue(std::string_view line);
    int endCode() const { return endCode_; }
    const std::string& endMessage() const { return endMessage_; }

    // The message spy: while on, every message a window procedure is called with is kept, so a
    // test can compare sequences ("Line:1004 AM_GIVEFOCUS" …). Turning it on starts a new log.
    struct Message {
        Delivery how;
        std::string window;  // windowLabel when it was delivered
        ULONG msg;
        MPARAM mp1;
        MPARAM mp2;
    };
    void spy(bool on);
    const std::vector<Message>& messages() const { return messages_; }
    // "label MSG" for each kept message, only those numbered in `only` when it is not empty.
    std::vector<std::string> messageNames(std::initializer_list<ULONG> only = {}) const;
    void clearMessages() { messages_.clear(); }

    // What is wrong with the window tree, the focus or the paint bookkeeping (nothing, normally).
    std::vector<std::string> problems() const;

  private:
    HAB hab_ = 0;
    std::unique_ptr<HeadlessDisplay> display_;
    std::vector<Message> messages_;
    int queued_ = 0;  // queued steps are numbered as the lines of a script
    int endCode_ = 0;
    std::string endMessage_;
};

}  // namespace pm::testing
