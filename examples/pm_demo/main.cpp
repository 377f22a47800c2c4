// pm_demo: the window system's demonstration.
//
//   pm_demo [--display=headless|sdl] [--screenshot FILE] [--fixed-font] [--log FILE] [--scale N]
//
// Headless (the default without a display) it types a few sample keys and writes the screen to
// the screenshot file (default pm-demo.png). With a display it opens a window and runs until Esc
// or the window is closed; --log writes every key and click the text lines saw, one per line.

#include "demo_scene.h"

#include "pm/backend/sdl_backend.h"
#include "pm/backend/window_system.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/display_frame.h"
#include "pm/gpi/screen.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Options {
    std::string display;  // empty: sdl when a display is reachable
    std::string screenshot = "pm-demo.png";
    std::string log;
    bool fixedFont = false;
    int scale = 1;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            const std::string prefix = std::string(name) + "=";
            if (a.rfind(prefix, 0) == 0) return argv[i] + prefix.size();
            if (a == name && i + 1 < argc) return argv[++i];
            return nullptr;
        };
        if (const char* v = value("--display"))
            o.display = v;
        else if (const char* v2 = value("--screenshot"))
            o.screenshot = v2;
        else if (const char* v3 = value("--log"))
            o.log = v3;
        else if (const char* v4 = value("--scale"))
            o.scale = std::atoi(v4);
        else if (a == "--fixed-font")
            o.fixedFont = true;
        else {
            std::fprintf(stderr, "pm_demo: unknown option %s\n", a.c_str());
            return false;
        }
    }
    if (!o.display.empty() && o.display != "headless" && o.display != "sdl") {
        std::fprintf(stderr, "pm_demo: --display must be headless or sdl\n");
        return false;
    }
    if (o.scale < 1 || o.scale > 8) {
        std::fprintf(stderr, "pm_demo: --scale must be 1 to 8\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    if (options.display.empty()) options.display = pm::sdlDisplayAvailable() ? "sdl" : "headless";

    FILE* log = nullptr;
    if (!options.log.empty() && !(log = std::fopen(options.log.c_str(), "w"))) {
        std::perror(options.log.c_str());
        return 1;
    }
    const pm::HAB hab = pm::WinInitialize(0);
    const pm::HMQ hmq = pm::WinCreateMsgQueue(hab, 0);
    std::unique_ptr<pm::SdlDisplay> display;
    if (options.display == "sdl") {
        pm::SdlSettings settings;
        settings.scale = options.scale;
        settings.title = "ZEPHON demo";
        std::string error;
        display = pm::SdlDisplay::open(settings, &error);
        if (!display) {
            std::fprintf(stderr, "pm_demo: %s\n", error.c_str());
            return 1;
        }
    } else {
        pm::screen().init(pm::Screen::kDefaultWidth, pm::Screen::kDefaultHeight);
        pm::setDesktopSize(pm::Screen::kDefaultWidth, pm::Screen::kDefaultHeight);
    }
    demo::SceneOptions scene;
    scene.fixedFont = options.fixedFont;
    scene.onEvent = [log](const std::string& event) {
        if (!log) return;
        std::fprintf(log, "%s\n", event.c_str());
        std::fflush(log);  // the test reads it while the program runs
    };
    demo::createScene(hmq, scene);

    int rc = 0;
    if (display) {
        pm::QMSG qmsg;
        while (pm::WinGetMsg(hab, &qmsg, pm::NULLHANDLE, 0, 0)) pm::WinDispatchMsg(hab, &qmsg);
    } else {
        demo::typeSampleInput();
        pm::dispatchUntilIdle(hab);
        if (!pm::writeScreenshot(options.screenshot)) {
            std::fprintf(stderr, "pm_demo: cannot write %s\n", options.screenshot.c_str());
            rc = 1;
        }
    }
    display.reset();
    pm::WinDestroyMsgQueue(hmq);
    pm::WinTerminate(hab);
    if (log) std::fclose(log);
    return rc;
}
