/*
 * Reads and writes field values as raw bytes in the variable pool. A field number is resolved to
 * its record and then to a pool offset: the storage itself for a scalar, or the element that the
 * vector's header marks as current. The value calls that take a field number check it and report
 * failure by return code, while the header accessors near the end index the field table directly
 * and rely on the caller.
 */
#include "task/field_storage.h"

#include <cstring>

namespace task {
namespace {

const _FldStruct* fieldRecord(short field) {
    if (field < 0 || field >= tableCount(SLOT_FIELDS) || pFldStruct == nullptr) return nullptr;
    return &pFldStruct[field];
}

// Low byte first, whatever the machine's own order: bytes 44 and 1 read as 44 + 256 = 300.
std::uint16_t readU16(std::size_t offset) {
    return static_cast<std::uint16_t>(pVarPool[offset] | (pVarPool[offset + 1] << 8));
}

void writeU16(std::size_t offset, std::uint16_t value) {
    pVarPool[offset] = static_cast<unsigned char>(value & 0xFF);
    pVarPool[offset + 1] = static_cast<unsigned char>(value >> 8);
}

// Pool offset of the value VsHighGet/VsHighPut address, or SIZE_MAX when a vector has no current
// element.
constexpr std::size_t kNoElement = static_cast<std::size_t>(-1);

std::size_t currentValueOffset(const _FldStruct& fld) {
    if (!isVector(fld)) return fieldOffset(fld);
    const std::size_t base = fieldOffset(fld);
    const std::uint16_t count = readU16(base);
    const std::uint16_t current = readU16(base + 2);
    // The capacity test matters when the header's count is itself too large: with count 9, current
    // 7 and sRepFactor 5, only it stops an offset past the field.
    if (count == 0 || current >= count || current >= fld.sRepFactor) return kNoElement;
    return vectorElementOffset(fld, current);
}

}  // namespace

short VsHighGet(short field, void* buffer) {
    const _FldStruct* fld = fieldRecord(field);
    if (fld == nullptr) return -1;
    const std::size_t offset = currentValueOffset(*fld);
    if (offset == kNoElement) return 1;
    std::memcpy(buffer, pVarPool + offset, fld->sLength);
    return 0;
}

// Overwrites an existing element and does not append: current equal to count returns 1, so the
// count has to be raised before a new last element is written.
short VsHighPut(short field, const void* buffer) {
    const _FldStruct* fld = fieldRecord(field);
    if (fld == nullptr) return -1;
    const std::size_t offset = currentValueOffset(*fld);
    if (offset == kNoElement) return 1;
    std::memcpy(pVarPool + offset, buffer, fld->sLength);
    return 0;
}

// No range is checked; both blocks must hold length bytes and must not overlap, as memcpy
// requires.
short VsLowGet(const void* base, std::size_t offset, std::size_t length, void* buffer) {
    std::memcpy(buffer, static_cast<const unsigned char*>(base) + offset, length);
    return 0;
}

short VsLowPut(void* base, std::size_t offset, std::size_t length, const void* buffer) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, buffer, length);
    return 0;
}

short VectGetValue(short field, std::uint16_t index, void* buffer) {
    const _FldStruct* fld = fieldRecord(field);
    if (fld == nullptr) return -1;
    if (!isVector(*fld) || readU16(fieldOffset(*fld)) == 0 || index >= fld->sRepFactor) return 1;
    std::memcpy(buffer, pVarPool + vectorElementOffset(*fld, index), fld->sLength);
    return 0;
}

// Compares bytes, so value must be in the stored form and sLength bytes long. The count is cut to
// the capacity to keep the search inside the field.
short VectFindValue(short field, const void* value) {
    const _FldStruct* fld = fieldRecord(field);
    if (fld == nullptr || !isVector(*fld)) return -1;
    std::size_t count = readU16(fieldOffset(*fld));
    if (count > fld->sRepFactor) count = fld->sRepFactor;
    for (std::size_t i = 0; i < count; ++i)
        if (std::memcmp(pVarPool + vectorElementOffset(*fld, i), value, fld->sLength) == 0)
            return static_cast<short>(i);
    return -1;
}

// Needs a valid field number and a loaded field table; neither is tested.
std::uint16_t vectorCount(short field) {
    return readU16(fieldOffset(pFldStruct[field]));
}
std::uint16_t vectorCurrent(short field) {
    return readU16(fieldOffset(pFldStruct[field]) + 2);
}
void setVectorCount(short field, std::uint16_t count) {
    writeU16(fieldOffset(pFldStruct[field]), count);
}
void setVectorCurrent(short field, std::uint16_t current) {
    writeU16(fieldOffset(pFldStruct[field]) + 2, current);
}

std::size_t storedWidth(char cType) {
    switch (cType) {
        case 'B':
            return 1;
        case 'I':
            return 2;
        case 'L':
            return 4;
        case 'R':
            return 4;
        case 'F':
        case 'M':
            return 8;
        case 'D':
            return 4;
        case 'T':
            return 3;
        default:
            return 0;
    }
}

}  // namespace task
