// Keyboard and mouse input: the WM_CHAR flags and virtual keys, and how the host driver hands
// events to the queue. Events wait in an input queue behind the posted messages; each is turned
// into its message when it is taken, so a key goes to the window that has the focus by then.
#pragma once

#include "pm/core/types.h"

namespace pm {

// WM_CHAR flags (low word of mp1).
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT KC_LONEKEY = 0x0100;
inline constexpr USHORT KC_DEADKEY = 0x0200;
inline constexpr USHORT KC_COMPOSITE = 0x0400;
inline constexpr USHORT KC_INVALIDCOMP = 0x0800;
inline constexpr USHORT KC_TOGGLE = 0x1000;
inline constexpr USHORT KC_INVALIDCHAR = 0x2000;

// Virtual keys (high word of mp2). The main Enter key is VK_NEWLINE, the keypad's VK_ENTER.
inline constexpr USHORT VK_BUTTON1 = 0x01;
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BUTTON3 = 0x03;
inline constexpr USHORT VK_BREAK = 0x04;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0a;
inline constexpr USHORT VK_ALT = 0x0b;
inline constexpr USHORT VK_ALTGRAF = 0x0c;
inline constexpr USHORT VK_PAUSE = 0x0d;
inline constexpr USHORT VK_CAPSLOCK = 0x0e;
inline constexpr USHORT VK_ESC = 0x0f;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1a;
inline constexpr USHORT VK_DELETE = 0x1b;
inline constexpr USHORT VK_SCRLLOCK = 0x1c;
inline constexpr USHORT VK_NUMLOCK = 0x1d;
inline constexpr USHORT VK_ENTER = 0x1e;
inline constexpr USHORT VK_SYSRQ = 0x1f;
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2a;
inline constexpr USHORT VK_F12 = 0x2b;

// Hit-test results (WM_HITTEST replies, low word of mp2 in mouse messages).
inline constexpr SHORT HT_NORMAL = 0;
inline constexpr SHORT HT_TRANSPARENT = -1;
inline constexpr SHORT HT_DISCARD = -2;
inline constexpr SHORT HT_ERROR = -3;

// WM_CHAR parameters taken apart.
struct CHARMSG {
    USHORT fs = 0;
    UCHAR cRepeat = 0;
    UCHAR scancode = 0;
    USHORT chr = 0;
    USHORT vkey = 0;
};
constexpr CHARMSG charMsg(MPARAM mp1, MPARAM mp2) {
    return CHARMSG{SHORT1FROMMP(mp1), CHAR3FROMMP(mp1), CHAR4FROMMP(mp1), SHORT1FROMMP(mp2),
                   SHORT2FROMMP(mp2)};
}
constexpr MPARAM charMsgMp1(USHORT fs, UCHAR repeat, UCHAR scancode) {
    return MPFROMSH2CH(fs, repeat, scancode);
}
constexpr MPARAM charMsgMp2(USHORT chr, USHORT vkey) {
    return MPFROM2SHORT(chr, vkey);
}

// A key as the host sees it. chr is a code page 862 character (0 for none), vkey a VK_ (0 for a
// plain character). shift holds KC_SHIFT / KC_CTRL / KC_ALT. A key press delivers WM_CHAR with
// KC_CHAR and/or KC_VIRTUALKEY; the release delivers the same with KC_KEYUP | KC_PREVDOWN.
struct KeyEvent {
    USHORT vkey = 0;
    USHORT chr = 0;
    UCHAR scancode = 0;
    USHORT shift = 0;
    bool up = false;
    UCHAR repeat = 1;
};

enum class MouseAction : unsigned char { Move, Down, Up, DoubleClick };

// pt in screen coordinates (origin bottom-left). button 1, 2 or 3 (unused for Move).
struct MouseEvent {
    MouseAction action = MouseAction::Move;
    int button = 1;
    POINTL pt;
    USHORT shift = 0;
};

// Sees every key and mouse event as a display injects it, before it is queued: a session being
// recorded as a script. Null by default.
class InputObserver {
  public:
    virtual void keyInjected(const KeyEvent& key) = 0;
    virtual void mouseInjected(const MouseEvent& mouse) = 0;

  protected:
    ~InputObserver() = default;
};
void setInputObserver(InputObserver* observer);

void injectKey(const KeyEvent& key);
// A press and a release of the key, as one keystroke.
void injectKeystroke(USHORT vkey, USHORT chr, USHORT shift = 0);
void injectMouse(const MouseEvent& mouse);
// Move, press and release at a point.
void injectClick(POINTL pt, int button = 1);
bool inputPending();

}  // namespace pm
