/*
 * Answers routine calls that arrive on a local socket, all on one thread. The command line becomes
 * options, then a poll loop accepts callers, gathers each caller's bytes until they hold a whole
 * request, and hands that request to the routine registered under its name. The result goes back
 * in the block of the last parameter sent, or as a bare flag of -1 when something failed. Routines
 * run inside the poll loop, so a slow one holds up the other callers. The routine table has no
 * lock and the loop returns only at the end, so routines are registered before it starts.
 */
#include "udr/routine_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <poll.h>
#include <sched.h>

#include "pm/os/local_socket.h"
#include "task/little_endian.h"
#include "udr/wire_format.h"
#include "values/value_conversions.h"

namespace udr {

namespace {

// How often an idle server looks whether its socket file is still its own.
constexpr int kWatchIntervalMs = 250;
constexpr std::chrono::microseconds kNextRequestSpin{50};

// Shared by the whole process and written by the signal handler, which may portably touch little
// more than a volatile sig_atomic_t.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

// The routine name as the request carries it: 7 characters, blank or zero padded.
std::string routineKey(std::string_view name) {
    // Registration and lookup both cut here, so CALCULATE is stored and found as CALCULA; two
    // names alike in their first 7 characters are one routine.
    std::string key(name.substr(0, kRoutineNameSize));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.pop_back();
    return key;
}

struct NumberRange {
    double low, high;
};

// The range a number must lie in to be stored in a field of this type; nullptr when the type
// holds no number.
const NumberRange* numberRange(char type) {
    static constexpr NumberRange kB{-128.0, 127.0}, kI{-32767.0, 32767.0}, kL{-2147483647.0, 2147483647.0},
        kR{-3.4028234663852886e38, 3.4028234663852886e38}, kF{-HUGE_VAL, HUGE_VAL};
    switch (type) {
        case 'B':
            return &kB;
        case 'I':
            return &kI;
        case 'L':
            return &kL;
        case 'R':
            return &kR;
        case 'F':
        case 'M':
            return &kF;
        default:
            return nullptr;
    }
}

// The default Date passes unchecked, so a routine can answer it. The month is tested before
// monthLength is asked about it, and the year ends at 9999 because it is stored as two bytes of
// two digits each.
bool validDate(const Date& d) {
    if (d == Date{}) return true;
    return d.year >= 0 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= values::monthLength(d.year, d.month);
}

// Writes an answer's value in the stored form of the result field (type, length); false and a
// message when it does not fit.
bool storeAnswer(const Answer::Content& content, char type, std::size_t length, _LanParams& block,
                 std::string& error) {
    std::uint8_t* out = block.BinaryData.data();
    const std::string field = std::string("a ") + type + " field";
    if (const double* number = std::get_if<double>(&content)) {
        const NumberRange* range = numberRange(type);
        // The comma operator sets the message first and then returns false; the other refusals
        // below work the same way.
        if (!range) return error = "a number cannot go into " + field, false;
        // Comparisons with NaN are false, so the range test alone would let it into any field; it
        // is therefore decided by type. The range is tested before conversion and fractions count:
        // 127.5 is refused for B.
        if (std::isnan(*number) ? type != 'F' && type != 'M' && type != 'R'
                                : *number < range->low || *number > range->high)
            return error = std::to_string(*number) + " does not fit into " + field, false;
        std::uint8_t stored[values::kStoredValueBuffer];
        values::storeWorkingValue(type, *number, stored);
        std::memcpy(out, stored, values::storedWidth(type));
    } else if (const std::string* text = std::get_if<std::string>(&content)) {
        if (type != 'X') return error = "a text cannot go into " + field, false;
        if (text->size() > length)
            return error = "a text of " + std::to_string(text->size()) + " characters does not fit into " +
                           field + " of " + std::to_string(length),
                   false;
        // A text that is too long was refused above, not cut. The blanks also wipe the parameter's
        // old bytes, which answer copied into this block: AB in a field of 5 becomes AB and three
        // blanks.
        std::memset(out, ' ', length);
        std::memcpy(out, text->data(), text->size());
    } else if (const Date* date = std::get_if<Date>(&content)) {
        if (type != 'D') return error = "a date cannot go into " + field, false;
        if (!validDate(*date)) return error = "the answer is no valid date", false;
        // 1987 is stored as 19 and 87; Value::date puts them together again.
        out[0] = static_cast<std::uint8_t>(date->year / 100);
        out[1] = static_cast<std::uint8_t>(date->year % 100);
        out[2] = static_cast<std::uint8_t>(date->month);
        out[3] = static_cast<std::uint8_t>(date->day);
    } else if (const Time* time = std::get_if<Time>(&content)) {
        if (type != 'T') return error = "a time cannot go into " + field, false;
        if (time->hour < 0 || time->hour > 23 || time->minute < 0 || time->minute > 59 || time->second < 0 ||
            time->second > 59)
            return error = "the answer is no valid time", false;
        out[0] = static_cast<std::uint8_t>(time->hour);
        out[1] = static_cast<std::uint8_t>(time->minute);
        out[2] = static_cast<std::uint8_t>(time->second);
    }
    return true;
}

std::string replyBytes(const _LanOutPut& reply) {
    const auto bytes = encodeReply(reply);
    return std::string(bytes.begin(), bytes.end());
}

// The text goes to stderr only; the caller learns no more than the flag of -1.
std::string errorReply(const std::string& message) {
    std::fprintf(stderr, "routine server: %s\n", message.c_str());
    _LanOutPut reply;
    reply.sFlag = -1;
    return replyBytes(reply);
}

}  // namespace

// One connected caller. The bytes in pending are received but not yet answered, and may end in the
// middle of a request; number is handed to routines so that they can tell connections apart.
struct RoutineServer::Client {
    pm::LocalStream stream;
    std::uint64_t number;
    std::vector<std::uint8_t> pending;
};

// ---- Values ----------------------------------------------------------------------------------------

bool Value::isNumber() const {
    return numberRange(type_) != nullptr;
}

double Value::number() const {
    // Too few bytes for the type give 0, so workingValue never reads past the end of the stored
    // bytes.
    if (!isNumber() || stored_.size() < values::storedWidth(type_)) return 0.0;
    return values::workingValue(type_, stored_.data());
}

std::int64_t Value::integer() const {
    const double v = number();
    // Cuts toward zero, so -2.7 gives -2; NaN and infinity give 0.
    return std::isfinite(v) ? static_cast<std::int64_t>(std::trunc(v)) : 0;
}

std::string Value::text() const {
    // The type is not looked at, so a field of another type yields its raw bytes. Leading blanks
    // stay.
    std::string out(stored_.begin(), stored_.end());
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
    return out;
}

Date Value::date() const {
    if (type_ != 'D' || stored_.size() < 4) return {};
    return {stored_[0] * 100 + stored_[1], stored_[2], stored_[3]};
}

Time Value::time() const {
    if (type_ != 'T' || stored_.size() < 3) return {};
    return {stored_[0], stored_[1], stored_[2]};
}

const Value& Call::param(int index) const {
    // An index outside 0 to 2 gets a default Value, the same as a parameter that was not sent, so
    // routines need not check the count first.
    static const Value kAbsent;
    return index >= 0 && index < 3 ? params_[index] : kAbsent;
}

// ---- The server ------------------------------------------------------------------------------------

void RoutineServer::add(std::string_view name, Routine routine) {
    // A second routine under the same key replaces the first.
    routines_[routineKey(name)] = std::move(routine);
}

// Returns the bytes to send back; an empty string means there is nothing to send.
std::string RoutineServer::answer(std::span<const std::uint8_t> message, std::uint64_t connection) const {
    if (messageLength(message) == static_cast<long>(kWordSize)) {
        std::uint8_t word[kWordSize];
        task::putU32(word, kPresenceAnswer);
        return std::string(word, word + kWordSize);
    }
    LanRequest request;
    std::string error;
    if (!decodeRequest(message, request, error)) return errorReply(error);
    if (request.lType == kClientEndsType) return {};

    const std::string name = routineKey(std::string_view(request.acOpCode.data(), request.acOpCode.size()));
    const auto routine = routines_.find(name);
    if (routine == routines_.end()) return errorReply("no routine named \"" + name + "\"");

    Value params[3];
    for (int i = 0; i < request.sParam; ++i) {
        const _LanParams& block = request.params[static_cast<std::size_t>(i)];
        params[i] = Value(block.cType, std::span<const std::uint8_t>(block.BinaryData.data(), block.sLen));
    }
    Answer result;
    // An exception from a routine costs its caller a failed call; uncaught, it would end the
    // server for everyone.
    try {
        result = routine->second(Call(name, request.lPid, connection, params));
    } catch (const std::exception& e) {
        return errorReply("routine " + name + " failed: " + e.what());
    } catch (...) {
        return errorReply("routine " + name + " failed");
    }

    _LanOutPut reply;
    reply.lType = kCallType;
    reply.sFlag = result.flag();
    // The runtime stores the result block into the command's third field, which is the last one
    // sent when it is there; with nothing to answer, that field's own value goes back unchanged.
    if (request.sParam > 0) {
        const _LanParams& last = request.params[static_cast<std::size_t>(request.sParam - 1)];
        // The whole block is copied first, so type, length and old value are in place before
        // storeAnswer overwrites the data. With two parameters sent, the answer lands in the
        // second one's block; with none, only the flag travels back.
        reply.LanParams = last;
        if (!std::holds_alternative<std::monostate>(result.content()) &&
            !storeAnswer(result.content(), last.cType, last.sLen, reply.LanParams, error))
            return errorReply("routine " + name + ": " + error);
    }
    return replyBytes(reply);
}

int RoutineServer::run(int argc, char** argv, ServerOptions defaults) {
    ServerOptions options = std::move(defaults);
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // An option that is the last word has no value and falls through to the error message
        // below.
        if ((word == "--socket" || word == "--idle-exit") && i + 1 < argc) {
            const char* value = argv[++i];
            if (word == "--socket") {
                options.socketPath = value;
                continue;
            }
            char* end = nullptr;
            options.idleExitSeconds = std::strtod(value, &end);
            // Refuses a value with no number in it, one with trailing characters such as 5s, and
            // negatives or NaN. 0 is accepted and switches the idle exit off, since serve tests
            // for more than 0.
            if (end != value && *end == '\0' && options.idleExitSeconds >= 0) continue;
        }
        std::fprintf(stderr,
                     "%s: unknown or incomplete option %s\nusage: %s --socket PATH [--idle-exit SECONDS]\n",
                     argv[0], word.c_str(), argv[0]);
        return 1;
    }
    if (options.socketPath.empty()) {
        std::fprintf(stderr, "usage: %s --socket PATH [--idle-exit SECONDS]\n",
                     argc > 0 ? argv[0] : "server");
        return 1;
    }
    return serve(options);
}

