/*
 * Queues raw key and mouse events and turns them into window messages only when takeInputMessage
 * asks for one. Injection tells the observer and appends to the queue; taking picks the target
 * from the focus, the capture or the window under the point at that moment. The commit flag
 * separates taking from peeking: a peek skips the hit-test message and the activation and leaves
 * the queue and pointer position as they were.
 */
#include "pm/core/input.h"

#include <deque>
#include <variant>

#include "pm/core/focus.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/core/window_table.h"

namespace pm {

using detail::lookup;

namespace {

using InputEvent = std::variant<KeyEvent, MouseEvent>;

struct InputState {
    std::deque<InputEvent> events;
    POINTL pointer;
};

InputState& input() {
    static InputState s;
    return s;
}

bool keyMessage(const KeyEvent& key, QMSG& out) {
    const auto& state = detail::desktop();
    // With no focus window set, keys go to the active top window.
    HWND target = state.focus ? state.focus : state.active;
    if (!lookup(target)) return false;
    // The mask keeps stray bits in shift from posing as other flags. Shift with a virtual key
    // alone gives 0x000a on the press and 0x00ca on the release.
    USHORT fs = key.shift & (KC_SHIFT | KC_CTRL | KC_ALT);
    if (key.vkey) fs |= KC_VIRTUALKEY;
    if (key.chr) fs |= KC_CHAR;
    if (key.scancode) fs |= KC_SCANCODE;
    if (key.up) fs |= KC_KEYUP | KC_PREVDOWN;
    out.hwnd = target;
    out.msg = WM_CHAR;
    out.mp1 = charMsgMp1(fs, key.repeat ? key.repeat : 1, key.scancode);
    out.mp2 = charMsgMp2(key.chr, key.vkey);
    return true;
}

ULONG mouseMessageNumber(const MouseEvent& m) {
    if (m.action == MouseAction::Move) return WM_MOUSEMOVE;
    const int b = (m.button >= 1 && m.button <= 3) ? m.button - 1 : 0;
    // Each button has three consecutive numbers: down, up, double click. Button 2 gives b = 1, so
    // its release is WM_BUTTON1DOWN + 4. A button outside 1 to 3 counts as button 1.
    const ULONG base = WM_BUTTON1DOWN + static_cast<ULONG>(3 * b);
    switch (m.action) {
        case MouseAction::Down:
            return base;
        case MouseAction::Up:
            return base + 1;
        default:
            return base + 2;  // double click
    }
}

// The window a mouse event goes to and its hit-test answer: the capture, or the deepest visible
// window under the point, asking windows of hit-testing classes; a transparent window lets the
// event through to its parent.
bool mouseTarget(const POINTL& pt, HWND& target, SHORT& hit, bool commit) {
    const auto& state = detail::desktop();
    hit = HT_NORMAL;
    // A capturing window gets the event without a hit test or a check for disabled input, wherever
    // the pointer is.
    if (lookup(state.capture)) {
        target = state.capture;
        return true;
    }
    target = WinWindowFromPoint(HWND_DESKTOP, &pt, TRUE);
    while (target && target != HWND_DESKTOP) {
        const detail::Window* w = lookup(target);
        if (!w) return false;
        if (isWindowInputDisabled(target)) {
            // HT_ERROR ends the walk, so an event over a disabled window is refused and does not
            // reach its parent.
            hit = HT_ERROR;
        } else if ((w->classStyle & CS_HITTEST) && commit) {
            // The window expects its own coordinates in WM_HITTEST. A peek does not ask and
            // assumes HT_NORMAL, so its target can differ from the one found when the event is
            // taken.
            POINTL local = pt;
            WinMapWindowPoints(HWND_DESKTOP, target, &local, 1);
            hit = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
                target, WM_HITTEST, MPFROM2SHORT(static_cast<USHORT>(local.x), static_cast<USHORT>(local.y)),
                MPVOID)));
        } else {
            hit = HT_NORMAL;
        }
        if (hit != HT_TRANSPARENT) break;
        target = WinQueryWindow(target, QW_PARENT);
    }
    if (!target || target == HWND_DESKTOP) return false;
    return hit != HT_DISCARD && hit != HT_ERROR;
}

