#include "isam/key_order.h"

#include <algorithm>

namespace isam {

bool isValidKeyType(uint8_t typeByte) {
    uint8_t t = baseKeyType(typeByte);
    return t <= kKeyCompound || (t >= 16 && t <= 20);
}

int compareCompoundKeys(const KeyOrder& order, const uint8_t* a, size_t alen, const uint8_t* b, size_t blen) {
    // Skip the length bytes; a key that runs out of bytes equals the other.
    size_t ia = 1, ib = 1;
    size_t enda = std::min(alen, size_t(a[0]) + 1), endb = std::min(blen, size_t(b[0]) + 1);
    for (const SegmentOrder& seg : order.segments) {
        if (ia >= enda || ib >= endb) return 0;
        size_t la, lb;
        switch (baseKeyType(seg.type)) {
            case kKeyShortA:
            case kKeyShort:
                la = lb = 2;
                break;
            case kKeyLong:
            case kKeyFloat:
                la = lb = 4;
                break;
            case kKeyDouble:
                la = lb = 8;
                break;
            default:
                la = keyValueLength(seg.type, a + ia, enda - ia);
                lb = keyValueLength(seg.type, b + ib, endb - ib);
        }
        if (la == 0 || lb == 0 || ia + la > enda || ib + lb > endb) return 0;
        int c = detail::compareSimple(seg.type, a + ia, la, b + ib, lb);
        if (c) return seg.descending ? -c : c;
        ia += la;
        ib += lb;
    }
    return 0;
}

namespace {

constexpr size_t kPrefixBytes = 7;

// Bytes in order, zero after the end (zero is the smallest byte, so shorter sorts first as the
// orders of strings and byte strings want); a string stops after its terminator.
uint64_t bytePrefix(const uint8_t* p, size_t n, bool string, bool noCase) {
    uint64_t v = 0;
    size_t i = 0;
    for (; i < kPrefixBytes && i < n; ++i) {
        uint8_t c = noCase ? uint8_t(detail::lowerAscii(p[i])) : p[i];
        v = v << 8 | c;
        if (string && c == 0) {
            ++i;
            break;
        }
    }
    return v << (8 * (kPrefixBytes - i));
}

// The prefix of a value of one simple type; 0 (no information) for the floating types, whose
// order knows values with different bits as equal.
uint64_t simplePrefix(uint8_t type, const uint8_t* p, size_t n) {
    switch (baseKeyType(type)) {
        case kKeyString:
            return bytePrefix(p, n, true, false);
        case kKeyStringNoCase:
            return bytePrefix(p, n, true, true);
        case kKeyShortA:
        case kKeyShort:
            return n >= 2 ? uint64_t(uint16_t(getLe16(p) ^ 0x8000u)) << 40 : 0;
        case kKeyLong:
            return n >= 4 ? uint64_t(getLe32(p) ^ 0x80000000u) << 24 : 0;
        case kKeyFloat:
        case kKeyDouble:
            return 0;
        default:  // length byte and bytes
            return n >= 1 ? bytePrefix(p + 1, std::min(size_t(p[0]), n - 1), false, false) : 0;
    }
}

}  // namespace

namespace {

bool simpleIsWhole(uint8_t type, size_t len) {
    switch (baseKeyType(type)) {
        case kKeyString:
        case kKeyStringNoCase:
            return len <= kPrefixBytes;
        case kKeyShortA:
        case kKeyShort:
            return len == 2;
        case kKeyLong:
            return len == 4;
        case kKeyFloat:
        case kKeyDouble:
            return false;
        default:
            return len >= 1 && len - 1 <= kPrefixBytes;
    }
}

}  // namespace

bool keyPrefixIsWhole(const KeyOrder& order, size_t len) {
    if (baseKeyType(order.type) != kKeyCompound || order.segments.empty())
        return simpleIsWhole(order.type, len);
    // One segment of a number, or a short string, after the length byte.
    if (order.segments.size() != 1 || order.segments[0].descending || len < 2) return false;
    uint8_t t = baseKeyType(order.segments[0].type);
    return (t == kKeyLong || t == kKeyShort || t == kKeyShortA || t == kKeyString) &&
           simpleIsWhole(t, len - 1);
}

uint64_t keyPrefix(const KeyOrder& order, const uint8_t* value, size_t len) {
    if (baseKeyType(order.type) != kKeyCompound || order.segments.empty())
        return simplePrefix(order.type, value, len);
    // A compound value: its first segment decides first. A value too short to hold it compares
    // equal to others and gets no prefix.
    const SegmentOrder& first = order.segments[0];
    if (first.descending || len < 2) return 0;
    size_t end = std::min(len, size_t(value[0]) + 1);
    size_t n = keyValueLength(first.type, value + 1, end - 1);
    if (n == 0) return 0;
    return simplePrefix(first.type, value + 1, n);
}

}  // namespace isam
