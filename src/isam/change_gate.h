// Who changes a shared keyed file without taking its change lock: an open that knows itself the
// only writer, so that a batch task pays no system call per change. The gate is in the first
// bytes of the journal file, which every open maps:
//
//   offset 0  opens  32  opens that write the file, and tools reading it through a descriptor
//                        of their own (a killed process leaves its count: the gate then stays
//                        shut until the journal is made anew)
//          4  solo   32  share number + 1 of the open changing the file without the lock, 0 none
//          8  floor  64  the file's length when the journal was made: a last close cuts the room
//                        grown ahead of the nodes, never below it
//
// An open that changes takes the lock unless it is the only one counted; whoever counts itself
// in first waits for a change without the lock to end. Both sides store, then load the other's
// word, so at least one of them sees the other. Whoever finds a claim whose owner has gone (its
// share byte is no longer locked) clears it; the marker then calls for the undo as usual.
#pragma once

#include <cstdint>
#include <string>

namespace isam {

constexpr uint32_t kGateBytes = 64;  // the gate's part of the journal file's first bytes

class ChangeGate {
  public:
    void attach(uint8_t* bytes, bool writable) {
        bytes_ = bytes;
        writable_ = writable;
    }
    bool attached() const { return bytes_ != nullptr; }
    // Counts this open in (once) and waits for a change without the lock to end.
    void join(int dataFd, int ownShare);
    void leave();
    // True when the change may go without the lock; endSolo() after it.
    bool trySolo(int share);
    void endSolo();
    // Waits while another open changes the file without the lock.
    void waitForSolo(int dataFd, int ownShare);
    // Whether another open that lives changes the file without the lock (a claim whose owner has
    // gone is cleared).
    bool claimedElsewhere(int dataFd, int ownShare);
    bool joined() const { return joined_; }
    uint64_t floor() const {
        return bytes_ ? __atomic_load_n(reinterpret_cast<uint64_t*>(bytes_ + 8), __ATOMIC_ACQUIRE) : 0;
    }
    void setFloor(uint64_t length) {
        if (bytes_ && writable_)
            __atomic_store_n(reinterpret_cast<uint64_t*>(bytes_ + 8), length, __ATOMIC_RELEASE);
    }

  private:
    uint32_t* word(uint32_t offset) const { return reinterpret_cast<uint32_t*>(bytes_ + offset); }
    uint8_t* bytes_ = nullptr;
    bool writable_ = false;
    bool joined_ = false;
    bool soloHeld_ = false;  // this open's change goes without the lock now
};

// The gate of a tool that reads a file through a descriptor of its own: it joins the file's
// opens while it lives, so that the change lock it takes keeps every writer out.
class GateVisitor {
  public:
    GateVisitor(const std::string& journalPath, int dataFd);
    ~GateVisitor();
    GateVisitor(const GateVisitor&) = delete;
    GateVisitor& operator=(const GateVisitor&) = delete;

  private:
    int fd_ = -1;
    uint8_t* map_ = nullptr;
    ChangeGate gate_;
};

}  // namespace isam
