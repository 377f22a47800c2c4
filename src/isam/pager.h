// The file under the tree: header, node cache, the change lock and the rollback journal.
//
// A change is made in memory and written at commit, holding byte 1 of the file locked: first the
// journal (the original header block and the original of every node the change touches), then
// the header's write marker, then the nodes, then the header with its update counter increased
// and the marker cleared. Whoever next finds the marker set while holding the change lock rolls
// the change back from the journal, so a process killed at any instant leaves the file as it was
// before or after the change, and the file is in its own format whenever no change is in flight.
//
// Where the file system allows it the file is mapped whole and changes are stores into the
// mapping (no system call but the change lock's; the file grows ahead by an eighth at a time).
// The last close cuts that room off and removes the journal: a closed file stands alone.
//
// The journal file begins with a ring that names the nodes each recent change touched. Other
// opens of a shared file check the counter through the mapping at each call; when it moved they
// read the header and the ring without a lock, drop just the nodes named, and check the counter
// again (a change in progress, or a writer that died, is met under the lock). Nodes they lack are
// copied from the mapping and kept only if the counter stayed. Durable changes (sync at each
// step) write through pwrite instead. An open that is the file's only writer changes it without
// taking the lock at all (change_gate.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "isam/byte_locks.h"
#include "isam/change_gate.h"
#include "isam/file_format.h"
#include "isam/node.h"

namespace isam {

struct PagerOptions {
    bool shared = true;  // other processes may open the file at the same time
    bool readOnly = false;
    bool durable = false;         // also survive a power failure: sync the journal and the file
    size_t cacheNodes = 1 << 16;  // leaves kept beyond this are dropped; inner nodes always stay
};

// What is wrong with a file the store keeps beside a data file (a link, a device, a directory),
// or an empty string when it is a regular file or absent.
std::string sideFileProblem(const std::string& path);
// The journal's name: beside the file under its real name, so that opens through different links
// share it.
std::string journalPathFor(const std::string& path);

class Pager {
  public:
    Pager();
    ~Pager();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    // Throws StoreError; on failure nothing is left open.
    void open(const std::string& path, const PagerOptions& options, KeyCatalog& catalog);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    const std::string& path() const { return path_; }
    const WordOrder& order() const { return order_; }
    FileHeader& header() { return header_; }
    const KeyCatalog& catalog() const { return *catalog_; }
    int fd() const { return fd_; }
    int shareNumber() const { return share_; }
    bool shared() const { return options_.shared; }
    bool readOnly() const { return options_.readOnly; }

    // A read: the cache is made to agree with the file. May throw ReadRestart from node().
    void beginRead();
    void endRead();
    // A change: holds the change lock until commit() or rollback().
    void beginWrite();
    void commit();
    void rollback();
    bool writing() const { return writing_; }

    // The node as the tree sees it; a free node or a damaged one throws StoreError.
    Node& node(int32_t number) {
        if (number >= 0 && number < header_.hnext && size_t(number) < slots_.size()) {
            Slot* s = slots_[size_t(number)].get();
            if (s && s->generation == generation_ && s->node.level >= 0) return s->node;
        }
        return nodeSlow(number);
    }
    // The node when it is in the cache, else null; reads nothing.
    const Node* cachedNode(int32_t number) const {
        if (number < 0 || number >= header_.hnext || size_t(number) >= slots_.size()) return nullptr;
        const Slot* s = slots_[size_t(number)].get();
        return s && s->generation == generation_ && s->node.level >= 0 ? &s->node : nullptr;
    }
    // Hints to the processor for a cached node about to be used, one step of the chain at a time
    // so that each step finds the previous one's memory at hand: the cache slot's address, the
    // node itself, then the entry. Reads nothing from the file, changes nothing.
    void prefetchSlot(int32_t number) const {
        if (number >= 0 && size_t(number) < slots_.size()) prefetchMemory(&slots_[size_t(number)]);
    }
    void prefetchNode(int32_t number) const {
        if (number < 0 || size_t(number) >= slots_.size()) return;
        if (const Slot* s = slots_[size_t(number)].get()) {
            prefetchMemory(s);
            prefetchMemory(&s->generation);
        }
    }
    void prefetchEntryAt(int32_t number, uint16_t off) const {
        if (const Node* n = cachedNode(number)) n->prefetchEntryAt(off);
    }
    // Makes a node part of the change (its original goes to the journal).
    Node& writable(int32_t number);
    Node& allocate(int16_t level);
    void release(int32_t number);

