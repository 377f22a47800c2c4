// Key types of a keyed file: how a key value is measured and how two values are ordered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace isam {

enum KeyType : uint8_t {
  kKeyString = 0,        // zero-terminated, unsigned byte order
  kKeyStringNoCase = 1,  // zero-terminated, letter case ignored
  kKeyBytes = 2,         // length byte and bytes (also 16 … 20)
  kKeyShortA = 3,        // 16-bit signed
  kKeyShort = 4,         // 16-bit signed
  kKeyLong = 5,          // 32-bit signed
  kKeyFloat = 6,
  kKeyDouble = 7,
  kKeyCompound = 8,  // length byte, then segments
};

constexpr size_t kMaxCompoundLength = 242;  // segment bytes, not counting the length byte

// The type byte keeps flags above its low 5 bits.
inline uint8_t baseKeyType(uint8_t typeByte) { return typeByte & 0x1F; }
bool isValidKeyType(uint8_t typeByte);

struct SegmentOrder {
  uint8_t type = kKeyString;
  bool descending = false;
};

// Everything needed to order the values of one key number. A compound key's segments come from
// the key list the file is opened with; without them compound values order as plain bytes.
struct KeyOrder {
  uint8_t type = kKeyString;
  std::vector<SegmentOrder> segments;
};

// Bytes taken by a value of this type at p, or 0 when the value does not fit in avail bytes.
size_t keyValueLength(uint8_t typeByte, const uint8_t* p, size_t avail);

// <0, 0, >0 like memcmp. The values must be well formed (measured by keyValueLength).
int compareKeyValues(const KeyOrder& order, const uint8_t* a, size_t alen, const uint8_t* b,
                     size_t blen);

}  // namespace isam
