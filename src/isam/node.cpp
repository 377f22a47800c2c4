/*
 * Keeps one index node in memory as the packed bytes of its entries plus a slot per entry, derived
 * from those bytes, that lets searches compare integers before touching keys. A node is first
 * filled by parse from a stored image or emptied by reset, then changed by the insert, erase and
 * move methods, and written back by encode. The edits keep bytes, slots and used byte count in
 * step and give the node a new version. Whether the node is a leaf decides how an entry's tail is
 * read, as data or as a child number.
 */
#include "isam/node.h"

#include <cstring>

namespace isam {

namespace {
uint64_t g_nodeVersions = 0;  // one count for every node of the process: versions never repeat
}  // namespace

void Node::changed() {
    version_ = ++g_nodeVersions;
}

// Decodes straight from the bytes, without a slot. The room is computed as for a leaf entry and
// what follows the key is returned as data, so the offset must be the start of a leaf entry.
EntryView Node::entryAt(uint16_t off, const KeyCatalog& catalog) const {
    EntryView v;
    const uint8_t* p = &entries_[off];
    v.bytes = p;
    v.size = uint32_t(p[0]) + 1;
    v.key.keyn = p[1];
    v.key.status = p[2];
    v.key.rec = order_.gets32(p + 3);
    v.key.key = p + 7;
    v.key.keylen = uint32_t(keyValueLength(catalog.type(p[1]), p + 7, p[0] - 6u));
    v.data = p + 7 + v.key.keylen;
    v.datalen = v.size - 7 - v.key.keylen;
    return v;
}

// The key number sits in the top byte of the prefix, so one integer comparison orders by key
// number first and by the start of the value next. For an inner entry with length byte 14 the room
// is 4, and a 4-byte key puts the child at pos + 11.
Node::Slot Node::slotAt(uint32_t pos, const KeyCatalog& catalog, const WordOrder& order) const {
    uint8_t keyn = entries_[pos + 1];
    uint32_t room = isLeaf() ? entries_[pos] - 6u : entries_[pos] - 10u;
    Slot s;
    s.off = uint16_t(pos);
    s.keylen = uint8_t(keyValueLength(catalog.type(keyn), &entries_[pos + 7], room));
    s.prefix = uint64_t(keyn) << 56 | keyPrefix(catalog.order(keyn), &entries_[pos + 7], s.keylen);
    s.status = entries_[pos + 2];
    s.rec = order.gets32(&entries_[pos + 3]);
    s.child = isLeaf() ? 0 : order.gets32(&entries_[pos + 7 + s.keylen]);
    return s;
}

// Entries order by key number, value, record number and then status without its top bit, so
// entries differing only in that bit compare equal.
int compareEntries(const KeyCatalog& catalog, const EntryKey& a, const EntryKey& b) {
    if (a.keyn != b.keyn) return a.keyn < b.keyn ? -1 : 1;
    int c = compareKeyValues(catalog.order(a.keyn), a.key, a.keylen, b.key, b.keylen);
    if (c) return c;
    if (a.rec != b.rec) return a.rec < b.rec ? -1 : 1;
    int sa = a.status & 0x7F, sb = b.status & 0x7F;
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

// Returns an empty string for a good image, otherwise a message. The header fields are overwritten
// before the first check, so a failed parse leaves a mixture of old and new state.
std::string Node::parse(const uint8_t* b, const WordOrder& order, const KeyCatalog& catalog) {
    p0 = order.gets32(b + 0);
    forwrd = order.gets32(b + 4);
    revrse = order.gets32(b + 8);
    level = order.gets16(b + 12);
    uint16_t declaredCount = order.get16(b + 14);
    uint16_t declaredFree = order.get16(b + 16);
    auto where = [&] { return "node " + std::to_string(number) + ": "; };
    if (level < 0) return where() + "is on the free-node list (level " + std::to_string(level) + ")";
    if (declaredFree > kEntryArea)
        return where() + "free byte count " + std::to_string(declaredFree) + " exceeds the node";
    std::memcpy(entries_.data(), b + kNodeHeaderLength, kEntryArea);
    order_ = order;
    changed();
    used_ = kEntryArea - declaredFree;
    slots_.clear();
    uint32_t pos = 0;
    while (pos < used_) {
        uint32_t n = entries_[pos];
        // The length byte counts what follows it, so the smallest key value takes one byte.
        uint32_t minimum = isLeaf() ? kLeafEntryOverhead : kInnerEntryOverhead;
        // With 20 bytes used, an entry at 12 with length byte 8 would end at 21 and is refused.
        // The lower limit matters to the unsigned subtractions below, which would wrap for a
        // shorter length.
        if (n < minimum || pos + 1 + n > used_)
            return where() + "entry " + std::to_string(slots_.size()) + " at byte " +
                   std::to_string(pos + kNodeHeaderLength) + " has a bad length " + std::to_string(n);
        uint8_t keyn = entries_[pos + 1];
        if (keyn == 0 || keyn >= kKeyNumberCount)
            return where() + "entry " + std::to_string(slots_.size()) + " has key number " +
                   std::to_string(keyn);
        uint32_t room = isLeaf() ? n - 6 : n - 10;
        size_t keylen = keyValueLength(catalog.type(keyn), &entries_[pos + 7], room);
        // An inner key must fill its room exactly, because the child is looked for right behind
        // it; in a leaf the remainder is data.
        if (keylen == 0 || (!isLeaf() && keylen != room))
            return where() + "entry " + std::to_string(slots_.size()) + " has a key value that does not fit";
        slots_.push_back(slotAt(pos, catalog, order));
        pos += 1 + n;
    }
    if (slots_.size() != declaredCount)
        return where() + "holds " + std::to_string(slots_.size()) + " entries but counts " +
               std::to_string(declaredCount);
    return {};
}

// Count and free bytes are computed here from the slots and used bytes. Entries are copied as they
// stand, so the order passed must be the one they were encoded with.
void Node::encode(const WordOrder& order, uint8_t* b) const {
    order.put32(b + 0, uint32_t(p0));
    order.put32(b + 4, uint32_t(forwrd));
    order.put32(b + 8, uint32_t(revrse));
    order.put16(b + 12, uint16_t(level));
    order.put16(b + 14, uint16_t(slots_.size()));
    order.put16(b + 16, uint16_t(kEntryArea - used_));
    std::memcpy(b + kNodeHeaderLength, entries_.data(), used_);
    std::memset(b + kNodeHeaderLength + used_, 0, kEntryArea - used_);
}

// Needed where no parse has set the word order, since later inserts decode record and child
// numbers with it.
void Node::reset(int16_t newLevel, const WordOrder& order) {
    order_ = order;
    reset(newLevel);
}

void Node::reset(int16_t newLevel) {
    changed();
    level = newLevel;
    p0 = 0;
    forwrd = revrse = -1;
    slots_.clear();
    used_ = 0;
}

// The view points into this node's bytes, so any later edit can shift or overwrite what it shows.
EntryView Node::entry(size_t i, const WordOrder& order) const {
    EntryView v;
    const Slot& s = slots_[i];
    const uint8_t* p = &entries_[s.off];
    v.bytes = p;
    v.size = uint32_t(p[0]) + 1;
    v.key.keyn = s.keyn();
    v.key.status = s.status;
    v.key.rec = s.rec;
    v.key.key = p + 7;
    v.key.keylen = s.keylen;
    if (isLeaf()) {
        v.data = p + 7 + s.keylen;
        v.datalen = v.size - 7 - s.keylen;
    } else {
        v.child = order.gets32(p + 7 + s.keylen);
    }
    return v;
}

// Returns the first position whose entry is not less than the target, or the slot count if there
// is none. With five entries and the target equal to entry 3, the middles tried are 2, 4 and 3,
// and the result is 3.
size_t Node::lowerBound(const KeyCatalog& catalog, const WordOrder&, const EntryKey& target) const {
    size_t lo = 0, hi = slots_.size();
    const KeyOrder& keyOrder = catalog.order(target.keyn);
    const uint64_t prefix = uint64_t(target.keyn) << 56 | keyPrefix(keyOrder, target.key, target.keylen);
    const bool whole = keyPrefixIsWhole(keyOrder, target.keylen);
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const Slot& s = slots_[mid];
        int c;
        if (s.prefix != prefix) {
            c = s.prefix < prefix ? -1 : 1;
        } else {
            // Equal prefixes of values held whole in them: equal values, the entry's bytes untouched.
            c = whole && s.keylen == target.keylen
                    ? 0
                    : compareKeyValues(keyOrder, &entries_[s.off + 7u], s.keylen, target.key, target.keylen);
            // Ties are settled as in compareEntries; the two must stay alike, or searches would
            // miss entries sorted by the other.
            if (c == 0) {
                if (s.rec != target.rec)
                    c = s.rec < target.rec ? -1 : 1;
                else
                    c = (s.status & 0x7F) < (target.status & 0x7F)
                            ? -1
                            : ((s.status & 0x7F) > (target.status & 0x7F) ? 1 : 0);
            }
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void Node::reindex(const KeyCatalog& catalog) {
    slots_.clear();
    for (uint32_t pos = 0; pos < used_; pos += 1 + entries_[pos])
        slots_.push_back(slotAt(pos, catalog, order_));
}

// The caller makes sure size more bytes fit and that bytes lies outside this node, whose tail
// moves before the copy. With offsets 0, 10, 25 and 40 bytes used, inserting 12 bytes at position
// 1 gives offsets 0, 10, 22, 37 and 52 used.
void Node::insertAt(size_t i, const uint8_t* bytes, uint32_t size, const KeyCatalog& catalog) {
    changed();
    uint32_t at = i < slots_.size() ? slots_[i].off : used_;
    std::memmove(&entries_[at + size], &entries_[at], used_ - at);
    std::memcpy(&entries_[at], bytes, size);
    used_ += size;
    for (size_t j = i; j < slots_.size(); ++j) slots_[j].off = uint16_t(slots_[j].off + size);
    slots_.insert(slots_.begin() + long(i), slotAt(at, catalog, order_));
}

void Node::eraseAt(size_t i) {
    changed();
    uint32_t at = slots_[i].off;
    uint32_t size = uint32_t(entries_[at]) + 1;
    std::memmove(&entries_[at], &entries_[at + size], used_ - at - size);
    used_ -= size;
    std::memset(&entries_[used_], 0, size);
    slots_.erase(slots_.begin() + long(i));
    for (size_t j = i; j < slots_.size(); ++j) slots_[j].off = uint16_t(slots_[j].off - size);
}

// Both nodes must be of the same kind, leaf or inner, and the other needs room for the tail. The
// moved entries land behind its own, so they must sort after them. Header fields such as p0 and
// forwrd are left to the caller.
void Node::moveTailTo(size_t from, Node& other, const KeyCatalog& catalog) {
    if (from >= slots_.size()) return;
    changed();
    other.changed();
    uint32_t at = slots_[from].off;
    uint32_t size = used_ - at;
    std::memcpy(&other.entries_[other.used_], &entries_[at], size);
    other.used_ += size;
    other.reindex(catalog);
    std::memset(&entries_[at], 0, size);
    used_ = at;
    slots_.resize(from);
}

void Node::appendAllFrom(const Node& other, const KeyCatalog& catalog) {
    changed();
    std::memcpy(&entries_[used_], other.entries_.data(), other.used_);
    used_ += other.used_;
    reindex(catalog);
}

// Returns the full size including the length byte: a 4-byte key with 3 data bytes stores 13 and
// returns 14. The stored length must fit in one byte, so key and data together may take at most
// 249.
uint32_t encodeLeafEntry(uint8_t* out, const WordOrder& order, const EntryKey& key, const uint8_t* data,
                         uint32_t datalen) {
    uint32_t n = 6 + key.keylen + datalen;
    out[0] = uint8_t(n);
    out[1] = key.keyn;
    out[2] = key.status;
    order.put32(out + 3, uint32_t(key.rec));
    std::memcpy(out + 7, key.key, key.keylen);
    if (datalen) std::memcpy(out + 7 + key.keylen, data, datalen);
    return n + 1;
}

uint32_t encodeInnerEntry(uint8_t* out, const WordOrder& order, const EntryKey& key, int32_t child) {
    uint32_t n = 10 + key.keylen;
    out[0] = uint8_t(n);
    out[1] = key.keyn;
    out[2] = key.status;
    order.put32(out + 3, uint32_t(key.rec));
    std::memcpy(out + 7, key.key, key.keylen);
    order.put32(out + 7 + key.keylen, uint32_t(child));
    return n + 1;
}

}  // namespace isam
