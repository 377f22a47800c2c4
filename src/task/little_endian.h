// Explicit little-endian reads and writes of file layouts (never a struct copy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace task {

// Each byte widens to int before the shift, so the high byte is not lost: bytes 34 12 give 0x1234.
inline std::uint16_t getU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Bytes FF FF read as 0xFFFF and become -1.
inline std::int16_t getI16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(getU16(p));
}
inline std::uint32_t getU32(const std::uint8_t* p) {
    // Each byte turns unsigned before its shift, since p[3] << 24 on an int could run into the
    // sign bit.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
inline std::int32_t getI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(getU32(p));
}
inline float getF32(const std::uint8_t* p) {
    const std::uint32_t bits = getU32(p);
    float value;
    // Copying the bits keeps clear of the aliasing rules that a pointer cast would break.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putI16(std::uint8_t* p, std::int16_t v) {
    putU16(p, static_cast<std::uint16_t>(v));
}
inline void putU32(std::uint8_t* p, std::uint32_t v) {
    // Shifting by 0, 8, 16 and 24 writes the low byte first on any host.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putI32(std::uint8_t* p, std::int32_t v) {
    putU32(p, static_cast<std::uint32_t>(v));
}
inline void putF32(std::uint8_t* p, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(p, bits);
}

}  // namespace task
