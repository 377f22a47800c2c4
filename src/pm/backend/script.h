// The text of a script: one command per line, words or "quoted strings", and the key names the
// `key` command understands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pm/core/types.h"

namespace pm {

struct ScriptStep {
    int line = 0;                   // 1-based line in the file
    std::string command;            // "key", "type", "click-field" …
    std::vector<std::string> args;  // quotes removed, \" and \\ resolved
    std::string source;             // the line as written, for messages
};

// Parses a script. Blank lines and lines starting with '#' are skipped. An unterminated quote is
// an error: false, with "line N: …" in *error. Commands are not checked here (the runtime adds its
// own); an unknown one fails when its turn comes.
bool parseScript(std::string_view text, std::vector<ScriptStep>* steps, std::string* error);
// One line (for drivers that take steps one at a time). nullopt for a blank or comment line.
std::optional<ScriptStep> parseScriptLine(std::string_view line, int lineNumber, std::string* error);

// A key as the `key` command names it: "Tab", "Shift+Tab", "Enter", "PadEnter", "Esc", "F1" …
// "F12", "Left", "Home", "PageDown", "Backspace", "Space", a single ASCII character, with any of the
// prefixes "Shift+", "Ctrl+", "Alt+". Names are case-insensitive.
struct Keystroke {
    USHORT vkey = 0;
    USHORT chr = 0;
    USHORT shift = 0;  // KC_SHIFT / KC_CTRL / KC_ALT
};
std::optional<Keystroke> parseKeyName(std::string_view name);
// The name `key` takes for a keystroke ("Shift+Tab", "Alt+O", "F1", "a"); nullopt for one that no
// name gives (a character outside printable ASCII, a virtual key without a name).
std::optional<std::string> keyNameOf(const Keystroke& key);

// A script argument: UTF-8 text in double quotes, " and \ escaped, as the parser reads it back.
std::string quotedScriptArgument(std::string_view utf8);

}  // namespace pm
