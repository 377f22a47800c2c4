// The sdl display's translation of SDL events into the window system's input, on SDL's offscreen
// driver (no display server needed): events are pushed into SDL's queue as the desktop would
// deliver them, and the messages a focused window receives are checked.

#include "pm/backend/sdl_backend.h"

#include "pm/backend/window_system.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pm {
namespace {

struct Seen {
    ULONG msg;
    USHORT fs, chr, vkey;  // WM_CHAR
    LONG x, y;             // mouse, in window coordinates
    bool operator==(const Seen&) const = default;
};

std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

MRESULT recorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        const CHARMSG c = charMsg(mp1, mp2);
        seen().push_back({msg, c.fs, c.chr, c.vkey, 0, 0});
        return MRFROMSHORT(1);
    }
    if (msg >= WM_BUTTON1DOWN && msg <= WM_BUTTON3DBLCLK) {
        seen().push_back(
            {msg, 0, 0, 0, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))});
        return MRFROMSHORT(1);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class SdlDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        SdlSettings settings;
        settings.width = 320;
        settings.height = 200;
        std::string error;
        display_ = SdlDisplay::open(settings, &error);
        ASSERT_TRUE(display_) << error;
        WinRegisterClass(hab_, "Recorder", recorder, 0, 0);
        // The window covers the screen but for 10 pixels on the left and the bottom.
        window_ = WinCreateWindow(HWND_DESKTOP, "Recorder", "", WS_VISIBLE, 10, 10, 310, 190, HWND_DESKTOP,
                                  HWND_TOP, 1, nullptr, nullptr);
        WinSetFocus(HWND_DESKTOP, window_);
        dispatchUntilIdle(hab_);
        seen().clear();
    }
    void TearDown() override {
        display_.reset();
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }

    // Pushes the events, lets the display translate them and dispatches what they became.
    void deliver(std::vector<SDL_Event> events) {
        for (SDL_Event& e : events) {
            if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_KEYDOWN ||
                e.type == SDL_KEYUP)
                e.key.windowID = display_->windowId();
            SDL_PushEvent(&e);
        }
        ASSERT_TRUE(display_->waitForInput());
        dispatchUntilIdle(hab_);
    }

    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return e;
    }
    static SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint8 clicks = 1) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    std::unique_ptr<SdlDisplay> display_;
    HWND window_;
};

constexpr USHORT kUp = KC_KEYUP | KC_PREVDOWN;

TEST_F(SdlDisplayTest, KeysBecomeVirtualKeysWithTheirCharacters) {
    deliver({key(SDL_KEYDOWN, SDLK_RETURN), key(SDL_KEYUP, SDLK_RETURN),
             key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT), key(SDL_KEYDOWN, SDLK_F10),
             key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYDOWN, SDLK_KP_ENTER),
             key(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL)});
    const std::vector<Seen> expected = {
        {WM_CHAR, KC_VIRTUALKEY | KC_CHAR, 0x0D, VK_NEWLINE, 0, 0},
        {WM_CHAR, KC_VIRTUALKEY | KC_CHAR | kUp, 0x0D, VK_NEWLINE, 0, 0},
        {WM_CHAR, KC_VIRTUALKEY | KC_CHAR | KC_SHIFT, 0x09, VK_BACKTAB, 0, 0},
        {WM_CHAR, KC_VIRTUALKEY, 0, VK_F10, 0, 0},
        {WM_CHAR, KC_VIRTUALKEY | KC_CHAR, ' ', VK_SPACE, 0, 0},
        {WM_CHAR, KC_VIRTUALKEY | KC_CHAR, 0x0D, VK_ENTER, 0, 0},
        {WM_CHAR, KC_CHAR | KC_CTRL, 'c', 0, 0, 0},
    };
    EXPECT_EQ(seen(), expected);
}

TEST_F(SdlDisplayTest, TypedTextArrivesAsCodePage862Characters) {
    // A letter key types through SDL_TEXTINPUT only; a Hebrew layout types Hebrew letters there.
    deliver({key(SDL_KEYDOWN, SDLK_a), text("a"), text("\xD7\xA9\xD7\x90"), text("\xE2\x82\xAC"), text(" ")});
    std::vector<USHORT> typed;
    for (const Seen& s : seen())
        if (!(s.fs & KC_KEYUP)) typed.push_back(s.chr);
    EXPECT_EQ(typed, (std::vector<USHORT>{'a', 0x99, 0x80}))
        << "no euro sign in the code page; the blank is VK_SPACE";
    for (const Seen& s : seen()) EXPECT_EQ(s.fs & KC_VIRTUALKEY, 0) << s.chr;
}

TEST_F(SdlDisplayTest, MouseButtonsAndDoubleClicksInBottomLeftCoordinates) {
    // SDL counts y from the top of the 200-pixel screen; the window starts 10 pixels in.
    deliver({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 50),
             button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 50),
             button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 50, 2),
             button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 0)});
    const LONG x = 30 - 10, y = 200 - 1 - 50 - 10;
    const std::vector<Seen> expected = {
        {WM_BUTTON1DOWN, 0, 0, 0, x, y},
        {WM_BUTTON1UP, 0, 0, 0, x, y},
        {WM_BUTTON1DBLCLK, 0, 0, 0, x, y},
    };
    EXPECT_EQ(seen(), expected) << "the right click at the top-left corner is outside the window";
    seen().clear();
    deliver({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 319, 0)});
    EXPECT_EQ(seen(), (std::vector<Seen>{{WM_BUTTON2DOWN, 0, 0, 0, 309, 189}}));
}

TEST_F(SdlDisplayTest, ClosingTheWindowEndsTheInputAndTonesNeverWait) {
    display_->playTone(440, 60000);  // a minute of tone is queued (or dropped), not waited for
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(display_->waitForInput());
}

}  // namespace
}  // namespace pm
