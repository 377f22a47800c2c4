/*
 * Resolves a name to a path, insists on a regular file and copies its bytes into the caller's
 * vector; each failure it detects becomes a false return with a message that starts with the name
 * as given.
 */
#include "task/task_file_read.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>

#include "pm/os/dos_path.h"

namespace task {

bool readTaskFile(const char* name, std::vector<std::uint8_t>& bytes, std::string& message) {
    bytes.clear();
    const std::optional<std::filesystem::path> file = pm::resolveForReading(name);
    std::error_code error;
    // The error_code overload returns false instead of throwing when the status query fails, so a
    // missing file and a directory get the same message.
    if (!file || !std::filesystem::is_regular_file(*file, error)) {
        message = std::string(name) + ": the task file cannot be opened";
        return false;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        message = std::string(name) + ": the task file cannot be opened";
        return false;
    }
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        message = std::string(name) + ": not enough memory to read the task file";
        return false;
    }
    if (in.bad()) {
        message = std::string(name) + ": the task file cannot be read";
        return false;
    }
    return true;
}

}  // namespace task
