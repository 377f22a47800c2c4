/*
 * Turns the field values of a record image into one key value, byte for byte as the tree stores
 * it. A compound key is a length byte followed by the pieces of its segments in order; other key
 * types take the first segment alone.
 */
#include "isam/key_builder.h"

#include <algorithm>
#include <cstring>

#include "isam/key_order.h"
#include "isam/record_codec.h"

namespace isam {

uint32_t buildKeyValue(uint8_t keytype, const KeySegment* segments, size_t segmentCount, const flddef* fields,
                       uint8_t* out, std::string& error) {
    size_t nfields = fieldCount(fields);
    bool compound = baseKeyType(keytype) == kKeyCompound;
    uint32_t at = compound ? 1 : 0;
    // Every key fits the callers' key buffer: a value that would not keeps its first bytes, and
    // keys that run out of bytes compare as equal prefixes.
    const uint32_t cap = kKeyBufferLength;
    // The whole list is checked before a byte is written, even segments that a simple key or a
    // full buffer leaves out.
    for (size_t i = 0; i < segmentCount; ++i)
        if (segments[i].fldoff >= nfields || fields[segments[i].fldoff].fldtype == 'X') {
            error = "segment names field " + std::to_string(segments[i].fldoff) +
                    ", not a data field of the list";
            return 0;
        }
    for (size_t i = 0; i < segmentCount && at < cap; ++i) {
        const uint32_t room = cap - at;
        const KeySegment& s = segments[i];
        const flddef& f = fields[s.fldoff];
        const uint8_t* v = f.fldptr;
        size_t fieldRoom = f.fldtype == 'S' ? f.fldlen - 1u : f.fldlen;
        uint8_t piece[264];
        uint32_t len;
        uint8_t t = compound ? baseKeyType(s.keytype) : baseKeyType(keytype);
        if (t == kKeyString || t == kKeyStringNoCase) {
            size_t n = strnlen(reinterpret_cast<const char*>(v), fieldRoom);
            if (s.maxlen) n = std::min<size_t>(n, s.maxlen);
            n = std::min<size_t>(n, room - 1);
            std::memcpy(piece, v, n);
            piece[n] = 0;
            len = uint32_t(n + 1);
        } else if (t >= kKeyShortA && t <= kKeyDouble) {
            len = t <= kKeyShort ? 2 : (t == kKeyDouble ? 8 : 4);
            // A number is not cut: the key ends before it, and the comparison treats the missing
            // segments as equal.
            if (len > room) break;
            std::memset(piece, 0, len);
            std::memcpy(piece, v, std::min<size_t>(len, f.fldlen));
        } else {  // length byte and bytes; a string field gives its text
            size_t n = f.fldtype == 'S' ? strnlen(reinterpret_cast<const char*>(v), fieldRoom) : f.fldlen;
            if (s.maxlen) n = std::min<size_t>(n, s.maxlen);
            // room is at most 242, so n is at most 241 and fits its length byte.
            n = std::min<size_t>(n, room - 1);
            piece[0] = uint8_t(n);
            std::memcpy(piece + 1, v, n);
            len = uint32_t(n + 1);
        }
        std::memcpy(out + at, piece, len);
        at += len;
        if (!compound) break;
    }
    // The length byte does not count itself: a 4-byte number and the text "AB" with its terminator
    // bring at to 1 + 4 + 3 = 8, and 7 is stored.
    if (compound) out[0] = uint8_t(at - 1);
    if (at == 0) {
        error = "key has no segments";
        return 0;
    }
    return at;
}

}  // namespace isam
