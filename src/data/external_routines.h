#pragma once
// External routines: every command whose opcode has no built-in handler. Opcode -k calls external
// command record k: a routine of a routine server (data/routine_servers.h), or one of the reserved
// servers GRAPH (nothing), SYC_SYS (an operating-system command line, waited for) and ASYC_SYS (the
// same started as a session, not waited for).

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "task/task_tables.h"

namespace data {

// 0 done (a reserved routine included); -1 failed. The outcome is in the command's flag: 0 done,
// 1 refused by the server, -1 an error (a trace line names the server and what went wrong).
short ExecUdr(const task::_COMMANDSCTL& command, short pc);

// 1 when the command names a reserved server and has been carried out here, 0 otherwise. The
// flag of SYC_SYS and ASYC_SYS is 1 when the command line ran (exit status 0) or the session
// started, else 0.
short ReservdUdr(const task::_COMMANDSCTL& command, short pc);

// Tells every server of the run that this client ends, and forgets them.
void CloseUdr();

struct ExternalRoutineSettings {
    std::filesystem::path runtimeDirectory;                     // the sockets' directory
    std::string commandProcessor = "/bin/sh";                   // runs SYC_SYS command lines with -c
    int outputFd = -1;                                          // output of commands and servers (the trace)
    std::chrono::milliseconds startTimeout{25000};              // a started server's time to answer
    std::chrono::milliseconds replyTimeout{60000};              // a call's time to be answered
    std::function<int(std::string_view command)> startSession;  // ASYC_SYS (0: started)
};

// Registers ExecUdr for the external opcodes and CloseUdr as the run-end service.
void registerExternalRoutines(ExternalRoutineSettings settings);

}  // namespace data
