#include "isam/key_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "isam/byte_codec.h"

namespace isam {

bool isValidKeyType(uint8_t typeByte) {
  uint8_t t = baseKeyType(typeByte);
  return t <= kKeyCompound || (t >= 16 && t <= 20);
}

size_t keyValueLength(uint8_t typeByte, const uint8_t* p, size_t avail) {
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

namespace {

template <typename T>
int threeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN sorts after every number so that the order stays total.
template <typename F>
int compareFloat(F a, F b) {
  bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return threeWay(int(na), int(nb));
  return threeWay(a, b);
}

int lowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

float floatAt(const uint8_t* p) {
  uint32_t bits = getLe32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

double doubleAt(const uint8_t* p) {
  uint64_t bits = getLe64(p);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// Compares two well-formed values of one simple type.
int compareSimple(uint8_t type, const uint8_t* a, size_t alen, const uint8_t* b, size_t blen) {
  switch (baseKeyType(type)) {
    case kKeyString:
      // Both include their terminator, so this is strcmp's order.
    {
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

}  // namespace

int compareKeyValues(const KeyOrder& order, const uint8_t* a, size_t alen, const uint8_t* b,
                     size_t blen) {
  if (baseKeyType(order.type) != kKeyCompound || order.segments.empty())
    return compareSimple(order.type, a, alen, b, blen);
  // Skip the length bytes; a key that runs out of bytes equals the other.
  size_t ia = 1, ib = 1;
  size_t enda = std::min(alen, size_t(a[0]) + 1), endb = std::min(blen, size_t(b[0]) + 1);
  for (const SegmentOrder& seg : order.segments) {
    if (ia >= enda || ib >= endb) return 0;
    size_t la = keyValueLength(seg.type, a + ia, enda - ia);
    size_t lb = keyValueLength(seg.type, b + ib, endb - ib);
    if (la == 0 || lb == 0) return 0;
    int c = compareSimple(seg.type, a + ia, la, b + ib, lb);
    if (c) return seg.descending ? -c : c;
    ia += la;
    ib += lb;
  }
  return 0;
}

}  // namespace isam
