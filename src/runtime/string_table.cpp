#include "runtime/string_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pm/core/trace.h"

namespace runtime {

namespace {

struct Entry {
    short id;
    std::string_view text;
};

// Ordered by number.
constexpr Entry kStrings[] = {
    {2, "PROGRAMING ERROR"},
    {3, "The Task Is Not Exist"},
    {4, "Second Decleration of New-Scr Is Useless, It Ignored."},
    {5, "'%s' Is Forbiden Before New-Scr Decleration, It Ignored."},
    {6, "'%s' Is Forbiden Before Put-Lin/Edit Decleration, It Ignored."},
    {7, "File of users is not exist."},
    {8, "File of users is not open."},
    {9, "Input error in the file of users."},
    {10, "Check your environment !"},
    {14, "Password is not acceptable !"},
    {15, "    Try to input again."},
    {21, "Can not allocate memory in order to execute command 'Dialog'."},
    {302, "Changes have been made !"},
    {303, "Do you want to exit with out saving the file ?"},
    {334, "Quorell MESSAGE"},
    {337, "Illegal calculation"},
};

}  // namespace

std::optional<std::string_view> stringTableText(short id) {
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry& e, short wanted) { return e.id < wanted; });
    if (it == std::end(kStrings) || it->id != id) return std::nullopt;
    return it->text;
}

void GetString(short id, char* buffer) {
    const std::optional<std::string_view> text = stringTableText(id);
    if (!text) {
        buffer[0] = '\0';
        pm::traceLine("string " + std::to_string(id) + " is not in the string table");
        return;
    }
    const std::size_t n = std::min(text->size(), kStringBufferSize - 1);
    std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
}

}  // namespace runtime
