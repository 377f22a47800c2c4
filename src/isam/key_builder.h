// Builds a key's value from the fields of a record image, segment by segment.
#pragma once

#include <cstdint>
#include <string>

#include "isam/field_list.h"

namespace isam {

constexpr uint32_t kKeyBufferLength = 242;  // the callers' key buffer holds a whole compound key

// keytype is the key's type (8: compound, each segment by its own type; otherwise the first
// segment alone, by the key's type). out needs 256 bytes. Returns the value's length, or 0 with
// error set when a segment names no data field.
uint32_t buildKeyValue(uint8_t keytype, const KeySegment* segments, size_t segmentCount, const flddef* fields,
                       uint8_t* out, std::string& error);

}  // namespace isam
