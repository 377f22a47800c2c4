// The data record of a key-54 entry:
//
//   offset 0  16  field-list signature
//          2  16  checksum of the bytes from offset 4 on
//          4   8  identification byte
//          5      fields: 16-bit field-list position, then the value; ended by 16-bit -1
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "isam/byte_codec.h"
#include "isam/field_list.h"

namespace isam {

constexpr size_t kMaxDataRecord = 248;  // an entry's length byte leaves room for this much

// Entries before the 'E' entry; 0 when the list has none or is longer than 1000 entries.
size_t fieldCount(const flddef* list);
// An empty string, or what is wrong with the list (unknown type, a length too small for it).
std::string checkFieldList(const flddef* list);

uint16_t fieldListSignature(const flddef* list);
uint16_t recordChecksum(const uint8_t* record, size_t length);

// Writes the record image's fields; returns the length, or 0 when more than cap bytes are needed.
size_t encodeRecord(const flddef* list, const WordOrder& order, uint8_t* out, size_t cap);

// Checks signature, checksum and every field, then fills the image (every field first emptied).
// Returns an empty string, or what is wrong; on failure the image is not touched.
std::string decodeRecord(const flddef* list, const WordOrder& order, const uint8_t* in, size_t length);

// The same checks without a field list: the checksum and the position/value walk need the list,
// so only the checksum and the frame can be checked.
std::string checkRecordFrame(const WordOrder& order, const uint8_t* in, size_t length);

}  // namespace isam
