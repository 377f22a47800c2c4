/*
 * Sets up a screen in memory and makes the display the host driver, so that each wait for input is
 * answered by the script it owns.
 */
#include "pm/backend/headless_display.h"

#include "pm/core/window.h"
#include "pm/gpi/screen.h"

namespace pm {

std::unique_ptr<HeadlessDisplay> HeadlessDisplay::open(int width, int height,
                                                       std::unique_ptr<ScriptDriver> script,
                                                       std::string* error) {
    if (!screen().init(width, height)) {
        if (error)
            *error = "cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " screen";
        return nullptr;
    }
    setDesktopSize(width, height);
    // Without a script an empty one is made, so script_ is never null and the first wait ends the
    // run.
    if (!script) script = std::make_unique<ScriptDriver>();
    std::unique_ptr<HeadlessDisplay> display(new HeadlessDisplay(std::move(script)));
    setHostDriver(display.get());
    return display;
}

HeadlessDisplay::~HeadlessDisplay() {
    // Another driver may have been installed since; that one is left in place.
    if (hostDriver() == this) setHostDriver(nullptr);
}

void HeadlessDisplay::playTone(ULONG frequency, ULONG milliseconds) {
    // At 1024 tones the oldest makes room for the new one.
    if (tones_.size() == kTonesKept) tones_.erase(tones_.begin());
    tones_.push_back({frequency, milliseconds});
}

bool HeadlessDisplay::waitForInput() {
    return script_->giveInput();
}

}  // namespace pm
