/*
 * Finds, walks, inserts and erases ordered entries in a tree of nodes that it reaches through the
 * pager by number. Searches descend by separators to a leaf and follow the leaf chain where
 * needed, while insert and erase also record the inner nodes passed in path_. A split or a merge
 * changes the parent, so insertIntoParent and rebalance pop that path and call themselves one
 * level up, as far as the root if need be. hroot and hlevels in the header change together
 * whenever the root is replaced.
 */
#include "isam/btree.h"

#include <cstring>

#include "isam/store_error.h"

namespace isam {

namespace {
// rebalance leaves a node alone until its entries use less than a quarter of the entry area.
constexpr uint32_t kMergeBelow = kEntryArea / 4;

// A walk along a level that passes more nodes than the file has is going round in a circle.
void stepAlongLevel(Pager& pager, int32_t& steps) {
    if (++steps > pager.header().hnext)
        throw StoreError(kErrDamaged, pager.path() + ": the links of a tree level form a loop");
}

// A step along the leaf chain: the next leaf must link back and begin after the last entry seen,
// so that a damaged link cannot send a walk over the same leaves again.
void checkLeafStep(Pager& pager, const Node& from, const Node& to, bool forward) {
    if (!to.isLeaf()) throw StoreError(kErrDamaged, pager.path() + ": leaf chain reaches an inner node");
    if ((forward ? to.revrse : to.forwrd) != int32_t(from.number))
        throw StoreError(kErrDamaged, pager.path() + ": leaf " + std::to_string(from.number) +
                                          " links to leaf " + std::to_string(to.number) +
                                          ", which does not link back");
    // An empty leaf has no entry to compare, so next to one only the links are checked.
    if (from.count() == 0 || to.count() == 0) return;
    const WordOrder& wo = pager.order();
    // a is the entry that must be lower whichever way the walk goes: the last of from going
    // forward, the last of to going backward. Equal entries are refused as well.
    EntryKey a = forward ? from.entryKey(from.count() - 1, wo) : to.entryKey(to.count() - 1, wo);
    EntryKey b = forward ? to.entryKey(0, wo) : from.entryKey(0, wo);
    if (compareEntries(pager.catalog(), a, b) >= 0)
        throw StoreError(kErrDamaged, pager.path() + ": leaf " + std::to_string(to.number) +
                                          " is out of order with leaf " + std::to_string(from.number));
}

// Works on copies with the status cleared, so entries that differ only in status count as the same
// one.
bool sameEntry(const KeyCatalog& cat, const EntryKey& a, const EntryKey& b) {
    EntryKey x = a, y = b;
    x.status = y.status = 0;
    return compareEntries(cat, x, y) == 0;
}
}  // namespace

int32_t Tree::childOf(Node& inner, int idx) {
    return idx < 0 ? inner.p0 : inner.child(size_t(idx));
}

// Takes, in each inner node, the child just left of the first separator not less than the target.
// With separators 10 and 20 and target 20, lowerBound gives 1, so idx is 0 and the child between
// them is entered. The path receives inner nodes only, root first; the leaf is the return value.
int32_t Tree::descend(const EntryKey& target, std::vector<Step>* path) {
    const KeyCatalog& cat = pager_.catalog();
    const WordOrder& wo = pager_.order();
    FileHeader& h = pager_.header();
    int32_t n = h.hroot;
    // The level must fall by one per step, so a child number that leads back to a node already
    // passed is caught by its level.
    int expected = h.hlevels - 1;
    if (path) path->clear();
    for (;;) {
        Node& node = pager_.node(n);
        if (node.level != expected)
            throw StoreError(kErrDamaged, pager_.path() + ": node " + std::to_string(n) + " has level " +
                                              std::to_string(node.level) + " where level " +
                                              std::to_string(expected) + " belongs");
        if (node.isLeaf()) return n;
        int idx = int(node.lowerBound(cat, wo, target)) - 1;
        if (path) path->push_back({n, idx});
        n = childOf(node, idx);
        --expected;
    }
}

Cursor Tree::seek(const EntryKey& target) {
    Cursor c;
    c.leaf = descend(target, nullptr);
    Node* leaf = &pager_.node(c.leaf);
    c.index = leaf->lowerBound(pager_.catalog(), pager_.order(), target);
    int32_t steps = 0;
    // A target above everything in this leaf has its successor in a later one. Empty leaves are
    // stepped over too, since index 0 is not below their count.
    while (c.index >= leaf->count()) {
        stepAlongLevel(pager_, steps);
        if (leaf->forwrd < 0) return Cursor{};
        Node* from = leaf;
        c.leaf = leaf->forwrd;
        leaf = &pager_.node(c.leaf);
        checkLeafStep(pager_, *from, *leaf, true);
        c.index = 0;
    }
    return c;
}

Cursor Tree::first() {
    EntryKey lowest;  // key number 0 sorts before every entry
    return seek(lowest);
}

// Follows the rightmost child at each level, or p0 where a node has no entries, then backs over
// empty leaves.
Cursor Tree::last() {
    FileHeader& h = pager_.header();
    int32_t n = h.hroot;
    int expected = h.hlevels - 1;
    for (;;) {
        Node& node = pager_.node(n);
        if (node.level != expected)
            throw StoreError(kErrDamaged, pager_.path() + ": node " + std::to_string(n) + " has level " +
                                              std::to_string(node.level) + " where level " +
                                              std::to_string(expected) + " belongs");
        if (node.isLeaf()) break;
        n = node.count() ? node.entry(node.count() - 1, pager_.order()).child : node.p0;
        --expected;
    }
    Node* leaf = &pager_.node(n);
    int32_t steps = 0;
    while (leaf->count() == 0) {
        stepAlongLevel(pager_, steps);
        if (leaf->revrse < 0) return Cursor{};
        n = leaf->revrse;
        leaf = &pager_.node(n);
    }
    return Cursor{n, leaf->count() - 1};
}

EntryView Tree::at(const Cursor& c) {
    return pager_.node(c.leaf).entry(c.index, pager_.order());
}

bool Tree::next(Cursor& c) {
    if (c.atEnd()) return false;
    Node* leaf = &pager_.node(c.leaf);
    ++c.index;
    int32_t steps = 0;
    while (c.index >= leaf->count()) {
        stepAlongLevel(pager_, steps);
        if (leaf->forwrd < 0) {
            c = Cursor{};
            return false;
        }
        Node* from = leaf;
        c.leaf = leaf->forwrd;
        leaf = &pager_.node(c.leaf);
        checkLeafStep(pager_, *from, *leaf, true);
        c.index = 0;
    }
    return true;
}

bool Tree::prev(Cursor& c) {
    if (c.atEnd()) return false;
    // The walk moves a copy, so the caller's cursor keeps its place if nothing comes before it or
    // a check throws.
    Cursor t = c;
    Node* leaf = &pager_.node(t.leaf);
    int32_t steps = 0;
    while (t.index == 0) {
        stepAlongLevel(pager_, steps);
        if (leaf->revrse < 0) return false;
        Node* from = leaf;
        t.leaf = leaf->revrse;
        leaf = &pager_.node(t.leaf);
        checkLeafStep(pager_, *from, *leaf, false);
        // One past the last entry, which the decrement below corrects; an empty leaf gives 0 and
        // the loop goes on.
        t.index = leaf->count();
    }
    --t.index;
    c = t;
    return true;
}

// Climbs to the deepest node on the path with a child further right, takes that child, then
// follows p0 down to a leaf. In a node with 3 entries, idx 1 moves on to 2, while idx 2 sends the
// climb higher. When no node has a child left, the path stays untouched.
bool Tree::nextLeafPath(std::vector<Step>& path, int32_t& leaf) {
    size_t depth = path.size();
    while (depth > 0) {
        Node& p = pager_.node(path[depth - 1].node);
        if (path[depth - 1].idx + 1 < int(p.count())) break;
        --depth;
    }
    if (depth == 0) return false;
    path.resize(depth);
    path.back().idx += 1;
    int32_t n = childOf(pager_.node(path.back().node), path.back().idx);
    for (;;) {
        Node& node = pager_.node(n);
        if (node.isLeaf()) break;
        path.push_back({n, -1});
        n = node.p0;
    }
    leaf = n;
    return true;
}

void Tree::insert(const EntryKey& key, const uint8_t* data, uint32_t datalen) {
    const KeyCatalog& cat = pager_.catalog();
    const WordOrder& wo = pager_.order();
    // The sum may reach 255, an entry of 256 bytes: keylen 100 with 149 data bytes passes, with
    // 150 it is refused as 257.
    if (key.keylen + datalen + 6 > 255)
        throw StoreError(kErrTooBig, pager_.path() + ": entry of " +
                                         std::to_string(key.keylen + datalen + 7) +
                                         " bytes does not fit (at most 256)");
    int32_t leafNo = descend(key, &path_);
    Node* leaf = &pager_.node(leafNo);
    size_t pos = leaf->lowerBound(cat, wo, key);
    if (pos < leaf->count() && sameEntry(cat, leaf->entryKey(pos, wo), key))
        throw StoreError(kErrDuplicate, pager_.path() + ": entry already present");
    if (pos == leaf->count() && leaf->forwrd >= 0) {
        // The separator above admits the key here; the next leaf must start at or after it.
        Node& nextLeaf = pager_.node(leaf->forwrd);
        if (nextLeaf.count() > 0) {
            int c = compareEntries(cat, nextLeaf.entryKey(0, wo), key);
            if (c < 0)
                throw StoreError(kErrIrregular, pager_.path() + ": separators out of order (run verify)");
            if (c == 0 || sameEntry(cat, nextLeaf.entryKey(0, wo), key))
                throw StoreError(kErrDuplicate, pager_.path() + ": entry already present");
        }
    }
    uint8_t bytes[kMaxEntryBytes];
    uint32_t size = encodeLeafEntry(bytes, wo, key, data, datalen);
    // The refusals above come before this first fetch for writing, so a refused entry changes no
    // node.
    leaf = &pager_.writable(leafNo);
    if (leaf->freeBytes() >= size) {
        leaf->insertAt(pos, bytes, size, cat);
        return;
    }
    // Split: the new node goes right of the old one.
    bool appendAtEnd = pos == leaf->count() && leaf->forwrd < 0;
    Node& right = pager_.allocate(0);
    // Choose the split index over the entries with the new one in place.
    size_t n = leaf->count() + 1;
    // Sizes by position in the sequence that includes the new entry: with pos 2, position 2 is the
    // new one and position 3 is stored entry 2.
    auto sizeAt = [&](size_t i) -> uint32_t {
        if (i == pos) return size;
        return leaf->entry(i < pos ? i : i - 1, wo).size;
    };
    uint32_t total = leaf->used() + size;
    size_t split;
    if (appendAtEnd) {
        // Only the new entry goes right, so entries arriving in ascending order leave full leaves
        // behind them.
        split = n - 1;
    } else {
        // Entries stay left while their sum is within half the total: five of 100 bytes give a
        // limit of 250, so split becomes 2. The bounds 1 and n - 1 keep at least one entry on each
        // side.
        uint32_t acc = 0;
        split = 0;
        while (split < n - 1 && acc + sizeAt(split) <= total / 2) acc += sizeAt(split++);
        if (split == 0) split = 1;
    }
    // split counts entries (new one included) that stay left.
    if (split <= pos) {
        leaf->moveTailTo(split, right, cat);
        right.insertAt(pos - split, bytes, size, cat);
    } else {
        // The new entry is one of those staying: with split 3 and pos 1, stored entries 0 and 1
        // remain and the new one goes between them.
        leaf->moveTailTo(split - 1, right, cat);
        leaf->insertAt(pos, bytes, size, cat);
    }
    // The right node must take over the old forward link before the left node's link is
    // overwritten.
    right.forwrd = leaf->forwrd;
    right.revrse = int32_t(leaf->number);
    if (leaf->forwrd >= 0) pager_.writable(leaf->forwrd).revrse = int32_t(right.number);
    leaf->forwrd = int32_t(right.number);
    // The separator is a routing copy of the left node's last entry.
    EntryKey last = leaf->entryKey(leaf->count() - 1, wo);
    uint8_t sep[kMaxEntryBytes];
    uint32_t sepSize = encodeInnerEntry(sep, wo, last, int32_t(right.number));
    insertIntoParent(path_, sep, sepSize, leafNo, 0);
}

// Places a separator, whose child number names the new right node, in the parent at the end of the
// path. A parent without room is split in turn and passes one entry up.
void Tree::insertIntoParent(std::vector<Step>& path, const uint8_t* sep, uint32_t sepSize, int32_t left,
                            int16_t childLevel) {
    const KeyCatalog& cat = pager_.catalog();
    const WordOrder& wo = pager_.order();
    FileHeader& h = pager_.header();
    // The split node was the root, so a new root takes it as p0 and the right node as the child of
    // its one entry.
    if (path.empty()) {
        Node& root = pager_.allocate(int16_t(childLevel + 1));
        root.p0 = left;
        root.insertAt(0, sep, sepSize, cat);
        h.hroot = int32_t(root.number);
        h.hlevels += 1;
        return;
    }
    Step step = path.back();
    path.pop_back();
    Node* parent = &pager_.writable(step.node);
    // The slot just after the entry whose child was split, or 0 when that child was p0 (idx -1).
    // The existing link still leads to the left half.
    size_t pos = size_t(step.idx + 1);
    if (parent->freeBytes() >= sepSize) {
        parent->insertAt(pos, sep, sepSize, cat);
        return;
    }
    // Inner split: one entry moves up, its child becoming the right node's p0.
    uint8_t copy[kMaxEntryBytes];
    std::memcpy(copy, sep, sepSize);
    bool appendAtEnd = pos == parent->count() && parent->forwrd < 0;
    Node& rightNode = pager_.allocate(parent->level);
    parent = &pager_.writable(step.node);
    parent->insertAt(pos, copy, sepSize, cat);  // over-full for a moment: divided below
    size_t n = parent->count();
    size_t mid;
    if (appendAtEnd && n >= 3) {
        // With n = 10, entries 0 to 7 stay, entry 8 moves up and entry 9 alone goes right.
        mid = n - 2;
    } else {
        // Picks an entry near the middle by bytes. mid ends between 1 and n - 2 when there are
        // three or more entries, so both nodes keep at least one.
        uint32_t acc = 0;
        mid = 0;
        while (mid < n - 2 && acc + parent->entry(mid, wo).size <= parent->used() / 2)
            acc += parent->entry(mid++, wo).size;
        if (mid == 0) mid = 1;
    }
    EntryView up = parent->entry(mid, wo);
    uint8_t upBytes[kMaxEntryBytes];
    std::memcpy(upBytes, up.bytes, up.size);
    uint32_t upSize = up.size;
    int32_t upChild = up.child;
    // The tail goes first, because erasing entry mid would shift the indexes after it.
    parent->moveTailTo(mid + 1, rightNode, cat);
    parent->eraseAt(mid);
    rightNode.p0 = upChild;
    rightNode.forwrd = parent->forwrd;
    rightNode.revrse = int32_t(parent->number);
    if (parent->forwrd >= 0) pager_.writable(parent->forwrd).revrse = int32_t(rightNode.number);
    parent->forwrd = int32_t(rightNode.number);
    // An inner entry ends in its 4-byte child number. The old child is already the right node's
    // p0, so the entry going up can point to the right node itself.
    wo.put32(upBytes + upSize - 4, rightNode.number);
    insertIntoParent(path, upBytes, upSize, int32_t(parent->number), parent->level);
}

void Tree::unlinkLevel(Node& gone) {
    if (gone.revrse >= 0) pager_.writable(gone.revrse).forwrd = gone.forwrd;
    if (gone.forwrd >= 0) pager_.writable(gone.forwrd).revrse = gone.revrse;
}

bool Tree::erase(const EntryKey& key) {
    const KeyCatalog& cat = pager_.catalog();
    const WordOrder& wo = pager_.order();
    int32_t leafNo = descend(key, &path_);
    Node* leaf = &pager_.node(leafNo);
    size_t pos = leaf->lowerBound(cat, wo, key);
    if (pos == leaf->count()) {
        // The entry may open the next leaf (separators that are the right node's first entry).
        int32_t nextNo;
        // Moving on also updates path_, so that rebalance finds the parent of the leaf the entry
        // is really in.
        if (!nextLeafPath(path_, nextNo)) return false;
        if (nextNo != leaf->forwrd)
            throw StoreError(kErrIrregular, pager_.path() + ": leaf chain and tree disagree (run verify)");
        leafNo = nextNo;
        leaf = &pager_.node(leafNo);
        pos = 0;
        if (leaf->count() == 0) return false;
    }
    if (!sameEntry(cat, leaf->entryKey(pos, wo), key)) return false;
    pager_.writable(leafNo).eraseAt(pos);
    rebalance(path_, leafNo);
    return true;
}

// Merges a node that has become small with a neighbour under the same parent, then turns to the
// parent, which has lost an entry. Nothing moves between neighbours that do not fit into one node,
// so a node may stay small.
void Tree::rebalance(std::vector<Step>& path, int32_t nodeNo) {
    const KeyCatalog& cat = pager_.catalog();
    const WordOrder& wo = pager_.order();
    FileHeader& h = pager_.header();
    Node* node = &pager_.node(nodeNo);
    if (path.empty()) {
        // The root: an inner root without entries hands over to its only child.
        if (!node->isLeaf() && node->count() == 0) {
            h.hroot = node->p0;
            // descend expects the root at level hlevels - 1, so the count must fall along with
            // hroot.
            h.hlevels -= 1;
            pager_.release(nodeNo);
        }
        return;
    }
    if (node->used() >= kMergeBelow) return;
    Step step = path.back();
    path.pop_back();
    Node* parent = &pager_.node(step.node);
    int leftIdx, rightIdx;  // the pair to merge: children leftIdx and rightIdx = leftIdx + 1
    // The right neighbour is preferred. With 3 entries in the parent, child 0 pairs with child 1,
    // but child 2 is the last and pairs with child 1 on its left.
    if (step.idx + 1 < int(parent->count())) {
        leftIdx = step.idx;
    } else if (step.idx >= 0) {
        leftIdx = step.idx - 1;
    } else {
        return;  // an only child
    }
    rightIdx = leftIdx + 1;
    int32_t leftNo = childOf(*parent, leftIdx), rightNo = childOf(*parent, rightIdx);
    Node& l = pager_.node(leftNo);
    Node& r = pager_.node(rightNo);
    EntryView sepView = parent->entry(size_t(rightIdx), wo);
    // Inner nodes need room for the separator too, because it comes down between their entries.
    uint32_t need = l.used() + r.used() + (l.isLeaf() ? 0 : sepView.size);
    if (need > kEntryArea) return;
    Node& lw = pager_.writable(leftNo);
    Node& rw = pager_.writable(rightNo);
    if (!lw.isLeaf()) {
        // The separator comes down as the routing entry for the right node's p0.
        uint8_t down[kMaxEntryBytes];
        std::memcpy(down, sepView.bytes, sepView.size);
        wo.put32(down + sepView.size - 4, uint32_t(rw.p0));
        // This must precede appendAllFrom: the separator sorts after the left node's entries and
        // before the right node's.
        lw.insertAt(lw.count(), down, sepView.size, cat);
    }
    lw.appendAllFrom(rw, cat);
    unlinkLevel(rw);
    // The left node keeps its place in the parent; only the entry leading to the right node goes.
    pager_.writable(step.node).eraseAt(size_t(rightIdx));
    pager_.release(rightNo);
    rebalance(path, step.node);
}

}  // namespace isam
