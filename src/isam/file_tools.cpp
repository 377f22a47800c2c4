/*
 * Creates, verifies, measures and dumps keyed files, and loads records into them. Verifying,
 * measuring and dumping each open a FileReader, whose header, word order and catalog are usable
 * only after its open succeeds; creating writes two blocks directly, and loading goes through the
 * store's own open, add and close calls. Verifying follows the tree from the root level by level
 * and then the free list, with one array of node marks shared by both walks. Measuring and dumping
 * take nodes by number instead, so they also meet nodes that the tree does not reach.
 */
#include "isam/file_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_set>

#include "isam/byte_locks.h"
#include "isam/change_gate.h"
#include "isam/file_format.h"
#include "isam/key_builder.h"
#include "isam/keyed_file.h"
#include "isam/node.h"
#include "isam/pager.h"
#include "isam/record_codec.h"
#include "isam/store_error.h"

namespace isam {

namespace {

// A read-only view of a file for the tools: blocks read on demand, nothing ever written.
class FileReader {
  public:
    // The gate was made with this descriptor, so it must go first; left to member destruction, it
    // would outlive the close.
    ~FileReader() {
        gate_.reset();
        if (fd_ >= 0) ::close(fd_);
    }
    // Returns an empty string or the problem. The steps depend on their order: the lock and gate
    // come before the size and header are read, and the key types are copied only from a header
    // that decodeHeader accepted. After a failure the descriptor stays in fd_ for the destructor
    // to close.
    std::string open(const std::string& path, const FileLayout* layout) {
        path_ = path;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return path + ": cannot open: " + std::strerror(errno);
        waitLockBytes(fd_, kChangeLockByte, 1, LockMode::kShared);         // a stable picture
        gate_ = std::make_unique<GateVisitor>(journalPathFor(path), fd_);  // writers take the lock too
        struct stat st {};
        ::fstat(fd_, &st);  // measured once no change is in flight
        size_ = uint64_t(st.st_size);
        if (size_ < 2 * kBlockSize)
            return path + ": file has " + std::to_string(size_) + " bytes, less than a header and one node";
        if (!read(0, block0)) return path + ": cannot read the header";
        std::string err = decodeHeader(block0, header, order);
        if (!err.empty()) return path + ": " + err;
        for (int k = 0; k < kKeyNumberCount; ++k) catalog.order(uint8_t(k)).type = header.hindtyp[size_t(k)];
        // The layout adds only the segment orders of compound keys. The key types stay those of
        // the file, and verifyFile compares the two.
        if (layout) applyLayout(*layout, catalog);
        return {};
    }
    bool read(uint64_t at, uint8_t* block) const {
        // Reads whole blocks only, within the size measured at open. In a file of 2500 bytes node
        // 0 can be read (1024 + 1024 = 2048), but node 1 cannot, as it would end at 3072. A short
        // read counts as a failure.
        return at + kBlockSize <= size_ && ::pread(fd_, block, kBlockSize, off_t(at)) == ssize_t(kBlockSize);
    }
    // Parses node n; an empty string or the problem.
    std::string node(int32_t n, Node& out, uint8_t* raw) const {
        // The range test must come before the cast to unsigned, where -1 would turn into
        // 4294967295. On success raw still holds the whole block, which verifyFile uses to look at
        // the bytes after the entries.
        if (n < 0 || n >= header.hnext)
            return "node number " + std::to_string(n) + " points outside the file";
        if (!read(nodeOffset(uint32_t(n)), raw))
            return "node " + std::to_string(n) + " lies beyond the end of the file";
        out.number = uint32_t(n);
        return out.parse(raw, order, catalog);
    }
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<GateVisitor> gate_;
    uint64_t size_ = 0;
    uint8_t block0[kBlockSize]{};
    FileHeader header;
    WordOrder order;
    KeyCatalog catalog;
};

std::string hex(const uint8_t* p, size_t n) {
    std::ostringstream s;
    // The width applies to one output only, so it is set again for each byte; the int cast makes
    // the stream print a number instead of a character.
    for (size_t i = 0; i < n; ++i) s << std::hex << std::setw(2) << std::setfill('0') << int(p[i]);
    return s.str();
}

std::string printable(const uint8_t* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // The backslash is escaped too, so a backslash in the output can only start an escape: a\b
        // comes out as a\x5Cb.
        if (p[i] >= 32 && p[i] < 127 && p[i] != '\\') {
            s += char(p[i]);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", p[i]);
            s += b;
        }
    }
    return s;
}

std::string entryText(const EntryView& v) {
    std::ostringstream s;
    s << "key " << int(v.key.keyn) << " status " << int(v.key.status) << " rec " << v.key.rec << " value \""
      << printable(v.key.key, v.key.keylen) << "\"";
    return s.str();
}

// Makes an owned copy of an entry key, which itself only points at its value, so that it can
// outlive the node it was read from. Byte 0 is unused, byte 1 is the key number, byte 2 the
// status, bytes 3 to 6 the record number, and the value starts at byte 7. The result has at least
// 7 bytes even for an empty value, which lets an empty vector mean that there is no entry.
std::vector<uint8_t> entryBytes(const EntryKey& k) {
    std::vector<uint8_t> b(7 + k.keylen);
    b[1] = k.keyn;
    b[2] = k.status;
    WordOrder{}.put32(&b[3], uint32_t(k.rec));
    std::memcpy(&b[7], k.key, k.keylen);
    return b;
}

// Reverses entryBytes. The result points into b, so b must outlive it and must not be empty;
// callers test for that first.
EntryKey keyOfBytes(const std::vector<uint8_t>& b) {
    return {b[1], b[2], int32_t(getLe32(&b[3])), b.data() + 7, uint32_t(b.size() - 7)};
}

// Whether two entries are in order (a before b, or equal when allowed). Without a layout the
// segments of a compound key are unknown: entries of one such key are taken as in order.
bool inOrder(const KeyCatalog& cat, const EntryKey& a, const EntryKey& b, bool equalAllowed) {
    if (a.keyn == b.keyn && baseKeyType(cat.type(a.keyn)) == kKeyCompound &&
        cat.order(a.keyn).segments.empty())
        return true;
    int c = compareEntries(cat, a, b);
    return equalAllowed ? c <= 0 : c < 0;
}

// Packs key number, value and record number into one string for set lookup. One byte in front and
// four at the end have fixed places, so entries with values of different lengths cannot be
// confused. The record number is in the machine's own byte order, which is enough because both
// sides of the comparison are built here.
std::string indexKey(uint8_t keyn, const uint8_t* key, uint32_t len, int32_t rec) {
    std::string s(1, char(keyn));
    s.append(reinterpret_cast<const char*>(key), len);
    s.append(reinterpret_cast<const char*>(&rec), sizeof rec);
    return s;
}

}  // namespace

