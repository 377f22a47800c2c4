#pragma once
// The routine servers of a run: the started-server table, one connection per server, the presence
// check, starting a server that does not answer, and the message exchange. A server named NAME
// listens on the stream socket NAME in the per-user runtime directory; its program is NAME.EXE or
// NAME on the search path (any case), started detached with `--socket PATH`.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace data {

struct RoutineServerSettings {
    std::filesystem::path runtimeDirectory;         // where the sockets are
    std::chrono::milliseconds startTimeout{25000};  // how long a started server has to answer
    std::chrono::milliseconds replyTimeout{60000};  // how long a call may take
    int outputFd = -1;                              // started servers' output (-1: nowhere)
};
void setRoutineServerSettings(RoutineServerSettings settings);

// The started-server table: server names (7 significant characters, zero padded).
inline constexpr int kUdrSlots = 100;
extern char UdrList[kUdrSlots][8];
extern short sMaxUdr;

// 0 already registered, 1 newly registered, -1 the table is full.
short UdrOpend(std::string_view name);

// Results of startusepipe besides the pipe errors below.
inline constexpr int kServerPresent = 0;
inline constexpr int kServerWrongAnswer = 800;
inline constexpr int kServerStarted = 810;
inline constexpr int kServerStartFailed = 811;

// Pipe errors (the platform's numbers where one fits), left in pipe_errcode.
inline constexpr int ERROR_FILE_NOT_FOUND = 2;  // nobody listens on the socket
inline constexpr int ERROR_ACCESS_DENIED = 5;   // the runtime directory or the peer is not ours
inline constexpr int ERROR_BROKEN_PIPE = 109;   // the server closed the connection (mid-reply)
inline constexpr int ERROR_SEM_TIMEOUT = 121;   // no (whole) reply in time
inline constexpr int ERROR_BAD_PIPE = 230;      // any other failure of the connection
extern int pipe_errcode;
// What the last pipe error was, in words, for trace lines and boxes.
const std::string& pipeErrorText();

// The server's program on the search path; empty when there is none.
std::filesystem::path serverProgram(const std::string& name);

// Probes the server `pipe`; when nobody listens and `mayStart` is set, starts `program` with
// `args` and waits for it (the settings' start timeout). kServerPresent, kServerWrongAnswer,
// kServerStarted, kServerStartFailed, or the pipe error of the last probe.
int startusepipe(const std::string& pipe, const std::filesystem::path& program,
                 const std::vector<std::string>& args, bool mayStart);

// Sends `request` to server `pipe` over its connection (made when there is none) and reads the
// `replyLength` bytes of its answer into `reply`: replyLength, or 0 on a pipe error (pipe_errcode).
std::size_t dopipe(const std::string& pipe, const std::uint8_t* request, std::size_t length,
                   std::uint8_t* reply, std::size_t replyLength);

// Starts a server program detached; 0, or the system's error.
int startpipe(const std::filesystem::path& program, const std::vector<std::string>& args);

// The socket of a server.
std::filesystem::path serverSocket(const std::string& name);

// Sends `message` to every registered server without waiting for an answer, closes the
// connections and empties the table (the end of a run).
void sendToAllAndForget(const std::uint8_t* message, std::size_t length);

}  // namespace data
