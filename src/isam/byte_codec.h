// Explicit little- and big-endian access to the numbers of keyed-file blocks.
#pragma once

#include <cstdint>

namespace isam {

// The word order of one file: structural numbers (header, node header, record values, child
// numbers, lock owners, the data record's 16-bit words) follow it; key and field values are
// kept as the record image holds them.
struct WordOrder {
    bool bigEndian = false;

    uint16_t get16(const uint8_t* p) const {
        return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t get32(const uint8_t* p) const {
        return bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                         : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    int16_t gets16(const uint8_t* p) const { return int16_t(get16(p)); }
    int32_t gets32(const uint8_t* p) const { return int32_t(get32(p)); }

    void put16(uint8_t* p, uint16_t v) const {
        if (bigEndian) {
            p[0] = uint8_t(v >> 8);
            p[1] = uint8_t(v);
        } else {
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
        }
    }
    void put32(uint8_t* p, uint32_t v) const {
        if (bigEndian) {
            p[0] = uint8_t(v >> 24);
            p[1] = uint8_t(v >> 16);
            p[2] = uint8_t(v >> 8);
            p[3] = uint8_t(v);
        } else {
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            p[3] = uint8_t(v >> 24);
        }
    }
};

inline uint16_t getLe16(const uint8_t* p) {
    return uint16_t(p[1] << 8 | p[0]);
}
inline uint32_t getLe32(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline uint64_t getLe64(const uint8_t* p) {
    return uint64_t(getLe32(p + 4)) << 32 | getLe32(p);
}
inline void putLe32(uint8_t* p, uint32_t v) {
    WordOrder{}.put32(p, v);
}
inline void putLe64(uint8_t* p, uint64_t v) {
    putLe32(p, uint32_t(v));
    putLe32(p + 4, uint32_t(v >> 32));
}

}  // namespace isam
