// Reading a task file whole, by a DOS name resolved through the drive map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace task {

// true and the file's bytes; false and a message naming the file and what failed.
bool readTaskFile(const char* name, std::vector<std::uint8_t>& bytes, std::string& message);

}  // namespace task
