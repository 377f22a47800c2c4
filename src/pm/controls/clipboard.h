// The clipboard the editing controls cut, copy and paste through: the host's clipboard when a
// display backend offers one, else one kept in the process.
#pragma once

#include <optional>
#include <string>

namespace pm {

// What a backend with a real clipboard installs. Texts are code page 862.
class ClipboardHost {
  public:
    virtual ~ClipboardHost() = default;
    virtual bool setText(const std::string& text) = 0;
    virtual std::optional<std::string> text() = 0;
};

// The host clipboard in use (not owned); null goes back to the in-process one.
void setClipboardHost(ClipboardHost* host);

bool clipboardSetText(const std::string& text);
// The clipboard's text; empty when it holds none.
std::string clipboardText();

}  // namespace pm
