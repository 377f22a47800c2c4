// Many browser sessions of the order-entry example through the gateway (zephon serve): each signs
// in, opens its screen's WebSocket and types, all at once. Reported: the memory of a session's
// runtime process (PSS, so shared libraries count once), the keystroke-to-picture time (median and
// slowest) and the bytes per typed character; the reference is one session typing alone, in the
// same run.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>  // before Asio, which uses std::exchange without including it

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Drives a real gateway process from one client process. startGateway copies the example into a
// scratch directory, adds a login, spawns the gateway and learns its port from the first line it
// prints. A Session signs in over HTTP to get a path and a cookie, opens a WebSocket with them and
// types one character at a time, with a numbered sync request marking the end of each exchange.
// The typing threads write to separate Figures, which are merged after the join, and memory is
// read while the sessions are still open.
extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Includes the session that first types alone.
constexpr int kSessions = 50;
constexpr int kKeysPerSession = 10;

// Owns the gateway process and its scratch directory. A pid of 0 means nothing was started; the
// destructor then sends no signal, since kill with 0 would reach this program's own process group.
// Waiting after the signal reaps the child before its directory is removed.
struct Gateway {
    pid_t pid = 0;
    unsigned short port = 0;
    fs::path directory;

    ~Gateway() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(directory, ec);
    }
};

// The command runs in the shell, where the status of a pipeline is that of its last command, so
// for the login below it is the tool's own status that counts.
void runOrThrow(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void startGateway(Gateway& g) {
    // The process id in the name keeps runs that overlap apart.
    g.directory = fs::temp_directory_path() / ("zephon-web-bench-" + std::to_string(::getpid()));
    fs::create_directories(g.directory);
    for (const char* f : {"ENTRY.TSK", "ZEPENV.DAT", "quorell.cfg"})
        fs::copy_file(fs::path(ZEPHON_ENTRY_DIR) / f, g.directory / f);
    // The name and password must match the form that signIn posts.
    runOrThrow("echo bench-password | " ZEPHON_TOOL " serve-login add " + (g.directory / "logins").string() +
               " bench");
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they were added: stdout becomes the pipe,
    // both original pipe ends are closed, and then the directory changes, so that the relative
    // names ENTRY.TSK and logins mean the copies.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addchdir_np(&actions, g.directory.c_str());
    // Port 0 lets the system choose a free port, and the session limit is one above the number
    // opened. argv points into these strings, so the vector must stay unchanged until the spawn
    // has returned.
    std::vector<std::string> words = {ZEPHON_TOOL,
                                      "serve",
                                      "ENTRY.TSK",
                                      "--listen",
                                      "127.0.0.1:0",
                                      "--logins",
                                      "logins",
                                      "--runtime",
                                      ZEPHON_RUNTIME,
                                      "--sessions",
                                      std::to_string(kSessions + 1)};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&g.pid, ZEPHON_TOOL, &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start zephon serve");
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // With the parent's write end closed, the loop also ends at end of file if the gateway exits
    // before printing a line. Reading byte by byte leaves what follows the first line to the
    // draining thread.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+)/)")))
        throw std::runtime_error("the gateway printed no address: " + line);
    g.port = static_cast<unsigned short>(std::stoi(m[1].str()));
    // Its session lines are not read: a thread drains them so that it never blocks on the pipe.
    std::thread([fd = out[0]] {
        char buffer[512];
        // Ends when the last writer has closed the pipe; the thread then closes the read end,
        // which is its own from here on.
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }).detach();
}

// What one typist measured. keyMs gets an entry when a key brings a picture before its sync is
// answered, so it can hold fewer entries than chars counts.
struct Figures {
    std::vector<double> keyMs;
    std::size_t bytes = 0;
    int chars = 0;
};

// One user: signs in, opens the screen, types. Throws when a step fails.
class Session {
  public:
    explicit Session(unsigned short port) : port_(port), ws_(io_) {}

    // Uses a connection of its own that closes on return. Success is a 303 redirect: its Location
    // gives the screen's path and its Set-Cookie the session cookie, and open() needs both.
    void signIn() {
        tcp::socket socket(io_);
        socket.connect({asio::ip::make_address("127.0.0.1"), port_});
        http::request<http::string_body> request(http::verb::post, "/login", 11);
        request.set(http::field::host, host());
        request.set(http::field::content_type, "application/x-www-form-urlencoded");
        request.body() = "user=bench&password=bench-password";
        // Derives Content-Length from the body, so it must come after the body is set.
        request.prepare_payload();
        http::write(socket, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        if (response.result() != http::status::see_other)
            throw std::runtime_error("sign-in refused: " + std::to_string(response.result_int()));
        path_ = std::string(response[http::field::location]);
        const std::string cookie(response[http::field::set_cookie]);
        // Keeps the name and value and drops the attributes: id=abc; Path=/ becomes id=abc.
        // Without a semicolon, find returns npos and the whole text stays.
        cookie_ = cookie.substr(0, cookie.find(';'));
    }

    void open() {
        beast::get_lowest_layer(ws_).connect({asio::ip::make_address("127.0.0.1"), port_});
        // The decorator adds its headers to the upgrade request, so it has to be in place before
        // the handshake.
        ws_.set_option(websocket::stream_base::decorator([this](websocket::request_type& r) {
            r.set(http::field::cookie, cookie_);
            r.set(http::field::origin, "http://" + host());
        }));
        ws_.handshake(host(), path_ + "ws");
        sync();  // the first picture, whole
        // The example installs no help library: its screen starts by saying so; Enter answers.
        ws_.text(true);
        ws_.write(asio::buffer(std::string("key Enter")));
        sync();
    }

    void type(Figures& f, int keys) {
        for (int i = 0; i < keys; ++i) {
            // The clock starts before the key is sent, so the time covers the send, the gateway,
            // the session and the way back.
            const auto start = Clock::now();
            ws_.text(true);
            // Ten keys send the letters a to j. The temporary string lives until this blocking
            // write has returned.
            ws_.write(asio::buffer(std::string("text ") + static_cast<char>('a' + i % 26)));
            const std::size_t bytes = sync(&start, &f.keyMs);
            f.bytes += bytes;
            ++f.chars;
        }
    }

  private:
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // Asks for a sync and reads up to its answer: the bytes that came, and the time of the first
    // picture after `start`.
    std::size_t sync(const Clock::time_point* start = nullptr, std::vector<double>* times = nullptr) {
        // Numbers rise within a session, so the answer to one sync cannot be taken for the answer
        // to another.
        const std::string n = std::to_string(++syncs_);
        ws_.text(true);
        ws_.write(asio::buffer("sync " + n));
        std::size_t bytes = 0;
        bool timed = false;
        // Other text messages are read and dropped. A closed or failed connection makes read
        // throw, which is how this loop ends without an answer.
        for (;;) {
            beast::flat_buffer buffer;
            ws_.read(buffer);
            if (!ws_.got_text()) {
                bytes += buffer.size();  // the pictures: what a keystroke costs
                // Only the first picture is timed; later ones still add to the bytes. A caller
                // that passes start must pass times too.
                if (start && !timed) {
                    times->push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - *start).count());
                    timed = true;
                }
                continue;
            }
            if (beast::buffers_to_string(buffer.data()) == "synced " + n) return bytes;
        }
    }

    unsigned short port_;
    // Declared before ws_, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    asio::io_context io_;
    websocket::stream<beast::tcp_stream> ws_;
    std::string path_, cookie_;
    int syncs_ = 0;
};

