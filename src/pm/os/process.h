#pragma once
// The process identifier as the runtime uses it: in lock-file owners and pipe requests the whole
// Linux pid; in generated file names a fixed number of decimal digits.

#include <cstdint>
#include <string>
#include <vector>

namespace pm {

std::int32_t GetProccesID();

// The low `digits` decimal digits of the pid (all of it when it is shorter), for names like
// T0100042.SEQ that have room for only so many. Names made this way stay unique within one
// process through their counter; across processes whose pids share those digits the name
// maker must still check that a name is free.
std::uint32_t processIdDigits(unsigned digits);

// A program run to its end with its output kept: the exit code (-1 when it could not be started or
// was killed by a signal) and what it wrote to standard output and standard error together.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs `argv` (argv[0] looked up on PATH when it has no directory), its standard input /dev/null,
// and waits for it. Nothing of the arguments passes through a shell.
ProgramRun runProgram(const std::vector<std::string>& argv);

// The command processor runs `command` with `argument` handed over as its first positional
// parameter ($1): `processor -c 'COMMAND "$1"' sh ARGUMENT`, so no character of the argument is
// read by the processor. A command processor given without "-c" semantics is not supported.
ProgramRun runCommandWithArgument(const std::string& processor, const std::string& command,
                                  const std::string& argument);

}  // namespace pm
