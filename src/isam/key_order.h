// Key types of a keyed file: how a key value is measured and how two values are ordered.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "isam/byte_codec.h"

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
inline uint8_t baseKeyType(uint8_t typeByte) {
    return typeByte & 0x1F;
}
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
inline size_t keyValueLength(uint8_t typeByte, const uint8_t* p, size_t avail) {
    switch (baseKeyType(typeByte)) {
        case kKeyString:
        case kKeyStringNoCase: {
            const void* end = std::memchr(p, 0, avail);
            return end ? size_t(static_cast<const uint8_t*>(end) - p) + 1 : 0;
        }
        case kKeyShortA:
        case kKeyShort:
            return avail >= 2 ? 2 : 0;
        case kKeyLong:
        case kKeyFloat:
            return avail >= 4 ? 4 : 0;
        case kKeyDouble:
            return avail >= 8 ? 8 : 0;
        case kKeyCompound:
        case kKeyBytes:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
            return avail >= 1 && size_t(p[0]) + 1 <= avail ? size_t(p[0]) + 1 : 0;
        default:
            return 0;
    }
}

namespace detail {

template <typename T>
inline int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN sorts after every number so that the order stays total.
template <typename F>
inline int compareFloat(F a, F b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return threeWay(int(na), int(nb));
    return threeWay(a, b);
}

inline int lowerAscii(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

inline float floatAt(const uint8_t* p) {
    uint32_t bits = getLe32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline double doubleAt(const uint8_t* p) {
    uint64_t bits = getLe64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Compares two well-formed values of one simple type.
inline int compareSimple(uint8_t type, const uint8_t* a, size_t alen, const uint8_t* b, size_t blen) {
    switch (baseKeyType(type)) {
        case kKeyString: {
            // Both include their terminator, so this is strcmp's order.
            if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
            if (a[0] == 0) return 0;
            int c = std::memcmp(a, b, std::min(alen, blen));
            return c ? (c < 0 ? -1 : 1) : threeWay(alen, blen);
        }
        case kKeyStringNoCase: {
            size_t n = std::min(alen, blen);
            for (size_t i = 0; i < n; ++i) {
                int d = lowerAscii(a[i]) - lowerAscii(b[i]);
                if (d) return d < 0 ? -1 : 1;
            }
            return threeWay(alen, blen);
        }
        case kKeyShortA:
        case kKeyShort:
            return threeWay(int16_t(getLe16(a)), int16_t(getLe16(b)));
        case kKeyLong:
            return threeWay(int32_t(getLe32(a)), int32_t(getLe32(b)));
        case kKeyFloat:
            return compareFloat(floatAt(a), floatAt(b));
        case kKeyDouble:
            return compareFloat(doubleAt(a), doubleAt(b));
        default: {  // length byte and bytes
            size_t la = a[0], lb = b[0];
            int c = std::memcmp(a + 1, b + 1, std::min(la, lb));
            if (c) return c < 0 ? -1 : 1;
            return threeWay(la, lb);
        }
    }
}

}  // namespace detail

int compareCompoundKeys(const KeyOrder& order, const uint8_t* a, size_t alen, const uint8_t* b, size_t blen);

// The first bits of a value's place in its key's order, in 56 bits: values whose prefixes differ
// order as their prefixes do; equal prefixes tell nothing (the values are compared in full). It
// lets a search decide most steps on the prefix alone, without touching the value's bytes.
uint64_t keyPrefix(const KeyOrder& order, const uint8_t* value, size_t len);
// Whether a value of this length is all in its prefix: two such values of one length whose
// prefixes are equal are equal.
bool keyPrefixIsWhole(const KeyOrder& order, size_t len);

// <0, 0, >0 like memcmp. The values must be well formed (measured by keyValueLength).
inline int compareKeyValues(const KeyOrder& order, const uint8_t* a, size_t alen, const uint8_t* b,
                            size_t blen) {
    if (baseKeyType(order.type) != kKeyCompound || order.segments.empty())
        return detail::compareSimple(order.type, a, alen, b, blen);
    // The common key of one number: compared in place.
    if (order.segments.size() == 1 && baseKeyType(order.segments[0].type) == kKeyLong && a[0] >= 4 &&
        b[0] >= 4 && alen >= 5 && blen >= 5) {
        int c = detail::threeWay(int32_t(getLe32(a + 1)), int32_t(getLe32(b + 1)));
        return order.segments[0].descending ? -c : c;
    }
    return compareCompoundKeys(order, a, alen, b, blen);
}

}  // namespace isam
