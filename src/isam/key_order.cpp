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

}  // namespace isam
