#pragma once
// The sdl display: one desktop window showing the whole screen at an integer scale, the keyboard
// and mouse fed into the window system's input queue, tones played on the audio device.

#include "pm/core/host_driver.h"

#include <memory>
#include <string>

namespace pm {

struct SdlSettings {
    int width = 800;  // screen size in pixels
    int height = 600;
    int scale = 1;  // each screen pixel shown as scale × scale
    std::string title = "ZEPHON";
};

// True when SDL can open a window a user sees here (a display server is reachable; SDL's
// offscreen and dummy drivers do not count).
bool sdlDisplayAvailable();

class SdlDisplay final : public HostDriver {
  public:
    // Opens the window, sizes the screen and the desktop to the settings and installs itself as the
    // host driver. Null (with the reason in *error) when SDL cannot open a window.
    static std::unique_ptr<SdlDisplay> open(const SdlSettings& settings, std::string* error);
    ~SdlDisplay() override;  // uninstalls itself and closes the window

    bool waitForInput() override;
    bool pollInput() override;
    void present() override;
    void playTone(ULONG frequency, ULONG milliseconds) override;
    void setPointer(HPOINTER pointer) override;
    // Shows the step and holds it a few milliseconds, long enough to be seen, short enough not to
    // slow typing.
    void showStep() override;

    // The native window's id (for tests that drive it from outside).
    unsigned windowId() const;

    struct Impl;

  private:
    explicit SdlDisplay(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pm
