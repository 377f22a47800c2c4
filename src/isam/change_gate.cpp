/*
 * Lets one open change the file without its lock by means of two shared words, the count of opens
 * and the claim. join counts before it waits and trySolo claims before it reads the count, so two
 * opens cannot both miss each other. A claim holds a share number, whose locked byte shows that
 * the owner lives.
 */
#include "isam/change_gate.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "isam/byte_locks.h"
#include "isam/file_format.h"

namespace isam {

namespace {
constexpr uint32_t kOpens = 0;
constexpr uint32_t kSolo = 4;
}  // namespace

void ChangeGate::join(int dataFd, int ownShare) {
    if (!bytes_) return;
    // An open that does not write is not counted, yet it still waits below.
    if (writable_ && !joined_) {
        __atomic_fetch_add(word(kOpens), 1u, __ATOMIC_SEQ_CST);
        joined_ = true;
    }
    waitForSolo(dataFd, ownShare);
}

void ChangeGate::leave() {
    if (joined_) __atomic_fetch_sub(word(kOpens), 1u, __ATOMIC_SEQ_CST);
    joined_ = false;
}

bool ChangeGate::trySolo(int share) {
    if (!bytes_ || !writable_ || !joined_) return false;
    // Share 0 is stored as 1, since 0 means no claim.
    __atomic_store_n(word(kSolo), uint32_t(share) + 1, __ATOMIC_SEQ_CST);
    if (__atomic_load_n(word(kOpens), __ATOMIC_SEQ_CST) == 1) return soloHeld_ = true;
    __atomic_store_n(word(kSolo), 0u, __ATOMIC_RELEASE);
    return false;
}

void ChangeGate::endSolo() {
    soloHeld_ = false;
    __atomic_store_n(word(kSolo), 0u, __ATOMIC_RELEASE);
}

bool ChangeGate::claimedElsewhere(int dataFd, int ownShare) {
    if (!bytes_) return false;
    uint32_t s = __atomic_load_n(word(kSolo), __ATOMIC_ACQUIRE);
    if (s == 0) return false;
    int owner = int(s) - 1;
    if (owner == ownShare && soloHeld_) return false;  // this open's own change
    // Our own claim left by a process that had our share number, or one whose owner has gone.
    bool gone = owner == ownShare || owner >= int(kShareByteCount) ||
                !bytesLockedElsewhere(dataFd, kShareByteFirst + uint32_t(owner), 1);
    if (!gone) return true;
    // Clears the word only if it still holds the value read above, so a different claim made since
    // then survives.
    if (writable_)
        __atomic_compare_exchange_n(word(kSolo), &s, 0u, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return false;
}

void ChangeGate::waitForSolo(int dataFd, int ownShare) {
    // A change takes microseconds, a batch of them may take long: yield first, then sleep.
    for (int round = 0; claimedElsewhere(dataFd, ownShare); ++round) {
        if (round < 64) {
            sched_yield();
        } else {
            // One millisecond per round, once 64 yields have not been enough.
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
}

GateVisitor::GateVisitor(const std::string& journalPath, int dataFd) {
    fd_ = ::open(journalPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    // On failure the gate stays unattached, and join and leave then do nothing.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < 4096) return;
    void* m = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) return;
    map_ = static_cast<uint8_t*>(m);
    gate_.attach(map_, true);
    // -1 is no share number, so a claim is not mistaken for the visitor's own.
    gate_.join(dataFd, -1);
}

GateVisitor::~GateVisitor() {
    // leave writes to the mapping, so it must come before munmap.
    gate_.leave();
    if (map_) ::munmap(map_, 4096);
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace isam
