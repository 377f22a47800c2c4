#pragma once
// Start-up configuration: the text file "quorell.cfg" (search path, application directory and
// environment file name, into task::Zepenviron) and the environment file's language. Both are
// read before any window exists, so their error boxes go to standard error and to a hook that the
// window system fills once it is up (the trace and a real message box).

#include <functional>
#include <string>
#include <string_view>

namespace runtime {

struct ConfigMessage {
    std::string caption;
    std::string text;
    bool environmentError = false;  // the system-modal "Environment Error !" box, after the error alarm
};

using ConfigMessageHook = std::function<void(const ConfigMessage&)>;

// An empty function leaves standard error alone as the only output.
void setConfigMessageHook(ConfigMessageHook hook);

// 0, or 1 after the error box when "quorell.cfg" is in neither the current directory nor C:\.
// Lines 5, 6 and 7 give FPATH, VARN and ZEPENV; a missing or malformed line leaves its setting
// empty. An environment file not found on the search path is reported and start-up goes on.
int OpenConfig();

// 0, or 1 after the error box when the environment file cannot be opened. Language becomes the
// general record's language, 0 when record 0 is missing, short, not a general record, or names
// no known language.
int ReadEnvFile();

// Sounds the four error tones and shows `text` as the "Environment Error !" box.
void SendPMErrorMessage(std::string_view text);

// The value of a configuration line read with the pattern " KEY=%s ": blanks before the key,
// then the key and "=" exactly, then the first blank-free word (blanks before it skipped).
// Empty when the line does not match.
std::string configValue(std::string_view line, std::string_view key);

}  // namespace runtime
