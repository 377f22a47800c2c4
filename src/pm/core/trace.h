// The run trace: one line per posted or sent application message, beep, alarm, message box and
// dialog, so a misbehaving screen reads like a log. Off until a sink is set. The core writes
//     post AM_EXECUTE CONTROL1 3 0        posted: name, receiver (class[:id]), mp1, mp2 by their kinds
//     send AM_GIVEFOCUS Line:1004 0 null  sent
//     alarm WA_ERROR                      WinAlarm
//     beep 220 150                        every tone: frequency (Hz), duration (ms)
#pragma once

#include <cstdio>
#include <string_view>

namespace pm {

// Lines go to the file (not owned, flushed after each line); null turns tracing off.
void setTraceFile(std::FILE* file);

namespace detail {
extern std::FILE* g_traceFile;  // set through setTraceFile only
}
// Inline: every post and send asks.
inline bool tracing() {
    return detail::g_traceFile != nullptr;
}
// Writes one line (the newline is added). Modules above add their own kinds: "msgbox …", "dialog …".
void traceLine(std::string_view line);

}  // namespace pm
