#include "data/external_routines.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "data/routine_servers.h"
#include "interp/command_support.h"
#include "interp/interp_services.h"
#include "pm/os/process.h"
#include "pm/os/process_start.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "udr/wire_format.h"
#include "values/display_conversions.h"
#include "values/value_conversions.h"

namespace data {

namespace {

// A command line fills at most this area, its terminating zero included.
constexpr std::size_t kCommandLineArea = 4096;

ExternalRoutineSettings& current() {
    static ExternalRoutineSettings s;
    return s;
}

// The request area is reused from call to call, so a client-ends notice carries the routine
// name and count of the last call, as the servers have always seen it.
udr::LanRequest request;

const task::_ExternalCommand* externalRecord(const task::_COMMANDSCTL& command) {
    const int k = -command.sCmdOpCode;
    if (!task::pExtCmnStruct || k < 0 || k >= task::tableCount(task::SLOT_EXT_COMMANDS)) return nullptr;
    return &task::pExtCmnStruct[k];
}

// A fixed-width name without its trailing blanks and zero bytes.
std::string trimmed(const char* text, std::size_t width) {
    std::size_t n = strnlen(text, width);
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, n);
}

std::string routineName(const task::_ExternalCommand& ext) {
    return trimmed(ext.acName, sizeof ext.acName);
}

// The name a server's socket and program carry: a plain file name, or nothing.
bool usableServerName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ';
    });
}

short failCommand(const task::_COMMANDSCTL& command, short pc, const std::string& what) {
    interp::traceLine("udr: command " + std::to_string(pc) + ": " + what + "; flag -1");
    task::setFlag(command.GotoMtg, -1);
    return -1;
}

void serverBox(const std::string& text) {
    interp::showBox(pm::HWND_DESKTOP, text, "EXTERNAL ROUTINE", interp::kBoxOk | interp::kBoxIconExclamation);
}

// ---- Reserved routines -------------------------------------------------------------------------------

// "NAME p1 p2 p3 ": each present parameter's display text in (at least) its display width.
// Bytes that would end the line early (zero bytes of a short text) are blanks. False when the
// line does not fit its area: a cut command line could do something else entirely.
bool buildCommandLine(const task::_COMMANDSCTL& command, const task::_ExternalCommand& ext,
                      std::string& line) {
    line = routineName(ext) + ' ';
    for (const short field : {command.sParam1, command.sParam2, command.sParam3}) {
        const task::_FldStruct* fld = interp::fieldRecord(field);
        if (!fld) continue;
        std::vector<char> text(values::displayTextCapacity(fld->Format), '\0');
        values::TransField(text.data(), field, values::TRANS_FIELD_TO_TEXT, text.size());
        std::string shown(text.data(), strnlen(text.data(), text.size()));
        std::replace(shown.begin(), shown.end(), '\0', ' ');
        if (shown.size() < fld->Format.sLength) shown.resize(fld->Format.sLength, ' ');
        line += shown + ' ';
    }
    return line.size() < kCommandLineArea;
}

// ---- Calls -----------------------------------------------------------------------------------------

// One parameter block: type, storage length (at most a block's 256 bytes) and the stored value
// (zero bytes for a vector without a current element).
void fillBlock(short field, const task::_FldStruct& fld, udr::_LanParams& block) {
    block.cType = fld.Format.cType;
    block.sLen = static_cast<std::uint16_t>(std::min<std::size_t>(fld.sLength, udr::kValueSize));
    block.BinaryData.fill(0);
    const std::uint8_t* value = nullptr;
    if (values::readFieldValue(field, udr::kValueSize, &value) == 0)
        std::memcpy(block.BinaryData.data(), value, block.sLen);
}

// The result block's value into the third field. A field longer than a block takes the block's
// 256 bytes at its start and keeps the rest.
void storeResult(short field, const udr::_LanParams& result) {
    const task::_FldStruct* fld = interp::fieldRecord(field);
    if (!fld) return;
    if (fld->sLength <= udr::kValueSize) {
        task::VsHighPut(field, result.BinaryData.data());
        return;
    }
    const std::uint8_t* value = nullptr;
    if (values::readFieldValue(field, fld->sLength, &value) != 0) return;
    std::vector<std::uint8_t> merged(value, value + fld->sLength);
    std::memcpy(merged.data(), result.BinaryData.data(), udr::kValueSize);
    task::VsHighPut(field, merged.data());
}

