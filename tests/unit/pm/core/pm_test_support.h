// Shared by the core's tests: a fresh desktop per test and a message spy that records what each
// window receives, so that tests state expected message sequences as data.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "pm/backend/window_system.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/self_check.h"
#include "pm/core/window.h"

namespace pm::testing_support {

struct Received {
    std::string window;  // windowLabel at the time
    ULONG msg = 0;
    MPARAM mp1;
    MPARAM mp2;
    bool operator==(const Received&) const = default;
};

inline void PrintTo(const Received& r, std::ostream* os) {
    *os << r.window << " " << messageName(r.msg) << "(0x" << std::hex << r.mp1.v << ", 0x" << r.mp2.v
        << std::dec << ")";
}

// Every window of class "Spy" logs its messages here; a test may handle one message itself.
class Spy {
  public:
    // Handles one message for the test; returning false passes it on to WinDefWindowProc.
    using Handler = std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)>;

    static Spy*& current() {
        static Spy* spy = nullptr;
        return spy;
    }

    static MRESULT proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        Spy* spy = current();
        if (spy) {
            if (spy->recording) spy->log.push_back({windowLabel(hwnd), msg, mp1, mp2});
            auto it = spy->handlers.find(msg);
            MRESULT result;
            if (it != spy->handlers.end() && it->second(hwnd, msg, mp1, mp2, result)) return result;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    bool wanted(ULONG msg) const {
        return only.empty() || std::find(only.begin(), only.end(), msg) != only.end();
    }

    // The messages received that the test asked about (all when `only` is empty), in order.
    std::vector<Received> seen() const {
        std::vector<Received> out;
        for (const Received& r : log)
            if (wanted(r.msg)) out.push_back(r);
        return out;
    }

    // The same as "label MSG" lines.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Received& r : seen()) out.push_back(r.window + " " + messageName(r.msg));
        return out;
    }

    std::vector<Received> log;
    std::vector<ULONG> only;  // when not empty: seen() and names() show only these messages
    bool recording = true;
    std::map<ULONG, Handler> handlers;
};

// A fresh window system for each test, with the spy class registered and installed.
class PmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        ASSERT_TRUE(WinRegisterClass(hab, "Spy", &Spy::proc, 0, 16));
        Spy::current() = &spy;
    }
    void TearDown() override {
        for (const std::string& problem : windowSystemProblems()) ADD_FAILURE() << problem;
        Spy::current() = nullptr;
        WinTerminate(hab);
    }

    // A visible spy window; the label in traces and logs is "Spy:<id>".
    HWND make(HWND parent, ULONG id, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE,
              HWND owner = NULLHANDLE) {
        return WinCreateWindow(parent, "Spy", "", style, x, y, cx, cy, owner, HWND_TOP, id, nullptr, nullptr);
    }

    void runUntilIdle() { dispatchUntilIdle(hab); }

    HAB hab = 0;
    Spy spy;
};

}  // namespace pm::testing_support
