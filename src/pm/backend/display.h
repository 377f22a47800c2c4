// Choosing and opening the display a run shows on, with the settings the configuration hands
// down (this module reads neither the command line nor the environment).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "pm/core/host_driver.h"

namespace pm {

class ScriptDriver;

struct DisplaySettings {
    std::string
        display;      // "headless", "sdl", "web", or empty: sdl when a display server answers, else headless
    int width = 800;  // the screen, in pixels
    int height = 600;
    bool sizeGiven = false;  // the size was asked for: the web display keeps it rather than follow the page
    int scale = 1;           // sdl and web: each screen pixel shown as scale x scale
    std::string webAddress;  // web: "ADDRESS:PORT" (loopback); empty for 127.0.0.1 on any free port
    std::string title = "ZEPHON";
    std::string scriptPath;  // headless: the script to run (none: the run ends at its first wait)
    std::string tracePath;   // the trace file (none: no trace)
};

// The open display and what goes with it (script, trace file). Closing it (destruction)
// uninstalls the driver and closes the trace.
class Display {
  public:
    // Null with the reason in *error for an unknown display name, an sdl display that cannot open, a
    // script that cannot be read or parsed, a script given to the sdl or web display, a web address
    // that cannot be served, or a trace file that cannot be created. The web display prints the
    // address to open (with its token) on standard output.
    static std::unique_ptr<Display> open(const DisplaySettings& settings, std::string* error);
    ~Display();

    bool headless() const { return headless_; }
    // The script driver of a headless display; null for sdl and web.
    ScriptDriver* script() const { return script_; }

  private:
    Display() = default;
    std::unique_ptr<HostDriver> driver_;
    ScriptDriver* script_ = nullptr;
    std::FILE* trace_ = nullptr;
    bool headless_ = true;
};

}  // namespace pm
