// The field list and key list a caller describes its record and keys with.
#pragma once

#include <cstdint>

namespace isam {

// One field of the record image (list ended by fldtype 'E'). Types: 'S' zero-terminated string,
// 'B' bytes, 'H'/'I' 16-bit, 'L' 32-bit, 'F' single float, 'D' double, 'X' a key entry whose
// fldindex is the key number. keytype 'N' means "stored only when not empty"; dupflag 'U' on a
// key entry makes the key unique.
struct flddef {
    char fldtype = 'E';
    char keytype = 'N';
    char dupflag = 'N';
    uint16_t fldlen = 0;
    uint8_t fldindex = 0;
    unsigned char* fldptr = nullptr;
};

constexpr uint8_t kSegmentListEnd = 31;

// One segment of a key: keytype is the segment's key type (31 ends the list), fldoff the
// field's position in the field list.
struct KeySegment {
    uint8_t keytype = kSegmentListEnd;
    uint16_t fldoff = 0;
    uint8_t maxlen = 0;      // 0: the whole field
    uint8_t descending = 0;  // 0: ascending
    const void* reservedinfo = nullptr;
};

// One key of the file (list ended by keyn 0).
struct _NDXLIST {
    uint8_t keyn = 0;
    uint8_t keytype = 8;
    const KeySegment* segptr = nullptr;
};

}  // namespace isam
