#pragma once
// The demonstration of the window system: a backdrop with a pattern and a status line, and two
// windows of the demo's own class, one with a left-to-right text line and a stretched bitmap, one
// with a Hebrew text line laid out right to left. Each text line keeps a caret; Tab moves between
// them, Insert switches to overwrite (a frame caret), Enter beeps, Esc ends the program.

#include "pm/core/types.h"

#include <functional>
#include <string>

namespace demo {

struct SceneOptions {
    bool fixedFont = false;                           // the fixed test font (golden images)
    std::function<void(const std::string&)> onEvent;  // every key and click the lines see
};

// Registers the classes, creates the windows and gives the first line the focus. Call after
// WinInitialize, WinCreateMsgQueue and sizing the screen.
void createScene(pm::HMQ queue, const SceneOptions& options);

// The keys the headless run types before its screenshot.
void typeSampleInput();

// What a line holds now (0: the left-to-right line, 1: the Hebrew one), CP862.
std::string lineText(int line);

}  // namespace demo
