// Feeds arbitrary text to the script parser and every parsed key name to the key-name reader.
#include "pm/backend/script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<pm::ScriptStep> steps;
    std::string error;
    if (!pm::parseScript(text, &steps, &error)) return 0;
    for (const pm::ScriptStep& step : steps)
        for (const std::string& arg : step.args) pm::parseKeyName(arg);
    return 0;
}
