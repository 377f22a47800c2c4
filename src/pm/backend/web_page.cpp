/*
 * Finds a page file by its exact name with a linear scan of the embedded table, and picks the
 * content type from the name's suffix, with application/octet-stream for the rest.
 */
#include "pm/backend/web_page.h"

namespace pm {

std::optional<WebPageFile> webPageFile(std::string_view name) {
    for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
        if (kEmbeddedFiles[i].name != name) continue;
        std::string_view type = "application/octet-stream";
        if (name.ends_with(".html"))
            type = "text/html; charset=utf-8";
        else if (name.ends_with(".js"))
            type = "text/javascript; charset=utf-8";
        else if (name.ends_with(".css"))
            type = "text/css; charset=utf-8";
        return WebPageFile{kEmbeddedFiles[i].bytes, type};
    }
    return std::nullopt;
}

}  // namespace pm
