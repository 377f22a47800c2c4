#pragma once
// Local stream sockets between the processes of one user: the named pipes of the original become
// Unix-domain stream sockets in a per-user runtime directory that nobody else may enter. Both ends
// check that the peer runs as the same user, so a socket reached some other way still talks only
// to its owner. Nothing here knows what the bytes mean.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pm {

// Makes `directory` ready for sockets: created with mode 0700 when missing (its parent must
// exist), otherwise it must be a real directory (not a link) owned by this user that neither
// group nor others may use. False and a message saying what is wrong otherwise.
bool prepareRuntimeDirectory(const std::filesystem::path& directory, std::string& error);

// The longest socket path the system accepts.
std::size_t maxSocketPathLength();

enum class IoResult {
    Done,      // every byte transferred
    Closed,    // the peer closed the connection first
    TimedOut,  // the deadline passed first
    Failed,    // any other error
};

// One connected stream; the descriptor is closed with the object.
class LocalStream {
  public:
    LocalStream() = default;
    explicit LocalStream(int fd) : fd_(fd) {}
    LocalStream(LocalStream&& other) noexcept : fd_(other.release()) {}
    LocalStream& operator=(LocalStream&& other) noexcept;
    LocalStream(const LocalStream&) = delete;
    LocalStream& operator=(const LocalStream&) = delete;
    ~LocalStream() { close(); }

    // Connects to the socket at `path`; false and a message when nobody listens there or the
    // listener runs as another user.
    bool connect(const std::filesystem::path& path, std::string& error);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();
    int release();

    // Writes every byte (never raises SIGPIPE; a vanished peer is Closed).
    IoResult sendAll(const void* data, std::size_t size);
    // Reads exactly `size` bytes before `timeout` passes; `received` tells how many came.
    IoResult receiveExact(void* data, std::size_t size, std::chrono::milliseconds timeout,
                          std::size_t& received);
    // Reads what has arrived, at most `size` bytes, without waiting: the count, 0 when the peer
    // has closed, -1 when nothing is waiting, -2 on an error.
    long receiveAvailable(void* data, std::size_t size);

    // What waits to be read right now: Done when nothing does, Closed when the peer has closed,
    // Failed when bytes are waiting (nobody asked for them) or on an error.
    IoResult checkIdle();

  private:
    int fd_ = -1;
};

// The listening end. The socket file is made by listen() and removed by the destructor unless
// another process has put its own socket in its place since.
class LocalListener {
  public:
    LocalListener() = default;
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;
    ~LocalListener();

    // Listens at `path`. A socket file that nobody answers on is a leftover and is replaced; one
    // that answers belongs to a running server: false and a message then.
    bool listen(const std::filesystem::path& path, std::string& error);
    int fd() const { return fd_; }
    // Takes the next waiting connection of this user (others are closed at once); an empty stream
    // when none waits.
    LocalStream accept();
    // False once the socket file has been removed or replaced by another one.
    bool stillOwnsPath() const;

  private:
    int fd_ = -1;
    std::filesystem::path path_;
    std::uint64_t device_ = 0, inode_ = 0;
};

}  // namespace pm
