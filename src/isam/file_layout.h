// A file's record and keys described as values, and the same bound to a record image as the
// field list and key list the store's calls take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "isam/field_list.h"
#include "isam/node.h"

namespace isam {

struct FieldSpec {
    char fldtype = 'S';
    char keytype = 'N';
    char dupflag = 'N';
    uint16_t fldlen = 0;
    uint8_t fldindex = 0;
};

struct SegmentSpec {
    uint8_t keytype = 0;
    uint16_t fldoff = 0;
    uint8_t maxlen = 0;
    bool descending = false;
};

struct KeySpec {
    uint8_t keyn = 1;
    uint8_t keytype = 8;
    std::vector<SegmentSpec> segments;
};

struct FileLayout {
    std::vector<FieldSpec> fields;  // key entries ('X') included, as the field list has them
    std::vector<KeySpec> keys;
};

// The lists over an image of their own; the image holds the data fields one after another.
class BoundLayout {
  public:
    explicit BoundLayout(const FileLayout& layout);
    BoundLayout(const BoundLayout&) = delete;
    BoundLayout& operator=(const BoundLayout&) = delete;

    const flddef* fields() const { return fields_.data(); }
    const _NDXLIST* keys() const { return keys_.data(); }
    uint8_t* image() { return image_.data(); }
    size_t imageLength() const { return imageLength_; }
    uint8_t* field(size_t i) { return fields_[i].fldptr; }

  private:
    std::vector<uint8_t> image_;
    size_t imageLength_ = 0;
    std::vector<flddef> fields_;
    std::vector<std::vector<KeySegment>> segments_;
    std::vector<_NDXLIST> keys_;
};

// Orders of the layout's keys over the file's key types.
void applyLayout(const FileLayout& layout, KeyCatalog& catalog);

}  // namespace isam