// Reads what a caller has sent and answers every whole request in it; the connection is closed
// when the caller has gone, has ended, or sends bytes of no request.
void RoutineServer::serveClient(Client& c) const {
    std::uint8_t chunk[4096];
    const long n = c.stream.receiveAvailable(chunk, sizeof chunk);
    // Here -1 leaves the connection open for a later round, while 0 and other negative results
    // close it.
    if (n == -1) return;
    if (n <= 0) {
        c.stream.close();
        return;
    }
    c.pending.insert(c.pending.end(), chunk, chunk + n);
    long length = 0;
    // A length of 0 means the bytes do not yet tell, so they wait for the next receive. With 150
    // bytes pending and a length of 100, one request is answered and 50 bytes stay.
    while (c.stream.isOpen() && (length = messageLength(c.pending)) > 0 &&
           c.pending.size() >= static_cast<std::size_t>(length)) {
        const std::span<const std::uint8_t> message(c.pending.data(), static_cast<std::size_t>(length));
        // Read before the erase below, because message is only a view into pending.
        const bool ends = task::getU32(message.data()) == kClientEndsType;
        const std::string reply = answer(message, c.number);
        c.pending.erase(c.pending.begin(), c.pending.begin() + length);
        // A failed call still has a reply and keeps its connection; only the end message or an
        // incomplete send closes it.
        if (ends || (!reply.empty() && c.stream.sendAll(reply.data(), reply.size()) != pm::IoResult::Done))
            c.stream.close();
    }
    if (length < 0) {
        std::fprintf(stderr, "routine server: a caller sent bytes of no request; its connection is closed\n");
        c.stream.close();
    }
}

