/*
 * Implements the record calls on a keyed file: open, search, step, read, lock, add, rewrite and
 * delete. A record is one data entry under its number plus one entry for each key of the key list,
 * which carries that number and no data. dbopen comes first; cidfind then sets a position, which
 * dseq moves and cidread reads, and dupdate and ddelete also need msetrec on that record. The tree
 * work runs inside Impl's read or write, which open and close the transaction and turn a
 * StoreError into a result code.
 */
#include "isam/keyed_file.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "isam/btree.h"
#include "isam/byte_locks.h"
#include "isam/file_format.h"
#include "isam/key_builder.h"
#include "isam/pager.h"
#include "isam/record_codec.h"

namespace isam {

namespace {
// Data entries and freed numbers have no value of their own: they share this one-byte key and are
// told apart by record number.
const uint8_t kEmptyKey[1] = {0};
}  // namespace

// The state behind one handle. dbopen replaces it whole, so the position, held locks and recorded
// damage of one open do not reach the next.
struct passparm::Impl {
    Pager pager;
    KeyCatalog catalog;
    // Takes the pager, so it must stay declared after it: members are built in the order of their
    // declaration.
    Tree tree{pager};
    OpenOptions options;
    struct KeyDef {
        bool present = false;
        uint8_t type = kKeyCompound;
        std::vector<KeySegment> segments;
    };
    // Indexed by the key number itself; present marks the keys that dbopen's list named.
    std::array<KeyDef, kLastUserKey + 1> keys{};

    // The current position: on an entry, or between entries just before the stored place.
    struct Position {
        bool valid = false;
        bool onEntry = false;
        uint8_t keyn = 0;
        uint8_t status = 0;
        int32_t rec = 0;
        // A copy of the key's bytes, since the position outlives the read that found it and the
        // file may change between two calls.
        std::array<uint8_t, 256> key{};
        uint32_t keylen = 0;
        Cursor cursor;  // where the entry was when the position was taken
        EntryKey entryKey() const { return {keyn, status, rec, key.data(), keylen}; }
    } pos;

    // The key is kept because the lock entry has to be found again after the position has moved to
    // another record.
    struct HeldLock {
        int32_t rec;
        std::vector<uint8_t> key;  // the key-55 value written
    };
    std::vector<HeldLock> held;
    bool batch = false;
    std::string error;
    std::string damage;  // once a call met damage, no change is made to the file through this open

    // Returns code, so a caller can report and leave in one statement. kErrDamaged also fills
    // damage, which stays set until the next dbopen makes a new Impl.
    int fail(int code, const std::string& what) {
        error = pager.path() + ": " + what;
        if (code == kErrDamaged) damage = error;
        return code;
    }
    int caught(const StoreError& e) {
        error = e.what();
        if (e.code == kErrDamaged) damage = error;
        return e.code;
    }

    // The key goes into the 256 bytes of pos.key, so keylen must not exceed that.
    void setPosition(const EntryView& v, bool onEntry, const Cursor& at = Cursor{}) {
        pos.cursor = at;
        pos.valid = true;
        pos.onEntry = onEntry;
        pos.keyn = v.key.keyn;
        pos.status = v.key.status;
        pos.rec = v.key.rec;
        pos.keylen = v.key.keylen;
        std::memcpy(pos.key.data(), v.key.key, v.key.keylen);
    }
    // Stores a search key where no entry stands. The cursor is reset, and seekPosition finds the
    // place through the tree.
    void setBetween(const EntryKey& k) {
        pos.cursor = Cursor{};
        pos.valid = true;
        pos.onEntry = false;
        pos.keyn = k.keyn;
        pos.status = k.status;
        pos.rec = k.rec;
        pos.keylen = k.keylen;
        std::memcpy(pos.key.data(), k.key, k.keylen);
    }

    // Runs f between beginRead and endRead. A ReadRestart sends it back to the top, so f may run
    // more than once and must seek anew each time instead of building on what an earlier run
    // found.
    template <typename F>
    int read(F&& f) {
        if (!pager.isOpen()) return kErrNotOpen;
        for (;;) {
            try {
                // An open batch has already called beginWrite, and its reads run inside that
                // change without a beginRead of their own.
                if (!batch) pager.beginRead();
                int r = f();
                if (!batch) pager.endRead();
                return r;
            } catch (ReadRestart&) {
                continue;
            } catch (StoreError& e) {
                if (!batch) pager.endRead();
                return caught(e);
            }
        }
    }

    // Outside a batch, f is one change: result 0 commits, while another result or a StoreError
    // rolls back, so f may refuse halfway and leave nothing behind. Unlike read, it runs f once
    // and does not repeat it.
    template <typename F>
    int write(F&& f) {
        if (!pager.isOpen()) return kErrNotOpen;
        if (!damage.empty()) {
            error = damage + " (no change is made to a damaged file)";
            return kErrDamaged;
        }
        if (batch) {
            // Inside a batch a refusal found before any change keeps the batch; anything else ends it.
            try {
                // No commit or rollback here, as endBatch decides for the whole batch. A nonzero
                // result returned without an exception also leaves the batch open.
                return f();
            } catch (StoreError& e) {
                if (e.code != kErrDuplicate) {
                    // The batch's earlier additions go with it. Once batch is cleared, addInBatch
                    // answers kErrArgument and endBatch answers -1.
                    pager.rollback();
                    batch = false;
                }
                return caught(e);
            }
        }
        // A try of its own, because a failed beginWrite leaves no change to roll back.
        try {
            pager.beginWrite();
        } catch (StoreError& e) {
            return caught(e);
        }
        try {
            int r = f();
            if (r == 0)
                pager.commit();
            else
                pager.rollback();
            return r;
        } catch (StoreError& e) {
            // Also reached when commit itself throws.
            pager.rollback();
            return caught(e);
        }
    }

