#include "pm/controls/clipboard.h"

namespace pm {

namespace {

ClipboardHost* host = nullptr;
std::string local;

}  // namespace

void setClipboardHost(ClipboardHost* h) {
    host = h;
}

bool clipboardSetText(const std::string& text) {
    if (host) return host->setText(text);
    local = text;
    return true;
}

std::string clipboardText() {
    if (host) return host->text().value_or(std::string{});
    return local;
}

}  // namespace pm