int RoutineServer::serve(const ServerOptions& options) {
    pm::LocalListener listener;
    std::string error;
    if (!listener.listen(options.socketPath, error)) {
        std::fprintf(stderr, "routine server: %s\n", error.c_str());
        return 1;
    }
    // Cleared so that serve can run again in a process where an earlier run was stopped by a
    // signal.
    stopRequested = 0;
    struct sigaction stop {};
    stop.sa_handler = requestStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    // Writing to a caller that has gone could otherwise kill the process; now it shows up as a
    // failed send, and serveClient closes the connection.
    std::signal(SIGPIPE, SIG_IGN);

    using Clock = std::chrono::steady_clock;
    std::vector<std::unique_ptr<Client>> clients;
    std::uint64_t connections = 0;
    auto lastBusy = Clock::now();
    auto lastWatch = lastBusy;
    std::vector<pollfd> polled;
    while (!stopRequested) {
        // Rebuilt each round: slot 0 is the listener and slot i belongs to clients[i - 1].
        polled.assign(1, pollfd{listener.fd(), POLLIN, 0});
        for (const auto& c : clients) polled.push_back(pollfd{c->stream.fd(), POLLIN, 0});
        const int ready = ::poll(polled.data(), polled.size(), kWatchIntervalMs);
        // A signal interrupts the wait with EINTR, and the loop condition then sees the stop flag.
        if (ready < 0 && errno != EINTR) break;
        // The socket file is looked at when idle and now and then, not for every request.
        const auto now = Clock::now();
        if (ready == 0 || now - lastWatch >= std::chrono::milliseconds(kWatchIntervalMs)) {
            lastWatch = now;
            // Without its socket file the server could not be reached by new callers, yet would go
            // on running.
            if (!listener.stillOwnsPath()) {
                std::fprintf(stderr, "routine server: %s was removed or taken over; ending\n",
                             options.socketPath.c_str());
                break;
            }
        }
        if (ready > 0) {
            if (polled[0].revents & POLLIN)
                for (pm::LocalStream s = listener.accept(); s.isOpen(); s = listener.accept())
                    clients.push_back(std::make_unique<Client>(Client{std::move(s), ++connections, {}}));
            // Callers just accepted sit behind the polled ones, so the indexes still match; they
            // are polled next round. For the same reason closed clients are erased only after this
            // loop. Any event counts, not just POLLIN, so a hang-up is noticed too.
            for (std::size_t i = 1; i < polled.size(); ++i)
                if (polled[i].revents) serveClient(*clients[i - 1]);
            // A caller that has just had its answer often asks again at once: with one caller,
            // looking for its next request for a little while (giving the processor away between
            // looks) spares the wake-up, which costs more than the call on many machines.
            if (clients.size() == 1) {
                const auto until = Clock::now() + kNextRequestSpin;
                Client& only = *clients.front();
                // At most one further read is served here, then the outer loop looks at the
                // listener and the stop flag again. The stream may already have been closed by
                // serveClient above.
                while (only.stream.isOpen() && Clock::now() < until) {
                    pollfd p{only.stream.fd(), POLLIN, 0};
                    if (::poll(&p, 1, 0) > 0) {
                        serveClient(only);
                        break;
                    }
                    ::sched_yield();
                }
            }
            std::erase_if(clients, [](const std::unique_ptr<Client>& c) { return !c->stream.isOpen(); });
        }
        // A connected caller counts as busy even when silent, so the idle time runs from the last
        // round that had one, or from the start if nobody ever came.
        if (!clients.empty()) lastBusy = now;
        if (options.idleExitSeconds > 0 &&
            std::chrono::duration<double>(Clock::now() - lastBusy).count() >= options.idleExitSeconds)
            break;
    }
    return 0;
}

}  // namespace udr
