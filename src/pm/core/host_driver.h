// The interface a display fills (headless, sdl, and a web display alike): the window system calls
// it to wait for input, to show the screen, to sound a tone, to change the pointer shape, to show
// a step of a movement and to reach the host's clipboard. Input goes the other way, through
// pm::injectKey / injectMouse / injectClick. A display also sizes the screen and the desktop
// (screen().init, setDesktopSize) before it installs itself with setHostDriver, and uninstalls
// itself when it closes.
#pragma once

#include <string>

#include "pm/core/types.h"

namespace pm {

class HostDriver {
  public:
    virtual ~HostDriver() = default;

    // Called when nothing is posted and nothing is to be painted. Blocks until it has injected at
    // least one input event (pm::injectKey / injectMouse) or posted a message, and returns true;
    // returns false when no input will ever come (a headless run with nothing left to do). A wait
    // that can last returns within 100 ms of a requested stop (pm::stopRequested).
    virtual bool waitForInput() = 0;
    // The screen has (probably) changed: show it. Called before every wait.
    virtual void present() = 0;
    // A tone; never blocks for its duration in a headless run.
    virtual void playTone(ULONG frequency, ULONG milliseconds) = 0;
    // A pointer shape (an SPTR_ value, 0 for none).
    virtual void setPointer(HPOINTER pointer) = 0;

    // Called at least every 20 ms of running while posted messages keep the queue from waiting
    // (after present): takes the input the host already has, without waiting. False when the user
    // has closed the display, which ends the run. A display without a user has nothing to take.
    virtual bool pollInput() { return true; }

    // One drawn step of a movement a user should see happen (a text sliding a character at a
    // time): a display someone watches shows it and pauses briefly. Nothing by default.
    virtual void showStep() {}

    // The host's clipboard, for a display that shares one with other programs; texts are code
    // page 862. By default there is none and the window system keeps a clipboard of its own.
    virtual bool hasClipboard() const { return false; }
    virtual bool setClipboardText(const std::string& /*text*/) { return false; }
    virtual std::string clipboardText() { return {}; }
};

// The driver in use; null until a display installs one. The window system does not own it.
void setHostDriver(HostDriver* driver);
HostDriver* hostDriver();

}  // namespace pm
