/*
 * Exchanges requests and replies with separate server processes over local sockets, and starts a
 * server when none listens. UdrOpend registers a name in UdrList, and connection() keeps a stream
 * for that slot between calls; an unregistered name gets a stream for one call. startusepipe makes
 * sure that a server answers, dopipe carries requests, and sendToAllAndForget sends a last message
 * and empties the table. Failures leave a code in pipe_errcode and a text in errorText; success
 * clears neither, so they tell something only after a failed call.
 */
#include "data/routine_servers.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "interp/interp_services.h"
#include "pm/os/dos_path.h"
#include "pm/os/local_socket.h"
#include "pm/os/process_start.h"
#include "task/environment.h"
#include "task/little_endian.h"
#include "udr/wire_format.h"

namespace data {

// A name that fills all 8 bytes has no terminating zero, so readers must bound the length, as
// slotOf and sendToAllAndForget do.
char UdrList[kUdrSlots][8] = {};
short sMaxUdr = 0;
int pipe_errcode = 0;

namespace {

// How often a starting server is asked whether it is there yet.
constexpr std::chrono::milliseconds kStartProbeInterval{20};

RoutineServerSettings& settings() {
    static RoutineServerSettings s;
    return s;
}

// One connection per slot of the table.
pm::LocalStream connections[kUdrSlots];
bool directoryReady = false;
std::string errorText;

std::size_t fail(int code, std::string text) {
    pipe_errcode = code;
    errorText = std::move(text);
    return 0;
}

int slotOf(const std::string& name) {
    for (int i = 0; i < sMaxUdr; ++i)
        if (std::strncmp(UdrList[i], name.c_str(), udr::kRoutineNameSize) == 0) return i;
    return -1;
}

// The server's connection, made when there is none; a connection that the server has closed since
// the last call, or that holds bytes nobody asked for, is made anew.
pm::LocalStream* connection(const std::string& pipe, pm::LocalStream& scratch) {
    // The stream of a name without a slot lives in the caller's scratch, so the returned pointer
    // is good only as long as that object.
    const int slot = slotOf(pipe);
    pm::LocalStream& stream = slot >= 0 ? connections[slot] : scratch;
    if (stream.isOpen()) {
        const pm::IoResult idle = stream.checkIdle();
        if (idle == pm::IoResult::Failed)
            interp::traceLine("udr: " + pipe + " sent more than its last reply; the connection is made anew");
        if (idle != pm::IoResult::Done) stream.close();
    }
    if (stream.isOpen()) return &stream;
    std::string error;
    // The two failure codes matter to startusepipe: a directory that cannot be prepared ends the
    // attempt, while a socket that cannot be reached leads on to starting the server.
    if (!directoryReady && !pm::prepareRuntimeDirectory(settings().runtimeDirectory, error)) {
        fail(ERROR_ACCESS_DENIED, error);
        return nullptr;
    }
    directoryReady = true;
    if (!stream.connect(serverSocket(pipe), error)) {
        fail(ERROR_FILE_NOT_FOUND, error);
        return nullptr;
    }
    return &stream;
}

std::size_t exchange(pm::LocalStream& stream, const std::uint8_t* request, std::size_t length,
                     std::uint8_t* reply, std::size_t replyLength, std::chrono::milliseconds timeout) {
    pm::IoResult r = stream.sendAll(request, length);
    std::size_t received = 0;
    if (r == pm::IoResult::Done) r = stream.receiveExact(reply, replyLength, timeout, received);
    if (r == pm::IoResult::Done) return replyLength;
    // A reply arriving late could be taken for the answer to the next request, so the stream is
    // not kept after a failure.
    stream.close();
    const std::string got = std::to_string(received) + " of " + std::to_string(replyLength) + " bytes";
    switch (r) {
        case pm::IoResult::Closed:
            return fail(ERROR_BROKEN_PIPE, "the server closed the connection after " + got);
        case pm::IoResult::TimedOut:
            return fail(ERROR_SEM_TIMEOUT,
                        "no whole reply within " + std::to_string(timeout.count()) + " ms (" + got + ")");
        default:
            return fail(ERROR_BAD_PIPE, "the connection failed after " + got);
    }
}

// The presence check on the server's connection within `timeout`.
enum class Probe { Answered, WrongAnswer, NobodyListens, NoAnswer };
Probe probe(const std::string& pipe, std::chrono::milliseconds timeout) {
    pm::LocalStream scratch;
    pm::LocalStream* stream = connection(pipe, scratch);
    if (!stream) return Probe::NobodyListens;
    std::uint8_t query[udr::kWordSize], answer[udr::kWordSize];
    task::putU32(query, udr::kPresenceQuery);
    if (exchange(*stream, query, sizeof query, answer, sizeof answer, timeout) == 0) return Probe::NoAnswer;
    return task::getU32(answer) == udr::kPresenceAnswer ? Probe::Answered : Probe::WrongAnswer;
}

bool isRegularExecutable(const std::filesystem::path& path) {
    std::error_code ec;
    // access also grants X_OK for a directory that may be entered, hence the test for a regular
    // file.
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

void setRoutineServerSettings(RoutineServerSettings s) {
    settings() = std::move(s);
    // The new settings may name another directory, so it is prepared again at the next connect.
    // Streams already open are kept.
    directoryReady = false;
}

const std::string& pipeErrorText() {
    return errorText;
}

// 1 means newly registered, 0 already there, -1 table full. No connection is made yet.
short UdrOpend(std::string_view name) {
    const std::string key(name.substr(0, udr::kRoutineNameSize));
    if (slotOf(key) >= 0) return 0;
    if (sMaxUdr >= kUdrSlots) return -1;
    // The zero fill ends a shorter name, which the comparison in slotOf relies on when a slot is
    // used again.
    std::memset(UdrList[sMaxUdr], 0, sizeof UdrList[sMaxUdr]);
    std::memcpy(UdrList[sMaxUdr], key.data(), key.size());
    ++sMaxUdr;
    return 1;
}

std::filesystem::path serverSocket(const std::string& name) {
    return settings().runtimeDirectory / name;
}

std::filesystem::path serverProgram(const std::string& name) {
    // NAME.EXE is preferred to NAME; a candidate that is not found or not executable passes on to
    // the next. The empty path at the end tells startusepipe that there is no program.
    for (const std::string& candidate : {name + ".EXE", name}) {
        std::string found = candidate;
        if (task::FIndPath(found, found.size()) != 0) continue;
        const std::optional<std::filesystem::path> path = pm::resolveForReading(found);
        if (path && isRegularExecutable(*path)) return *path;
    }
    return {};
}

int startpipe(const std::filesystem::path& program, const std::vector<std::string>& args) {
    return pm::startDetached(program, args, settings().outputFd);
}

int startusepipe(const std::string& pipe, const std::filesystem::path& program,
                 const std::vector<std::string>& args, bool mayStart) {
    const auto timeout = settings().startTimeout;
    switch (probe(pipe, timeout)) {
        case Probe::Answered:
            return kServerPresent;
        case Probe::WrongAnswer:
            return kServerWrongAnswer;
        case Probe::NoAnswer:  // someone listens but does not answer: starting another cannot help
            return pipe_errcode;
        case Probe::NobodyListens:
            break;
    }
    if (pipe_errcode == ERROR_ACCESS_DENIED) return pipe_errcode;
    if (!mayStart || program.empty()) {
        fail(kServerStartFailed, "no program " + pipe + ".EXE or " + pipe + " on the search path");
        return kServerStartFailed;
    }
    if (const int err = startpipe(program, args); err != 0) {
        fail(kServerStartFailed, program.native() + " cannot be started: " + std::strerror(err));
        return kServerStartFailed;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        std::this_thread::sleep_for(kStartProbeInterval);
        // Taken before the probe but tested after it, so one last probe is made even when the time
        // has run out; it gets 1 ms, as the rest may be 0 or negative. With a timeout of 50 ms the
        // probes come at about 20, 40 and 60 ms, and the third ends the loop.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        switch (probe(pipe, std::max(left, std::chrono::milliseconds(1)))) {
            case Probe::Answered:
            case Probe::WrongAnswer:
                return kServerStarted;
            case Probe::NoAnswer:
                return pipe_errcode;
            case Probe::NobodyListens:
                break;
        }
        if (left.count() <= 0) {
            fail(pipe_errcode, program.native() + " was started but does not answer after " +
                                   std::to_string(timeout.count()) + " ms");
            return pipe_errcode;
        }
    }
}

// Returns replyLength or 0, so a reply length of 0 could not be told from a failure. The request
// is sent once and not repeated; after a failed exchange the next call connects anew.
std::size_t dopipe(const std::string& pipe, const std::uint8_t* request, std::size_t length,
                   std::uint8_t* reply, std::size_t replyLength) {
    pm::LocalStream scratch;
    pm::LocalStream* stream = connection(pipe, scratch);
    if (!stream) return 0;
    return exchange(*stream, request, length, reply, replyLength, settings().replyTimeout);
}

void sendToAllAndForget(const std::uint8_t* message, std::size_t length) {
    for (int i = 0; i < sMaxUdr; ++i) {
        pm::LocalStream scratch;
        const std::string name(UdrList[i], strnlen(UdrList[i], sizeof UdrList[i]));
        // A server without an open stream is connected first. A failure to connect or send is
        // passed over, so that the others still get the message, and no reply is read.
        if (pm::LocalStream* stream = connection(name, scratch)) stream->sendAll(message, length);
        // Slots are handed out again from 0, so a stream left open here would serve the next name
        // registered in its slot.
        connections[i].close();
    }
    sMaxUdr = 0;
}

}  // namespace data
