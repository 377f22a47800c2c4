#pragma once
// Starting programs: detached (a background process that outlives the runtime and is never its
// child to reap) or run to the end and waited for. Arguments are handed over one by one, never
// through a shell, and the runtime's own descriptors are not inherited. Standard input is
// /dev/null; standard output and error go to `outputFd` (the run's trace, say) or to /dev/null
// when it is -1.

#include <filesystem>
#include <string>
#include <vector>

namespace pm {

// 0 once the program runs (a bare name is looked for on PATH); otherwise the errno of what failed
// (ENOENT, EACCES, EAGAIN ...).
int startDetached(const std::filesystem::path& program, const std::vector<std::string>& args, int outputFd);

// Runs `program` (a bare name is looked for on PATH) and waits for it: its exit status 0-255;
// -1 when it could not be started or was ended by a signal.
int runAndWait(const std::string& program, const std::vector<std::string>& args, int outputFd);

}  // namespace pm
