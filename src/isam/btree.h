// The one tree that holds every index of a file, over the pager.
//
// Inner entries are routing copies (key number, status, record value, key value) of leaf
// entries. A search descends to the child left of the first separator that is not less than the
// target and walks the leaf chain forward, so it relies on nothing but "every entry left of a
// separator is not greater than it"; the separators this tree writes are the last entry of the
// left node.
#pragma once

#include <cstdint>
#include <vector>

#include "isam/node.h"
#include "isam/pager.h"

namespace isam {

struct Cursor {
    int32_t leaf = -1;
    size_t index = 0;
    bool atEnd() const { return leaf < 0; }
};

class Tree {
  public:
    explicit Tree(Pager& pager) : pager_(pager) {}

    // The first entry not less than the target, or the end.
    Cursor seek(const EntryKey& target);
    EntryView at(const Cursor& c);
    bool next(Cursor& c);  // false at the end (c then at the end)
    bool prev(Cursor& c);  // false before the first (c unchanged)
    Cursor first();
    Cursor last();  // the end when the tree is empty

    // Inside a change. insert refuses an entry equal to one present (StoreError).
    void insert(const EntryKey& key, const uint8_t* data, uint32_t datalen);
    // Removes the entry equal to key (status ignored); false when there is none.
    bool erase(const EntryKey& key);

  private:
    struct Step {
        int32_t node;
        int idx;  // child taken: -1 for p0, i for the child right of entry i
    };
    int32_t descend(const EntryKey& target, std::vector<Step>* path);
    int32_t childOf(Node& inner, int idx);
    bool nextLeafPath(std::vector<Step>& path, int32_t& leaf);
    void insertIntoParent(std::vector<Step>& path, const uint8_t* sep, uint32_t sepSize, int32_t left,
                          int16_t childLevel);
    void rebalance(std::vector<Step>& path, int32_t nodeNumber);
    void unlinkLevel(Node& gone);

    Pager& pager_;
    std::vector<Step> path_;
};

}  // namespace isam
