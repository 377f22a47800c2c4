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

// How the page is served and what it sends, for every server of it (the display, the gateway).
// Its own script, style and socket, nothing from elsewhere, no inline code, no framing:
inline constexpr const char* kWebPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// The page sends single keys, a few typed characters and mouse events; anything longer is not its.
inline constexpr std::size_t kMaxPageMessage = 1024;

struct WebPageFile {
    std::string_view bytes;
    std::string_view contentType;
};
// The file of that name (no directories), or nullopt.
std::optional<WebPageFile> webPageFile(std::string_view name);

}  // namespace pm
