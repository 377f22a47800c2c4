#pragma once
// The routine-server kit: what a customer links to write a server of external routines that ZEPHON
// tasks call. Register routines by name, read the (up to) three parameters as typed values, return
// the answer; the kit speaks the protocol, listens on the server's local socket, checks that every
// caller runs as the same user and serves several runtimes at once, one request at a time.
//
//     #include "udr/routine_server.h"
//
//     int main(int argc, char** argv) {
//         udr::RoutineServer server;
//         server.add("VAT", [](const udr::Call& call) {
//             return udr::Answer::of(call.param(0).number() * 0.17);
//         });
//         return server.run(argc, argv);
//     }
//
// The runtime starts the server with `--socket PATH`; a server started by hand is given the same
// option. `--idle-exit SECONDS` ends it after that long without a connected caller. It also ends
// on SIGTERM or SIGINT, and when its socket file is removed or taken over by another server.
//
// The task sends the fields its command names, in order; an operand the command leaves out is not
// sent, so a call with operands 2 and 3 only arrives as param(0) and param(1). The runtime stores
// the answer into the command's third field, which is then the last parameter, so the kit writes
// the answer in that parameter's stored form: a number into B, I, L, R, F, M; text into X
// (blank-padded); a date into D; a time into T. An answer without a value sends the field's own
// value back. An answer that does not fit the field (text into a number, 300 into a B field, a
// text longer than the field) is sent as an error and written to the server's standard error.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace udr {

struct Date {
    int year = 0, month = 0, day = 0;  // all 0: the empty date
    bool operator==(const Date&) const = default;
};
struct Time {
    int hour = 0, minute = 0, second = 0;
    bool operator==(const Time&) const = default;
};

// One parameter as the task sent it: the field's type letter and its stored value (valid while the
// routine runs).
class Value {
  public:
    Value() = default;
    Value(char type, std::span<const std::uint8_t> stored) : type_(type), stored_(stored) {}

    bool present() const { return type_ != 0; }
    char type() const { return type_; }  // 'B' 'I' 'L' 'R' 'F' 'M' 'D' 'T' 'X'; 0 when absent
    std::span<const std::uint8_t> bytes() const { return stored_; }

    bool isNumber() const;  // B I L R F M
    // A number field's value (0 for anything else); integer() truncates toward zero.
    double number() const;
    std::int64_t integer() const;
    // A text field's bytes without the trailing blanks and zero bytes (code page 862).
    std::string text() const;
    Date date() const;  // a D field's date; the empty date for anything else
    Time time() const;  // a T field's time; 00:00:00 for anything else

  private:
    char type_ = 0;
    std::span<const std::uint8_t> stored_;
};

class Call {
  public:
    Call(std::string_view routine, std::int32_t callerPid, std::uint64_t connection, const Value (&params)[3])
        : routine_(routine),
          pid_(callerPid),
          connection_(connection),
          params_{params[0], params[1], params[2]} {}
    const std::string& routine() const { return routine_; }
    std::int32_t callerPid() const { return pid_; }
    // Numbers the callers' connections from 1: a runtime keeps one connection per server for the
    // whole run, so this tells runs apart (for state kept per caller).
    std::uint64_t connection() const { return connection_; }
    // The parameters in the order sent (an index past those sent is !present()).
    const Value& param(int index) const;

  private:
    std::string routine_;
    std::int32_t pid_;
    std::uint64_t connection_;
    Value params_[3];
};

class Answer {
  public:
    using Content = std::variant<std::monostate, double, std::string, Date, Time>;

    // Success; the result field keeps its value.
    Answer() = default;
    static Answer of(double number) { return Answer(0, number); }
    static Answer of(std::string_view text) { return Answer(0, std::string(text)); }
    static Answer of(const char* text) { return of(std::string_view(text)); }
    static Answer of(Date date) { return Answer(0, date); }
    static Answer of(Time time) { return Answer(0, time); }
    // The task sees a refusal (positive code) as flag 1, an error (negative) as flag -1.
    static Answer refused(std::int16_t code = 1) { return Answer(code > 0 ? code : 1, {}); }
    static Answer error(std::int16_t code = -1) { return Answer(code < 0 ? code : -1, {}); }

    std::int16_t flag() const { return flag_; }
    const Content& content() const { return content_; }

  private:
    Answer(std::int16_t flag, Content content) : flag_(flag), content_(std::move(content)) {}
    std::int16_t flag_ = 0;
    Content content_;
};

using Routine = std::function<Answer(const Call&)>;

struct ServerOptions {
    std::string socketPath;
    double idleExitSeconds = 0;  // 0: never
};

class RoutineServer {
  public:
    // Registers a routine under its name (the first 7 characters count, as in the task's call).
    // A routine that throws answers as an error.
    void add(std::string_view name, Routine routine);

    // Reads the options over `defaults` and serves until the server ends: 0, or 1 with a message
    // on standard error (bad options, the socket cannot be made, another server answers there).
    int run(int argc, char** argv, ServerOptions defaults = {});
    int serve(const ServerOptions& options);

    // The answer to one message of the protocol: the reply's bytes, or empty when the message
    // needs none (a client-ends notice). For tests and for servers with a transport of their own.
    std::string answer(std::span<const std::uint8_t> message, std::uint64_t connection = 0) const;

  private:
    struct Client;
    void serveClient(Client& client) const;
    std::map<std::string, Routine, std::less<>> routines_;
};

}  // namespace udr
