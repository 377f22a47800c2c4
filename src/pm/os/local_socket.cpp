/*
 * Opens, checks and uses the two ends of a Unix-domain stream connection. Both ends get their
 * socket from newSocket(), and both compare the peer's user id before a stream is handed out.
 * listen() remembers the device and inode of the socket file it made, and the destructor compares
 * them again before removing the file. Reads use MSG_DONTWAIT and receiveExact() sleeps in poll(),
 * so they behave alike on the blocking descriptors from connect() and the non-blocking ones from
 * accept().
 */
#include "pm/os/local_socket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pm {

namespace {

// The limit applies to each stall in sendAll(), not to the whole transfer: whenever the peer makes
// room, the ten seconds start afresh.
constexpr int kSendRoomWaitMs = 10000;
constexpr std::chrono::microseconds kAnswerSpin{50};

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address, std::string& error) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The limit leaves one byte of sun_path unused, and the memset above has zeroed it, so the
    // copied path stays NUL-terminated even at full length.
    if (text.empty() || text.size() > maxSocketPathLength()) {
        error = "the socket path \"" + text + "\" is empty or longer than the system allows (" +
                std::to_string(maxSocketPathLength()) + " bytes)";
        return false;
    }
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

// A non-blocking socket and the address of `path`; -1 and a message when either cannot be had.
int newSocket(const std::filesystem::path& path, sockaddr_un& address, std::string& error) {
    if (!fillAddress(path, address, error)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) error = systemError("cannot make a socket");
    return fd;
}

bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
}

// Waits until the descriptor is readable (Done) or the deadline passes (TimedOut).
IoResult waitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return IoResult::TimedOut;
        pollfd p{fd, POLLIN, 0};
        // `left` is cut to whole milliseconds, so one is added to keep poll() from waking before
        // the deadline: 2.7 ms left counts as 2 and waits 3. The cap keeps the value within an
        // int; a longer wait goes round the loop again.
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)));
        // A hang-up or an error on the descriptor also ends the wait as Done; the recv() that
        // follows reports which it was.
        if (r > 0) return IoResult::Done;
        if (r < 0 && errno != EINTR) return IoResult::Failed;
    }
}

}  // namespace

bool prepareRuntimeDirectory(const std::filesystem::path& directory, std::string& error) {
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        error = systemError("cannot create the runtime directory " + directory.native());
        return false;
    }
    struct stat info {};
    // lstat() looks at the name itself, so a symbolic link fails the directory test below instead
    // of being followed.
    if (::lstat(directory.c_str(), &info) != 0) {
        error = systemError("cannot examine the runtime directory " + directory.native());
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = "the runtime directory " + directory.native() + " is not a directory";
        return false;
    }
    if (info.st_uid != ::getuid()) {
        error = "the runtime directory " + directory.native() + " belongs to another user";
        return false;
    }
    // Any permission bit for group or others refuses the directory: 0750 & 077 is 050, so the
    // message reports mode 750.
    if ((info.st_mode & 077) != 0) {
        error = "the runtime directory " + directory.native() + " is open to other users (mode " +
                std::to_string((info.st_mode >> 6) & 7) + std::to_string((info.st_mode >> 3) & 7) +
                std::to_string(info.st_mode & 7) + "; it must be 700)";
        return false;
    }
    return true;
}

std::size_t maxSocketPathLength() {
    return sizeof(sockaddr_un::sun_path) - 1;
}