    // Equal by the key's order, not by its bytes: on a key that ignores letter case, "ABC" and
    // "abc" are the same value.
    bool keyEqual(uint8_t keyn, const uint8_t* a, uint32_t alen, const uint8_t* b, uint32_t blen) const {
        return compareKeyValues(catalog.order(keyn), a, alen, b, blen) == 0;
    }

    // The entry at a cursor if it belongs to key keyn.
    bool entryOfKey(const Cursor& c, uint8_t keyn, EntryView& v) {
        if (c.atEnd()) return false;
        v = tree.at(c);
        return v.key.keyn == keyn;
    }

    // Where the data entries of recently used records were: a guess that is checked against the
    // cached node before use, so it is never wrong, only sometimes missing. Grows with the file.
    struct DataHint {
        int32_t rec = 0;
        int32_t leaf = -1;
        uint64_t version = 0;  // of the leaf when its entry was at off
        uint16_t off = 0;
    };
    std::vector<DataHint> hints;

    // The version must match before off is used, since a change to the leaf may have moved its
    // entries. A miss costs only the seek that findData then makes.
    bool hinted(int32_t rec, EntryView& v) {
        if (hints.empty()) return false;
        // The low bits of the number pick the slot, so two records can share one and the later
        // replaces the earlier; hint.rec tells whose it is.
        const DataHint& hint = hints[size_t(uint32_t(rec)) & (hints.size() - 1)];
        if (hint.rec != rec) return false;
        const Node* n = pager.cachedNode(hint.leaf);
        if (!n || !n->isLeaf() || n->version() != hint.version) return false;
        v = n->entryAt(hint.off, catalog);
        return v.key.keyn == kKeyData && v.key.rec == rec;
    }
    void remember(int32_t rec, const Cursor& c) {
        // The size stays a power of two because the slot is found by masking with size - 1. With
        // 3000 records want goes 1024, 2048, 4096, and record 5000 then falls into slot 904.
        // Growth stops at 1048576 slots.
        size_t want = 1024;
        size_t records = size_t(std::max(pager.header().hreccnt, 0));
        while (want < records && want < (size_t(1) << 20)) want <<= 1;
        // Growing empties the table, as the old hints would sit in the wrong slots under the wider
        // mask.
        if (hints.size() < want) hints.assign(want, DataHint{});
        const Node& n = pager.node(c.leaf);
        hints[size_t(uint32_t(rec)) & (hints.size() - 1)] = {rec, c.leaf, n.version(), n.offsetOf(c.index)};
    }

    // The record number of the entry d places after a cursor on key keyn, looking into the next
    // leaf when cached; 0 when there is none.
    int32_t recordAhead(const Cursor& c, uint8_t keyn, size_t d) const {
        const Node* n = pager.cachedNode(c.leaf);
        if (!n) return 0;
        // In a leaf of 50 entries, 20 places after index 40 gives 60, which is index 10 of the
        // next leaf. The search goes no further than that one leaf.
        size_t i = c.index + d;
        if (i >= n->count()) {
            i -= n->count();
            n = pager.cachedNode(n->forwrd);
            if (!n || !n->isLeaf() || i >= n->count()) return 0;
        }
        EntryKey k = n->entryKey(i, pager.order());
        return k.keyn == keyn ? k.rec : 0;
    }
    const DataHint* hintOf(int32_t rec) const {
        // 0 is recordAhead's answer for no entry; without this test it would match an unused slot,
        // whose rec is 0 too.
        if (hints.empty() || rec == 0) return nullptr;
        const DataHint& h = hints[size_t(uint32_t(rec)) & (hints.size() - 1)];
        return h.rec == rec ? &h : nullptr;
    }
    // A walk along a key reads the data entries in an order of their own, scattered over memory:
    // the entries a few places ahead are brought into the processor's cache step by step while
    // the current one is used (each step needs the memory the previous one fetched).
    // Only the record 20 places ahead is looked up at each step; the later steps take the ones
    // looked up before from a ring (a walk that turns or jumps only fetches in vain).
    void readAhead(const Cursor& c, uint8_t keyn) {
        if (hints.empty()) return;
        int32_t r = recordAhead(c, keyn, 20);
        if (r) prefetchMemory(&hints[size_t(uint32_t(r)) & (hints.size() - 1)]);
        size_t at = aheadAt++;
        ahead[at % ahead.size()] = r;
        auto before = [&](size_t steps) { return ahead[(at - steps) % ahead.size()]; };
        // A record looked up 20 places ahead is 15 ahead when its pager slot is fetched, 10 ahead
        // when its node is and 4 ahead when its entry is, so each fetch has some steps to finish
        // before the next one needs it.
        if (const DataHint* h = hintOf(before(5))) pager.prefetchSlot(h->leaf);
        if (const DataHint* h = hintOf(before(10))) pager.prefetchNode(h->leaf);
        if (const DataHint* h = hintOf(before(16))) pager.prefetchEntryAt(h->leaf, h->off);
    }
    std::array<int32_t, 32> ahead{};  // records looked up by readAhead, by step
    // Starts at 32 so that at - 16 does not fall below zero in the first steps. Ring places not
    // yet filled hold 0, which hintOf turns away.
    size_t aheadAt = 32;

    // The data entry of a record number.
    bool findData(int32_t rec, EntryView& v) {
        if (hinted(rec, v)) return true;
        EntryKey dk{kKeyData, 0, rec, kEmptyKey, 1};
        Cursor c = tree.seek(dk);
        if (c.atEnd()) return false;
        v = tree.at(c);
        // When the record has no data entry the seek lands on whatever follows, so the key number
        // and the record number are both compared.
        if (v.key.keyn != kKeyData || v.key.rec != rec) return false;
        remember(rec, c);
        return true;
    }

