#pragma once
// The files of the web display's page (web_page/), built into the program so that a run needs
// nothing beside it.

#include <cstddef>
#include <optional>
#include <string_view>

namespace pm {

struct EmbeddedFile {
    std::string_view name;  // "index.html", "app.js" …
    std::string_view bytes;
};
extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

struct WebPageFile {
    std::string_view bytes;
    std::string_view contentType;
};
// The file of that name (no directories), or nullopt.
std::optional<WebPageFile> webPageFile(std::string_view name);

}  // namespace pm
