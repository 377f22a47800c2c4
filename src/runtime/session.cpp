/*
 * Runs a command line detached through the configured command processor and reduces the start's
 * error to one of three results. setSessionSettings replaces the settings ZepStartSession reads,
 * so it must come first unless the defaults will do.
 */
#include "runtime/session.h"

#include <cerrno>
#include <string>

#include "pm/core/trace.h"
#include "pm/os/process_start.h"

namespace runtime {

namespace {

SessionSettings& current() {
    static SessionSettings s;
    return s;
}

}  // namespace

void setSessionSettings(SessionSettings settings) {
    current() = std::move(settings);
}

int ZepStartSession(std::string_view command) {
    const SessionSettings& s = current();
    const std::string line(command);
    pm::traceLine("session \"ZEPHON\" " + s.commandProcessor + " -c " + line);
    // Detached: the session outlives the run and is never ours to reap.
    const int err = pm::startDetached(s.commandProcessor, {"-c", line}, s.outputFd);
    if (err == 0) return kSessionStarted;
    pm::traceLine("session: " + s.commandProcessor + " cannot be started (" + std::to_string(err) + ")");
    // Only a shortage of processes or memory gives 8; any other error, such as ENOENT, gives 2.
    return err == EAGAIN || err == ENOMEM ? kSessionNoResources : kSessionNoProcessor;
}

}  // namespace runtime
