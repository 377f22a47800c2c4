#include "pm/os/process_start.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pm {

namespace {

// argv for exec: the strings stay owned by the caller's vector.
std::vector<char*> argumentVector(std::string& program, std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

void waitForChild(pid_t child, int& status) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// The grandchild: a session of its own, the standard descriptors set, then the program. Only
// async-signal-safe calls between fork and exec; a failure reports its errno through `report`.
[[noreturn]] void execDetached(const char* path, char* const argv[], int outputFd, int report) {
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    const int out = outputFd >= 0 ? outputFd : devNull;
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    ::execvp(path, argv);  // a bare name is looked for on PATH
    const int err = errno;
    [[maybe_unused]] const ssize_t n = ::write(report, &err, sizeof err);
    _exit(127);
}

}  // namespace

int startDetached(const std::filesystem::path& program, const std::vector<std::string>& args, int outputFd) {
    std::string path = program.native();
    std::vector<std::string> words = args;
    std::vector<char*> argv = argumentVector(path, words);

    // The report pipe closes by itself when exec succeeds; the middle child ends at once, so the
    // program is adopted by init and never becomes our zombie.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (middle == 0) {
        ::close(report[0]);
        const pid_t programPid = ::fork();
        if (programPid == 0) execDetached(path.c_str(), argv.data(), outputFd, report[1]);
        if (programPid < 0) {
            const int err = errno;
            [[maybe_unused]] const ssize_t n = ::write(report[1], &err, sizeof err);
        }
        _exit(0);
    }
    ::close(report[1]);
    int status = 0;
    waitForChild(middle, status);
    int err = 0;
    ssize_t got;
    while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == static_cast<ssize_t>(sizeof err) ? err : 0;
}

int runAndWait(const std::string& program, const std::vector<std::string>& args, int outputFd) {
    std::string name = program;
    std::vector<std::string> words = args;
    std::vector<char*> argv = argumentVector(name, words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t child = -1;
    const int r = ::posix_spawnp(&child, name.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return -1;
    int status = 0;
    waitForChild(child, status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pm