// Returns 0, or an error code with the reason in error. The layout is checked completely before
// the file is made, so a refused layout leaves nothing on disk.
int createFile(const std::string& path, const FileLayout& layout, std::string& error) {
    FileHeader h = freshHeader();
    for (const KeySpec& k : layout.keys) {
        // Only key numbers 1 to 50 can be given by a layout; the numbers for data, freed records
        // and locks lie above them.
        if (k.keyn < kFirstUserKey || k.keyn > kLastUserKey || !isValidKeyType(k.keytype)) {
            error = path + ": key " + std::to_string(k.keyn) + " of type " + std::to_string(k.keytype) +
                    " cannot be made";
            return kErrArgument;
        }
        h.hindtyp[k.keyn] = k.keytype;
    }
    BoundLayout bound(layout);
    std::string err = checkFieldList(bound.fields());
    if (!err.empty()) {
        error = path + ": " + err;
        return kErrArgument;
    }
    // Block 0 takes the header and block 1 an empty leaf as node 0. This matches the defaults of
    // FileHeader: root 0, one level, next node 1.
    uint8_t blocks[2 * kBlockSize]{};
    WordOrder order;
    encodeHeader(h, order, blocks);
    Node leaf;
    leaf.reset(0);
    leaf.encode(order, blocks + kBlockSize);
    // O_EXCL makes the call fail when the path exists, so an existing file is not overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = path + ": cannot create: " + std::strerror(errno);
        return kErrIo;
    }
    bool ok = ::write(fd, blocks, sizeof blocks) == ssize_t(sizeof blocks);
    // The close stands before the && so that it runs even after a failed write. A failure of
    // either one removes the new file.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = path + ": cannot write: " + std::strerror(errno);
        ::unlink(path.c_str());
        return kErrIo;
    }
    return 0;
}

