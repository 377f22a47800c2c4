// The interface a display backend fills (headless, sdl): the window system calls it to wait for
// input, to show the screen, to sound a tone and to change the pointer shape.
#pragma once

#include "pm/core/types.h"

namespace pm {

class HostDriver {
  public:
    virtual ~HostDriver() = default;

    // Called when nothing is posted and nothing is to be painted. Blocks until it has injected at
    // least one input event (pm::injectKey / injectMouse) or posted a message, and returns true;
    // returns false when no input will ever come (a headless run with nothing left to do).
    virtual bool waitForInput() = 0;
    // The screen has (probably) changed: show it. Called before every wait.
    virtual void present() = 0;
    // A tone; never blocks for its duration in a headless run.
    virtual void playTone(ULONG frequency, ULONG milliseconds) = 0;
    // A pointer shape (an SPTR_ value, 0 for none).
    virtual void setPointer(HPOINTER pointer) = 0;
};

// The driver in use; null until a backend installs one. The window system does not own it.
void setHostDriver(HostDriver* driver);
HostDriver* hostDriver();

}  // namespace pm
