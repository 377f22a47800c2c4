// Key encodings and their order, simple and compound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "isam/byte_codec.h"
#include "isam/key_builder.h"
#include "isam/key_order.h"

namespace isam_test {
namespace {

using namespace isam;
using Bytes = std::vector<uint8_t>;

// Checks that key values are measured, compared, built and shortened to prefixes in ways that
// agree with each other. Small helpers lay out the sample values byte by byte without calling the
// library, so the expected results do not depend on buildKeyValue. The table tests feed these
// values to keyValueLength and compareKeyValues, one test builds keys from record fields, and the
// last holds keyPrefix to the order that compareKeyValues gives. The tests share no state and can
// run in any order.
Bytes str(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
// The length goes in front instead of a terminator, so a zero byte can be part of the value. One
// byte holds the count, which limits s to 255 bytes.
Bytes counted(const std::string& s) {
    Bytes b(s.size() + 1);
    b[0] = uint8_t(s.size());
    std::memcpy(b.data() + 1, s.data(), s.size());
    return b;
}
// The width and byte order are those of T in memory, so callers name the exact type: a short key
// needs int16_t, a long key int32_t.
template <typename T>
Bytes num(T v) {
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

// Reduces a comparison to -1, 0 or 1, so the tables state only its direction and a result can be
// negated.
int sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TEST(KeyOrderTest, SimpleTypesMeasureAndOrderAsTheirTypeSays) {
    // The pairs are picked to fail under a simpler comparison. As signed characters 0x80 would be
    // -128 and sort before 'z' (0x7A), and a comparison that stopped at a zero byte would call the
    // two type 17 values equal.
    struct Case {
        const char* name;
        uint8_t type;
        Bytes a, b;
        int order;  // sign of compare(a, b)
    } cases[] = {
        {"string prefix first", kKeyString, str("AB"), str("ABC"), -1},
        {"string bytes unsigned", kKeyString, str("\x80"), str("z"), 1},
        {"string equal", kKeyString, str("SAME"), str("SAME"), 0},
        {"no case equal", kKeyStringNoCase, str("Cohen"), str("COHEN"), 0},
        {"no case order", kKeyStringNoCase, str("abc"), str("ABD"), -1},
        {"bytes shorter first", kKeyBytes, counted("AB"), counted("ABC"), -1},
        {"bytes over shorter length", kKeyBytes, counted("B"), counted("ABC"), 1},
        {"bytes type 17", 17, counted(std::string("A\0", 2)), counted("A"), 1},
        {"short signed", kKeyShort, num<int16_t>(-1), num<int16_t>(1), -1},
        {"short type 3", kKeyShortA, num<int16_t>(300), num<int16_t>(2), 1},
        {"long signed", kKeyLong, num<int32_t>(-70000), num<int32_t>(5), -1},
        {"long equal", kKeyLong, num<int32_t>(42), num<int32_t>(42), 0},
        {"float", kKeyFloat, num<float>(-1.5f), num<float>(0.25f), -1},
        {"double", kKeyDouble, num<double>(1e10), num<double>(-1e10), 1},
        {"type flags above 5 bits", uint8_t(kKeyLong | 0x40), num<int32_t>(-1), num<int32_t>(0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The measured length has to be the full size, terminator or count byte included: 3 for
        // "AB" in either text form, 4 for a long.
        EXPECT_EQ(keyValueLength(c.type, c.a.data(), c.a.size()), c.a.size());
        KeyOrder o{c.type, {}};
        EXPECT_EQ(sign(compareKeyValues(o, c.a.data(), c.a.size(), c.b.data(), c.b.size())), c.order);
        // Swapping the operands must flip the sign and leave 0 as it is; a sorted tree relies on
        // this symmetry.
        EXPECT_EQ(sign(compareKeyValues(o, c.b.data(), c.b.size(), c.a.data(), c.a.size())), -c.order);
    }
}

TEST(KeyOrderTest, MalformedValuesMeasureZero) {
    Bytes unterminated{'A', 'B'};
    EXPECT_EQ(keyValueLength(kKeyString, unterminated.data(), unterminated.size()), 0u);
    // The count promises five bytes but only one follows. The same two bytes are also too few for
    // the eight of a double.
    Bytes longCount{5, 'A'};
    EXPECT_EQ(keyValueLength(kKeyBytes, longCount.data(), longCount.size()), 0u);
    EXPECT_EQ(keyValueLength(kKeyDouble, longCount.data(), longCount.size()), 0u);
    EXPECT_FALSE(isValidKeyType(9));
    EXPECT_FALSE(isValidKeyType(21));
    EXPECT_TRUE(isValidKeyType(20));
}

// A key built from a record image: two string segments "AB" and "C".
TEST(KeyOrderTest, CompoundKeyIsItsSegmentsAfterATotalLength) {
    unsigned char a[5] = "AB", c[3] = "C";
    flddef fields[3];
    fields[0] = {'S', 'N', 'N', 5, 0, a};
    fields[1] = {'S', 'N', 'N', 3, 0, c};
    KeySegment segs[2] = {{kKeyString, 0, 0, 0, nullptr}, {kKeyString, 1, 0, 0, nullptr}};
    uint8_t out[256];
    std::string err;
    uint32_t n = buildKeyValue(kKeyCompound, segs, 2, fields, out, err);
    // The leading 5 counts what follows it: three bytes for "AB" and its terminator, two for "C".
    // The unused rest of the five-byte field does not enter the key.
    EXPECT_EQ(Bytes(out, out + n), (Bytes{5, 'A', 'B', 0, 'C', 0}));
    // A maximum length cuts the string segment.
    segs[0].maxlen = 1;
    n = buildKeyValue(kKeyCompound, segs, 2, fields, out, err);
    // The maximum counts text without the terminator, so the first segment becomes 'A', 0 and the
    // total drops from 5 to 4.
    EXPECT_EQ(Bytes(out, out + n), (Bytes{4, 'A', 0, 'C', 0}));
    // However long the fields, the key fits the callers' 242-byte key buffer: the text is cut and
    // keeps its terminator, and a segment with no room left is dropped.
    std::vector<unsigned char> longText(300, 'x');
    longText.back() = 0;
    fields[0] = {'S', 'N', 'N', 300, 0, longText.data()};
    // Zero sets no maximum, which leaves the buffer as the only limit on the 299 characters.
    segs[0].maxlen = 0;
    segs[1].fldoff = 1;
    n = buildKeyValue(kKeyCompound, segs, 2, fields, out, err);
    // Stops the test on a wrong length, because out[n - 1] below would index outside the buffer if
    // n were 0.
    ASSERT_EQ(n, kKeyBufferLength);
    EXPECT_EQ(out[0], kKeyBufferLength - 1);
    EXPECT_EQ(out[n - 1], 0);
    EXPECT_EQ(keyValueLength(kKeyCompound, out, n), n);
    // A simple key has no total length in front, so the text gets one byte more than in the
    // compound: 241 characters and the terminator.
    n = buildKeyValue(kKeyString, segs, 1, fields, out, err);
    EXPECT_EQ(n, kKeyBufferLength);
    EXPECT_EQ(keyValueLength(kKeyString, out, n), n);
    // A segment that names a field the list lacks.
    segs[1].fldoff = 7;
    // A length of 0 is the failure signal, and err then carries the reason.
    EXPECT_EQ(buildKeyValue(kKeyCompound, segs, 2, fields, out, err), 0u);
    EXPECT_FALSE(err.empty());
}

// Byte 0 is reserved first and filled in last, when the size is known. It does not count itself,
// and the parts together must stay within 255 bytes.
Bytes compound(std::initializer_list<Bytes> parts) {
    Bytes b(1, 0);
    for (const Bytes& p : parts)
        for (uint8_t x : p) b.push_back(x);
    b[0] = uint8_t(b.size() - 1);
    return b;
}

TEST(KeyOrderTest, CompoundKeysCompareSegmentBySegment) {
    // The flag beside each segment type reverses that segment alone; the first segment ascends in
    // both orders.
    KeyOrder up{kKeyCompound, {{kKeyString, false}, {kKeyLong, false}}};
    KeyOrder down{kKeyCompound, {{kKeyString, false}, {kKeyLong, true}}};
    struct Case {
        const char* name;
        const KeyOrder& order;
        Bytes a, b;
        int result;
    } cases[] = {
        {"first segment decides", up, compound({str("A"), num<int32_t>(9)}),
         compound({str("B"), num<int32_t>(1)}), -1},
        {"second by number, not bytes", up, compound({str("A"), num<int32_t>(-1)}),
         compound({str("A"), num<int32_t>(1)}), -1},
        {"descending second", down, compound({str("A"), num<int32_t>(-1)}),
         compound({str("A"), num<int32_t>(1)}), 1},
        {"descending only where unequal", down, compound({str("A"), num<int32_t>(5)}),
         compound({str("B"), num<int32_t>(1)}), -1},
        {"running out means equal", up, compound({str("A")}), compound({str("A"), num<int32_t>(7)}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing raw bytes would put -1, which starts with 0xFF, after 1. A value holding only
        // the leading segments equals a longer one that starts with them, so two longer values can
        // both equal it and still differ from each other.
        EXPECT_EQ(sign(compareKeyValues(c.order, c.a.data(), c.a.size(), c.b.data(), c.b.size())), c.result);
    }
}

// Searches decide on prefixes where they differ: for every pair of values of every kind of key,
// a prefix below another's must mean a value below the other's, equal values equal prefixes, and
// equal prefixes of values held whole in them equal values.
TEST(KeyOrderTest, PrefixesNeverContradictTheOrder) {
    // The two longest words share their first eight characters, more than a 56-bit prefix can hold
    // as plain bytes. The lower-case words give the no-case kind equal values with different
    // bytes.
    std::vector<std::string> words = {"",
                                      "A",
                                      "AB",
                                      "ABC",
                                      "ABCDEFGH",
                                      "ABCDEFGHI",
                                      "ABD",
                                      "a",
                                      "ab",
                                      "B",
                                      std::string("\x01\xFF", 2),
                                      "\xFF\xFE"};
    std::vector<int32_t> numbers = {INT32_MIN, -70000, -1, 0, 1, 255, 256, 70000, INT32_MAX};
    // Hides the function of the same name above and builds the same layout.
    auto compound = [](std::initializer_list<Bytes> segments) {
        Bytes b{0};
        for (const Bytes& s : segments) b.insert(b.end(), s.begin(), s.end());
        b[0] = uint8_t(b.size() - 1);
        return b;
    };
    struct Kind {
        const char* name;
        KeyOrder order;
        std::vector<Bytes> values;
    };
    std::vector<Kind> kinds;
    Kind s{"string", {kKeyString, {}}, {}}, nc{"no case", {kKeyStringNoCase, {}}, {}},
        bytes{"bytes", {kKeyBytes, {}}, {}}, lng{"long", {kKeyLong, {}}, {}},
        sh{"short", {kKeyShort, {}}, {}}, dbl{"double", {kKeyDouble, {}}, {}},
        cl{"compound long, string", {kKeyCompound, {{kKeyLong, false}, {kKeyString, false}}}, {}},
        cs{"compound string, long", {kKeyCompound, {{kKeyString, false}, {kKeyLong, false}}}, {}},
        cd{"compound descending", {kKeyCompound, {{kKeyString, true}}}, {}},
        raw{"compound without segments", {kKeyCompound, {}}, {}},
        one{"compound of one number", {kKeyCompound, {{kKeyLong, false}}}, {}},
        word{"compound of one string", {kKeyCompound, {{kKeyString, false}}}, {}};
    for (const std::string& w : words) {
        s.values.push_back(str(w));
        nc.values.push_back(str(w));
        bytes.values.push_back(counted(w));
        cd.values.push_back(compound({str(w)}));
        raw.values.push_back(compound({str(w)}));
        word.values.push_back(compound({str(w)}));
        for (int32_t n : {-1, 0, 300}) {
            cl.values.push_back(compound({num(n), str(w)}));
            cs.values.push_back(compound({str(w), num(n)}));
        }
    }
    for (int32_t n : numbers) {
        lng.values.push_back(num(n));
        // The cast keeps the low 16 bits: 70000 becomes 4464, INT32_MIN becomes 0 and INT32_MAX
        // becomes -1, so this list also holds repeated values.
        sh.values.push_back(num(int16_t(n)));
        dbl.values.push_back(num(double(n)));
        // With no segment list to match, this kind mixes numbers with the words added above.
        raw.values.push_back(compound({num(n)}));
        one.values.push_back(compound({num(n)}));
    }
    // Equal to 0.0 as a number although the sign bit differs, so a prefix taken straight from the
    // bits would separate two equal values.
    dbl.values.push_back(num(-0.0));
    for (Kind* k : {&s, &nc, &bytes, &lng, &sh, &dbl, &cl, &cs, &cd, &raw, &one, &word}) {
        SCOPED_TRACE(k->name);
        for (const Bytes& a : k->values)
            for (const Bytes& b : k->values) {
                int c = compareKeyValues(k->order, a.data(), a.size(), b.data(), b.size());
                uint64_t pa = keyPrefix(k->order, a.data(), a.size()),
                         pb = keyPrefix(k->order, b.data(), b.size());
                // A prefix fills at most the low seven bytes of the integer.
                EXPECT_LT(pa, uint64_t(1) << 56);
                if (c == 0) {
                    EXPECT_EQ(pa, pb);
                }
                // The case pa > pb needs no branch, since the loops meet the same pair again with
                // a and b exchanged. Equal prefixes alone decide nothing: the full values must
                // then be compared.
                if (pa < pb) {
                    EXPECT_LT(c, 0);
                }
                // keyPrefixIsWhole is given only a length, not the value, so the claim is limited
                // to two values of the same size.
                if (pa == pb && a.size() == b.size() && keyPrefixIsWhole(k->order, a.size())) {
                    EXPECT_EQ(c, 0);
                }
            }
    }
}

}  // namespace
}  // namespace isam_test