// Collects broken rules as problems and lesser findings as notes, and carries on past most of
// them. It returns early only when the file cannot be opened, is shorter than its node count
// requires, or the layout's field list is refused.
VerifyReport verifyFile(const std::string& path, const FileLayout* layout) {
    VerifyReport rep;
    FileReader f;
    std::string err = f.open(path, layout);
    if (!err.empty()) {
        rep.problems.push_back(err);
        return rep;
    }
    const FileHeader& h = f.header;
    auto problem = [&](const std::string& s) {
        // Caps the list at 200 so that a badly damaged file does not produce an endless report;
        // further problems are dropped.
        if (rep.problems.size() < 200) rep.problems.push_back(s);
    };
    if (f.order.get16(f.block0 + kMarkerOffset) == kWriteMarker)
        problem("a change was interrupted: the next read-write open undoes it from the journal");
    // The offset of node hnext is the first byte after the last node: 3 nodes need 1024 + 3 × 1024
    // = 4096 bytes.
    if (f.size_ < nodeOffset(uint32_t(h.hnext))) {
        problem("file is shorter than its " + std::to_string(h.hnext) + " nodes");
        return rep;  // the header's numbers cannot be trusted to walk the file
    }
    if (f.size_ % kBlockSize) rep.notes.push_back("file length is not a multiple of 1024");
    if (f.block0[249] != 0) problem("header byte 249 is not zero");
    if (!layout)
        for (int k = kFirstUserKey; k <= kLastUserKey; ++k)
            if (baseKeyType(h.hindtyp[size_t(k)]) == kKeyCompound) {
                rep.notes.push_back("no layout given: order of compound keys and record fields not checked");
                break;
            }

    // One mark per node: 0 not met, 1 in the tree, 2 in the free list.
    std::vector<char> seen(size_t(std::max(h.hnext, 1)), 0);
    // Walk level by level; each node carries the separators that bound it.
    struct Item {
        int32_t node;
        std::vector<uint8_t> lower, upper;  // entry bytes; empty: unbounded
    };
    std::vector<Item> level{{h.hroot, {}, {}}};
    // Levels count down to the leaves at 0, so a tree of 3 levels has its root at level 2.
    int expect = h.hlevels - 1;
    // The record bytes are copied here because they are decoded only after the walk, when the
    // nodes they came from are gone.
    std::map<int32_t, std::vector<uint8_t>> dataRecords;
    std::unordered_set<std::string> indexEntries;
    std::set<int32_t> freed;
    size_t locks = 0;
    std::vector<size_t> perKey(kKeyNumberCount, 0);
    const KeyCatalog& cat = f.catalog;
    uint8_t raw[kBlockSize];
    std::vector<uint8_t> prevEntry;  // the last leaf entry in order
    // Cleared when part of the tree could not be followed. Nodes below that part would look lost,
    // so the note about lost nodes is then left out.
    bool structureOk = true;
    // Counting expect down bounds the walk even when child links are wrong. Nodes still waiting
    // when it falls below 0 are reported after the loop.
    while (!level.empty() && expect >= 0) {
        std::vector<Item> below;
        int32_t prevNode = -1;
        for (size_t i = 0; i < level.size(); ++i) {
            Item& it = level[i];
            Node n;
            std::string e = f.node(it.node, n, raw);
            std::string at = "node " + std::to_string(it.node) + ": ";
            if (!e.empty()) {
                problem(e);
                structureOk = false;
                continue;
            }
            // A second visit is reported and skipped, so a loop in the links cannot repeat a
            // subtree or take its entries twice.
            if (seen[size_t(it.node)]) {
                problem(at + "reached twice in the tree");
                structureOk = false;
                continue;
            }
            seen[size_t(it.node)] = 1;
            ++rep.treeNodes;
            if (n.level != expect)
                problem(at + "level " + std::to_string(n.level) + " where " + std::to_string(expect) +
                        " belongs");
            // The links must chain the whole level from left to right, across parents as well. For
            // a level of nodes 4, 7 and 9, node 7 must name 4 as previous and 9 as next; the two
            // outer ends hold -1.
            if (n.revrse != prevNode)
                problem(at + "previous-node link " + std::to_string(n.revrse) + ", expected " +
                        std::to_string(prevNode));
            int32_t nextNode = i + 1 < level.size() ? level[i + 1].node : -1;
            if (n.forwrd != nextNode)
                problem(at + "next-node link " + std::to_string(n.forwrd) + ", expected " +
                        std::to_string(nextNode));
            prevNode = it.node;
            for (uint32_t b = kNodeHeaderLength + n.used(); b < kBlockSize; ++b)
                if (raw[b]) {
                    problem(at + "bytes after the entries are not zero");
                    break;
                }
            if (n.isLeaf() && n.p0 != 0) rep.notes.push_back(at + "leaf with p0 " + std::to_string(n.p0));
            // Neighbours within a node must differ, while an entry may equal a separator, because
            // a separator is a copy of a leaf entry's key.
            for (size_t j = 0; j < n.count(); ++j) {
                EntryView v = n.entry(j, f.order);
                if (j > 0 && !inOrder(cat, n.entryKey(j - 1, f.order), v.key, false))
                    problem(at + "entry " + std::to_string(j) + " is not after the one before it");
                if (!it.lower.empty() && !inOrder(cat, keyOfBytes(it.lower), v.key, true))
                    problem(at + "entry " + std::to_string(j) + " is below the separator on its left");
                if (!it.upper.empty() && !inOrder(cat, v.key, keyOfBytes(it.upper), true))
                    problem(at + "entry " + std::to_string(j) + " is above the separator on its right");
            }
            if (!n.isLeaf()) {
                // A node with n entries has n + 1 children, each bounded by the entries around it.
                // With entries A and B, p0 lies between the node's own lower bound and A, the
                // child of A between A and B, and the child of B between B and the node's own
                // upper bound.
                for (size_t j = 0; j <= n.count(); ++j) {
                    Item child;
                    child.node = j == 0 ? n.p0 : n.entry(j - 1, f.order).child;
                    child.lower = j == 0 ? it.lower : entryBytes(n.entryKey(j - 1, f.order));
                    child.upper = j == n.count() ? it.upper : entryBytes(n.entryKey(j, f.order));
                    // Checked while the parent is at hand, so that the message can name it; a bad
                    // number is not queued.
                    if (child.node < 0 || child.node >= h.hnext) {
                        problem(at + "child " + std::to_string(child.node) + " outside the file");
                        structureOk = false;
                        continue;
                    }
                    below.push_back(std::move(child));
                }
                continue;
            }
            // Only leaves get this far, since the entries of inner nodes merely route.
            for (size_t j = 0; j < n.count(); ++j) {
                EntryView v = n.entry(j, f.order);
                std::vector<uint8_t> cur = entryBytes(v.key);
                // prevEntry is kept from one leaf to the next, so this also compares the first
                // entry of a leaf with the last one of the leaf before it.
                if (!prevEntry.empty() && !inOrder(cat, keyOfBytes(prevEntry), v.key, false))
                    problem(at + "entry " + std::to_string(j) + " is out of order with the previous leaf");
                prevEntry = cur;
                uint8_t k = v.key.keyn;
                ++perKey[k];
                std::string what = at + "entry " + std::to_string(j) + " (" + entryText(v) + "): ";
                if (k == kKeyData) {
                    if (v.key.rec < 1 || v.key.rec >= h.hnxtdrec)
                        problem(what + "record number outside 1 … next record number");
                    std::string fe = checkRecordFrame(f.order, v.data, v.datalen);
                    if (!fe.empty()) problem(what + fe);
                    dataRecords[v.key.rec].assign(v.data, v.data + v.datalen);
                } else if (k == kKeyFreeNumbers) {
                    if (v.datalen) problem(what + "freed record number carries data");
                    freed.insert(v.key.rec);
                } else if (k == kKeyLocks) {
                    ++locks;
                    // The owner is read only once its length is known to be 2.
                    if (v.datalen != 2)
                        problem(what + "lock owner is not 2 bytes");
                    else if (f.order.get16(v.data) >= kShareByteCount)
                        problem(what + "lock owner outside share numbers 0 … 127");
                    // The second byte of a lock's value is taken as a user key number, 1 to 50;
                    // shorter values have no such byte to check.
                    if (v.key.keylen >= 2 && (v.key.key[1] == 0 || v.key.key[1] > kLastUserKey))
                        problem(what + "lock names key " + std::to_string(v.key.key[1]));
                } else if (k <= kLastUserKey) {
                    if (v.datalen) problem(what + "index entry carries data");
                    // Kept so that the entries can be matched against the records after the walk.
                    indexEntries.insert(indexKey(k, v.key.key, v.key.keylen, v.key.rec));
                    if (layout) {
                        bool known = false;
                        for (const KeySpec& ks : layout->keys) known = known || ks.keyn == k;
                        if (!known) problem(what + "key number not in the layout");
                    }
                } else {
                    // Key numbers such as 51, 52 and 56 end up here, as they have no branch above.
                    rep.notes.push_back(what + "entry of reserved key number " + std::to_string(k));
                }
            }
        }
        level = std::move(below);
        --expect;
    }
    if (!level.empty()) problem("the tree is deeper than its " + std::to_string(h.hlevels) + " levels");

    // Free-node list.
    for (int32_t n = h.hfreenodes, steps = 0; n != -1; ++steps) {
        if (n < 0 || n >= h.hnext) {
            problem("free-node list reaches node " + std::to_string(n) + ", outside the file");
            break;
        }
        // Every step marks a new node or stops, so the walk ends even if the list runs in a
        // circle.
        if (seen[size_t(n)]) {
            problem("free-node list reaches node " + std::to_string(n) +
                    (seen[size_t(n)] == 2 ? " twice" : ", which is in the tree"));
            break;
        }
        seen[size_t(n)] = 2;
        ++rep.freeNodes;
        if (!f.read(nodeOffset(uint32_t(n)), raw)) {
            problem("free node " + std::to_string(n) + " lies beyond the end of the file");
            break;
        }
        if (f.order.gets16(raw + 12) != -1 || f.order.gets32(raw + 0) != -1 || f.order.gets32(raw + 8) != -1)
            problem("free node " + std::to_string(n) +
                    " is not marked free (level, p0 and previous link -1)");
        // In a free node the next-node link at byte 4 leads to the next free node, and -1 ends the
        // list.
        n = f.order.gets32(raw + 4);
    }
    size_t lost = 0;
    for (int32_t n = 0; n < h.hnext; ++n) lost += seen[size_t(n)] == 0;
    if (lost && structureOk)
        rep.notes.push_back(std::to_string(lost) + " nodes are neither in the tree nor free");

    rep.records = dataRecords.size();
    for (int32_t r : freed)
        if (dataRecords.count(r)) problem("record number " + std::to_string(r) + " is both in use and freed");
    // A negative count is taken as 0, because the cast to size_t would turn it into a huge number.
    // A wrong count is only a note, here and for the freed numbers below.
    if (size_t(std::max(h.hreccnt, 0)) != dataRecords.size())
        rep.notes.push_back("header counts " + std::to_string(h.hreccnt) + " records, the file holds " +
                            std::to_string(dataRecords.size()));
    if (size_t(std::max(h.hdelcnt, 0)) != freed.size())
        rep.notes.push_back("header counts " + std::to_string(h.hdelcnt) + " deleted records, " +
                            std::to_string(freed.size()) + " numbers are free");

    if (layout) {
        // The range test guards the index into hindtyp, both in the comparison and in the message.
        for (const KeySpec& ks : layout->keys)
            if (ks.keyn >= kKeyNumberCount || baseKeyType(h.hindtyp[ks.keyn]) != baseKeyType(ks.keytype))
                problem("layout: key " + std::to_string(ks.keyn) + " is of type " +
                        std::to_string(ks.keytype) +
                        (ks.keyn < kKeyNumberCount ? ", the file says " + std::to_string(h.hindtyp[ks.keyn])
                                                   : std::string()));
        // Its image is the one buffer that each record in turn is decoded into.
        BoundLayout bound(*layout);
        std::string le = checkFieldList(bound.fields());
        if (!le.empty()) {
            problem("layout: " + le);
            return rep;
        }
        // Every record decodes and has each key's entry; every index entry belongs to a record.
        size_t matched = 0;
        // An X field names its key number in fldindex, and dupflag U makes that key unique. A key
        // without such a field reads as false and is not tested for repeated values.
        std::map<uint8_t, bool> unique;
        for (const FieldSpec& fs : layout->fields)
            if (fs.fldtype == 'X') unique[fs.fldindex] = fs.dupflag == 'U';
        std::map<uint8_t, std::set<std::string>> uniqueValues;
        for (auto& [rec, data] : dataRecords) {
            // Decoding fills the image from which buildKeyValue then takes the key values, so it
            // must come first for each record. A record that does not decode is skipped, since no
            // key can be built from it.
            std::string e = decodeRecord(bound.fields(), f.order, data.data(), data.size());
            if (!e.empty()) {
                problem("record " + std::to_string(rec) + ": " + e);
                continue;
            }
            for (const KeySpec& ks : layout->keys) {
                uint8_t key[256];
                // The segment count is passed along, so this list needs no end entry, unlike the
                // one in BoundLayout.
                std::vector<KeySegment> segs;
                for (const SegmentSpec& sp : ks.segments)
                    segs.push_back({sp.keytype, sp.fldoff, sp.maxlen, uint8_t(sp.descending), nullptr});
                std::string ke;
                uint32_t len = buildKeyValue(ks.keytype, segs.data(), segs.size(), bound.fields(), key, ke);
                // Length 0 means that the key could not be built; ke then holds the reason.
                if (len == 0) {
                    problem("layout: key " + std::to_string(ks.keyn) + ": " + ke);
                    continue;
                }
                // Key number, value and record number must all agree, so an entry with the right
                // value but another record does not match.
                std::string ik = indexKey(ks.keyn, key, len, rec);
                if (indexEntries.count(ik))
                    ++matched;
                else
                    problem("record " + std::to_string(rec) + " has no entry in key " +
                            std::to_string(ks.keyn));
                if (unique[ks.keyn]) {
                    std::string v(reinterpret_cast<const char*>(key), len);
                    if (!uniqueValues[ks.keyn].insert(v).second)
                        problem("unique key " + std::to_string(ks.keyn) + " has a value twice (record " +
                                std::to_string(rec) + ")");
                }
            }
        }
        // Compares from the other side: with 100 index entries and 98 matches, 2 are left over.
        // Entries of records that did not decode are among the leftovers, as no key was built for
        // them.
        if (matched < indexEntries.size())
            problem(std::to_string(indexEntries.size() - matched) + " index entries belong to no record");
    }
    return rep;
}

