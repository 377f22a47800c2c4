// Whole-file reads and writes for the tool box. A write to a regular file goes to a temporary file
// made beside the target and is renamed over it only when complete, so a failed run never leaves a
// half-written file and nothing planted beside the target can redirect the write. A target that is
// not a regular file (a device, a pipe, /dev/stdout, a link) is written where it stands instead.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace toolbox {

// A failure the command cannot continue after; main prints it and exits with 1.
class ToolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> readBinaryFile(const std::string& path);
std::string readTextFile(const std::string& path);
bool fileExists(const std::string& path);

// How a rewritten file's permission bits are chosen.
enum class FileMode {
    KeepExisting,  // an existing file keeps its own bits; a new one gets `mode`
    Always,        // the file gets `mode` whatever it had (files holding secrets)
};

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         unsigned mode = 0644, FileMode rule = FileMode::KeepExisting);
void writeFileAtomically(const std::string& path, const std::string& text, unsigned mode = 0644,
                         FileMode rule = FileMode::KeepExisting);

// Refuses an output that names the input file itself (it would be replaced before it is read whole
// by a later run, or truncated under the reader's feet).
void refuseSameFile(const std::string& input, const std::string& output);

}  // namespace toolbox
