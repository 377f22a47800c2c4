#include "isam/pager.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "isam/byte_locks.h"
#include "isam/store_error.h"

namespace isam {

namespace {

constexpr char kJournalMagic[8] = {'Z', 'I', 'S', 'A', 'M', 'J', 'N', 'L'};
// The journal file starts with the ring of recent changes' node numbers, by which the other opens
// of the file drop from their caches just the nodes that changed; the journal proper follows.
constexpr uint32_t kRingBytes = 65536;
constexpr uint32_t kRingEntry = 128;  // counter after the change, node count, up to 30 numbers
constexpr uint32_t kRingNodes = (kRingEntry - 8) / 4;
constexpr uint32_t kRingEntries = (kRingBytes - 64) / kRingEntry;
constexpr uint32_t kRingMany = 0xFFFFFFFF;  // the change touched more nodes than an entry holds
constexpr uint64_t kJournalBase = kRingBytes;
constexpr uint32_t kJournalHeader = 64;
constexpr uint32_t kJournalPage = 4 + kBlockSize;
constexpr uint32_t kJournalVersion = 3;
// The whole file is mapped into an address range this long (address space only: pages come from
// the file as they are touched); nodes beyond it are read and written with pread and pwrite.
constexpr size_t kMapLength = size_t(64) << 30;

// The journal's checksum: Fletcher sums over 8-byte words in four lanes (the journal can be
// megabytes for a batch and is written at every change, so it has to cost next to nothing).
uint64_t journalSum(const uint8_t* p, size_t n) {
    uint64_t a[4] = {1, 2, 3, 4}, b[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            a[l] += getLe64(p + i + 8 * size_t(l));
            b[l] += a[l];
        }
    for (; i < n; ++i) {
        a[0] += p[i];
        b[0] += a[0];
    }
    uint64_t h = uint64_t(n);
    for (int l = 0; l < 4; ++l) h = (h ^ a[l]) * 0x9E3779B97F4A7C15ull ^ b[l];
    return h;
}

// All n bytes through pread or pwrite, short transfers and interruptions resumed.
template <class Bytes, class Transfer>
bool transferAll(int fd, Bytes* p, size_t n, uint64_t at, Transfer transfer) {
    while (n) {
        ssize_t r = transfer(fd, p, n, off_t(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        at += uint64_t(r);
    }
    return true;
}

bool preadAll(int fd, uint8_t* p, size_t n, uint64_t at) {
    return transferAll(fd, p, n, at, ::pread);
}

bool pwriteAll(int fd, const uint8_t* p, size_t n, uint64_t at) {
    return transferAll(fd, p, n, at, ::pwrite);
}

// A hint to the processor inside a wait loop.
inline void cpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

std::string sysError() {
    return std::strerror(errno);
}

// A store into a mapped page that the file system must find new room for fails with SIGBUS when
// the disk is full, where pwrite would report it. Only file systems that overwrite allocated
// blocks in place (and a journal whose blocks are allocated beforehand) are written that way.
bool overwritesInPlace(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    return fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC;
}

}  // namespace

std::string sideFileProblem(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return path + ": the journal is a symbolic link";
    if (!S_ISREG(st.st_mode)) return path + ": the journal is not a regular file";
    return {};
}

std::string journalPathFor(const std::string& path) {
    std::string real = path;
    if (char* r = ::realpath(path.c_str(), nullptr)) {
        real = r;
        std::free(r);
    }
    return real + "-journal";
}

Pager::Pager() = default;
Pager::~Pager() {
    close();
}

void Pager::damaged(const std::string& what) const {
    throw StoreError(kErrDamaged, path_ + ": " + what);
}

uint64_t Pager::fileSize() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw StoreError(kErrIo, path_ + ": " + sysError());
    return uint64_t(st.st_size);
}

void Pager::readBlock0(uint8_t* block) {
    if (map_) {
        std::memcpy(block, map_, kBlockSize);
        return;
    }
    if (!preadAll(fd_, block, kBlockSize, 0)) damaged("cannot read the header block");
}

uint32_t Pager::mappedCounter() const {
    uint32_t v = __atomic_load_n(reinterpret_cast<const uint32_t*>(map_), __ATOMIC_ACQUIRE);
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return order_.get32(b);
}

void Pager::storeMapped16(uint32_t offset, const uint8_t* bytes) {
    uint16_t v;
    std::memcpy(&v, bytes, 2);
    __atomic_store_n(reinterpret_cast<uint16_t*>(writeMap_ + offset), v, __ATOMIC_RELEASE);
}

void Pager::storeMapped32(uint32_t offset, const uint8_t* bytes) {
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    __atomic_store_n(reinterpret_cast<uint32_t*>(writeMap_ + offset), v, __ATOMIC_RELEASE);
}

uint16_t Pager::mappedMarker() const {
    uint16_t v = __atomic_load_n(reinterpret_cast<const uint16_t*>(map_ + kMarkerOffset), __ATOMIC_ACQUIRE);
    uint8_t b[2];
    std::memcpy(b, &v, 2);
    return order_.get16(b);
}

bool Pager::changedSince(uint32_t counter) const {
    __atomic_thread_fence(__ATOMIC_ACQUIRE);  // the bytes copied before are read before these
    return mappedMarker() == kWriteMarker || mappedCounter() != counter;
}

bool Pager::refreshWithoutLock() {
    if (!map_) return false;
    uint32_t counter = mappedCounter();
    if (mappedMarker() == kWriteMarker) return false;
    uint8_t block[kBlockSize];
    std::memcpy(block, map_, kBlockSize);
    std::vector<int32_t> gone;
    bool known = !mustRefresh_ && changedNodes(cachedCounter_, counter, gone);
    if (changedSince(counter)) return false;  // a change began meanwhile: what was read may be torn
    FileHeader h;
    WordOrder order;
    if (!decodeHeader(block, h, order).empty()) return false;  // the locked path reports it
    std::memcpy(block0_, block, kBlockSize);
    header_ = h;
    order_ = order;
    if (known)
        dropNodes(gone);
    else
        invalidateCache();
    cachedCounter_ = counter;
    mustRefresh_ = false;
    coverCommitted();
    return true;
}

void Pager::coverCommitted() {
    // A committed header's nodes are in the file: its writer made the room before publishing it,
    // and only a last close or the undoing of an uncommitted change ever shortens the file.
    covered_ = std::max(covered_, nodeOffset(uint32_t(std::max(header_.hnext, 0))));
}

void Pager::open(const std::string& path, const PagerOptions& options, KeyCatalog& catalog) {
    close();
    path_ = path;
    options_ = options;
    catalog_ = &catalog;
    // Read-only opens still ask for writing when allowed: only a writable descriptor can hold
    // its share byte exclusively. Nothing is written through it.
    journalPath_ = journalPathFor(path);
    // A journal planted as a link would make the next change write through it: refused before
    // the file is opened for writing.
    std::string bad = sideFileProblem(journalPath());
    if (!bad.empty()) throw StoreError(kErrIo, bad + "; the file is not opened");
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool writableFd = fd_ >= 0;
    if (fd_ < 0 && options.readOnly && (errno == EACCES || errno == EROFS))
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw StoreError(kErrIo, path + ": cannot open: " + sysError());
    try {
        if (fileSize() < 2 * kBlockSize)
            damaged("file has " + std::to_string(fileSize()) + " bytes, less than a header and one node");
        if (options.shared) {
            for (uint32_t i = 0; i < kShareByteCount && share_ < 0; ++i) {
                if (writableFd ? tryLockBytes(fd_, kShareByteFirst + i, 1, LockMode::kExclusive)
                               : !bytesLockedElsewhere(fd_, kShareByteFirst + i, 1) &&
                                     tryLockBytes(fd_, kShareByteFirst + i, 1, LockMode::kShared))
                    share_ = int(i);
            }
            if (share_ < 0)
                throw StoreError(kErrInUse,
                                 path + ": open exclusively elsewhere, or all 128 share numbers in use");
        } else {
            if (!tryLockBytes(fd_, kShareByteFirst, kShareByteCount,
                              writableFd ? LockMode::kExclusive : LockMode::kShared) ||
                (!writableFd && bytesLockedElsewhere(fd_, kShareByteFirst, kShareByteCount)))
                throw StoreError(kErrInUse, path + ": the file is open in another process");
            share_ = 0;
        }
        // Counted in at the gate before anything else, so that no writer goes without the lock
        // from here on (a marker seen under the lock is then one whose writer died).
        if (options.shared && writableFd && !options.readOnly) {
            // The journal (with its ring and gate) opened under the change lock: a last close
            // removes the journal under the same lock, so it is never one that is about to go; and
            // a tool reading the file holds the lock shared, so no gate is made while it reads.
            // Where it cannot be made (a directory this process may not write), the file is still
            // read; the first change tries again and reports it.
            lockChange(LockMode::kExclusive);
            try {
                openJournal();
                gate_.join(fd_, share_);
            } catch (StoreError&) {
            } catch (...) {
                unlockBytes(fd_, kChangeLockByte, 1);
                throw;
            }
            unlockBytes(fd_, kChangeLockByte, 1);
        }
        readBlock0(block0_);
        std::string err = decodeHeader(block0_, header_, order_);
        if (!err.empty()) damaged(err);
        if (order_.get16(block0_ + kMarkerOffset) == kWriteMarker) {
            // A change in progress, or one whose writer died: only the change lock tells.
            lockChange(LockMode::kShared);
            bool dead = markerLeftByDeadWriter();
            unlockBytes(fd_, kChangeLockByte, 1);
            if (dead) {
                if (options.readOnly)
                    throw StoreError(
                        kErrReadOnly,
                        path + ": a change was interrupted; open the file read-write once to undo it");
                lockChange(LockMode::kExclusive);
                try {
                    readBlock0(block0_);
                    if (order_.get16(block0_ + kMarkerOffset) == kWriteMarker) recoverLocked();
                } catch (...) {
                    unlockBytes(fd_, kChangeLockByte, 1);
                    throw;
                }
                unlockBytes(fd_, kChangeLockByte, 1);
            }
            err = decodeHeader(block0_, header_, order_);
            if (!err.empty()) damaged(err);
        }
        if (fileSize() < nodeOffset(uint32_t(header_.hnext)))
            damaged("file is shorter than its " + std::to_string(header_.hnext) + " nodes");
        if (options.shared || (writableFd && !options.readOnly)) {
            // A writer without durable changes also writes the marker and the header through the
            // mapping: stores into the file's own pages reach every process as a pwrite would, for
            // two system calls less per change. The file never gets shorter than two blocks, so the
            // first block stays mapped. Where the file system refuses a writable mapping, changes
            // are written with pwrite.
            bool writeMapped = writableFd && !options.readOnly && !options.durable && overwritesInPlace(fd_);
            void* m = MAP_FAILED;
            if (writeMapped)
                m = ::mmap(nullptr, kMapLength, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, fd_, 0);
            if (m != MAP_FAILED) writeMap_ = static_cast<uint8_t*>(m);
            if (m == MAP_FAILED && options.shared) {
                m = ::mmap(nullptr, kMapLength, PROT_READ, MAP_SHARED | MAP_NORESERVE, fd_, 0);
                if (m == MAP_FAILED) throw StoreError(kErrIo, path + ": cannot map the file: " + sysError());
            }
            if (m != MAP_FAILED) map_ = static_cast<const uint8_t*>(m);
        }
        // Only what the committed header counts: the room of a change in progress goes again if
        // the change is undone.
        lengthAtOpen_ = fileSize();
        covered_ = std::min(lengthAtOpen_, nodeOffset(uint32_t(header_.hnext)));
        cachedCounter_ = header_.updatnum;
        mustRefresh_ = false;
        invalidateCache();
    } catch (...) {
        close();
        throw;
    }
}

void Pager::removeJournalIfLast() {
    if (fd_ < 0 || options_.readOnly || writing_) return;
    struct stat st {};
    if (::lstat(journalPath().c_str(), &st) != 0) return;
    if (options_.shared && !waitLockBytes(fd_, kChangeLockByte, 1, LockMode::kExclusive)) return;
    try {
        readBlock0(block0_);
        if (order_.get16(block0_ + kMarkerOffset) == kWriteMarker) recoverLocked();
        // Every other open holds a share byte, and opens its journal only under the change lock:
        // with none held elsewhere nobody has the journal open or can open it before we unlock.
        bool alone = !options_.shared || !bytesLockedElsewhere(fd_, kShareByteFirst, kShareByteCount);
        if (alone) {
            // The room grown ahead goes. Never below the length the file had when the journal was
            // made, whatever the header says: a reader's close never cuts what it found.
            FileHeader h;
            WordOrder order;
            if ((ring_ || !options_.shared) && decodeHeader(block0_, h, order).empty() && h.hnext >= 1) {
                uint64_t floor = ring_ ? gate_.floor() : lengthAtOpen_;  // an exclusive open is alone
                uint64_t cut = std::max(floor, nodeOffset(uint32_t(h.hnext)));
                if (fileSize() > cut && ::ftruncate(fd_, off_t(cut)) == 0) covered_ = std::min(covered_, cut);
            }
            if (sideFileProblem(journalPath()).empty()) ::unlink(journalPath().c_str());
        }
    } catch (StoreError&) {
        // A journal that cannot undo its change stays for the next open to report.
    }
    if (options_.shared) unlockBytes(fd_, kChangeLockByte, 1);
}

void Pager::close() {
    removeJournalIfLast();  // still counted at the gate: no writer goes without the lock meanwhile
    gate_.leave();
    if (map_) ::munmap(const_cast<uint8_t*>(map_), kMapLength);
    covered_ = 0;
    map_ = nullptr;
    writeMap_ = nullptr;
    if (journalMap_) ::munmap(journalMap_, journalMapLength_);
    journalMap_ = nullptr;
    if (ring_) ::munmap(ring_, kRingBytes);
    ring_ = nullptr;
    if (watchRing_) ::munmap(watchRing_, kRingBytes);
    watchRing_ = nullptr;
    gate_ = ChangeGate{};
    solo_ = false;
    journalMapLength_ = 0;
    journalUnmappable_ = false;
    if (journalFd_ >= 0) ::close(journalFd_);
    journalFd_ = -1;
    if (fd_ >= 0) ::close(fd_);  // drops every lock of this open
    fd_ = -1;
    share_ = -1;
    slots_.clear();
    resident_.clear();
    dirty_.clear();
    writing_ = readLocked_ = false;
}

void Pager::invalidateCache() {
    ++generation_;
    resident_.clear();
    evictHand_ = 0;
}

void Pager::evictIfNeeded() {
    if (options_.cacheNodes == 0) return;
    while (resident_.size() > options_.cacheNodes) {
        if (evictHand_ >= resident_.size()) evictHand_ = 0;
        int32_t n = resident_[evictHand_];
        resident_[evictHand_] = resident_.back();
        resident_.pop_back();
        if (size_t(n) < slots_.size() && slots_[size_t(n)] && !slots_[size_t(n)]->dirty)
            slots_[size_t(n)].reset();
        evictHand_ += 7;  // a cheap spread over the list
    }
}

void Pager::lockChange(LockMode mode) {
    // Changes hold the lock for microseconds: asking again a few times costs less than sleeping
    // in the kernel and being woken when it is free.
    for (int i = 0; i < 64; ++i) {
        if (tryLockBytes(fd_, kChangeLockByte, 1, mode)) return;
        // A pause between tries keeps the lock's own spinlock in the kernel free for its holder.
        if (i % 4 == 3) {
            sched_yield();
        } else {
            for (int p = 0; p < 300; ++p) cpuPause();
        }
    }
    if (!waitLockBytes(fd_, kChangeLockByte, 1, mode))
        throw StoreError(kErrIo, path_ + ": cannot lock the file: " + sysError());
    // The lock keeps out every writer but one that goes without it: wait for that one too.
    watchGate();
    gate_.waitForSolo(fd_, share_);
}

void Pager::refreshHeaderLocked() {
    readBlock0(block0_);
    FileHeader h;
    WordOrder order;
    std::string err = decodeHeader(block0_, h, order);
    if (!err.empty()) damaged(err);
    header_ = h;
    order_ = order;
    if (mustRefresh_ || header_.updatnum != cachedCounter_) {
        std::vector<int32_t> gone;
        if (!mustRefresh_ && changedNodes(cachedCounter_, header_.updatnum, gone))
            dropNodes(gone);
        else
            invalidateCache();
        cachedCounter_ = header_.updatnum;
        mustRefresh_ = false;
    }
    coverCommitted();
}

void Pager::beginRead() {
    if (!options_.shared || readLocked_) return;
    evictIfNeeded();
    if (!mustRefresh_ && mappedMarker() != kWriteMarker && mappedCounter() == cachedCounter_) return;
    // Another process changed the file: its header and the ring are read without a lock and
    // checked against the counter afterwards. A change in progress is waited for under the lock
    // (which also finds a writer that died).
    if (refreshWithoutLock()) return;
    lockChange(LockMode::kShared);
    readLocked_ = true;
    if (markerLeftByDeadWriter()) {
        // The writer is gone (we hold the lock): undo its change before reading.
        unlockBytes(fd_, kChangeLockByte, 1);
        readLocked_ = false;
        if (options_.readOnly)
            throw StoreError(kErrReadOnly,
                             path_ + ": a change was interrupted; open the file read-write once to undo it");
        lockChange(LockMode::kExclusive);
        try {
            readBlock0(block0_);
            if (order_.get16(block0_ + kMarkerOffset) == kWriteMarker) recoverLocked();
        } catch (...) {
            unlockBytes(fd_, kChangeLockByte, 1);
            throw;
        }
        tryLockBytes(fd_, kChangeLockByte, 1, LockMode::kShared);  // converts in place
        readLocked_ = true;
    }
    refreshHeaderLocked();
}

void Pager::endRead() {
    if (readLocked_) unlockBytes(fd_, kChangeLockByte, 1);
    readLocked_ = false;
}

void Pager::beginWrite() {
    if (options_.readOnly) throw StoreError(kErrReadOnly, path_ + ": opened read-only");
    endRead();
    evictIfNeeded();
    if (options_.shared) {
        takeChange();
        try {
            // Unchanged since this open last saw it (its own last change, as a rule): nothing to read.
            bool current =
                map_ && !mustRefresh_ && mappedMarker() != kWriteMarker && mappedCounter() == cachedCounter_;
            if (!current) {
                readBlock0(block0_);
                if (order_.get16(block0_ + kMarkerOffset) == kWriteMarker) recoverLocked();
                refreshHeaderLocked();
            }
        } catch (...) {
            releaseChange();
            throw;
        }
    }
    headerBefore_ = header_;
    hnextBefore_ = header_.hnext;
    dirty_.clear();
    journal_.clear();
    journal_.resize(kJournalHeader + kJournalPage);  // the header block's page is filled at commit
    writing_ = true;
}

void Pager::rollback() {
    if (!writing_) return;
    for (int32_t n : dirty_)
        if (size_t(n) < slots_.size() && slots_[size_t(n)]) slots_[size_t(n)].reset();
    dirty_.clear();
    // Nodes read during the change are as on disk; only the changed ones are dropped.
    header_ = headerBefore_;
    writing_ = false;
    if (options_.shared) releaseChange();
}

void Pager::openJournal() {
    if (journalFd_ >= 0) return;
    struct stat st {};
    mode_t mode = ::fstat(fd_, &st) == 0 ? (st.st_mode & 0666) : 0644;
    journalFd_ = ::open(journalPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (journalFd_ < 0) throw StoreError(kErrIo, journalPath() + ": cannot open the journal: " + sysError());
    struct stat js {};
    if (::fstat(journalFd_, &js) != 0 || !S_ISREG(js.st_mode)) {
        ::close(journalFd_);
        journalFd_ = -1;
        throw StoreError(kErrIo, journalPath() + ": the journal is not a regular file");
    }
    // The ring is allocated before it is mapped (no store into a hole). Every writer of a shared
    // file keeps it, or another open could take an old entry for a change it missed.
    if (options_.shared && !ring_) {
        bool fresh = uint64_t(js.st_size) < kRingBytes;
        int e = ::posix_fallocate(journalFd_, 0, kRingBytes);
        void* m = e == 0 ? ::mmap(nullptr, kRingBytes, PROT_READ | PROT_WRITE, MAP_SHARED, journalFd_, 0)
                         : MAP_FAILED;
        if (m == MAP_FAILED) {
            std::string why = e ? std::strerror(e) : sysError();
            ::close(journalFd_);
            journalFd_ = -1;
            throw StoreError(kErrIo, journalPath() + ": cannot set up the journal: " + why);
        }
        ring_ = static_cast<uint8_t*>(m);
        gate_.attach(ring_, true);
        if (fresh) gate_.setFloor(fileSize());
    }
}

void Pager::watchGate() {
    if (gate_.attached() || !options_.shared) return;
    // A read-only open sees the gate, to tell a writer that goes without the lock from one that died.
    int jfd = ::open(journalPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (jfd < 0) return;
    struct stat st {};
    if (::fstat(jfd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) >= kRingBytes) {
        void* m = ::mmap(nullptr, kRingBytes, PROT_READ, MAP_SHARED, jfd, 0);
        if (m != MAP_FAILED) {
            watchRing_ = static_cast<uint8_t*>(m);
            gate_.attach(watchRing_, false);
        }
    }
    ::close(jfd);
}

bool Pager::markerLeftByDeadWriter() {
    for (int round = 0;; ++round) {
        readBlock0(block0_);
        if (order_.get16(block0_ + kMarkerOffset) != kWriteMarker) return false;
        // Set by a writer that goes without the lock: it is waited for. An open counted at the
        // gate sees no new such writer; one that is not (read-only) looks a few times more.
        if (!gate_.claimedElsewhere(fd_, share_) && (gate_.joined() || round >= 3)) return true;
        timespec pause{0, 200000};
        nanosleep(&pause, nullptr);
    }
}

void Pager::takeChange() {
    solo_ = gate_.trySolo(share_);
    if (!solo_) lockChange(LockMode::kExclusive);
}

void Pager::releaseChange() {
    if (solo_)
        gate_.endSolo();
    else
        unlockBytes(fd_, kChangeLockByte, 1);
    solo_ = false;
}

void Pager::noteChange(uint32_t counter) {
    if (!ring_) return;
    uint8_t* e = ring_ + 64 + size_t(counter % kRingEntries) * kRingEntry;
    uint32_t count = dirty_.size() <= kRingNodes ? uint32_t(dirty_.size()) : kRingMany;
    std::memcpy(e + 4, &count, 4);
    for (size_t i = 0; count != kRingMany && i < dirty_.size(); ++i)
        std::memcpy(e + 8 + 4 * i, &dirty_[i], 4);
    std::memcpy(e, &counter, 4);
}

bool Pager::changedNodes(uint32_t from, uint32_t to, std::vector<int32_t>& gone) const {
    if (!ring_) return false;
    for (uint32_t c = from, steps = 0; c != to; ++steps) {
        c = nextUpdateNumber(c);
        if (steps >= kRingEntries) return false;
        const uint8_t* e = ring_ + 64 + size_t(c % kRingEntries) * kRingEntry;
        uint32_t counter, count;
        std::memcpy(&counter, e, 4);
        std::memcpy(&count, e + 4, 4);
        if (counter != c || count > kRingNodes) return false;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t n;
            std::memcpy(&n, e + 8 + 4 * i, 4);
            gone.push_back(n);
        }
    }
    return true;
}

void Pager::dropNodes(const std::vector<int32_t>& gone) {
    for (int32_t n : gone)
        if (n >= 0 && size_t(n) < slots_.size()) slots_[size_t(n)].reset();
}

bool Pager::writeJournalMapped(const uint8_t* data, size_t n) {
    if (!writeMap_ || journalUnmappable_) return false;  // durable changes: pwrite and sync
    if (n > journalMapLength_) {
        journalUnmappable_ = true;  // until the mapping below is in place
        // The journal file only grows (as with pwrite), so a mapping of it never reaches past its
        // end; its blocks are allocated first, so that a full disk is reported here.
        size_t want = std::max((n + 65535) / 65536 * 65536, journalMapLength_ * 2);
        if (::posix_fallocate(journalFd_, off_t(kJournalBase), off_t(want)) != 0) return false;
        void* m = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_SHARED, journalFd_, off_t(kJournalBase));
        if (m == MAP_FAILED) return false;
        if (journalMap_) ::munmap(journalMap_, journalMapLength_);
        journalMap_ = static_cast<uint8_t*>(m);
        journalMapLength_ = want;
        journalUnmappable_ = false;
    }
    std::memcpy(journalMap_, data, n);  // the marker's release store keeps these bytes before it
    return true;
}

void Pager::commit() {
    if (!writing_) return;
    uint8_t headerNow[kBlockSize];
    std::memcpy(headerNow, block0_, kBlockSize);
    encodeHeader(header_, order_, headerNow);
    if (dirty_.empty() && std::memcmp(headerNow, block0_, kHeaderLength) == 0) {
        writing_ = false;
        if (options_.shared) releaseChange();
        return;
    }
    try {
        openJournal();
        if (options_.shared && !gate_.joined()) gate_.join(fd_, share_);  // if the open could not
        // A change that grows the file is undone by cutting it back to this length.
        sizeBefore_ = header_.hnext > hnextBefore_ ? fileSize() : 0;
        size_t pages = (journal_.size() - kJournalHeader) / kJournalPage;
        uint8_t* j = journal_.data();
        std::memset(j, 0, kJournalHeader);
        std::memcpy(j, kJournalMagic, 8);
        putLe32(j + 8, kJournalVersion);
        putLe32(j + 12, headerBefore_.updatnum);
        putLe64(j + 16, sizeBefore_);
        putLe32(j + 24, uint32_t(pages));
        putLe32(j + kJournalHeader, 0);
        std::memcpy(j + kJournalHeader + 4, block0_, kBlockSize);
        // The checksum guards against a journal torn by a power failure, so durable changes sum
        // theirs; after a killed process the journal is whole in the page cache before the marker
        // is set, and summing it at every change would cost more than writing it.
        if (options_.durable) {
            putLe32(j + 28, 1);
            putLe64(j + 32, journalSum(j, journal_.size()));
        }
        if (!writeJournalMapped(j, journal_.size()) &&
            !pwriteAll(journalFd_, j, journal_.size(), kJournalBase))
            throw StoreError(kErrIo, journalPath() + ": cannot write the journal: " + sysError());
        if (options_.durable) ::fdatasync(journalFd_);
    } catch (...) {
        rollback();
        throw;
    }
    // From here on the file changes; a failure is undone from the journal.
    try {
        uint8_t marker[2];
        order_.put16(marker, kWriteMarker);
        if (writeMap_) {
            storeMapped16(kMarkerOffset, marker);
            __atomic_thread_fence(__ATOMIC_SEQ_CST);  // readers see the marker before any node changes
        } else if (!pwriteAll(fd_, marker, 2, kMarkerOffset)) {
            throw StoreError(kErrIo, path_ + ": " + sysError());
        }
        // On disk before any node: after a power failure the marker is what calls for the undo.
        if (options_.durable) ::fdatasync(fd_);
        // New nodes get their room once the marker is set, so that an undo takes it back.
        uint64_t end = nodeOffset(uint32_t(header_.hnext));
        if (writeMap_ && end > covered_) cover(end);
        uint8_t block[kBlockSize];
        for (int32_t n : dirty_) {
            uint64_t at = nodeOffset(uint32_t(n));
            if (writeMap_ && at + kBlockSize <= std::min<uint64_t>(covered_, kMapLength)) {
                slots_[size_t(n)]->node.encode(order_, writeMap_ + at);
                continue;
            }
            slots_[size_t(n)]->node.encode(order_, block);
            if (!pwriteAll(fd_, block, kBlockSize, at))
                throw StoreError(kErrIo,
                                 path_ + ": cannot write node " + std::to_string(n) + ": " + sysError());
        }
        if (options_.durable) ::fdatasync(fd_);
        header_.updatnum = nextUpdateNumber(header_.updatnum);
        noteChange(header_.updatnum);
        encodeHeader(header_, order_, headerNow);
        order_.put16(headerNow + kMarkerOffset, 0);
        if (writeMap_) {
            // Counter and marker go last, each in one store: until the marker is clear a reader waits
            // and a later writer undoes the change (recovery accepts the counter already advanced).
            std::memcpy(writeMap_ + 4, headerNow + 4, kHeaderLength - 4);
            storeMapped32(0, headerNow);
            storeMapped16(kMarkerOffset, headerNow + kMarkerOffset);
        } else if (!pwriteAll(fd_, headerNow, kBlockSize, 0)) {
            throw StoreError(kErrIo, path_ + ": " + sysError());
        }
        if (options_.durable) ::fdatasync(fd_);
    } catch (StoreError&) {
        try {
            readBlock0(block0_);
            recoverLocked();
        } catch (...) {
        }
        for (int32_t n : dirty_)
            if (slots_[size_t(n)]) slots_[size_t(n)].reset();
        dirty_.clear();
        header_ = headerBefore_;
        writing_ = false;
        if (options_.shared) releaseChange();
        throw;
    }
    std::memcpy(block0_, headerNow, kBlockSize);
    cachedCounter_ = header_.updatnum;
    for (int32_t n : dirty_) {
        Slot& s = *slots_[size_t(n)];
        s.dirty = false;
        s.inJournal = false;
    }
    dirty_.clear();
    writing_ = false;
    if (options_.shared) releaseChange();
}

void Pager::recoverLocked() {
    if (options_.readOnly)
        throw StoreError(kErrReadOnly,
                         path_ + ": a change was interrupted; open the file read-write once to undo it");
    std::string bad = sideFileProblem(journalPath());
    if (!bad.empty()) damaged("a change was interrupted and " + bad);
    int jfd = ::open(journalPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (jfd < 0) damaged("a change was interrupted and there is no journal to undo it");
    std::vector<uint8_t> journal;
    struct stat st {};
    bool ok = ::fstat(jfd, &st) == 0 && uint64_t(st.st_size) >= kJournalBase + kJournalHeader;
    if (ok) {
        journal.resize(size_t(uint64_t(st.st_size) - kJournalBase));
        ok = preadAll(jfd, journal.data(), journal.size(), kJournalBase);
    }
    ::close(jfd);
    WordOrder order = wordOrderOfBlock(block0_);
    uint32_t pages = ok ? getLe32(&journal[24]) : 0;
    // The header may have been written up to its counter when the writer died (the marker is
    // cleared after it), so the counter is the journal's or the one after it.
    uint32_t counterNow = order.get32(block0_);
    uint32_t counterBefore = ok ? getLe32(&journal[12]) : 0;
    ok = ok && std::memcmp(journal.data(), kJournalMagic, 8) == 0 &&
         getLe32(&journal[8]) == kJournalVersion &&
         (counterBefore == counterNow || nextUpdateNumber(counterBefore) == counterNow) && pages >= 1 &&
         uint64_t(pages) * kJournalPage + kJournalHeader <= journal.size();
    if (ok && getLe32(&journal[28]) == 1) {
        journal.resize(kJournalHeader + size_t(pages) * kJournalPage);
        uint64_t sum = getLe64(&journal[32]);
        putLe64(&journal[32], 0);
        ok = journalSum(journal.data(), journal.size()) == sum;
    }
    if (!ok) damaged("a change was interrupted and the journal does not belong to it");
    const uint8_t* headerPage = nullptr;
    for (uint32_t i = 0; i < pages; ++i) {
        const uint8_t* p = &journal[kJournalHeader + size_t(i) * kJournalPage];
        uint32_t block = getLe32(p);
        if (block == 0) {
            headerPage = p + 4;
            continue;
        }
        if (!pwriteAll(fd_, p + 4, kBlockSize, uint64_t(block) * kBlockSize))
            throw StoreError(kErrIo, path_ + ": cannot undo an interrupted change: " + sysError());
    }
    uint64_t oldSize = getLe64(&journal[16]);  // 0: the change did not grow the file
    if (oldSize >= 2 * kBlockSize && oldSize < fileSize()) {
        covered_ = std::min(covered_, oldSize);
        if (::ftruncate(fd_, off_t(oldSize)) != 0)
            throw StoreError(kErrIo, path_ + ": cannot undo an interrupted change: " + sysError());
    }
    // The header goes last: until it is back, the marker still says "undo me".
    if (!headerPage || !pwriteAll(fd_, headerPage, kBlockSize, 0))
        throw StoreError(kErrIo, path_ + ": cannot undo an interrupted change: " + sysError());
    if (options_.durable) ::fdatasync(fd_);
    readBlock0(block0_);
    // The undone change may have named its nodes in the ring under the counter that the next
    // change takes: that entry must not be believed.
    if (ring_)
        std::memset(ring_ + 64 + size_t(nextUpdateNumber(order.get32(block0_)) % kRingEntries) * kRingEntry,
                    0, 8);
    invalidateCache();
    mustRefresh_ = true;
}

uint8_t* Pager::journalPage(int32_t number) {
    size_t at = journal_.size();
    journal_.resize(at + kJournalPage);
    putLe32(&journal_[at], uint32_t(number) + 1);
    return &journal_[at + 4];
}

void Pager::cover(uint64_t end) {
    uint64_t size = fileSize();
    if (size < end) {
        // Grown ahead (an eighth, at least 64 nodes), so that few changes need a system call; the
        // last close cuts the room off again. Allocated, not only lengthened: a store into a page
        // the disk has no room for would end the process instead of failing the change.
        uint64_t grown = std::max(end, size + std::max<uint64_t>(64 * kBlockSize, size / 8));
        grown = (grown + kBlockSize - 1) / kBlockSize * kBlockSize;
        if (int e = ::posix_fallocate(fd_, off_t(size), off_t(grown - size)))
            throw StoreError(kErrIo, path_ + ": cannot grow the file: " + std::strerror(e));
        size = grown;
    }
    covered_ = size;
}

Pager::Slot* Pager::cached(int32_t number) {
    if (number < 0 || size_t(number) >= slots_.size()) return nullptr;
    Slot* s = slots_[size_t(number)].get();
    return s && s->generation == generation_ ? s : nullptr;
}

void Pager::loadInto(Slot& slot, int32_t number, const uint8_t* block) {
    slot.node.number = uint32_t(number);
    std::string err = slot.node.parse(block, order_, *catalog_);
    if (!err.empty()) damaged(err);
    slot.generation = generation_;
    slot.dirty = false;
    slot.inJournal = false;
    if (slot.node.isLeaf()) resident_.push_back(number);
}

Pager::Slot& Pager::slotFor(int32_t number) {
    if (number < 0 || number >= header_.hnext)
        damaged("a node number " + std::to_string(number) + " points outside the file (nodes 0 … " +
                std::to_string(header_.hnext - 1) + ")");
    if (Slot* s = cached(number)) return *s;
    // A shared file read without the lock: the node is copied, then the counter must still be the
    // cache's, or another process changed the file meanwhile and the read starts again.
    bool lockFree = options_.shared && !readLocked_ && !writing_;
    if (lockFree && !map_) {
        lockChange(LockMode::kShared);
        readLocked_ = true;
        lockFree = false;
        readBlock0(block0_);
        if (order_.get32(block0_) != cachedCounter_ ||
            order_.get16(block0_ + kMarkerOffset) == kWriteMarker) {
            mustRefresh_ = true;  // beginRead looks again under the lock
            unlockBytes(fd_, kChangeLockByte, 1);
            readLocked_ = false;
            throw ReadRestart{};
        }
    }
    uint8_t block[kBlockSize];
    uint64_t at = nodeOffset(uint32_t(number));
    bool got = map_ && at + kBlockSize <= std::min<uint64_t>(covered_, kMapLength);
    if (got)
        std::memcpy(block, map_ + at, kBlockSize);
    else
        got = preadAll(fd_, block, kBlockSize, at);
    if (lockFree && changedSince(cachedCounter_)) throw ReadRestart{};
    if (!got) damaged("node " + std::to_string(number) + " lies beyond the end of the file");
    if (size_t(number) >= slots_.size()) slots_.resize(size_t(number) + 1);
    auto& owner = slots_[size_t(number)];
    if (!owner) owner = std::make_unique<Slot>();
    loadInto(*owner, number, block);
    return *owner;
}

Node& Pager::nodeSlow(int32_t number) {
    Slot& s = slotFor(number);
    if (s.node.level < 0)
        damaged("node " + std::to_string(number) + " is on the free-node list but still linked");
    return s.node;
}

Node& Pager::writable(int32_t number) {
    Slot& s = slotFor(number);
    if (!s.dirty) {
        s.dirty = true;
        if (number < hnextBefore_) {
            s.inJournal = true;
            s.node.encode(order_, journalPage(number));
        }
        dirty_.push_back(number);
    }
    return s.node;
}

Node& Pager::allocate(int16_t level) {
    int32_t n;
    if (header_.hfreenodes != -1) {
        n = header_.hfreenodes;
        if (n < 0 || n >= header_.hnext) damaged("the free-node list points outside the file");
        Slot* s = cached(n);
        int32_t next;
        if (s && s->dirty) {
            if (s->node.level != -1)
                damaged("the free-node list reaches node " + std::to_string(n) + ", which is in use");
            next = s->node.forwrd;
        } else {
            uint8_t block[kBlockSize];
            if (!preadAll(fd_, block, kBlockSize, nodeOffset(uint32_t(n))))
                damaged("free node " + std::to_string(n) + " lies beyond the end of the file");
            if (order_.gets16(block + 12) != -1)
                damaged("the free-node list reaches node " + std::to_string(n) + ", which is in use");
            next = order_.gets32(block + 4);
            if (size_t(n) >= slots_.size()) slots_.resize(size_t(n) + 1);
            auto& owner = slots_[size_t(n)];
            if (!owner) owner = std::make_unique<Slot>();
            s = owner.get();
            s->node.number = uint32_t(n);
            s->generation = generation_;
            s->dirty = true;
            s->inJournal = n < hnextBefore_;
            if (s->inJournal) std::memcpy(journalPage(n), block, kBlockSize);
            dirty_.push_back(n);
        }
        if (next != -1 && (next < 0 || next >= header_.hnext))
            damaged("free node " + std::to_string(n) + " links outside the file");
        header_.hfreenodes = next;
    } else {
        n = header_.hnext++;
        if (size_t(n) >= slots_.size()) slots_.resize(size_t(n) + 1);
        auto& owner = slots_[size_t(n)];
        owner = std::make_unique<Slot>();
        owner->node.number = uint32_t(n);
        owner->generation = generation_;
        owner->dirty = true;
        dirty_.push_back(n);
    }
    Slot& s = *slots_[size_t(n)];
    s.node.reset(level, order_);
    if (level == 0) resident_.push_back(n);
    return s.node;
}

void Pager::release(int32_t number) {
    Node& n = writable(number);
    n.reset(-1);
    n.p0 = -1;
    n.revrse = -1;
    n.forwrd = header_.hfreenodes;
    header_.hfreenodes = number;
}

}  // namespace isam
