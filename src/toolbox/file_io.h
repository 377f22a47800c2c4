// Whole-file reads and writes for the tool box. A write goes to a temporary file beside the target
// and is renamed over it only when complete, so a failed run never leaves a half-written file.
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

// mode: the permission bits a newly created file gets (an existing file keeps its own).
void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         unsigned mode = 0644);
void writeFileAtomically(const std::string& path, const std::string& text, unsigned mode = 0644);

}  // namespace toolbox
