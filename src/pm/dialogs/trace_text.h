// How dialogs and message boxes write a title or a text into the trace: in double quotes, as
// UTF-8, with line breaks, quotes and backslashes escaped so that one event stays one line.
#pragma once

#include <string>

namespace pm {

std::string traceQuoted(const std::string& cp862);

}  // namespace pm
