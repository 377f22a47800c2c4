/*
 * Asks for the host driver on each call, so text goes to the host while it offers a clipboard and
 * otherwise to one string here; the two are never synchronised.
 */
#include "pm/controls/clipboard.h"

#include "pm/core/host_driver.h"

namespace pm {

namespace {

std::string local;

HostDriver* hostClipboard() {
    HostDriver* host = hostDriver();
    return host && host->hasClipboard() ? host : nullptr;
}

}  // namespace

bool clipboardSetText(const std::string& text) {
    if (HostDriver* host = hostClipboard()) return host->setClipboardText(text);
    local = text;
    return true;
}

std::string clipboardText() {
    if (HostDriver* host = hostClipboard()) return host->clipboardText();
    return local;
}

}  // namespace pm
