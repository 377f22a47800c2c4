/*
 * Converts to UTF-8 first and escapes afterwards, byte by byte; multi-byte sequences pass intact
 * because their bytes are never ASCII.
 */
#include "pm/dialogs/trace_text.h"

#include "pm/gpi/cp862.h"

namespace pm {

std::string traceQuoted(const std::string& cp862) {
    std::string out = "\"";
    for (char ch : cp862ToUtf8(cp862)) {
        if (ch == '\n')
            out += "\\n";
        else if (ch == '"' || ch == '\\')
            out += std::string("\\") + ch;
        else
            out += ch;
    }
    return out + "\"";
}

}  // namespace pm
