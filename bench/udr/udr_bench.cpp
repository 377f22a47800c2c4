// Round trips of an external routine with three parameters (a number, a number, the result) to a
// routine server running in its own process, written with the kit: ExecUdr as the interpreter runs
// it (field reads, request, socket, reply, result stored, flag set). The reference is the same
// 798-byte request and 266-byte reply on the same server through bare blocking write and read
// calls, the floor that the socket and the server set.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "data/external_routines.h"
#include "pm/os/local_socket.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_tables.h"
#include "udr/routine_server.h"
#include "udr/wire_format.h"
#include "values/value_conversions.h"

namespace {

// A forked child serves one routine over a local socket, while the parent fills the interpreter's
// global task tables with three fields and one external command. Both benchmarks reach that server
// through one fixture built on first use: the first drives data::ExecUdr with the prepared
// command, the second encodes a request of the same shape once and exchanges raw bytes over a
// stream of its own. The global tables point into the fixture's vectors, so the fixture has to
// outlive the calls made through them.
constexpr const char* kServer = "BENCH";

// The server process and the task tables of one call: VAT NET RATE TAX.
class Fixture {
  public:
    Fixture() {
        char pattern[] = "/tmp/zephon-bench-udr-XXXXXX";
        dir_ = ::mkdtemp(pattern) ? pattern : "";
        // The socket file bears the server's name, the same one the external command below
        // carries; the registration is given the directory, not this path.
        socket_ = std::filesystem::path(dir_) / kServer;
        server_ = ::fork();
        if (server_ == 0) {
            udr::RoutineServer server;
            server.add("VAT", [](const udr::Call& call) {
                return udr::Answer::of(call.param(0).number() * call.param(1).number() / 100.0);
            });
            // _exit keeps the child from running on into the benchmarks and from running exit
            // handlers or flushing stdio buffers copied from the parent.
            _exit(server.serve({socket_.string(), 0}));
        }
        std::string error;
        pm::LocalStream probe;
        // The child may not be listening yet when fork returns here, so this tries up to 500 times
        // with 2 ms pauses, about a second in all.
        for (int i = 0; i < 500 && !probe.connect(socket_, error); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));

        const char types[3] = {'F', 'I', 'F'};
        const std::uint16_t lengths[3] = {8, 2, 8};
        std::int32_t at = 0;
        for (int f = 0; f < 3; ++f) {
            task::_FldStruct fld;
            fld.Format.cType = types[f];
            fld.Format.cSubType = '2';
            fld.Format.sLength = 10;
            // Fields lie end to end in the pool: offsets 0, 8 and 10, which makes the pool 18
            // bytes.
            fld.lBufPtr = at;
            fld.sLength = lengths[f];
            at += lengths[f];
            fields_.push_back(fld);
        }
        // A default entry follows the three real ones; externals_ and commands_ end the same way,
        // and the usTimes counts leave it out.
        fields_.emplace_back();
        pool_.assign(static_cast<std::size_t>(at), 0);
        task::_ExternalCommand ext;
        // Names are eight bytes padded with blanks, with no terminator.
        std::memcpy(ext.acName, "VAT     ", 8);
        std::memcpy(ext.acServer, "BENCH   ", 8);
        externals_ = {ext, {}};
        command_.sCmdOpCode = 0;  // external command 0
        command_.sParam1 = 0;
        command_.sParam2 = 1;
        command_.sParam3 = 2;
        // Names the flag that the benchmark reads afterwards as Metagim[1], where zero means the
        // call succeeded.
        command_.GotoMtg = 1;
        commands_ = {command_, {}};

        task::Directory[task::SLOT_FIELDS].usTimes = 3;
        task::Directory[task::SLOT_COMMANDS].usTimes = 1;
        task::Directory[task::SLOT_EXT_COMMANDS].usTimes = 1;
        // Set once the vectors have their final size, since later growth would move the elements
        // and leave these pointers dangling.
        task::pFldStruct = fields_.data();
        task::pCommandsCtl = commands_.data();
        task::pExtCmnStruct = externals_.data();
        task::pVarPool = pool_.data();
        task::VsHighPut(0, values::TransDoubleToOut(0, 250.0));
        task::VsHighPut(1, values::TransDoubleToOut(1, 17.0));
        data::registerExternalRoutines(
            {dir_, "/bin/sh", -1, std::chrono::seconds(5), std::chrono::seconds(5), {}});
    }
    ~Fixture() {
        // The client side closes first, then the server is stopped and reaped so that no zombie
        // stays, and the directory with the socket goes last.
        data::CloseUdr();
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    const task::_COMMANDSCTL& command() const { return command_; }
    const std::filesystem::path& socket() const { return socket_; }

  private:
    std::string dir_;
    std::filesystem::path socket_;
    pid_t server_ = -1;
    std::vector<task::_FldStruct> fields_;
    std::vector<unsigned char> pool_;
    std::vector<task::_ExternalCommand> externals_;
    task::_COMMANDSCTL command_;
    std::vector<task::_COMMANDSCTL> commands_;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ExecUdrThreeParameters(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(data::ExecUdr(f.command(), 0));
    // Looks at the outcome of the last call: 250 * 17 / 100 is 42.5, which binary floating point
    // holds exactly, so comparing for equality works.
    if (task::Metagim[1] != 0 || values::TransInpToDouble(2) != 42.5) state.SkipWithError("the call failed");
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time, because part of the work happens in the server process, whose CPU time is not
// counted here.
BENCHMARK(BM_ExecUdrThreeParameters)->UseRealTime();

void BM_ReferenceBareSocketRoundTrip(benchmark::State& state) {
    Fixture& f = fixture();
    pm::LocalStream stream;
    std::string error;
    if (!stream.connect(f.socket(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    udr::LanRequest request;
    std::memcpy(request.acOpCode.data(), "VAT", 3);
    request.sParam = 3;
    request.params[0].cType = 'F';
    request.params[0].sLen = 8;
    request.params[1].cType = 'I';
    request.params[1].sLen = 2;
    request.params[2].cType = 'F';
    request.params[2].sLen = 8;
    std::uint8_t message[udr::kMaxRequestSize];
    // Encoded outside the loop, so that the reference does not pay for building the message.
    const std::size_t length = udr::encodeRequest(request, message);
    std::uint8_t reply[udr::kReplySize];
    for (auto _ : state) {
        if (::write(stream.fd(), message, length) != static_cast<ssize_t>(length)) break;
        std::size_t got = 0;
        // A stream socket may hand over the reply in pieces, so reads add up until the buffer is
        // full; end of stream or an error stops the wait.
        while (got < sizeof reply) {
            const ssize_t n = ::read(stream.fd(), reply + got, sizeof reply - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(reply[264]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceBareSocketRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
