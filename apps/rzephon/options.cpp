/*
 * Turns rzephon's argument words into start options in one left-to-right pass that stops at the
 * first error. A word that does not begin with "--" is the task or menu argument; apart from
 * --help and --version, options take a value, either after "=" or as the following word. Values go
 * straight into the caller's StartOptions, so a failed parse can leave earlier options already
 * applied.
 */
#include "rzephon/options.h"

#include <charconv>

namespace rzephon {

namespace {

// Succeeds when from_chars uses up the whole text and the value lies in min..max, both included.
// "12px" fails because the end pointer stops at 'p'; an empty string, "+5" and a number too large
// for int fail in from_chars itself. *out is left alone on failure.
bool parseNumber(const std::string& s, int min, int max, int* out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < min || v > max) return false;
    *out = v;
    return true;
}

// Splits at the first x: "800x600" gives "800" and "600", while "800x600x2" leaves "600x2" for the
// height and fails. The width is stored before the height is read, so a bad height leaves the new
// width behind.
bool parseScreen(const std::string& s, int* width, int* height) {
    const std::size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseNumber(s.substr(0, x), 64, 8192, width) && parseNumber(s.substr(x + 1), 64, 8192, height);
}

}  // namespace

const char* usageText() {
    return "usage: rzephon [options] [TASK.TSK | MENU.MNU]\n"
           "  Runs a ZEPHON task file, or a menu application from its menu file: the welcome window\n"
           "  holds the menu windows, whose task lines run their tasks one after another. Without an\n"
           "  argument the welcome window opens with File -> Open. A task argument the search path\n"
           "  cannot resolve opens the welcome window too, except on the headless display, where\n"
           "  nobody could choose a file: the run ends with exit code 2. quorell.cfg in the current\n"
           "  directory (or C:\\) names the search path, the application directory and the\n"
           "  environment file; pass.usr on the search path holds the users of password lines.\n"
           "  In a menu window: arrows choose, Enter runs, F6 / Shift+F6 go to the next / previous menu.\n"
           "options:\n"
           "  --display=headless|sdl|web[=ADDRESS:PORT]\n"
           "                          where the screens are shown (default: sdl when a display answers);\n"
           "                          web serves them to a browser on a loopback address (default\n"
           "                          127.0.0.1, any free port) and prints the address with its token\n"
           "  --screen WxH            screen size in pixels (default 800x600; web without it: the\n"
           "                          browser window's size)\n"
           "  --scale N               sdl and web: show each screen pixel N times as large\n"
           "  --script FILE           headless: run the steps of FILE (key, type, expect-field, dump-fields "
           "...)\n"
           "  --trace FILE            write the run's trace (messages, boxes, tones, sessions) to FILE\n"
           "  --dump-fields FILE      write every field and the flags to FILE when the run ends (from a\n"
           "                          menu: those of the last task that ran, when the program ends)\n"
           "  --record FILE           write the session as a script that replays it headless (any display)\n"
           "  --help, --version\n"
           "exit codes: 0 done; 1 configuration, environment, options or users file unusable; 2 task\n"
           "  or menu file not found or rejected; 3 a script step failed; 4 a headless run waits for input, "
           "the script is through;\n"
           "  130 / 143 stopped by SIGINT / SIGTERM (files closed and locks released as at any end)\n";
}

bool parseCommandLine(const std::vector<std::string>& words, CommandLine* line, std::string* error) {
    runtime::StartOptions& o = line->start;
    // Applied before the loop so that a --display word overrides the configured display. The
    // configured name is not compared with the three display names here.
    if (!o.settings.display.empty()) o.display.display = o.settings.display;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        // Words with a single dash land here too: "-h" is taken as the task argument, not as a
        // request for help.
        if (word.size() < 2 || word.compare(0, 2, "--") != 0) {
            if (o.argument)
                line->ignored.push_back(word);
            else
                o.argument = word;
            continue;
        }
        if (word == "--help") {
            line->help = true;
            continue;
        }
        if (word == "--version") {
            line->version = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // The first "=" divides name and value, so later ones stay in the value:
        // "--display=web=ADDRESS:PORT" leaves "web=ADDRESS:PORT" for the display branch.
        if (const std::size_t eq = word.find('='); eq != std::string::npos) {
            value = word.substr(eq + 1);
            word.resize(eq);
            hasValue = true;
        }
        // A new option with a value must be listed here and also get its own branch below. The
        // last branch does not test the name, so an option without one would be stored as the
        // --dump-fields path.
        static const char* const kValued[] = {"--display", "--screen",      "--scale", "--script",
                                              "--trace",   "--dump-fields", "--record"};
        bool known = false;
        for (const char* k : kValued) known = known || word == k;
        if (!known) {
            *error = "unknown option " + word;
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= words.size()) {
                *error = word + " needs a value";
                return false;
            }
            // The next word is the value whatever it looks like, so "--trace --help" names a trace
            // file "--help". Advancing i keeps the loop from reading it again.
            value = words[++i];
        }
        if (word == "--display") {
            // Reduces "web=ADDRESS:PORT" to "web" before the name check; a plain "web" leaves
            // webAddress as it was.
            if (value.compare(0, 4, "web=") == 0) {
                o.display.webAddress = value.substr(4);
                value = "web";
            }
            if (value != "headless" && value != "sdl" && value != "web") {
                *error = "--display is headless, sdl or web[=ADDRESS:PORT], not '" + value + "'";
                return false;
            }
            o.display.display = value;
        } else if (word == "--screen") {
            if (!parseScreen(value, &o.display.width, &o.display.height)) {
                *error = "--screen is WIDTHxHEIGHT in pixels (64 to 8192 each), not '" + value + "'";
                return false;
            }
            // Lets the start-up tell a size that was asked for from the default one.
            o.display.sizeGiven = true;
        } else if (word == "--scale") {
            if (!parseNumber(value, 1, 16, &o.display.scale)) {
                *error = "--scale is a whole number from 1 to 16, not '" + value + "'";
                return false;
            }
        } else if (value.empty()) {
            *error = word + " needs a file name";
            // The options tested above check their own values, so this covers the file name
            // options, as in "--trace=".
            return false;
        } else if (word == "--script") {
            o.display.scriptPath = value;
        } else if (word == "--trace") {
            o.display.tracePath = value;
        } else if (word == "--record") {
            o.recordPath = value;
        } else {
            o.dumpFieldsPath = value;
        }
    }
    return true;
}

}  // namespace rzephon
