/*
 * Starts a program in a child process, waits for it and returns its exit code with both output
 * streams, which pass through two hidden files in the working directory. Temporary directories and
 * whole-file reads and writes complete the set.
 */
#include "support/process_runner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

// A relative program path is resolved after the chdir, from inside the directory, and execv does
// not search PATH.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& directory,
                         const std::vector<std::string>& environment) {
    const std::filesystem::path outPath = directory / ".stdout";
    const std::filesystem::path errPath = directory / ".stderr";
    std::vector<std::string> argvText = {program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argvText, which must not change before execv.
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // _exit skips the exit handlers and stdio buffers inherited from the test process. The
        // caller sees 126 for failed setup and 127 for a failed execv, as if the program had
        // returned them.
        if (::chdir(directory.c_str()) != 0) _exit(126);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // The runs must not depend on the caller's display or settings.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("ZEPHON_DRIVES");
        ::unsetenv("ZEPHON_TRACE");
        ::unsetenv("ZEPHON_DISPLAY");
        ::unsetenv("ZEPHON_SHELL");
        // Applied after the removals, so a caller can set one of those variables again.
        for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProcessResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

TempDir::TempDir() {
    // Letters and digits only, and short: a dash would split the search path, which uses "-" between its
    // elements, and the current directory counts only up to 66 characters.
    std::string pattern = "/tmp/rzeXXXXXX";
    // mkdtemp replaces the X characters in place, so pattern then holds the real name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace e2e