// Registers the server, starting it when it does not answer; false (with a box and a trace line
// already given) when it cannot be used.
bool serverReady(const std::string& server, const task::_COMMANDSCTL& command, short pc) {
    const short opened = UdrOpend(server);
    if (opened < 0) {
        failCommand(command, pc,
                    "the table of routine servers is full (" + std::to_string(kUdrSlots) + "); " + server +
                        " cannot be added");
        return false;
    }
    if (opened == 0) return true;
    const std::filesystem::path program = serverProgram(server);
    const int r = startusepipe(server, program, {"--socket", serverSocket(server).native()}, true);
    if (r == kServerStarted) interp::traceLine("udr: " + server + " started: " + program.native());
    if (r == kServerPresent || r == kServerStarted) return true;
    if (r == kServerWrongAnswer) {
        interp::traceLine("udr: " + server + " gave a wrong answer to the presence check; the call is made");
        return true;
    }
    if (r == kServerStartFailed) {
        serverBox("The routine server " + server + " cannot be started:\n" + pipeErrorText());
        failCommand(command, pc, server + " cannot be started: " + pipeErrorText());
    } else {
        serverBox("The routine server " + server + " does not answer:\n" + pipeErrorText());
        failCommand(command, pc, server + " does not answer: " + pipeErrorText());
    }
    return false;
}

}  // namespace

short ReservdUdr(const task::_COMMANDSCTL& command, short pc) {
    const task::_ExternalCommand* ext = externalRecord(command);
    if (!ext) return 0;
    const std::string server = trimmed(ext->acServer, sizeof ext->acServer);
    if (server == "GRAPH") return 1;
    const bool wait = server == "SYC_SYS";
    if (!wait && server != "ASYC_SYS") return 0;

    std::string line;
    if (!buildCommandLine(command, *ext, line)) {
        interp::traceLine("udr: " + server + " at command " + std::to_string(pc) + ": the command line of " +
                          std::to_string(line.size()) + " characters does not fit; not run; flag 0");
        task::setFlag(command.GotoMtg, 0);
        return 1;
    }
    int result;
    if (wait) {
        result = pm::runAndWait(current().commandProcessor, {"-c", line}, current().outputFd);
        interp::traceLine("udr: SYC_SYS \"" + line + "\" exit " + std::to_string(result));
    } else {
        result = current().startSession ? current().startSession(line) : -1;
        if (!current().startSession) interp::traceLine("udr: ASYC_SYS: no session service; not started");
    }
    task::setFlag(command.GotoMtg, result == 0 ? 1 : 0);
    return 1;
}

short ExecUdr(const task::_COMMANDSCTL& command, short pc) {
    if (ReservdUdr(command, pc)) return 0;
    const task::_ExternalCommand* ext = externalRecord(command);
    if (!ext)
        return failCommand(
            command, pc,
            "operation code " + std::to_string(command.sCmdOpCode) + " names no external command");
    const std::string server = trimmed(ext->acServer, udr::kRoutineNameSize);
    const std::string routine = routineName(*ext);
    if (!usableServerName(server))
        return failCommand(command, pc,
                           "external command " + std::to_string(-command.sCmdOpCode) +
                               " names no usable server (\"" + server + "\")");
    if (!serverReady(server, command, pc)) return -1;

    request.lType = udr::kCallType;
    request.lPid = pm::GetProccesID();
    std::memcpy(request.acOpCode.data(), ext->acName, udr::kRoutineNameSize);
    short count = 0;
    for (const short field : {command.sParam1, command.sParam2, command.sParam3})
        if (const task::_FldStruct* fld = interp::fieldRecord(field))
            fillBlock(field, *fld, request.params[static_cast<std::size_t>(count++)]);
    request.sParam = count;

    std::uint8_t message[udr::kMaxRequestSize];
    const std::size_t length = udr::encodeRequest(request, message);
    std::uint8_t replyBytes[udr::kReplySize];
    udr::_LanOutPut reply;
    std::string error;
    if (dopipe(server, message, length, replyBytes, sizeof replyBytes) == 0)
        return failCommand(command, pc, server + " " + routine + ": " + pipeErrorText());
    if (!udr::decodeReply(replyBytes, reply, error))
        return failCommand(command, pc, server + " " + routine + ": " + error);

    if (reply.sFlag == 0) {
        if (command.sParam3 != -1) storeResult(command.sParam3, reply.LanParams);
        task::setFlag(command.GotoMtg, 0);
        return 0;
    }
    task::setFlag(command.GotoMtg, reply.sFlag > 0 ? 1 : -1);
    return -1;
}

void CloseUdr() {
    request.lType = udr::kClientEndsType;
    request.lPid = pm::GetProccesID();
    std::uint8_t message[udr::kMaxRequestSize];
    const std::size_t length = udr::encodeRequest(request, message);
    sendToAllAndForget(message, length);
}

void registerExternalRoutines(ExternalRoutineSettings settings) {
    setRoutineServerSettings(
        {settings.runtimeDirectory, settings.startTimeout, settings.replyTimeout, settings.outputFd});
    current() = std::move(settings);
    interp::registerExternalHandler([](const task::_COMMANDSCTL& command, short pc, pm::HWND) {
        ExecUdr(command, pc);
        return interp::kNext;
    });
    interp::runServices().CloseUdr = CloseUdr;
}

}  // namespace data
