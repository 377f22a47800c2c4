// A throw-away PostgreSQL server for a test: a cluster made by initdb in a fresh temporary
// directory, started by pg_ctl listening only on a Unix socket in that directory, stopped and
// removed with the object. initdb refuses to run as root, so under root the server runs as the
// "postgres" user (or "nobody"), which owns the directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class PostgresServer {
  public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // False, with the reason, when the server could not be made or started.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // A libpq connection string for the server's database "postgres".
    std::string connection() const;
    // The same for a directory with no server: connecting fails at once.
    std::string deadConnection() const;

  private:
    bool runAsOwner(const std::string& program, const std::vector<std::string>& args, const char* what);

    std::filesystem::path dir_;
    std::filesystem::path bin_;
    std::string user_;  // empty: the test's own user
    bool started_ = false;
    std::string error_;
};

}  // namespace e2e
