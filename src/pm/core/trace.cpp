/*
 * Writes each line to the sink and flushes it at once, so a crash of the process loses no finished
 * line; without a sink lines are dropped.
 */
#include "pm/core/trace.h"

#include <string>

namespace pm {

namespace detail {
std::FILE* g_traceFile = nullptr;
}

using detail::g_traceFile;

void setTraceFile(std::FILE* file) {
    g_traceFile = file;
}

void traceLine(std::string_view line) {
    if (!g_traceFile) return;
    std::fwrite(line.data(), 1, line.size(), g_traceFile);
    std::fputc('\n', g_traceFile);
    std::fflush(g_traceFile);
}

}  // namespace pm
