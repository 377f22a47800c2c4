// The menu reader on arbitrary bytes: it either refuses them with a message or decodes them so that
// encoding gives the same bytes back, and the text form reads back to the same menu.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "runtime/menu_file.h"
#include "toolbox/menu_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto menu = runtime::decodeMenuFile(std::span<const std::uint8_t>(data, size), error);
    if (!menu) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::vector<std::uint8_t> again = runtime::encodeMenuFile(*menu);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    runtime::checkMenu(*menu);
    if (runtime::encodeMenuFile(toolbox::assembleMenu(toolbox::disassembleMenu(*menu))) != again)
        std::abort();
    return 0;
}