// The PSS of the gateway's children (the sessions' runtimes), in KiB each.
std::vector<long> childPss(pid_t parent) {
    std::vector<long> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // In /proc, the directories named with digits alone are the processes.
        if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The process name stands in parentheses and may itself hold blanks or parentheses, so the
        // fields are counted from the last one: 712 (a (b) c) S 700 leaves S 700, state S and
        // parent 700.
        const auto close = text.rfind(')');
        // A process that ended after the listing gives an empty text and is skipped here.
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid != parent) continue;
        std::ifstream smaps(entry.path() / "smaps_rollup");
        std::string line;
        // The colon in the prefix keeps out lines such as Pss_Anon. stol skips the blanks before
        // the number and stops at the unit.
        while (std::getline(smaps, line))
            if (line.rfind("Pss:", 0) == 0) out.push_back(std::stol(line.substr(4)));
    }
    return out;
}

// Takes a copy, so the caller's order is kept. For an even count it returns the upper of the two
// middle values: of ten, the sixth smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FiftySessionsTyping(benchmark::State& state) {
    for (auto _ : state) {
        // Declared before the sessions, so it is destroyed after them: the connections close
        // before the gateway is told to stop.
        Gateway gateway;
        startGateway(gateway);
        // The reference: one session typing alone.
        Figures alone;
        // A Session holds an io_context, which can be neither copied nor moved, so the vector
        // stores pointers.
        std::vector<std::unique_ptr<Session>> sessions;
        sessions.push_back(std::make_unique<Session>(gateway.port));
        sessions[0]->signIn();
        sessions[0]->open();
        sessions[0]->type(alone, kKeysPerSession);
        // Starts at 1 because session 0 is still open and types again with the others.
        for (int i = 1; i < kSessions; ++i) {
            sessions.push_back(std::make_unique<Session>(gateway.port));
            sessions.back()->signIn();
            sessions.back()->open();
        }
        // Everyone types at once.
        std::vector<Figures> figures(kSessions);
        std::vector<std::thread> typists;
        std::vector<std::string> errors(kSessions);
        for (int i = 0; i < kSessions; ++i)
            typists.emplace_back([&, i] {
                // An exception leaving a thread would end the whole program, so its text is kept
                // and reported after the join.
                try {
                    sessions[i]->type(figures[i], kKeysPerSession);
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            });
        for (auto& t : typists) t.join();
        for (const auto& e : errors)
            if (!e.empty()) state.SkipWithError(e.c_str());
        Figures all;
        for (const Figures& f : figures) {
            all.keyMs.insert(all.keyMs.end(), f.keyMs.begin(), f.keyMs.end());
            all.bytes += f.bytes;
            all.chars += f.chars;
        }
        const std::vector<long> pss = childPss(gateway.pid);
        long total = 0;
        for (long k : pss) total += k;
        state.counters["sessions"] = static_cast<double>(pss.size());
        // KiB to MiB, then per process: 512000 KiB over 50 processes is 500 MiB, or 10 each.
        state.counters["pss_per_session_MiB"] = pss.empty() ? 0 : total / 1024.0 / pss.size();
        state.counters["alone_median_key_ms"] = median(alone.keyMs);
        state.counters["median_key_ms"] = median(all.keyMs);
        state.counters["slowest_key_ms"] =
            all.keyMs.empty() ? 0 : *std::max_element(all.keyMs.begin(), all.keyMs.end());
        // Reads back the counter set just above, so the order of these two matters; a median of
        // zero gives 0 instead of a division by zero.
        state.counters["slowest_vs_alone"] =
            median(alone.keyMs) > 0 ? state.counters["slowest_key_ms"] / median(alone.keyMs) : 0;
        state.counters["bytes_per_char"] = all.chars ? static_cast<double>(all.bytes) / all.chars : 0;
    }
}
// One iteration, because the loop body is the whole scenario, from starting the gateway to
// stopping it.
BENCHMARK(BM_FiftySessionsTyping)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
