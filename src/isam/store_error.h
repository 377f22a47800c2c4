// Failures inside the store. A change or read that meets one is abandoned as a whole and the
// public call returns the code; nothing escapes the store's interface.
#pragma once

#include <stdexcept>
#include <string>

namespace isam {

// Result codes of the store's calls. 0 and -1 are the normal outcomes the keyed layer tests for;
// 3 is "positioned on the last key less" of an equal-or-less search; the rest are failures.
enum StoreCode : int {
    kOk = 0,
    kNotFound = -1,
    kPositionedLess = 3,
    kErrIo = 10,
    kErrDamaged = 11,    // the file breaks its format: refused, nothing written
    kErrDuplicate = 12,  // a unique key already has this value
    kErrLocked = 13,     // the record is locked by another open of the file
    kErrNotLocked = 14,  // rewrite or delete without the record lock
    kErrTooBig = 15,     // the record does not fit in one entry
    kErrArgument = 16,   // bad key number, mode or field list
    kErrNotOpen = 17,
    kErrReadOnly = 18,
    kErrLayout = 19,     // the record's field-list signature differs from the list in use
    kErrInUse = 20,      // opened exclusively elsewhere, or no share number free
    kErrIrregular = 21,  // separators that no sound tree has
    kErrUnsupported = 22,
};

struct StoreError : std::runtime_error {
    StoreError(int c, const std::string& what) : std::runtime_error(what), code(c) {}
    int code;
};

// A lock-free read met a node it had not cached while another process had changed the file:
// the read starts again under the change lock.
struct ReadRestart {};

}  // namespace isam