    // Checks performed at open and by the integrity check.
    uint64_t fileSize() const;

  private:
    // What a search checks first (generation, the node's header and index) in one cache line.
    struct alignas(64) Slot {
        uint32_t generation = 0;
        bool dirty = false;
        bool inJournal = false;  // existed before the change: its original is journaled
        Node node;
    };

    Slot& slotFor(int32_t number);
    Node& nodeSlow(int32_t number);
    Slot* cached(int32_t number);
    void loadInto(Slot& slot, int32_t number, const uint8_t* block);
    void readBlock0(uint8_t* block);
    void lockChange(LockMode mode);  // waits; throws when the lock cannot be had
    // A change's exclusion: through the gate when this open is the only writer, else the lock.
    void takeChange();
    // With the change lock held: whether block 0's marker is that of a writer that died (block 0
    // is read into block0_).
    bool markerLeftByDeadWriter();
    void releaseChange();
    void watchGate();
    void refreshHeaderLocked();
    void recoverLocked();
    void invalidateCache();
    void evictIfNeeded();
    uint32_t mappedCounter() const;
    uint16_t mappedMarker() const;
    // One aligned store each into block 0 through the writable mapping, in file byte order.
    void storeMapped16(uint32_t offset, const uint8_t* bytes);
    void storeMapped32(uint32_t offset, const uint8_t* bytes);
    const std::string& journalPath() const { return journalPath_; }
    void openJournal();
    // The ring of changes: what this change touched, and dropping from the cache what changed
    // between two counters (false when the ring does not tell, and everything must go).
    void noteChange(uint32_t counter);
    bool changedNodes(uint32_t from, uint32_t to, std::vector<int32_t>& gone) const;
    void dropNodes(const std::vector<int32_t>& gone);
    // Takes another process's changes without the change lock; false when it cannot be done so.
    bool refreshWithoutLock();
    // True when a change is in progress or the counter is no longer this one.
    bool changedSince(uint32_t counter) const;
    void coverCommitted();
    // Room in the journal being built for the original of a node.
    uint8_t* journalPage(int32_t number);
    // Makes the file at least end bytes long before stores through the mapping.
    void cover(uint64_t end);
    // At a clean close: the journal goes when no other open of the file is left.
    void removeJournalIfLast();
    // The journal written through a mapping of its file (one system call less per change);
    // false when it cannot be, and the caller writes it.
    bool writeJournalMapped(const uint8_t* data, size_t n);
    [[noreturn]] void damaged(const std::string& what) const;

    std::string path_;
    std::string journalPath_;
    PagerOptions options_;
    KeyCatalog* catalog_ = nullptr;
    int fd_ = -1;
    int journalFd_ = -1;
    uint8_t* journalMap_ = nullptr;
    uint8_t* ring_ = nullptr;       // the journal file's first bytes, shared by every open
    uint8_t* watchRing_ = nullptr;  // the same, mapped read-only by a read-only open
    ChangeGate gate_;
    bool solo_ = false;  // the change in progress goes without the change lock
    size_t journalMapLength_ = 0;
    bool journalUnmappable_ = false;  // the journal is written with pwrite from then on
    int share_ = -1;
    const uint8_t* map_ = nullptr;  // the file, for shared opens and writers
    uint8_t* writeMap_ = nullptr;   // the same, when changes are written through it
    uint64_t covered_ = 0;
    uint64_t lengthAtOpen_ = 0;     // bytes of the file known to exist: the mapping is used below it
    std::vector<uint8_t> journal_;  // the journal of the change in progress
    WordOrder order_;
    FileHeader header_;
    FileHeader headerBefore_;
    uint8_t block0_[kBlockSize]{};  // block 0 as last read or written
    uint32_t cachedCounter_ = 0;
    bool mustRefresh_ = false;  // the cache is to be dropped at the next look under the lock
    uint32_t generation_ = 1;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<int32_t> resident_;  // numbers of cached leaves, for eviction
    size_t evictHand_ = 0;
    std::vector<int32_t> dirty_;
    int32_t hnextBefore_ = 0;
    uint64_t sizeBefore_ = 0;
    bool writing_ = false;
    bool readLocked_ = false;
};

}  // namespace isam