// Counts over all node numbers without following the tree. The first unreadable block or
// unparsable leaf ends the count with kErrDamaged; st is reset only after the file has opened.
int statFile(const std::string& path, FileStats& st, std::string& error) {
    FileReader f;
    error = f.open(path, nullptr);
    if (!error.empty()) return kErrDamaged;
    st = FileStats{};
    st.updateCount = f.header.updatnum;
    st.levels = f.header.hlevels;
    st.nodes = f.header.hnext;
    uint8_t raw[kBlockSize];
    size_t used = 0;
    for (int32_t n = 0; n < f.header.hnext; ++n) {
        if (!f.read(nodeOffset(uint32_t(n)), raw)) {
            error = path + ": node " + std::to_string(n) + " lies beyond the end of the file";
            return kErrDamaged;
        }
        // The level is read from the raw block, so free nodes (-1) and inner nodes are sorted out
        // without parsing them.
        int16_t lvl = f.order.gets16(raw + 12);
        if (lvl == -1) {
            ++st.freeNodes;
            continue;
        }
        if (lvl != 0) continue;
        Node node;
        node.number = uint32_t(n);
        std::string e = node.parse(raw, f.order, f.catalog);
        if (!e.empty()) {
            error = path + ": " + e;
            return kErrDamaged;
        }
        ++st.leafNodes;
        used += node.used();
        // Counting leaves only keeps the routing copies in inner nodes out of the totals.
        for (size_t j = 0; j < node.count(); ++j) ++st.entriesPerKey[node.entry(j, f.order).key.keyn];
    }
    st.records = st.entriesPerKey[kKeyData];
    st.freedNumbers = st.entriesPerKey[kKeyFreeNumbers];
    st.locks = st.entriesPerKey[kKeyLocks];
    // The share of entry space in use over all leaves: one full leaf and one half full give 0.75.
    // Without leaves the result is 0, which avoids dividing by zero.
    st.leafFill = st.leafNodes ? double(used) / double(st.leafNodes * kEntryArea) : 0;
    return 0;
}

