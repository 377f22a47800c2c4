#include "interp/table_texts.h"

#include "interp/interp_services.h"
#include "pm/resources/resources.h"

namespace interp {

std::string tableText(short id) {
    char buffer[256] = {};
    if (pm::WinLoadString(0, 0, static_cast<pm::ULONG>(id), sizeof buffer, buffer) == 0)
        traceLine("interp: string " + std::to_string(id) + " is not in the string table");
    return buffer;
}

std::string tableText(short id, std::string_view value) {
    std::string text = tableText(id);
    // Replaced, not formatted: the value is the program's and may hold a '%' itself.
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace interp
