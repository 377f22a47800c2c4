/*
 * Takes, releases and probes locks on byte ranges with fcntl, each call passing a request built by
 * makeLock.
 */
#include "isam/byte_locks.h"

#include <fcntl.h>

#include <cerrno>

namespace isam {

namespace {

// A length of 0 reaches to the end of the file however far it grows, as fcntl defines it.
struct flock makeLock(short type, uint64_t start, uint64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    fl.l_pid = 0;  // required for open-file-description locks
    return fl;
}

short typeOf(LockMode mode) {
    return mode == LockMode::kExclusive ? F_WRLCK : F_RDLCK;
}

}  // namespace

bool tryLockBytes(int fd, uint64_t start, uint64_t length, LockMode mode) {
    struct flock fl = makeLock(typeOf(mode), start, length);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool waitLockBytes(int fd, uint64_t start, uint64_t length, LockMode mode) {
    for (;;) {
        struct flock fl = makeLock(typeOf(mode), start, length);
        if (fcntl(fd, F_OFD_SETLKW, &fl) == 0) return true;
        // A signal ends the wait without the lock, so it is tried again.
        if (errno != EINTR) return false;
    }
}

void unlockBytes(int fd, uint64_t start, uint64_t length) {
    struct flock fl = makeLock(F_UNLCK, start, length);
    fcntl(fd, F_OFD_SETLK, &fl);
}

bool bytesLockedElsewhere(int fd, uint64_t start, uint64_t length) {
    // Asking for a write lock makes shared locks count as conflicts; fcntl sets l_type to F_UNLCK
    // when nothing conflicts.
    struct flock fl = makeLock(F_WRLCK, start, length);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;  // cannot tell: assume held
    return fl.l_type != F_UNLCK;
}

}  // namespace isam
