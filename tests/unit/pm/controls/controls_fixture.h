// A headless session with the fixed test font (8 pixels a character, lines 13 high), the
// standard controls registered, and one visible owner window covering the screen that records
// the notifications and commands its controls send it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pm/backend/headless_display.h"
#include "pm/controls/controls.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/font.h"
#include "support/pm_session.h"

namespace pm::test {

struct Heard {
    ULONG msg = 0;
    USHORT id = 0;     // WM_CONTROL: the control; WM_COMMAND: the command
    USHORT code = 0;   // WM_CONTROL: the notification; WM_COMMAND: the source; WM_*SCROLL: the command
    USHORT extra = 0;  // WM_COMMAND: TRUE for the pointer; WM_*SCROLL: the slider position
    bool operator==(const Heard&) const = default;
};

inline std::vector<Heard>& heard() {
    static std::vector<Heard> h;
    return h;
}

inline MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CONTROL:
        case WM_COMMAND:
        case WM_VSCROLL:
        case WM_HSCROLL:
            heard().push_back({msg, SHORT1FROMMP(mp1),
                               msg == WM_CONTROL ? SHORT2FROMMP(mp1) : SHORT2FROMMP(mp2),
                               msg == WM_CONTROL ? USHORT{0} : SHORT1FROMMP(mp2)});
            if (msg == WM_COMMAND)
                heard().back().code = SHORT1FROMMP(mp2), heard().back().extra = SHORT2FROMMP(mp2);
            return MRESULT{};
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class ControlsTest : public ::testing::Test {
  protected:
    ControlsTest() : ControlsTest(640, 480) {}
    // A screen of another size (the golden images are small), the owner still covering it.
    ControlsTest(int width, int height) : session(width, height) {
        setDefaultFont(makeFixedTestFont());
        WinRegisterClass(session.hab(), "TestOwner", OwnerProc, 0, 0);
        owner = WinCreateWindow(HWND_DESKTOP, "TestOwner", "", WS_VISIBLE, 0, 0, width, height, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
        heard().clear();
    }
    ~ControlsTest() override { EXPECT_TRUE(session.problems().empty()); }

    HWND make(PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, USHORT id) {
        return WinCreateWindow(owner, cls, text, style | WS_VISIBLE, x, y, cx, cy, owner, HWND_TOP, id,
                               nullptr, nullptr);
    }
    std::string text(HWND hwnd) {
        char buffer[512];
        WinQueryWindowText(hwnd, sizeof buffer, buffer);
        return buffer;
    }
    // The notifications of one control, in order.
    std::vector<USHORT> codesOf(USHORT id, ULONG msg = WM_CONTROL) {
        std::vector<USHORT> codes;
        for (const Heard& h : heard())
            if (h.msg == msg && h.id == id) codes.push_back(h.code);
        return codes;
    }
    static std::string click(LONG x, LONG y) {
        return "click " + std::to_string(x) + " " + std::to_string(y);
    }

    pm::testing::Session session;
    HWND owner;
};

}  // namespace pm::test