// A node that does not parse is printed as its problem and the dump goes on, whereas a block that
// cannot be read ends it with kErrDamaged. The layout may be null; data records then show only
// their length.
int dumpFile(const std::string& path, const FileLayout* layout, std::ostream& out, std::string& error) {
    FileReader f;
    error = f.open(path, layout);
    if (!error.empty()) return kErrDamaged;
    const FileHeader& h = f.header;
    out << "header: update " << h.updatnum << " word order " << (f.order.bigEndian ? "big" : "little")
        << " root " << h.hroot << " levels " << h.hlevels << " next node " << h.hnext << " next record "
        << h.hnxtdrec << " free list " << h.hfreenodes << " deleted " << h.hdelcnt << " records " << h.hreccnt
        << " marker " << f.order.get16(f.block0 + kMarkerOffset) << "\n";
    out << "key types:";
    for (int k = 1; k < kKeyNumberCount; ++k)
        if (h.hindtyp[size_t(k)]) out << " " << k << "=" << int(h.hindtyp[size_t(k)]);
    out << "\n";
    std::unique_ptr<BoundLayout> bound;
    if (layout) bound = std::make_unique<BoundLayout>(*layout);
    uint8_t raw[kBlockSize];
    for (int32_t n = 0; n < h.hnext; ++n) {
        if (!f.read(nodeOffset(uint32_t(n)), raw)) {
            error = path + ": node " + std::to_string(n) + " lies beyond the end of the file";
            return kErrDamaged;
        }
        // A free node is not parsed; just its link to the next free node is shown.
        if (f.order.gets16(raw + 12) == -1) {
            out << "node " << n << ": free, next " << f.order.gets32(raw + 4) << "\n";
            continue;
        }
        Node node;
        node.number = uint32_t(n);
        std::string e = node.parse(raw, f.order, f.catalog);
        if (!e.empty()) {
            out << e << "\n";
            continue;
        }
        out << "node " << n << ": level " << node.level << " count " << node.count() << " free "
            << node.freeBytes() << " p0 " << node.p0 << " next " << node.forwrd << " previous " << node.revrse
            << "\n";
        for (size_t j = 0; j < node.count(); ++j) {
            EntryView v = node.entry(j, f.order);
            if (!node.isLeaf()) {
                // A routing copy of a leaf entry's key: it carries no record.
                out << "  route " << entryText(v) << " child " << v.child << "\n";
                continue;
            }
            out << "  " << entryText(v);
            if (v.datalen) out << " data " << v.datalen << " bytes";
            if (v.key.keyn == kKeyData && bound) {
                // Decodes into the shared image, so the fields must be printed before the next
                // record overwrites them.
                std::string de = decodeRecord(bound->fields(), f.order, v.data, v.datalen);
                if (!de.empty()) {
                    out << " (" << de << ")";
                } else {
                    out << " {";
                    const flddef* fl = bound->fields();
                    for (size_t i = 0; fl[i].fldtype != 'E'; ++i) {
                        if (fl[i].fldtype == 'X') continue;
                        // The number is the position in the whole field list, key entries
                        // included, so it can skip: the types S, X, S print as 0 and 2.
                        out << (i ? " " : "") << i << ":";
                        if (fl[i].fldtype == 'S')
                            out << "\""
                                << printable(
                                       fl[i].fldptr,
                                       strnlen(reinterpret_cast<const char*>(fl[i].fldptr), fl[i].fldlen))
                                << "\"";
                        else
                            out << hex(fl[i].fldptr, fl[i].fldlen);
                    }
                    out << "}";
                }
            } else if (v.datalen && v.key.keyn != kKeyData) {
                // Data of other entries, such as a lock's owner, is shown as hex in the order the
                // bytes have in the file.
                out << " " << hex(v.data, v.datalen);
            }
            out << "\n";
        }
    }
    return 0;
}