    // Builds key keyn from a record image; returns the length or 0 with error set.
    uint32_t buildKey(int keyn, const flddef* fields, uint8_t* out);

    // Cursor on the current entry (or the first entry after the stored place). The cursor kept with
    // the position is used when the cached node still holds the entry there.
    Cursor seekPosition() {
        if (pos.onEntry) {
            const Node* n = pager.cachedNode(pos.cursor.leaf);
            if (n && n->isLeaf() && pos.cursor.index < n->count()) {
                EntryKey k = n->entryKey(pos.cursor.index, pager.order());
                if (k.keyn == pos.keyn && k.rec == pos.rec && k.status == pos.status &&
                    k.keylen == pos.keylen && std::memcmp(k.key, pos.key.data(), k.keylen) == 0)
                    return pos.cursor;
            }
        }
        // Gives the entry itself or, when it is gone, the first one after it; dseq has to tell the
        // two apart.
        return tree.seek(pos.entryKey());
    }

    // Throws kErrDuplicate if a record other than exceptRec has this value, so write can undo or
    // keep the batch. With records 4 and 9 under one value, a rewrite of record 4 passes its own
    // entry and is refused at 9.
    int uniqueCheck(uint8_t keyn, const uint8_t* key, uint32_t keylen, int32_t exceptRec) {
        // The lowest record number puts the search ahead of the entries that have this value, so
        // the loop meets them one after another.
        EntryKey t{keyn, 0, INT32_MIN, key, keylen};
        Cursor c = tree.seek(t);
        EntryView v;
        while (entryOfKey(c, keyn, v) && keyEqual(keyn, v.key.key, v.key.keylen, key, keylen)) {
            if (v.key.rec != exceptRec)
                throw StoreError(kErrDuplicate, pager.path() + ": key " + std::to_string(keyn) +
                                                    " already has this value (record " +
                                                    std::to_string(v.key.rec) + ")");
            tree.next(c);
        }
        return 0;
    }

    int heldIndex(int32_t rec) const {
        for (size_t i = 0; i < held.size(); ++i)
            if (held[i].rec == rec) return int(i);
        return -1;
    }

    // Removes the lock entries this open wrote for a record (inside a change).
    void dropLocks(int32_t rec) {
        for (size_t i = 0; i < held.size();) {
            if (held[i].rec != rec) {
                ++i;
                continue;
            }
            EntryKey lk{kKeyLocks, 0, rec, held[i].key.data(), uint32_t(held[i].key.size())};
            Cursor c = tree.seek(lk);
            EntryView v;
            // The entry is erased only if it still carries this open's share number; one written
            // by another owner stays.
            if (entryOfKey(c, kKeyLocks, v) && v.key.rec == rec && v.datalen == 2 &&
                keyEqual(kKeyLocks, v.key.key, v.key.keylen, lk.key, lk.keylen) &&
                pager.order().get16(v.data) == uint16_t(pager.shareNumber()))
                tree.erase(lk);
            // i is not advanced, as the erase moves the next lock into its place. The lock leaves
            // held whether or not its entry was found.
            held.erase(held.begin() + long(i));
        }
    }

    // Uniqueness comes from the caller's field list, not from the file: an 'X' field names a key
    // by fldindex, and dupflag 'U' makes it unique. A key with no such field is not checked.
    int uniqueFlags(const flddef* fields, std::array<bool, kLastUserKey + 1>& unique) {
        unique.fill(false);
        size_t n = fieldCount(fields);
        for (size_t i = 0; i < n; ++i)
            if (fields[i].fldtype == 'X' && fields[i].fldindex <= kLastUserKey)
                unique[fields[i].fldindex] = fields[i].dupflag == 'U';
        return 0;
    }

    // Decodes the stored record into a scratch copy of the image described by fields.
    std::string decodeScratch(const flddef* fields, const EntryView& data, std::vector<uint8_t>& image,
                              std::vector<flddef>& scratch) {
        size_t n = fieldCount(fields);
        size_t total = 0;
        for (size_t i = 0; i < n; ++i)
            if (fields[i].fldtype != 'X') total += fields[i].fldlen;
        image.assign(total + 1, 0);
        // The copy takes one element more than fieldCount gives, so that the scratch list keeps
        // its end mark.
        scratch.assign(fields, fields + n + 1);
        size_t at = 0;
        for (size_t i = 0; i < n; ++i) {
            if (scratch[i].fldtype == 'X') continue;
            // Each data field is pointed into the scratch image, so decoding leaves the caller's
            // values alone; in dupdate those are the new ones. Fields of 4, 10 and 2 bytes start
            // at 0, 4 and 14.
            scratch[i].fldptr = image.data() + at;
            at += scratch[i].fldlen;
        }
        return decodeRecord(scratch.data(), pager.order(), data.data, data.datalen);
    }

    int addRecord(const flddef* fields);

