/*
 * Holds the process-wide command handlers and run-service hooks, and builds the reporting helpers
 * on those hooks. Handlers sit in an array indexed by opcode, with one further slot for codes
 * outside the table's range. A failed post goes from postOrReport through reportFailure to
 * showBox, which asks the messageBox hook or falls back to the trace and stderr.
 */
#include "interp/interp_services.h"

#include <array>
#include <cstdio>

#include "interp/opcodes.h"
#include "interp/table_texts.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/os/beep.h"

namespace interp {

std::int16_t sExitValue = 0;

namespace {

// A function-local static is built on first use, so registration works even during another file's
// static initialisation.
std::array<CommandHandler, kHighestOpcode + 1>& handlers() {
    static std::array<CommandHandler, kHighestOpcode + 1> table;
    return table;
}

CommandHandler& externalHandler() {
    static CommandHandler handler;
    return handler;
}

}  // namespace

bool registerCommandHandler(int opcode, CommandHandler handler) {
    const auto family = opcodeFamily(opcode);
    // A number that has no name in the opcode table yields no family and is refused here, before
    // it can serve as an index.
    if (!family || *family == OpFamily::Interpreter || opcode == OP_BREAK) return false;
    handlers()[static_cast<std::size_t>(opcode)] = std::move(handler);
    return true;
}

void registerExternalHandler(CommandHandler handler) {
    externalHandler() = std::move(handler);
}

void clearCommandHandlers() {
    for (CommandHandler& h : handlers()) h = nullptr;
    externalHandler() = nullptr;
}

// The pointer refers to the registry slot itself: a later registration changes what it calls, and
// clearCommandHandlers leaves it on an empty function, so look it up anew after either.
const CommandHandler* registeredHandler(int opcode) {
    if (opcode < 1 || opcode > kHighestOpcode) return externalHandler() ? &externalHandler() : nullptr;
    const CommandHandler& h = handlers()[static_cast<std::size_t>(opcode)];
    return h ? &h : nullptr;
}

RunServices& runServices() {
    static RunServices s;
    return s;
}

void resetRunServices() {
    runServices() = RunServices{};
}

pm::ULONG showBox(pm::HWND owner, const std::string& text, const std::string& caption, pm::ULONG style) {
    if (runServices().messageBox) return runServices().messageBox(owner, text, caption, style);
    // No box can be shown yet: the text goes where a developer sees it, and the box counts as
    // acknowledged (its only button).
    traceLine("msgbox \"" + caption + "\" \"" + text + "\"");
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return pm::MBID_OK;
}

void traceLine(std::string_view line) {
    if (runServices().trace)
        runServices().trace(line);
    else
        pm::traceLine(line);
}

void programingError(int pc, const std::string& what) {
    showBox(pm::HWND_DESKTOP, "Command " + std::to_string(pc) + ": " + what, tableText(kTextProgramingError),
            kBoxOk | kBoxIconHand | kBoxSystemModal);
}

void reportFailure(const PostFailure& failure) {
    for (const PostFailure::Tone& t : failure.tones) {
        // With the default tones only the first entry is filled, so one tone sounds and the zero
        // frequency of the second ends the loop.
        if (t.frequency == 0) break;
        pm::DosBeep(t.frequency, t.duration);
    }
    showBox(failure.owner, failure.text, failure.where, failure.style);
}

bool postOrReport(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2, const PostFailure& failure) {
    if (pm::WinPostMsg(hwnd, msg, mp1, mp2)) return true;
    reportFailure(failure);
    return false;
}

bool postOrReport(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2, const char* where) {
    return postOrReport(hwnd, msg, mp1, mp2, PostFailure{.where = where});
}

}  // namespace interp
