/*
 * Builds a private database cluster step by step in the constructor and takes it down in the
 * destructor. The steps depend on each other: find the programs, make the directory, choose the
 * user, run initdb, start the server. The first failure fills error_ and returns without throwing,
 * so the destructor still runs and undoes only what dir_ and started_ record.
 */
#include "postgres_server.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/process_runner.h"

namespace e2e {

namespace {

constexpr const char* kPort = "5432";

// The newest installed server programs (Debian keeps them per major version).
std::filesystem::path serverBin() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // With ec, a missing directory gives an empty loop instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(e.path() / "bin" / "initdb")) found.push_back(e.path() / "bin");
    // Compares versions as numbers: as text, "9" would sort after "15" and win. Each path ends in
    // VERSION/bin, so the parent's name must begin with digits for stoi.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.parent_path().filename().string()) <
               std::stoi(b.parent_path().filename().string());
    });
    return found.empty() ? std::filesystem::path() : found.back();
}

}  // namespace

PostgresServer::PostgresServer() {
    bin_ = serverBin();
    if (bin_.empty()) {
        error_ = "no PostgreSQL server programs under /usr/lib/postgresql (Debian package postgresql)";
        return;
    }
    // mkdtemp overwrites the X's in place. The socket lives here, so the path must stay short
    // enough for a Unix socket address.
    std::string pattern = "/tmp/zpgXXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = "cannot make a temporary directory";
        return;
    }
    dir_ = pattern;
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw) pw = ::getpwnam("nobody");
        if (!pw) {
            error_ = "running as root, and neither a postgres nor a nobody user exists to run the server";
            return;
        }
        user_ = pw->pw_name;
        if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            error_ = "cannot give " + dir_.string() + " to " + user_;
            return;
        }
    }
    if (!runAsOwner((bin_ / "initdb").string(),
                    {"-D", (dir_ / "data").string(), "-U", "zephon", "-A", "trust", "--no-sync", "-E", "UTF8",
                     "--locale=C"},
                    "initdb"))
        return;
    // The port only names the socket file in dir_, so a server already on TCP port 5432 does not
    // clash.
    const std::string options = "-k " + dir_.string() + " -h '' -p " + kPort + " -F";
    if (!runAsOwner((bin_ / "pg_ctl").string(),
                    {"-D", (dir_ / "data").string(), "-o", options, "-l", (dir_ / "log").string(), "-w", "-t",
                     "20", "start"},
                    "pg_ctl start"))
        return;
    started_ = true;
}

PostgresServer::~PostgresServer() {
    // Waits for the server to end before its files are removed; the data is discarded, so no
    // orderly shutdown is needed.
    if (started_)
        runAsOwner((bin_ / "pg_ctl").string(),
                   {"-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"}, "pg_ctl stop");
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string PostgresServer::connection() const {
    return "host=" + dir_.string() + " port=" + kPort + " user=zephon dbname=postgres";
}

std::string PostgresServer::deadConnection() const {
    return "host=" + (dir_ / "nothing").string() + " port=" + kPort + " user=zephon dbname=postgres";
}

bool PostgresServer::runAsOwner(const std::string& program, const std::vector<std::string>& args,
                                const char* what) {
    std::vector<std::string> full = args;
    std::string run = program;
    if (!user_.empty()) {
        // Gives, for example, runuser -u postgres -- initdb -D ...; the "--" keeps runuser from
        // reading the program's options as its own.
        full.insert(full.begin(), {"-u", user_, "--", program});
        run = "/usr/sbin/runuser";
    }
    const ProcessResult r = runProgram(run, full, dir_);
    if (r.exitCode == 0) return true;
    std::string log;
    if (std::filesystem::exists(dir_ / "log")) log = readFile(dir_ / "log");
    error_ = std::string(what) + " failed (exit " + std::to_string(r.exitCode) + "): " + r.err + r.out + log;
    return false;
}

}  // namespace e2e