LocalStream& LocalStream::operator=(LocalStream&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

void LocalStream::close() {
    if (fd_ >= 0) ::close(fd_);
    // Forgetting the number makes a second close() do nothing; the system may by then have given
    // the same number to another file.
    fd_ = -1;
}

int LocalStream::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool LocalStream::connect(const std::filesystem::path& path, std::string& error) {
    close();
    // Connected without blocking: a listener whose queue is full (it no longer accepts) refuses
    // at once instead of holding the caller.
    sockaddr_un address;
    const int fd = newSocket(path, address, error);
    if (fd < 0) return false;
    int r;
    while ((r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    if (r != 0) {
        error = errno == EAGAIN ? "the server at " + path.native() + " accepts no more connections"
                                : systemError("nobody answers at " + path.native());
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // fd_ is set only after this check, so a failed connect() leaves the stream closed. The
    // connection held before the call is gone in either case.
    if (!peerIsThisUser(fd)) {
        error = "the process at " + path.native() + " runs as another user";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

IoResult LocalStream::sendAll(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd_, bytes, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A non-blocking stream whose peer reads slowly: wait a while for room.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, kSendRoomWaitMs) > 0) continue;
                return IoResult::Failed;
            }
            return errno == EPIPE || errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return IoResult::Done;
}

IoResult LocalStream::receiveExact(void* data, std::size_t size, std::chrono::milliseconds timeout,
                                   std::size_t& received) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    received = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A local peer usually answers within microseconds: looking again for a short while (giving
    // the processor away between looks, so a peer on the same one runs) costs less than going to
    // sleep and being woken, which on many machines takes longer than the call.
    const auto spinUntil = std::chrono::steady_clock::now() + kAnswerSpin;
    while (received < size) {
        // The deadline is first looked at once the spin is over, so even a zero timeout gets about
        // 50 microseconds of tries. On an early return `received` holds the count so far, and
        // those bytes have already been taken from the socket.
        if (std::chrono::steady_clock::now() >= spinUntil)
            if (const IoResult w = waitReadable(fd_, deadline); w != IoResult::Done) return w;
        const ssize_t n = ::recv(fd_, bytes + received, size - received, MSG_DONTWAIT);
        if (n == 0) return IoResult::Closed;
        if (n < 0) {
            if (errno == EAGAIN) ::sched_yield();  // on a shared processor the peer runs now
            if (errno == EINTR || errno == EAGAIN) continue;
            return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
        }
        received += static_cast<std::size_t>(n);
    }
    return IoResult::Done;
}

long LocalStream::receiveAvailable(void* data, std::size_t size) {
    while (true) {
        const ssize_t n = ::recv(fd_, data, size, MSG_DONTWAIT);
        // Zero means end of stream only when `size` is at least 1, since a zero-length recv() also
        // returns 0.
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
        return errno == ECONNRESET ? 0 : -2;
    }
}

IoResult LocalStream::checkIdle() {
    std::uint8_t byte;
    ssize_t n;
    while ((n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT)) < 0 && errno == EINTR) {
    }
    if (n == 0) return IoResult::Closed;
    if (n > 0) return IoResult::Failed;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return IoResult::Done;
    return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
}

LocalListener::~LocalListener() {
    if (fd_ < 0) return;
    if (stillOwnsPath()) ::unlink(path_.c_str());
    ::close(fd_);
}

bool LocalListener::listen(const std::filesystem::path& path, std::string& error) {
    sockaddr_un address;
    const int fd = newSocket(path, address, error);
    if (fd < 0) return false;
    // Two tries: the second after taking away a socket file that nobody answers on.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            struct stat info {};
            // bind() has just created the file. Its device and inode are noted for
            // stillOwnsPath(), since the path alone cannot tell this socket file from a later one.
            if (::listen(fd, 64) != 0 || ::stat(path.c_str(), &info) != 0) break;
            fd_ = fd;
            path_ = path;
            device_ = info.st_dev;
            inode_ = info.st_ino;
            return true;
        }
        if (errno != EADDRINUSE) break;
        LocalStream probe;
        std::string ignored;
        if (probe.connect(path, ignored)) {
            error = "another server already answers at " + path.native();
            ::close(fd);
            return false;
        }
        struct stat info {};
        // Only a socket is removed: an ordinary file or a link at this path is left alone and
        // reported.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
            error = path.native() + " exists and is no socket";
            ::close(fd);
            return false;
        }
        ::unlink(path.c_str());
    }
    // systemError() reads errno, so the message is built before close(), which may change it.
    error = systemError("cannot listen at " + path.native());
    ::close(fd);
    return false;
}

LocalStream LocalListener::accept() {
    while (true) {
        // The listening socket was made non-blocking, so with nobody waiting this fails at once
        // with EAGAIN. Other errors, such as running out of descriptors, give the same empty
        // stream.
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return LocalStream();
        }
        if (peerIsThisUser(fd)) return LocalStream(fd);
        ::close(fd);
    }
}

bool LocalListener::stillOwnsPath() const {
    struct stat info {};
    // Device and inode identify the file while it exists; a path that cannot be examined counts as
    // lost.
    return ::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

}  // namespace pm
