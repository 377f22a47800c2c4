// The clipboard the editing controls cut, copy and paste through: the host's clipboard when the
// display offers one (HostDriver::hasClipboard), else one kept in the process. Texts are code
// page 862.
#pragma once

#include <string>

namespace pm {

bool clipboardSetText(const std::string& text);
// The clipboard's text; empty when it holds none.
std::string clipboardText();

}  // namespace pm