bool mouseMessage(const MouseEvent& m, QMSG& out, bool commit) {
    // The pointer follows events as they are taken, not as they are injected, and moves even when
    // no window accepts the event.
    if (commit) input().pointer = m.pt;
    HWND target;
    SHORT hit = HT_NORMAL;
    if (!mouseTarget(m.pt, target, hit, commit)) return false;
    const ULONG msg = mouseMessageNumber(m);
    if (commit && msg != WM_MOUSEMOVE && msg != WM_BUTTON1UP && msg != WM_BUTTON2UP && msg != WM_BUTTON3UP) {
        // A press in another top window activates it first, as the user expects.
        const HWND top = topWindowOf(target);
        if (top && top != detail::desktop().active) WinSetActiveWindow(HWND_DESKTOP, top);
        // Activation sends messages, and a handler may have destroyed the target meanwhile.
        if (!lookup(target)) return false;
    }
    POINTL local = m.pt;
    WinMapWindowPoints(HWND_DESKTOP, target, &local, 1);
    out.hwnd = target;
    out.msg = msg;
    out.mp1 = MPFROM2SHORT(static_cast<USHORT>(local.x), static_cast<USHORT>(local.y));
    out.mp2 = MPFROM2SHORT(static_cast<USHORT>(hit), m.shift);
    return true;
}

}  // namespace

namespace detail {

bool takeInputMessage(QMSG& out, bool commit) {
    auto& events = input().events;
    while (!events.empty()) {
        QMSG m;
        m.ptl = input().pointer;
        const InputEvent event = events.front();
        bool ok = false;
        if (const auto* key = std::get_if<KeyEvent>(&event))
            ok = keyMessage(*key, m);
        else
            ok = mouseMessage(std::get<MouseEvent>(event), m, commit);
        if (ok) {
            if (commit) events.pop_front();
            out = m;
            return true;
        }
        // Nobody takes it: a key with no focus, a click on a disabled window or on the bare desktop.
        // Without commit it cannot be dropped yet; it is seen as pending so that the caller takes it.
        if (!commit) {
            out = QMSG{};
            out.msg = WM_NULL;
            return true;
        }
        // The refused event is dropped and the loop tries the next one, so false means that the
        // queue is empty.
        events.pop_front();
    }
    return false;
}

// The observer stays installed; only the waiting events and the pointer position are cleared.
void inputReset() {
    input().events.clear();
    input().pointer = POINTL{};
}

}  // namespace detail

namespace {

InputObserver* g_inputObserver = nullptr;

}  // namespace

void setInputObserver(InputObserver* observer) {
    g_inputObserver = observer;
}

void injectKey(const KeyEvent& key) {
    if (g_inputObserver) g_inputObserver->keyInjected(key);
    input().events.emplace_back(key);
}

void injectKeystroke(USHORT vkey, USHORT chr, USHORT shift) {
    KeyEvent down;
    down.vkey = vkey;
    down.chr = chr;
    down.shift = shift;
    injectKey(down);
    // The release repeats the key, character and shift state of the press and differs only in up.
    KeyEvent up = down;
    up.up = true;
    injectKey(up);
}

void injectMouse(const MouseEvent& mouse) {
    if (g_inputObserver) g_inputObserver->mouseInjected(mouse);
    input().events.emplace_back(mouse);
}

void injectClick(POINTL pt, int button) {
    // Queued first, so that the pointer is already at pt when the press is taken.
    injectMouse(MouseEvent{MouseAction::Move, button, pt, 0});
    injectMouse(MouseEvent{MouseAction::Down, button, pt, 0});
    injectMouse(MouseEvent{MouseAction::Up, button, pt, 0});
}

bool inputPending() {
    return !input().events.empty();
}

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    if (!pptl) return FALSE;
    *pptl = input().pointer;
    return TRUE;
}

}  // namespace pm
