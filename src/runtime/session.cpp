#include "runtime/session.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pm/core/trace.h"

namespace runtime {

namespace {

SessionSettings& current() {
    static SessionSettings s;
    return s;
}

// Between fork and exec only async-signal-safe calls: everything is prepared before.
[[noreturn]] void runDetached(const char* path, char* const argv[], int outputFd, int errorPipe) {
    if (::setsid() < 0) _exit(127);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    const int out = outputFd >= 0 ? outputFd : devNull;
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    ::execvp(path, argv);  // a processor named without a directory is looked for on PATH
    const int err = errno;
    [[maybe_unused]] const ssize_t n = ::write(errorPipe, &err, sizeof err);
    _exit(127);
}

}  // namespace

void setSessionSettings(SessionSettings settings) {
    current() = std::move(settings);
}

int ZepStartSession(std::string_view command) {
    const SessionSettings& s = current();
    std::string processor = s.commandProcessor;
    std::string dashC = "-c";
    std::string line(command);
    std::vector<char*> argv = {processor.data(), dashC.data(), line.data(), nullptr};
    pm::traceLine("session \"ZEPHON\" " + processor + " -c " + line);

    // The exec result comes back through a pipe that closes by itself when the exec succeeds.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return kSessionNoResources;

    // Two forks: the session is the grandchild, so it is never our child to reap.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return kSessionNoResources;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) runDetached(processor.c_str(), argv.data(), s.outputFd, pipeFds[1]);
        if (grandchild < 0) {
            const int err = EAGAIN;
            [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &err, sizeof err);
        }
        _exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    while ((got = ::read(pipeFds[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    if (got <= 0) return kSessionStarted;
    pm::traceLine("session: " + processor + " cannot be started (" + std::to_string(err) + ")");
    return err == EAGAIN || err == ENOMEM ? kSessionNoResources : kSessionNoProcessor;
}

}  // namespace runtime
