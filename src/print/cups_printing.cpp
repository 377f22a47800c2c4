/*
 * Runs the CUPS client programs and turns their exit codes and output into queue names, a success
 * flag or an error text. Both functions pass arguments as a list and take exit code 127 to mean
 * that the program could not be started.
 */
#include "print/cups_printing.h"

#include <algorithm>
#include <sstream>

#include "pm/os/process.h"

namespace print {

namespace {

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "no message" : line;
}

}  // namespace

std::vector<std::string> printerQueues(std::string& error) {
    std::vector<std::string> queues;
    const pm::ProgramRun listed = pm::runProgram({"lpstat", "-e"});
    if (listed.exitCode != 0) {
        error = listed.exitCode == 127 ? "lpstat cannot be run" : "lpstat: " + firstLine(listed.output);
        return queues;
    }
    std::istringstream in(listed.output);
    for (std::string name; std::getline(in, name);)
        if (!name.empty()) queues.push_back(name);
    // "system default destination: NAME"
    const pm::ProgramRun def = pm::runProgram({"lpstat", "-d"});
    // The default is moved to the front and the others keep their order: A, B, C with default C
    // becomes C, A, B. If the second lpstat call fails or names an unlisted queue, the order stays
    // as listed.
    const std::size_t colon = def.output.find(": ");
    if (def.exitCode == 0 && colon != std::string::npos) {
        const std::string name = def.output.substr(colon + 2, def.output.find('\n') - colon - 2);
        const auto it = std::find(queues.begin(), queues.end(), name);
        if (it != queues.end()) std::rotate(queues.begin(), it, it + 1);
    }
    if (queues.empty()) error = "CUPS has no printer queue";
    return queues;
}

bool printOnQueue(const std::string& queue, const std::string& file, const std::string& title,
                  std::string& error) {
    // The "--" ends the options, so a file name that begins with a dash is still taken as a file.
    const pm::ProgramRun run = pm::runProgram({"lp", "-d", queue, "-t", title, "--", file});
    if (run.exitCode == 0) return true;
    error = run.exitCode == 127 ? "lp cannot be run" : "lp: " + firstLine(run.output);
    return false;
}

}  // namespace print
