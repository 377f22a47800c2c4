// Field values in the variable pool: the scalar, or the current element of a vector.
//
// A field's storage starts at the low 16 bits of its lBufPtr. A vector (sRepFactor >= 2) holds a
// 4-byte header -- count of elements in use, index of the current element, little-endian ushorts --
// followed by sRepFactor elements of sLength bytes. Values are copied as raw bytes: a lookup and one
// copy, no conversion and no allocation.
//
// The loader has checked every field's storage against the pool, so the field record is trusted; the
// header is not (the task writes the pool), so an index past the capacity is refused like a missing
// element instead of reaching outside the field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "task/task_tables.h"

namespace task {

// 0 and the value copied into buffer (sLength bytes); 1 when the field is a vector without a current
// element (nothing copied); -1 for a field number outside the field table.
short VsHighGet(short field, void* buffer);
short VsHighPut(short field, const void* buffer);

// 0; copies length bytes from / to base + offset.
short VsLowGet(const void* base, std::size_t offset, std::size_t length, void* buffer);
short VsLowPut(void* base, std::size_t offset, std::size_t length, const void* buffer);

// 1 when the vector is empty, index lies past its capacity or the field is no vector; otherwise 0
// and element index copied.
// Like the system's own, it does not compare index with count: callers pass indices below count.
short VectGetValue(short field, std::uint16_t index, void* buffer);

// Index of the first of the count elements whose sLength bytes equal value; -1 if none.
short VectFindValue(short field, const void* value);

// The widest display of a field a window shows (the loader refuses wider): a field window's text
// holds this many characters.
inline constexpr std::size_t kLongestFieldDisplay = 256;

// Bytes of the stored form of a numeric, date or time type letter; 0 for any other letter.
std::size_t storedWidth(char cType);

// ---- Helpers for the vector commands and displays ----

inline bool isVector(const _FldStruct& fld) {
    return fld.sRepFactor >= 2;
}
// Pool offset of the field's storage (its vector header for a vector).
inline std::size_t fieldOffset(const _FldStruct& fld) {
    return static_cast<std::uint32_t>(fld.lBufPtr) & 0xFFFFu;
}
// Bytes the field occupies in the pool, vector header included.
inline std::size_t fieldExtent(const _FldStruct& fld) {
    return isVector(fld) ? 4 + std::size_t{fld.sRepFactor} * fld.sLength : fld.sLength;
}
// Pool offset of element index of a vector.
inline std::size_t vectorElementOffset(const _FldStruct& fld, std::size_t index) {
    return fieldOffset(fld) + 4 + index * fld.sLength;
}

// Header of vector field (no check that the field is a vector: the caller knows).
std::uint16_t vectorCount(short field);
std::uint16_t vectorCurrent(short field);
void setVectorCount(short field, std::uint16_t count);
void setVectorCurrent(short field, std::uint16_t current);

}  // namespace task
