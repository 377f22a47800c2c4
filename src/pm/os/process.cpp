/*
 * Gives the current process's number and runs other programs to their end, collecting their
 * output. runCommandWithArgument() only builds an argument list for runProgram(), which forks,
 * reads the child's output through a pipe and then collects its exit status.
 */
#include "pm/os/process.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pm {

std::int32_t GetProccesID() {
    return static_cast<std::int32_t>(::getpid());
}

std::uint32_t processIdDigits(unsigned digits) {
    std::uint64_t modulus = 1;
    // Stops once the modulus exceeds any 32-bit value, so a large `digits` cannot overflow it.
    // With pid 1234567 and 4 digits the modulus is 10000 and the result 4567; 0 digits give 0.
    for (unsigned i = 0; i < digits && modulus <= UINT32_MAX; ++i) modulus *= 10;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(GetProccesID()) % modulus);
}

ProgramRun runProgram(const std::vector<std::string>& args) {
    ProgramRun run;
    if (args.empty()) return run;
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    // These pointers refer into `copies`, which must stay unchanged until exec. They are gathered
    // before fork because the child may not allocate.
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    if (child == 0) {  // only async-signal-safe calls until exec
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    // Reading to the end comes before waitpid(): a child with more output than the pipe holds
    // would otherwise block while the parent waits for it.
    for (;;) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got > 0) {
            run.output.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun runCommandWithArgument(const std::string& processor, const std::string& command,
                                  const std::string& argument) {
    return runProgram({processor, "-c", command + " \"$1\"", "sh", argument});
}

}  // namespace pm
