// One 1024-byte node of the tree and the entries it holds.
//
//   offset 0  p0      32  inner: child left of the first entry; leaf: 0
//          4  forwrd  32  next node on the level, -1 none
//          8  revrse  32  previous node on the level, -1 none
//         12  level   16  0 leaf, -1 on the free-node list
//         14  count   16  entries
//         16  free    16  unused bytes of the entry area
//         18  entries     packed in key order, the rest zero
//
//   entry: length byte n, then key number, status, record value (32), key value,
//          then data (leaf) or the child right of the entry (inner, 32)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "isam/byte_codec.h"
#include "isam/file_format.h"
#include "isam/key_order.h"

namespace isam {

// A hint that memory is about to be read. The empty asm keeps it: GCC drops a prefetch under a
// condition as an operation without effect.
inline void prefetchMemory(const void* p) {
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

constexpr uint32_t kNodeHeaderLength = 18;
constexpr uint32_t kEntryArea = kBlockSize - kNodeHeaderLength;  // 1006
constexpr uint32_t kLeafEntryOverhead = 7;    // length byte, key number, status, record value
constexpr uint32_t kInnerEntryOverhead = 11;  // the same and the child number
constexpr uint32_t kMaxEntryBytes = 256;      // length byte 255 and the byte itself

// Orders of all key numbers of one open file.
class KeyCatalog {
  public:
    KeyOrder& order(uint8_t keyn) { return orders_[keyn < kKeyNumberCount ? keyn : 0]; }
    const KeyOrder& order(uint8_t keyn) const { return orders_[keyn < kKeyNumberCount ? keyn : 0]; }
    uint8_t type(uint8_t keyn) const { return order(keyn).type; }

  private:
    std::array<KeyOrder, kKeyNumberCount> orders_{};
};

// A place in the one order of all entries: key number, key value, record value, status.
struct EntryKey {
    uint8_t keyn = 0;
    uint8_t status = 0;
    int32_t rec = 0;
    const uint8_t* key = nullptr;
    uint32_t keylen = 0;
};

int compareEntries(const KeyCatalog& catalog, const EntryKey& a, const EntryKey& b);

struct EntryView {
    EntryKey key;
    const uint8_t* data = nullptr;  // leaf entries
    uint32_t datalen = 0;
    int32_t child = 0;  // inner entries: the child right of the entry
    uint32_t size = 0;  // bytes including the length byte
    const uint8_t* bytes = nullptr;
};

class Node {
    uint64_t version_ = 0;  // first, with the header fields: checked before the entry is used

  public:
    uint32_t number = 0;
    int32_t p0 = 0;
    int32_t forwrd = -1;
    int32_t revrse = -1;
    int16_t level = 0;

    bool isLeaf() const { return level == 0; }
    // Changes whenever the entries do (and differs between any two loads): a place remembered with
    // it is still the same entry while the version is.
    uint64_t version() const { return version_; }
    uint16_t offsetOf(size_t i) const { return slots_[i].off; }
    // The leaf entry whose length byte is at off, for a place remembered with the version.
    EntryView entryAt(uint16_t off, const KeyCatalog& catalog) const;
    size_t count() const { return slots_.size(); }
    uint32_t used() const { return used_; }
    uint32_t freeBytes() const { return kEntryArea - used_; }

    // Takes a block read from the file; checks every length and count. Empty string when sound.
    std::string parse(const uint8_t* block, const WordOrder& order, const KeyCatalog& catalog);
    // Writes the node as a block.
    void encode(const WordOrder& order, uint8_t* block) const;
    // An empty node of this level.
    void reset(int16_t newLevel);
    void reset(int16_t newLevel, const WordOrder& order);

    EntryView entry(size_t i, const WordOrder& order) const;
    EntryKey entryKey(size_t i, const WordOrder&) const {
        const Slot& s = slots_[i];
        return {s.keyn(), s.status, s.rec, &entries_[s.off + 7u], s.keylen};
    }

    // Processor hints for entry i: its place in the index, then its bytes (see Pager).
    void prefetchEntryAt(uint16_t off) const {
        if (off >= used_) return;
        const uint8_t* p = &entries_[off];
        prefetchMemory(p);
        prefetchMemory(p + 64);
        prefetchMemory(p + 128);
    }

    // Inner nodes: the child right of entry i.
    int32_t child(size_t i) const { return slots_[i].child; }

    // First index whose entry is not less than the target (count() when none).
    size_t lowerBound(const KeyCatalog& catalog, const WordOrder& order, const EntryKey& target) const;

    // Entries given as their bytes, length byte included; the caller checks the space.
    void insertAt(size_t i, const uint8_t* bytes, uint32_t size, const KeyCatalog& catalog);
    void eraseAt(size_t i);
    // Moves entries [from, count) to the end of another node.
    void moveTailTo(size_t from, Node& other, const KeyCatalog& catalog);
    void appendAllFrom(const Node& other, const KeyCatalog& catalog);

  private:
    // Decoded once when the entry comes in, so that searches touch no entry bytes but the key.
    struct Slot {
        uint64_t prefix;  // key number in the top byte, then the key's prefix (keyPrefix)
        int32_t rec;
        int32_t child;  // inner entries: the child right of the entry (a descent reads no entry)
        uint16_t off;   // of the length byte, within entries_
        uint8_t keylen;
        uint8_t status;
        uint8_t keyn() const { return uint8_t(prefix >> 56); }
    };
    Slot slotAt(uint32_t pos, const KeyCatalog& catalog, const WordOrder& order) const;
    void reindex(const KeyCatalog& catalog);
    // The index first, so that it shares a cache line with the node's header.
    std::vector<Slot> slots_;
    uint32_t used_ = 0;
    void changed();
    WordOrder order_;
    // Room for one entry more than a node holds: a split inserts first and then divides.
    std::array<uint8_t, kEntryArea + kMaxEntryBytes> entries_{};
};

// The bytes of one entry.
uint32_t encodeLeafEntry(uint8_t* out, const WordOrder& order, const EntryKey& key, const uint8_t* data,
                         uint32_t datalen);
uint32_t encodeInnerEntry(uint8_t* out, const WordOrder& order, const EntryKey& key, int32_t child);

}  // namespace isam
