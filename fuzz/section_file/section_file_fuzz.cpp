// The section-file reader on arbitrary bytes: the first two bytes choose the line length and the
// number of sections of the task, the rest is the file. It either refuses the file with a message
// and no lines, or gives back exactly the file's leading records, each of a section the task has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "edit/section_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t length = data[0] % (edit::kLineBuffer + 2);  // 0 and 151 must be refused
    const int sections = data[1] % (edit::kSectionSlots + 2);
    const std::span<const std::uint8_t> file(data + 2, size - 2);
    const edit::SectionFileContents out = edit::decodeSectionFile(file, length, sections);
    if (!out.error.empty()) {
        if (!out.lines.empty()) std::abort();
        return 0;
    }
    if (out.lines.size() > static_cast<std::size_t>(edit::kNodes)) std::abort();
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        const std::vector<std::uint8_t>& l = out.lines[i];
        if (l.size() != length || (i + 1) * length > file.size()) std::abort();
        if (std::memcmp(l.data(), file.data() + i * length, length) != 0) std::abort();
        const int s = edit::sectionOfChar(static_cast<char>(l[0]));
        if (s < 1 || s >= sections) std::abort();
    }
    return 0;
}