// Reads raw record images laid end to end, each as long as the layout's data fields together, with
// no separators. Returns 0 or an error code, and count tells how many records were added.
int loadRecords(const std::string& path, const FileLayout& layout, std::istream& images, size_t& count,
                std::string& error) {
    count = 0;
    BoundLayout bound(layout);
    passparm h;
    int r = dbopen(h, path.c_str(), nullptr, 0, kFileModeShared, kAccessReadWrite, bound.keys());
    if (r) {
        error = h.lastError();
        return r;
    }
    size_t len = bound.imageLength();
    bool shortRead = false;
    // The callback fills the image that bound.fields() points into, so each call replaces the
    // record before it. Returning false ends the input.
    r = daddMany(
        h, bound.fields(),
        [&] {
            images.read(reinterpret_cast<char*>(bound.image()), std::streamsize(len));
            if (images.gcount() == 0) return false;
            // An empty read is the normal end, a partial one is not. With images of 100 bytes, an
            // input of 250 gives two records and then 50 bytes that set shortRead.
            if (size_t(images.gcount()) != len) {
                shortRead = true;
                return false;
            }
            return true;
        },
        1000, count);
    if (r) error = h.lastError() + " (after " + std::to_string(count) + " records)";
    // The file is closed whatever happened before, and the message of a failed add is taken ahead
    // of that.
    int c = cidclose(h);
    if (!r && shortRead) {
        error = path + ": the input ends inside a record (after " + std::to_string(count) + " records)";
        return kErrArgument;
    }
    // A failed add takes precedence over a failed close.
    return r ? r : c;
}

}  // namespace isam
