/*
 * Translates between script text and the forms the driver uses: lines into steps, and key names
 * into keystrokes and back. The whole-text parser cuts the text into lines and hands each to the
 * line parser, which tells a blank line from a bad one only by the error text. The key names go
 * both ways through one table, whose order decides which name is given back. Nothing here sends
 * input or knows which commands exist.
 */
#include "pm/backend/script.h"

#include <algorithm>
#include <cctype>

#include "pm/core/input.h"

namespace pm {

namespace {

// Compares byte by byte, and the casts keep tolower within the range it is defined for.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct NamedKey {
    const char* name;
    USHORT vkey;
    USHORT chr;
};

// The characters go with the keys as the keyboard sends them (Tab 9, Enter 13, Esc 27 …).
constexpr NamedKey kKeys[] = {
    {"Tab", VK_TAB, 0x09},
    {"BackTab", VK_BACKTAB, 0x09},
    {"Enter", VK_NEWLINE, 0x0d},
    {"Newline", VK_NEWLINE, 0x0d},
    {"PadEnter", VK_ENTER, 0x0d},
    {"Esc", VK_ESC, 0x1b},
    {"Escape", VK_ESC, 0x1b},
    {"Backspace", VK_BACKSPACE, 0x08},
    {"Space", VK_SPACE, ' '},
    {"PageUp", VK_PAGEUP, 0},
    {"PageDown", VK_PAGEDOWN, 0},
    {"End", VK_END, 0},
    {"Home", VK_HOME, 0},
    {"Left", VK_LEFT, 0},
    {"Up", VK_UP, 0},
    {"Right", VK_RIGHT, 0},
    {"Down", VK_DOWN, 0},
    {"Insert", VK_INSERT, 0},
    {"Delete", VK_DELETE, 0},
    {"Break", VK_BREAK, 0},
};

}  // namespace

// Takes the modifiers off the front one at a time, then tries the rest as a table name, a function
// key and a single character, in that order.
std::optional<Keystroke> parseKeyName(std::string_view name) {
    Keystroke k;
    for (;;) {
        const auto plus = name.find('+');
        // A plus sign at the very end is the key itself. "Ctrl++" gives up "Ctrl", leaves "+", and
        // stops here with the plus sign as its character.
        if (plus == std::string_view::npos || plus + 1 == name.size()) break;  // "+" alone is the key
        const std::string_view mod = name.substr(0, plus);
        if (equalsIgnoreCase(mod, "Shift"))
            k.shift |= KC_SHIFT;
        else if (equalsIgnoreCase(mod, "Ctrl"))
            k.shift |= KC_CTRL;
        else if (equalsIgnoreCase(mod, "Alt"))
            k.shift |= KC_ALT;
        else
            return std::nullopt;
        name.remove_prefix(plus + 1);
    }
    if (name.empty()) return std::nullopt;
    for (const NamedKey& key : kKeys) {
        if (equalsIgnoreCase(name, key.name)) {
            k.vkey = key.vkey;
            k.chr = key.chr;
            // Shift+Tab is the back-tab key, as the keyboard reports it.
            if (k.vkey == VK_TAB && (k.shift & KC_SHIFT)) k.vkey = VK_BACKTAB;
            return k;
        }
    }
    // A lone "F" is too short for this branch and falls through to the single characters. "F12"
    // reads 1, then 12, and becomes VK_F1 + 11; "F13" is refused.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3 && name.size() >= 2) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 12) return std::nullopt;
        k.vkey = static_cast<USHORT>(VK_F1 + n - 1);
        return k;
    }
    if (name.size() == 1 && static_cast<unsigned char>(name[0]) > 0x20 &&
        static_cast<unsigned char>(name[0]) < 0x7f) {
        // The character is kept as written and the key code stays 0. A Shift prefix sets the shift
        // flag but does not turn "a" into "A".
        k.chr = static_cast<USHORT>(static_cast<unsigned char>(name[0]));
        return k;
    }
    return std::nullopt;
}

// The inverse of parseKeyName. A key code takes precedence over a character; the character counts
// only when the code is 0.
std::optional<std::string> keyNameOf(const Keystroke& key) {
    std::string name;
    if (key.vkey) {
        for (const NamedKey& k : kKeys)
            if (k.vkey == key.vkey) {
                // The first table entry with this code wins, so VK_NEWLINE comes back as "Enter"
                // and VK_ESC as "Esc". Reordering the table changes the names given.
                name = k.name;
                break;
            }
        // Function keys are not in the table and are named by their distance from VK_F1.
        if (key.vkey >= VK_F1 && key.vkey <= VK_F12) name = "F" + std::to_string(key.vkey - VK_F1 + 1);
        if (name.empty()) return std::nullopt;
    } else if (key.chr > 0x20 && key.chr < 0x7f) {
        name = std::string(1, static_cast<char>(key.chr));
    } else {
        return std::nullopt;
    }
    // Shift+Tab is what the keyboard sends as the back-tab key: name it as a person presses it.
    USHORT shift = key.shift;
    if (key.vkey == VK_BACKTAB) {
        name = "Tab";
        shift |= KC_SHIFT;
    }
    std::string prefix;
    if (shift & KC_CTRL) prefix += "Ctrl+";
    if (shift & KC_ALT) prefix += "Alt+";
    // A character is typed shifted already ("A"); only a virtual key takes the Shift prefix.
    if ((shift & KC_SHIFT) && key.vkey) prefix += "Shift+";
    return prefix + name;
}

std::string quotedScriptArgument(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        // Just these two are escaped, matching the two escapes the line parser resolves: a"b
        // becomes "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::optional<ScriptStep> parseScriptLine(std::string_view line, int lineNumber, std::string* error) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    ScriptStep step;
    step.line = lineNumber;
    step.source = std::string(line);
    const auto first = line.find_first_not_of(" \t");
    // A # is a comment only as the first character after the blanks; further along the line it
    // belongs to a word.
    if (first == std::string_view::npos || line[first] == '#') return std::nullopt;
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // A word is pushed even when it is empty, so "" in quotes is a real, empty argument.
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // Any other backslash stands for itself, so "C:\dir" keeps its one backslash.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                    continue;
                }
                word += d;
            }
            if (!closed) {
                if (error)
                    *error = "line " + std::to_string(lineNumber) + ": unterminated quote: " + step.source;
                // The same result as for a blank line; a caller that must tell them apart has to
                // look at the error text.
                return std::nullopt;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    if (words.empty()) return std::nullopt;
    step.command = words[0];
    step.args.assign(words.begin() + 1, words.end());
    return step;
}

bool parseScript(std::string_view text, std::vector<ScriptStep>* steps, std::string* error) {
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // At the last line end is npos, and the rest becomes empty, which ends the loop. A final
        // newline adds no further line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before parsing and for skipped lines too, so messages show the line number as in
        // the file.
        ++lineNumber;
        std::string lineError;
        auto step = parseScriptLine(line, lineNumber, &lineError);
        if (!lineError.empty()) {
            // Steps parsed before the bad line are already in the list; the caller must go by the
            // result.
            if (error) *error = lineError;
            return false;
        }
        if (step && steps) steps->push_back(std::move(*step));
    }
    return true;
}

}  // namespace pm
