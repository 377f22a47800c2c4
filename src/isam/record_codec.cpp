/*
 * Packs a record image, described by a list of flddef entries, into a compact byte string and
 * unpacks it again. A packed record has the list's signature at byte 0, a checksum at 2 and a zero
 * byte at 4. From byte 5 come pieces, each a 16-bit position in the list followed by its value, up
 * to the mark 0xFFFF. The encoder and the decoder must agree on that layout, on the signature and
 * on the checksum, so a change to one of these needs the same change on the other side. Failures
 * come back as a message, or as length 0 from the encoder.
 */
#include "isam/record_codec.h"

#include <cstring>
#include <vector>

namespace isam {

namespace {

// Bytes a numeric type takes in the record; 0 for the other types.
size_t numericWidth(char type) {
    switch (type) {
        case 'H':
        case 'I':
            return 2;
        case 'L':
        case 'F':
            return 4;
        case 'D':
            return 8;
        default:
            return 0;
    }
}

bool allZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace

// Gives 0 both for an empty list and for one with no 'E' among its first 1001 entries, so a list
// lacking its end entry is not walked without limit.
size_t fieldCount(const flddef* list) {
    size_t n = 0;
    while (list[n].fldtype != 'E') {
        if (++n > 1000) return 0;
    }
    return n;
}

// Returns an empty string for a usable list, else the first problem found. The encoder and decoder
// do not repeat these checks but lean on them, for example on a string's length being at least 1.
std::string checkFieldList(const flddef* list) {
    size_t n = fieldCount(list);
    if (n == 0) return "the field list is empty or has no end entry";
    for (size_t i = 0; i < n; ++i) {
        const flddef& f = list[i];
        const char* bad = nullptr;
        switch (f.fldtype) {
            case 'S':
                if (f.fldlen < 1) bad = "a string needs at least its terminator";
                break;
            case 'B':
                break;
            case 'X':
                if (f.fldindex < 1 || f.fldindex > 50) bad = "a key entry's key number is outside 1 … 50";
                break;
            default:
                if (numericWidth(f.fldtype) == 0)
                    bad = "unknown field type";
                else if (f.fldlen < numericWidth(f.fldtype))
                    bad = "length below the type's width";
        }
        // Entries of type 'X' carry no value, so they alone may have a null pointer.
        if (!bad && f.fldtype != 'X' && !f.fldptr) bad = "no place in the record image";
        if (bad) return "field " + std::to_string(i) + " ('" + std::string(1, f.fldtype) + "'): " + bad;
    }
    return {};
}

// Folds type, keytype, dupflag and index of the entries into 16 bits, wrapping on overflow; a lone
// 'S' entry (83) with the rest zero gives 83 * 8 * 2 = 1328. Lengths do not enter, which is why
// decodeRecord compares each value with its field's length itself.
uint16_t fieldListSignature(const flddef* list) {
    uint16_t s = 0;
    for (size_t i = 0; list[i].fldtype != 'E' && i < 1000; ++i) {
        const flddef& f = list[i];
        s = uint16_t(
            (s * 8 + uint8_t(f.fldtype) * 8 + uint8_t(f.keytype) * 4 + uint8_t(f.dupflag) * 2 + f.fldindex) *
            2);
    }
    return s;
}

uint16_t recordChecksum(const uint8_t* record, size_t length) {
    // Every step doubles the sum, so in 16 bits a byte 16 or more places before the end no longer
    // counts: only the last 16 bytes need adding (the result is the same as over all of them).
    size_t from = length > 4 + 16 ? length - 16 : 4;
    uint16_t c = 0;
    // Bytes count as signed: a last byte of 0xFF adds -2, that is 65534, and not 510. Stored
    // checksums depend on this.
    for (size_t i = from; i < length; ++i) c = uint16_t((c + int8_t(record[i])) * 2);
    return c;
}

// Returns the record's length, or 0 when it does not fit in cap; by then bytes from 5 on may
// already be written. A single string field holding "ab" takes 5 + 2 + 3 + 2 = 12 bytes.
size_t encodeRecord(const flddef* list, const WordOrder& order, uint8_t* out, size_t cap) {
    size_t n = fieldCount(list);
    size_t at = 5;
    auto room = [&](size_t k) { return at + k <= cap; };
    if (cap < 7) return 0;
    for (size_t i = 0; i < n; ++i) {
        const flddef& f = list[i];
        const uint8_t* v = f.fldptr;
        size_t len = 0;
        bool isEmpty = false;
        if (f.fldtype == 'S') {
            // Leaves room for the terminator: with a length of 4, "abcd" is stored as "abc". A
            // length of 0 would wrap the limit around to a huge one.
            len = strnlen(reinterpret_cast<const char*>(v), f.fldlen - 1u);
            isEmpty = len == 0;
        } else if (f.fldtype == 'B') {
            len = f.fldlen;
            while (len > 0 && v[len - 1] == 0) --len;  // zero-filled again when read
            isEmpty = len == 0;
        } else if (f.fldtype != 'X') {
            len = numericWidth(f.fldtype);
            isEmpty = allZero(v, len);
        }
        // An empty field with keytype 'N' is left out altogether; the decoder's clearing of the
        // image brings it back as zeros. Empty fields with another keytype are still written.
        if (f.fldtype != 'X' && f.keytype == 'N' && isEmpty) continue;
        if (!room(2)) return 0;
        order.put16(out + at, uint16_t(i));
        at += 2;
        if (f.fldtype == 'X') continue;
        if (f.fldtype == 'S') {
            if (!room(len + 1)) return 0;
            std::memcpy(out + at, v, len);
            out[at + len] = 0;
            at += len + 1;
        } else if (f.fldtype == 'B') {
            if (!room(len + 2)) return 0;
            order.put16(out + at, uint16_t(len));
            std::memcpy(out + at + 2, v, len);
            at += len + 2;
        } else {
            if (!room(len)) return 0;
            // Numbers go in as they lie in memory; only positions, byte counts and the two header
            // words pass through order.
            std::memcpy(out + at, v, len);
            at += len;
        }
    }
    if (!room(2)) return 0;
    order.put16(out + at, 0xFFFF);
    at += 2;
    // Must be set, like the end mark, before the checksum is taken, since the sum of a short
    // record starts at this byte. The signature and the checksum itself lie before it and are not
    // summed.
    out[4] = 0;  // identification byte
    order.put16(out, fieldListSignature(list));
    order.put16(out + 2, recordChecksum(out, at));
    return at;
}

std::string checkRecordFrame(const WordOrder& order, const uint8_t* in, size_t length) {
    // 7 is the smallest record: five header bytes and the end mark.
    if (length < 7) return "record of " + std::to_string(length) + " bytes is too short";
    if (order.get16(in + 2) != recordChecksum(in, length)) return "record checksum does not match its bytes";
    return {};
}

std::string decodeRecord(const flddef* list, const WordOrder& order, const uint8_t* in, size_t length) {
    std::string err = checkRecordFrame(order, in, length);
    if (!err.empty()) return err;
    if (order.get16(in) != fieldListSignature(list))
        return "record was written with another field list (signature " + std::to_string(order.get16(in)) +
               ", expected " + std::to_string(fieldListSignature(list)) + ")";
    size_t n = fieldCount(list);
    // First a dry walk that checks everything, then the copy: a bad record leaves the image as it was.
    struct Piece {
        size_t field, at, len;
    };
    // A record holds at most one piece per 2 bytes; small records stay off the heap.
    Piece small[64];
    std::vector<Piece> large;
    size_t pieceCount = 0;
    auto addPiece = [&](Piece p) {
        // The 65th piece moves the first 64 into the vector, so the pieces stay in one array
        // whichever store is used.
        if (pieceCount < 64)
            small[pieceCount] = p;
        else {
            if (large.empty()) large.assign(small, small + 64);
            large.push_back(p);
        }
        ++pieceCount;
    };
    size_t at = 5;
    for (;;) {
        if (at + 2 > length) return "record ends without its end mark";
        uint16_t pos = order.get16(in + at);
        at += 2;
        if (pos == 0xFFFF) break;
        // The end mark cannot be mistaken for a position, as fieldCount accepts at most 1000
        // entries.
        if (pos >= n)
            return "record names field " + std::to_string(pos) + ", the list has " + std::to_string(n);
        const flddef& f = list[pos];
        size_t len;
        size_t valueAt = at;
        if (f.fldtype == 'X') {
            continue;
        } else if (f.fldtype == 'S') {
            const void* z = std::memchr(in + at, 0, length - at);
            if (!z) return "string of field " + std::to_string(pos) + " has no end";
            len = size_t(static_cast<const uint8_t*>(z) - (in + at));
            // The terminator needs a place too: "abc" fits a length of 4 but not 3.
            if (len + 1 > f.fldlen)
                return "string of field " + std::to_string(pos) + " is longer than its place";
            at += len + 1;
        } else if (f.fldtype == 'B') {
            if (at + 2 > length) return "record ends inside field " + std::to_string(pos);
            len = order.get16(in + at);
            valueAt = at + 2;
            if (len > f.fldlen) return "bytes of field " + std::to_string(pos) + " are longer than its place";
            if (valueAt + len > length) return "record ends inside field " + std::to_string(pos);
            at = valueAt + len;
        } else {
            len = numericWidth(f.fldtype);
            if (at + len > length) return "record ends inside field " + std::to_string(pos);
            at += len;
        }
        addPiece({pos, valueAt, len});
    }
    if (at != length) return "record has " + std::to_string(length - at) + " bytes after its end mark";
    // Clearing covers fields the record left out, and also the rest of a place whose string is
    // shorter or whose trailing zero bytes were trimmed.
    for (size_t i = 0; i < n; ++i)
        if (list[i].fldtype != 'X') std::memset(list[i].fldptr, 0, list[i].fldlen);
    const Piece* pieces = pieceCount <= 64 ? small : large.data();
    for (size_t i = 0; i < pieceCount; ++i)
        std::memcpy(list[pieces[i].field].fldptr, in + pieces[i].at, pieces[i].len);
    return {};
}

}  // namespace isam
