/*
 * Turns the settings into one open display. Opening picks the kind, refuses combinations that
 * cannot work, starts the trace and only then opens the matching driver. The Display object owns
 * both the driver and the trace file, so a step that fails just returns null with a reason, and
 * the destructor undoes the steps before it.
 */
#include "pm/backend/display.h"

#include <fstream>
#include <sstream>

#include "pm/backend/headless_display.h"
#include "pm/backend/script_driver.h"
#include "pm/backend/sdl_backend.h"
#include "pm/backend/web_display.h"
#include "pm/core/trace.h"

namespace pm {

std::unique_ptr<Display> Display::open(const DisplaySettings& settings, std::string* error) {
    std::string kind = settings.display;
    // With no name given, a missing display server means headless instead of an error. The checks
    // below go by the kind chosen here, so a script path with an empty name is refused where a
    // display server answers.
    if (kind.empty()) kind = sdlDisplayAvailable() ? "sdl" : "headless";
    if (kind != "headless" && kind != "sdl" && kind != "web") {
        if (error) *error = "unknown display '" + settings.display + "' (headless, sdl or web)";
        return nullptr;
    }
    if (kind != "headless" && !settings.scriptPath.empty()) {
        if (error) *error = "a script runs on the headless display only";
        return nullptr;
    }
    // Asked for by name, sdl must still show somewhere: SDL's own fallbacks draw where nobody sees,
    // and a run that waits for input there would wait for ever.
    if (kind == "sdl" && !settings.display.empty() && !sdlDisplayAvailable()) {
        if (error)
            *error = "--display=sdl: no display server answers (DISPLAY or WAYLAND_DISPLAY names none)";
        return nullptr;
    }

    std::unique_ptr<Display> display(new Display);
    if (!settings.tracePath.empty()) {
        display->trace_ = std::fopen(settings.tracePath.c_str(), "w");
        if (!display->trace_) {
            if (error) *error = "cannot create the trace file " + settings.tracePath;
            return nullptr;
        }
        // The trace is set before any driver opens. When opening then fails, the destruction of
        // display unsets it and closes the file.
        setTraceFile(display->trace_);
    }

    if (kind == "sdl") {
        SdlSettings sdl;
        sdl.width = settings.width;
        sdl.height = settings.height;
        sdl.scale = settings.scale;
        sdl.title = settings.title;
        auto driver = SdlDisplay::open(sdl, error);
        if (!driver) return nullptr;
        display->driver_ = std::move(driver);
        display->headless_ = false;
        return display;
    }

    if (kind == "web") {
        WebSettings web;
        if (!settings.webAddress.empty() && !parseWebAddress(settings.webAddress, &web, error))
            return nullptr;
        web.width = settings.width;
        web.height = settings.height;
        web.scale = settings.scale;
        web.followPage = !settings.sizeGiven;
        web.title = settings.title;
        auto driver = WebDisplay::open(web, error);
        if (!driver) return nullptr;
        std::printf("ZEPHON web display: open %s in a browser\n", driver->url().c_str());
        // Flushed at once, because output to a pipe is buffered and the reader needs the address
        // while the program runs.
        std::fflush(stdout);
        display->driver_ = std::move(driver);
        display->headless_ = false;
        return display;
    }

    std::vector<ScriptStep> steps;
    if (!settings.scriptPath.empty()) {
        std::ifstream in(settings.scriptPath, std::ios::binary);
        if (!in) {
            if (error) *error = "cannot read the script " + settings.scriptPath;
            return nullptr;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string why;
        if (!parseScript(text.str(), &steps, &why)) {
            if (error) *error = settings.scriptPath + ": " + why;
            return nullptr;
        }
    }
    auto script = std::make_unique<ScriptDriver>(std::move(steps));
    // The move below hands the script to the headless driver, so the plain pointer is taken first.
    // It owns nothing and is good only as long as driver_ lives.
    ScriptDriver* scriptPtr = script.get();
    auto driver = HeadlessDisplay::open(settings.width, settings.height, std::move(script), error);
    if (!driver) return nullptr;
    display->driver_ = std::move(driver);
    display->script_ = scriptPtr;
    return display;
}

Display::~Display() {
    driver_.reset();  // the drivers uninstall themselves
    if (trace_) {
        // Unset before the file closes, so that no later trace call writes to a closed file.
        setTraceFile(nullptr);
        std::fclose(trace_);
    }
}

}  // namespace pm
