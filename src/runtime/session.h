// Sessions: operating-system commands that run on their own, beside the runtime. The original
// started "cmd.exe /C command" as an independent, invisible session; here the configured command
// processor runs the command line (as one argument after -c), detached from the runtime: its own
// session, no terminal input, its output to the run's trace (or nowhere), never waited for.
#pragma once

#include <string>
#include <string_view>

#include "pm/os/process.h"

namespace runtime {

struct SessionSettings {
    std::string commandProcessor = "/bin/sh";  // run as: commandProcessor -c COMMAND (a bare name: on PATH)
    int outputFd = -1;  // where the session's output goes (the trace file); -1: /dev/null
};

// Set at start-up from the configuration; the descriptor stays the caller's.
void setSessionSettings(SessionSettings settings);

inline constexpr int kSessionStarted = 0;
inline constexpr int kSessionNoProcessor = 2;  // the command processor cannot be run
inline constexpr int kSessionNoResources = 8;  // no process could be made

// Starts `command`; returns once the command processor runs (0) or could not be started.
int ZepStartSession(std::string_view command);

// The runtime's process identifier, as the external routines put it into their pipe requests.
using pm::GetProccesID;

}  // namespace runtime