    // Record locks left under this open's share number by an earlier owner (a process that died
    // holding them) would look held by a live owner, this open: they go when the number is taken.
    // Nothing is lost when that fails; the next open with the number tries again.
    void dropStaleLocks() {
        std::vector<EntryKey> stale;
        std::vector<std::vector<uint8_t>> keysOf;
        // The locks are collected in a read first, so an open that finds none of them starts no
        // change.
        int r = read([&]() -> int {
            EntryKey first{kKeyLocks, 0, INT32_MIN, kEmptyKey, 1};
            Cursor c = tree.seek(first);
            EntryView v;
            for (; entryOfKey(c, kKeyLocks, v); tree.next(c))
                if (v.datalen == 2 && pager.order().get16(v.data) == uint16_t(pager.shareNumber())) {
                    keysOf.emplace_back(v.key.key, v.key.key + v.key.keylen);
                    stale.push_back(v.key);
                }
            return 0;
        });
        if (r || stale.empty()) return;
        write([&] {
            for (size_t i = 0; i < stale.size(); ++i) {
                // Points the key at its own copy, so that it does not depend on node memory the
                // erases may change.
                stale[i].key = keysOf[i].data();
                tree.erase(stale[i]);
            }
            return 0;
        });
    }
};

// The one place where keys are made, for searching as well as for storing, so both give the same
// bytes for the same fields. The length 0 means refused, with the reason already recorded by fail.
uint32_t passparm::Impl::buildKey(int keyn, const flddef* fields, uint8_t* out) {
    if (keyn < kFirstUserKey || keyn > kLastUserKey || !keys[size_t(keyn)].present) {
        fail(kErrArgument, "key " + std::to_string(keyn) + " is not a key of this file");
        return 0;
    }
    const KeyDef& kd = keys[size_t(keyn)];
    std::string err;
    uint32_t n = buildKeyValue(kd.type, kd.segments.data(), kd.segments.size(), fields, out, err);
    // The comparisons measure a value by its own length marks, so one that does not measure to
    // exactly n must not reach the tree.
    if (n == 0 || keyValueLength(kd.type, out, n) != n) {
        fail(kErrArgument,
             "key " + std::to_string(keyn) + ": " + (err.empty() ? "cannot be built from this record" : err));
        return 0;
    }
    return n;
}

// The record is encoded and its keys are built before write is entered, so a record that cannot be
// stored is refused without starting a change. Inside the change come the unique checks, the
// choice of a number, then the inserts.
int passparm::Impl::addRecord(const flddef* fields) {
    std::string err = checkFieldList(fields);
    if (!err.empty()) return fail(kErrArgument, err);
    uint8_t data[kMaxDataRecord];
    size_t datalen = encodeRecord(fields, pager.order(), data, sizeof data);
    if (datalen == 0)
        return fail(kErrTooBig, "record needs more than " + std::to_string(kMaxDataRecord) + " bytes");
    std::array<bool, kLastUserKey + 1> unique{};
    uniqueFlags(fields, unique);
    struct Built {
        uint8_t keyn;
        std::array<uint8_t, 256> key;
        uint32_t len;
    };
    std::vector<Built> built;
    for (int k = kFirstUserKey; k <= kLastUserKey; ++k) {
        if (!keys[size_t(k)].present) continue;
        Built b{};
        b.keyn = uint8_t(k);
        b.len = buildKey(k, fields, b.key.data());
        if (b.len == 0) return kErrArgument;
        built.push_back(b);
    }
    return write([&]() -> int {
        // The unique keys are all checked before the first insert. Inside a batch a duplicate is
        // not rolled back, so it must be found while this record has changed nothing.
        for (const Built& b : built)
            if (unique[b.keyn]) uniqueCheck(b.keyn, b.key.data(), b.len, INT32_MIN);
        FileHeader& h = pager.header();
        // 0 means that no number has been chosen yet.
        int32_t rec = 0;
        // The header counts the freed numbers; with none counted there is nothing to look up.
        if (options.reuseRecordNumbers && h.hdelcnt > 0) {
            // Seeks from the lowest possible number, so the first freed number in the tree's order
            // is taken. Its entry is erased along with the count, or the number would be handed
            // out again.
            EntryKey fk{kKeyFreeNumbers, 0, INT32_MIN, kEmptyKey, 1};
            Cursor c = tree.seek(fk);
            EntryView v;
            if (entryOfKey(c, kKeyFreeNumbers, v)) {
                rec = v.key.rec;
                EntryKey gone = v.key;
                tree.erase(gone);
                if (h.hdelcnt > 0) --h.hdelcnt;
            }
        }
        if (rec == 0) {
            // Checked before the increment, which would overflow at INT32_MAX.
            if (h.hnxtdrec == INT32_MAX)
                throw StoreError(kErrTooBig, pager.path() + ": record numbers exhausted");
            rec = h.hnxtdrec++;
        }
        // The data goes in once under the record number. The key entries carry no data; their rec
        // leads back to it through findData.
        tree.insert({kKeyData, 0, rec, kEmptyKey, 1}, data, uint32_t(datalen));
        for (const Built& b : built) tree.insert({b.keyn, 0, rec, b.key.data(), b.len}, nullptr, 0);
        ++h.hreccnt;
        return 0;
    });
}

passparm::passparm() : impl(std::make_unique<Impl>()) {}
// Closes as cidclose does, which also commits an open batch. Its result is lost here, so a caller
// who needs to know must call cidclose first.
passparm::~passparm() {
    if (impl && impl->pager.isOpen()) cidclose(*this);
}
const std::string& passparm::lastError() const {
    return impl->error;
}
bool passparm::isOpen() const {
    return impl->pager.isOpen();
}

// Opens the file, takes the key types from its header and checks the caller's key list against
// them. A list that does not fit closes the file again, with the reason left for lastError.
int dbopen(passparm& h, const char* name, char* work, int worklen, int filemode, int access,
           const _NDXLIST* keys) {
    (void)work;
    (void)worklen;
    if (h.impl->pager.isOpen()) cidclose(h);
    h.impl = std::make_unique<passparm::Impl>();  // a fresh handle state
    passparm::Impl& d = *h.impl;
    d.options = h.options;
    // From here on failures are recorded in the new Impl, the one that lastError reads.
    if (!name) return d.fail(kErrArgument, "no file name");
    if (filemode != kFileModeShared && filemode != kFileModeExclusive)
        return d.fail(kErrArgument, "unknown file mode " + std::to_string(filemode));
    if (access != kAccessReadOnly && access != kAccessReadWrite)
        return d.fail(kErrArgument, "unknown access mode " + std::to_string(access));
    PagerOptions po;
    po.shared = filemode == kFileModeShared;
    po.readOnly = access == kAccessReadOnly;
    po.durable = h.options.durable;
    po.cacheNodes = h.options.cacheNodes;
    try {
        d.pager.open(name, po, d.catalog);
    } catch (StoreError& e) {
        d.error = e.what();
        return e.code;
    }
    const FileHeader& hd = d.pager.header();
    // The types come from the file for each key number, listed or not. Segments are added from the
    // key list only; a compound key without them is ordered as plain bytes.
    for (int k = 0; k < kKeyNumberCount; ++k) d.catalog.order(uint8_t(k)).type = hd.hindtyp[size_t(k)];
    // The key list tells the compound keys' segments; each key must be one the file has.
    for (const _NDXLIST* k = keys; k && k->keyn != 0; ++k) {
        std::string bad;
        if (k->keyn > kLastUserKey)
            bad = "key list names key " + std::to_string(k->keyn) + ", outside 1 … 50";
        else if (!isValidKeyType(k->keytype))
            bad = "key " + std::to_string(k->keyn) + " has unknown type " + std::to_string(k->keytype);
        else if (baseKeyType(hd.hindtyp[k->keyn]) != baseKeyType(k->keytype))
            bad = "key " + std::to_string(k->keyn) + " is of type " + std::to_string(k->keytype) +
                  " in the key list but " + std::to_string(hd.hindtyp[k->keyn]) + " in the file";
        passparm::Impl::KeyDef& kd = d.keys[k->keyn];
        kd.present = true;
        kd.type = k->keytype;
        KeyOrder& order = d.catalog.order(k->keyn);
        for (const KeySegment* s = k->segptr; bad.empty() && s && s->keytype != kSegmentListEnd; ++s) {
            // Ends the walk along a list that lacks its end mark: 32 segments are taken and a 33rd
            // is refused.
            if (kd.segments.size() >= 32)
                bad = "key " + std::to_string(k->keyn) + " has no segment-list end";
            else if (!isValidKeyType(s->keytype) || baseKeyType(s->keytype) == kKeyCompound)
                bad =
                    "key " + std::to_string(k->keyn) + " has a segment of type " + std::to_string(s->keytype);
            else {
                kd.segments.push_back(*s);
                // Only a compound key needs its segments for ordering. For other types the segment
                // just tells which field the value comes from.
                if (baseKeyType(k->keytype) == kKeyCompound)
                    order.segments.push_back({s->keytype, s->descending != 0});
            }
        }
        if (bad.empty() && kd.segments.empty()) bad = "key " + std::to_string(k->keyn) + " has no segments";
        if (!bad.empty()) {
            d.pager.close();
            d.error = std::string(name) + ": " + bad;
            return kErrArgument;
        }
    }
    if (po.shared && !po.readOnly) d.dropStaleLocks();
    // A failed dropStaleLocks leaves a message although the open succeeded, so it is cleared.
    // Damage met there stays recorded and still blocks changes.
    d.error.clear();
    return 0;
}

// Keeps an open batch, releases the record locks, then closes. The file is closed even when a step
// fails, and the first failure is the result.
int cidclose(passparm& h) {
    passparm::Impl& d = *h.impl;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    int r = 0;
    if (d.batch) r = detail::endBatch(h, true);
    if (!d.held.empty() && !d.pager.readOnly()) {
        // The numbers are copied first because dropLocks erases from held, which must not happen
        // while a loop walks it.
        std::vector<int32_t> recs;
        for (auto& l : d.held) recs.push_back(l.rec);
        int w = d.write([&] {
            for (int32_t rec : recs) d.dropLocks(rec);
            return 0;
        });
        if (w && !r) r = w;
    }
    d.held.clear();
    d.pager.close();
    d.pos = {};
    return r;
}

int dsetkey(passparm& h, int keyn, const flddef* fields, int segments, unsigned char* keybuf) {
    (void)segments;
    passparm::Impl& d = *h.impl;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    if (!fields || !keybuf) return d.fail(kErrArgument, "no field list or key buffer");
    std::string err = checkFieldList(fields);
    if (!err.empty()) return d.fail(kErrArgument, err);
    // The key is built here and copied at the end, so a refused call leaves keybuf as it was.
    // keybuf must have room for kKeyBufferLength bytes.
    uint8_t out[256];
    uint32_t n = d.buildKey(keyn, fields, out);
    if (n == 0) return kErrArgument;
    std::memcpy(keybuf, out, n);
    return 0;
}

// Places the position by a key value, as a rule one built by dsetkey. When nothing fits, it
// returns -1 but still leaves the position between entries, so dseq can go on from there in either
// direction.
int cidfind(passparm& h, int keyn, const unsigned char* keybuf, int keytype, int mode) {
    passparm::Impl& d = *h.impl;
    (void)keytype;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    if (keyn < kFirstUserKey || keyn > kLastUserKey || !d.keys[size_t(keyn)].present)
        return d.fail(kErrArgument, "key " + std::to_string(keyn) + " is not a key of this file");
    uint8_t kt = d.catalog.type(uint8_t(keyn));
    // Bounds the measuring of the search key: a text with no terminator within 255 bytes, or a
    // compound key whose length byte exceeds 241, measures 0 and is refused.
    size_t avail = baseKeyType(kt) == kKeyCompound ? kKeyBufferLength : 255;
    uint32_t len = uint32_t(keyValueLength(kt, keybuf, avail));
    if (len == 0) return d.fail(kErrArgument, "search key is not a value of the key's type");
    uint8_t kn = uint8_t(keyn);
    return d.read([&]() -> int {
        // With the lowest record number this sorts ahead of the entries of equal value, so c is
        // the first of them or, if there are none, the first greater entry.
        EntryKey low{kn, 0, INT32_MIN, keybuf, len};
        Cursor c = d.tree.seek(low);
        EntryView v;
        bool equal = d.entryOfKey(c, kn, v) && d.keyEqual(kn, v.key.key, v.key.keylen, keybuf, len);
        switch (mode) {
            case kFindEqual:
                if (equal) {
                    d.setPosition(v, true, c);
                    return 0;
                }
                // No entry has this value, so the next one from here is the first greater and the
                // previous one is the last smaller.
                d.setBetween(low);
                return -1;
            case kFindGreater: {
                while (d.entryOfKey(c, kn, v) && d.keyEqual(kn, v.key.key, v.key.keylen, keybuf, len))
                    d.tree.next(c);
                if (d.entryOfKey(c, kn, v)) {
                    d.setPosition(v, true, c);
                    return 0;
                }
                // Stands behind the entries of equal value, so that a step back from here reaches
                // the last of them, not the entry before the first.
                EntryKey high{kn, 0x7F, INT32_MAX, keybuf, len};
                d.setBetween(high);
                return -1;
            }
            case kFindLess:
            case kFindEqualOrLess: {
                if (mode == kFindEqualOrLess && equal) {
                    d.setPosition(v, true, c);
                    return 0;
                }
                // The entry before the first one not less; past the end of the file, the last one.
                Cursor p = c;
                // At the end of the file there is no entry to step back from, so the last one is
                // taken directly.
                bool have = c.atEnd() ? !(p = d.tree.last()).atEnd() : d.tree.prev(p);
                if (have && d.entryOfKey(p, kn, v)) {
                    d.setPosition(v, true, p);
                    // Equal was asked for and something smaller found: kPositionedLess tells the
                    // caller so, while the position is set as for 0.
                    return mode == kFindLess ? 0 : kPositionedLess;
                }
                d.setBetween(low);
                return -1;
            }
            default:
                return d.fail(kErrArgument, "unknown search mode " + std::to_string(mode));
        }
    });
}

// Decodes the current record into the memory the field list points to. The record is found by its
// number, so the key the position runs on does not matter.
int cidread(passparm& h, const flddef* fields) {
    passparm::Impl& d = *h.impl;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    if (!fields) return d.fail(kErrArgument, "no field list");
    std::string err = checkFieldList(fields);
    if (!err.empty()) return d.fail(kErrArgument, err);
    if (!d.pos.valid || !d.pos.onEntry) return -1;
    int32_t rec = d.pos.rec;
    return d.read([&]() -> int {
        EntryView v;
        if (!d.findData(rec, v)) return -1;  // deleted meanwhile by another open
        std::string e = decodeRecord(fields, d.pager.order(), v.data, v.datalen);
        if (!e.empty()) {
            // The kind of failure is read from decodeRecord's text, so that wording must stay in
            // step with this test. Otherwise a wrong field list would count as damage, and fail
            // would block later changes through this open.
            bool layout = e.find("another field list") != std::string::npos;
            return d.fail(layout ? kErrLayout : kErrDamaged, "record " + std::to_string(rec) + ": " + e);
        }
        return 0;
    });
}

// Moves one entry along the key the position is on. The place is sought anew, so it still works
// when another open has deleted the current entry.
int dseq(passparm& h, int keyn, int direction) {
    passparm::Impl& d = *h.impl;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    if (direction != kSeqNext && direction != kSeqPrevious)
        return d.fail(kErrArgument, "unknown direction " + std::to_string(direction));
    if (!d.pos.valid) return -1;
    if (d.pos.keyn != keyn)
        return d.fail(kErrArgument, "moving on key " + std::to_string(keyn) + " from a position on key " +
                                        std::to_string(d.pos.keyn));
    uint8_t kn = uint8_t(keyn);
    return d.read([&]() -> int {
        Cursor c = d.seekPosition();
        EntryView v;
        bool onSame = false;
        if (!c.atEnd()) {
            v = d.tree.at(c);
            // With entries 10, 20 and 30 and the position on 20, next has to step over 20. If 20
            // is gone, the seek already stands on 30, and a further step would skip it.
            onSame = d.pos.onEntry && compareEntries(d.catalog, v.key, d.pos.entryKey()) == 0;
        }
        if (direction == kSeqNext) {
            if (onSame) d.tree.next(c);
            // The position is left unchanged at the end of the key: another next gives -1 again,
            // and previous goes to the entry before the last.
            if (!d.entryOfKey(c, kn, v)) return -1;
            d.setPosition(v, true, c);
            if (kn != kKeyData) d.readAhead(c, kn);
            return 0;
        }
        // Happens when the position lies behind the last entry of the file, so that entry is the
        // previous one.
        if (c.atEnd()) {
            c = d.tree.last();  // everything is before the position
            if (c.atEnd()) return -1;
        } else if (!d.tree.prev(c)) {
            return -1;
        }
        if (!d.entryOfKey(c, kn, v)) return -1;
        d.setPosition(v, true, c);
        return 0;
    });
}

// The position does not move: the new record does not become the current one.
int dadd(passparm& h, const flddef* fields) {
    passparm::Impl& d = *h.impl;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    if (!fields) return d.fail(kErrArgument, "no field list");
    return d.addRecord(fields);
}

// Locks the current record by writing an entry under kKeyLocks that holds this open's share
// number. If a live owner has it, the call tries again until options.lockWaitMillis have passed.
int msetrec(passparm& h) {
    passparm::Impl& d = *h.impl;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    if (!d.pos.valid || !d.pos.onEntry) return -1;
    int32_t rec = d.pos.rec;
    // The lock's key: length L of the locked value, the key number, the value's first L-1 bytes.
    uint32_t L = std::min<uint32_t>(d.pos.keylen, 250);
    if (L == 0) return -1;
    // A 5-byte value on key 3 gives the six bytes 5, 3 and the first four of the value. The first
    // byte counts those after it, so the key measures as a length byte and its bytes.
    std::vector<uint8_t> lockKey(L + 1);
    lockKey[0] = uint8_t(L);
    lockKey[1] = d.pos.keyn;
    std::memcpy(lockKey.data() + 2, d.pos.key.data(), L - 1);
    if (d.heldIndex(rec) >= 0) return 0;
    timespec start{};
    // The monotonic clock, so that setting the system time neither cuts the wait short nor draws
    // it out.
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        bool busy = false;
        // Outside a batch each try is a change of its own, rolled back when busy, so the owner can
        // get in and release the lock between two tries.
        int r = d.write([&]() -> int {
            EntryView v;
            if (!d.findData(rec, v)) return -1;  // deleted by another open
            EntryKey lk{kKeyLocks, 0, rec, lockKey.data(), uint32_t(lockKey.size())};
            Cursor c = d.tree.seek(lk);
            if (d.entryOfKey(c, kKeyLocks, v) && v.key.rec == rec &&
                d.keyEqual(kKeyLocks, v.key.key, v.key.keylen, lk.key, lk.keylen)) {
                int owner = v.datalen == 2 ? d.pager.order().get16(v.data) : -1;
                if (owner != d.pager.shareNumber()) {
                    // The entry alone does not prove a live owner, as it stays in the file when a
                    // process dies. What counts is whether the owner's share byte is still locked.
                    // Data that is not 2 bytes long gives -1 and counts as stale.
                    if (owner >= 0 && owner < int(kShareByteCount) &&
                        bytesLockedElsewhere(d.pager.fd(), kShareByteFirst + uint32_t(owner), 1)) {
                        busy = true;
                        return kErrLocked;
                    }
                }
                // A stale lock (its owner has closed the file or died), or our own: written anew.
                EntryKey gone = v.key;
                d.tree.erase(gone);
            }
            uint8_t owner[2];
            d.pager.order().put16(owner, uint16_t(d.pager.shareNumber()));
            d.tree.insert(lk, owner, 2);
            return 0;
        });
        // Noted only after write has succeeded, as held must not list a lock that was rolled back.
        if (r == 0) d.held.push_back({rec, lockKey});
        if (!busy) return r;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: 1 second and -400000000 nanoseconds give 1000 - 400
        // = 600.
        long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        // Tested after a try, so a wait of 0 still makes one attempt.
        if (waited >= d.options.lockWaitMillis)
            return d.fail(kErrLocked,
                          "record " + std::to_string(rec) + " is locked by another open of the file");
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

// Releases the current record only. Locks on records the position has left stay until it returns
// to them, they are deleted or the file is closed.
int mclrrec(passparm& h) {
    passparm::Impl& d = *h.impl;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    if (!d.pos.valid || !d.pos.onEntry) return -1;
    int32_t rec = d.pos.rec;
    if (d.heldIndex(rec) < 0) return 0;  // nothing of ours to release
    return d.write([&] {
        d.dropLocks(rec);
        return 0;
    });
}

// The current record, which a rewrite or a delete changes: true with its number, or false with
// the call's result in *result (not open, a bad field list, no current record, not locked).
bool currentLockedRecord(passparm::Impl& d, const flddef* fields, int32_t& rec, int* result) {
    if (!d.pager.isOpen()) return *result = d.fail(kErrNotOpen, "not open"), false;
    if (!fields) return *result = d.fail(kErrArgument, "no field list"), false;
    if (const std::string err = checkFieldList(fields); !err.empty())
        return *result = d.fail(kErrArgument, err), false;
    if (!d.pos.valid || !d.pos.onEntry) return *result = -1, false;
    rec = d.pos.rec;
    // held lists just the locks taken through this handle, so msetrec must have succeeded here
    // first; a lock of another open does not count.
    if (d.heldIndex(rec) < 0)
        return *result = d.fail(kErrNotLocked, "record " + std::to_string(rec) + " is not locked"), false;
    return true;
}

// Replaces the current record by the values in fields. Only keys whose bytes changed are touched
// in the tree, while the data entry is written anew each time.
int dupdate(passparm& h, const flddef* fields) {
    passparm::Impl& d = *h.impl;
    int32_t rec = 0;
    if (int result = 0; !currentLockedRecord(d, fields, rec, &result)) return result;
    uint8_t data[kMaxDataRecord];
    size_t datalen = encodeRecord(fields, d.pager.order(), data, sizeof data);
    if (datalen == 0)
        return d.fail(kErrTooBig, "record needs more than " + std::to_string(kMaxDataRecord) + " bytes");
    std::array<bool, kLastUserKey + 1> unique{};
    d.uniqueFlags(fields, unique);
    // The new keys are built before the change starts, indexed by key number, so an image that
    // cannot give them is refused early.
    std::array<std::array<uint8_t, 256>, kLastUserKey + 1> newKeys{};
    std::array<uint32_t, kLastUserKey + 1> newLen{};
    for (int k = kFirstUserKey; k <= kLastUserKey; ++k)
        if (d.keys[size_t(k)].present &&
            (newLen[size_t(k)] = d.buildKey(k, fields, newKeys[size_t(k)].data())) == 0)
            return kErrArgument;
    return d.write([&]() -> int {
        EntryView v;
        if (!d.findData(rec, v)) return -1;
        std::vector<uint8_t> image;
        std::vector<flddef> scratch;
        // The old keys are not in the caller's fields, which already hold the new values, so they
        // are rebuilt from the stored record.
        std::string e = d.decodeScratch(fields, v, image, scratch);
        if (!e.empty())
            throw StoreError(kErrDamaged, d.pager.path() + ": record " + std::to_string(rec) + ": " + e);
        std::vector<uint8_t> oldData(v.data, v.data + v.datalen);
        for (int k = kFirstUserKey; k <= kLastUserKey; ++k) {
            if (!d.keys[size_t(k)].present) continue;
            uint8_t old[256];
            uint32_t oldLen = d.buildKey(k, scratch.data(), old);
            if (oldLen == 0) throw StoreError(kErrArgument, d.error);
            const uint8_t* nk = newKeys[size_t(k)].data();
            uint32_t nl = newLen[size_t(k)];
            // Same bytes, same entry: it stays, and uniqueness need not be checked again.
            if (oldLen == nl && std::memcmp(old, nk, nl) == 0) continue;
            // The record itself is exempt: changing "abc" to "ABC" on a key that ignores case
            // would otherwise collide with its own old entry.
            if (unique[size_t(k)]) d.uniqueCheck(uint8_t(k), nk, nl, rec);
            // Each stored record must have its entry under every listed key. A missing one means
            // that index and data disagree, which ends the change and is recorded as damage.
            if (!d.tree.erase({uint8_t(k), 0, rec, old, oldLen}))
                throw StoreError(kErrDamaged, d.pager.path() + ": key " + std::to_string(k) +
                                                  " has no entry for record " + std::to_string(rec));
            d.tree.insert({uint8_t(k), 0, rec, nk, nl}, nullptr, 0);
        }
        d.tree.erase({kKeyData, 0, rec, kEmptyKey, 1});
        d.tree.insert({kKeyData, 0, rec, kEmptyKey, 1}, data, uint32_t(datalen));
        // The position follows the record under its new key value.
        if (d.pos.keyn >= kFirstUserKey && d.pos.keyn <= kLastUserKey && d.keys[d.pos.keyn].present) {
            // The kept cursor may now be out of date; seekPosition compares the entry there with
            // this key before using it.
            d.pos.keylen = newLen[d.pos.keyn];
            std::memcpy(d.pos.key.data(), newKeys[d.pos.keyn].data(), d.pos.keylen);
        }
        return 0;
    });
}

// Deletes the current record with its key entries and keeps its number for reuse. The keys to
// erase come from the stored record, so the caller's field values need not match it.
int ddelete(passparm& h, const flddef* fields) {
    passparm::Impl& d = *h.impl;
    int32_t rec = 0;
    if (int result = 0; !currentLockedRecord(d, fields, rec, &result)) return result;
    return d.write([&]() -> int {
        EntryView v;
        if (!d.findData(rec, v)) return -1;
        std::vector<uint8_t> image;
        std::vector<flddef> scratch;
        std::string e = d.decodeScratch(fields, v, image, scratch);
        if (!e.empty())
            throw StoreError(kErrDamaged, d.pager.path() + ": record " + std::to_string(rec) + ": " + e);
        for (int k = kFirstUserKey; k <= kLastUserKey; ++k) {
            if (!d.keys[size_t(k)].present) continue;
            uint8_t old[256];
            uint32_t oldLen = d.buildKey(k, scratch.data(), old);
            if (oldLen == 0) throw StoreError(kErrArgument, d.error);
            if (!d.tree.erase({uint8_t(k), 0, rec, old, oldLen}))
                throw StoreError(kErrDamaged, d.pager.path() + ": key " + std::to_string(k) +
                                                  " has no entry for record " + std::to_string(rec));
        }
        d.tree.erase({kKeyData, 0, rec, kEmptyKey, 1});
        // addRecord can take the number from this entry; hdelcnt has to count it, since addRecord
        // looks for one only when the count is above 0.
        d.tree.insert({kKeyFreeNumbers, 0, rec, kEmptyKey, 1}, nullptr, 0);
        d.dropLocks(rec);
        FileHeader& hd = d.pager.header();
        ++hd.hdelcnt;
        if (hd.hreccnt > 0) --hd.hreccnt;
        // The key stays stored, so dseq still finds both neighbours, while cidread and the
        // changing calls return -1 until an entry is current again.
        d.pos.onEntry = false;  // between the neighbours of the deleted entry
        return 0;
    });
}

// 0 means no current entry, which includes a position between two entries, as after ddelete.
long currentRecordNumber(const passparm& h) {
    const passparm::Impl& d = *h.impl;
    return d.pos.valid && d.pos.onEntry ? d.pos.rec : 0;
}

namespace detail {

// Opens one change for many calls: until endBatch, read and write leave out their own begin and
// commit. Calling it again inside a batch has no effect and returns 0.
int beginBatch(passparm& h) {
    passparm::Impl& d = *h.impl;
    if (!d.pager.isOpen()) return d.fail(kErrNotOpen, "not open");
    if (d.batch) return 0;
    try {
        d.pager.beginWrite();
    } catch (StoreError& e) {
        d.error = e.what();
        return e.code;
    }
    d.batch = true;
    return 0;
}

int addInBatch(passparm& h, const flddef* fields) {
    passparm::Impl& d = *h.impl;
    if (!d.batch) return d.fail(kErrArgument, "no batch open");
    return d.addRecord(fields);
}

int endBatch(passparm& h, bool keep) {
    passparm::Impl& d = *h.impl;
    if (!d.batch) return -1;
    // Cleared before the commit, so a commit that fails does not leave the handle inside a batch.
    d.batch = false;
    try {
        if (keep)
            d.pager.commit();
        else
            d.pager.rollback();
    } catch (StoreError& e) {
        d.error = e.what();
        return e.code;
    }
    return 0;
}

}  // namespace detail

}  // namespace isam
