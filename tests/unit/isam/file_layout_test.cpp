// The bytes the store writes, decoded here with a small reader of our own that follows the
// file format directly (none of the store's readers are used).
#include <map>

#include "isam_fixture.h"

namespace isam_test {
namespace {

uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t s32(const uint8_t* p) {
    return int32_t(u32(p));
}

struct RawEntry {
    int keyn, status;
    int32_t rec;
    std::vector<uint8_t> key, data;
};

// Reads every leaf entry by walking down the leftmost children, then along the leaf chain.
struct RawFile {
    std::vector<uint8_t> b;
    const uint8_t* node(int32_t n) const { return &b.at(1024 + size_t(n) * 1024); }

    size_t keyLength(int keyn, const uint8_t* p) const {
        int type = b[192 + size_t(keyn)] & 0x1F;
        if (type == 0 || type == 1) return strlen(reinterpret_cast<const char*>(p)) + 1;
        if (type == 2 || type == 8) return size_t(p[0]) + 1;
        if (type == 5) return 4;
        ADD_FAILURE() << "unexpected key type " << type;
        return 1;
    }

    std::vector<RawEntry> leafEntries() const {
        int32_t n = s32(&b[12]);
        for (int lvl = s32(&b[28]) - 1; lvl > 0; --lvl) {
            EXPECT_EQ(int16_t(u16(node(n) + 12)), lvl);
            n = s32(node(n));  // p0
        }
        std::vector<RawEntry> out;
        int32_t prev = -1;
        while (n != -1) {
            const uint8_t* p = node(n);
            EXPECT_EQ(u16(p + 12), 0);    // a leaf
            EXPECT_EQ(s32(p + 0), 0);     // p0 of a leaf
            EXPECT_EQ(s32(p + 8), prev);  // previous link
            size_t at = 18;
            for (int i = 0; i < u16(p + 14); ++i) {
                size_t len = p[at];
                RawEntry e;
                e.keyn = p[at + 1];
                e.status = p[at + 2];
                e.rec = s32(p + at + 3);
                size_t kl = keyLength(e.keyn, p + at + 7);
                e.key.assign(p + at + 7, p + at + 7 + kl);
                e.data.assign(p + at + 7 + kl, p + at + 1 + len);
                out.push_back(e);
                at += len + 1;
            }
            EXPECT_EQ(u16(p + 16), 1024 - at);  // free bytes
            for (size_t z = at; z < 1024; ++z) EXPECT_EQ(p[z], 0) << "node " << n << " byte " << z;
            prev = n;
            n = s32(p + 4);
        }
        return out;
    }
};

uint16_t signature(const isam::FileLayout& l) {
    uint16_t s = 0;
    for (const isam::FieldSpec& f : l.fields)
        s = uint16_t(
            (s * 8 + uint8_t(f.fldtype) * 8 + uint8_t(f.keytype) * 4 + uint8_t(f.dupflag) * 2 + f.fldindex) *
            2);
    return s;
}

uint16_t checksum(const std::vector<uint8_t>& r) {
    uint16_t c = 0;
    for (size_t i = 4; i < r.size(); ++i) c = uint16_t((c + int8_t(r[i])) * 2);
    return c;
}

TEST(FileLayoutTest, NewFileHasTheFreshHeaderAndAnEmptyRoot) {
    TempDir dir;
    std::string path = dir.file("NEW"), err;
    ASSERT_EQ(isam::createFile(path, customerLayout(), err), 0) << err;
    RawFile f{readAll(path)};
    ASSERT_EQ(f.b.size(), 2048u);
    const uint32_t checks[8][2] = {{4, 86},  {16, 65}, {20, 76}, {24, 73},
                                   {32, 68}, {40, 65}, {48, 84}, {56, 49}};
    for (auto& c : checks) EXPECT_EQ(u32(&f.b[c[0]]), c[1]) << "check word at " << c[0];
    EXPECT_EQ(f.b[8], 1);          // little-endian word order
    EXPECT_EQ(u32(&f.b[0]), 1u);   // update counter
    EXPECT_EQ(s32(&f.b[12]), 0);   // root
    EXPECT_EQ(s32(&f.b[28]), 1);   // levels
    EXPECT_EQ(s32(&f.b[36]), 1);   // next node
    EXPECT_EQ(s32(&f.b[44]), 1);   // next record
    EXPECT_EQ(s32(&f.b[52]), 0);   // end of file marker
    EXPECT_EQ(s32(&f.b[60]), -1);  // free list
    EXPECT_EQ(s32(&f.b[64]), 0);
    EXPECT_EQ(s32(&f.b[68]), 0);
    EXPECT_EQ(f.b[192 + 1], 8);  // key types
    EXPECT_EQ(f.b[192 + 2], 8);
    EXPECT_EQ(f.b[192 + 55], 2);
    EXPECT_EQ(f.b[249], 0);
    const uint8_t* root = f.node(0);  // node 0 at byte 1024
    EXPECT_EQ(u16(root + 14), 0);     // count
    EXPECT_EQ(u16(root + 16), 1006);  // free
    EXPECT_EQ(s32(root + 4), -1);
    EXPECT_EQ(s32(root + 8), -1);
}

TEST(FileLayoutTest, RecordsAndKeysAreWrittenAsTheFormatSays) {
    TempDir dir;
    std::string path = dir.file("CUST"), err;
    isam::FileLayout layout = customerLayout();
    ASSERT_EQ(isam::createFile(path, layout, err), 0);
    {
        OpenFile f(layout);
        ASSERT_EQ(f.open(path), 0);
        ASSERT_EQ(f.add(0, "", "", 0), 0);  // every number zero, every string empty
        ASSERT_EQ(f.add(-2, "AB", "C", 1.5), 0);
        for (int32_t n = 100; n < 160; ++n) ASSERT_EQ(f.add(n, "NAME", "CITY"), 0);
    }
    RawFile f{readAll(path)};
    EXPECT_GE(s32(&f.b[28]), 2) << "the test wants a tree of two levels or more";
    EXPECT_EQ(s32(&f.b[68]), 62);   // records
    EXPECT_EQ(s32(&f.b[44]), 63);   // next record number
    EXPECT_NE(u32(&f.b[0]), 1u);    // the counter moved
    EXPECT_EQ(u16(&f.b[1010]), 0);  // no change in progress
    ASSERT_GE(f.b.size(), 6144u + 1024u);
    EXPECT_GE(int16_t(u16(&f.b[6144 + 12])), -1);  // node 5 at byte 6144

    std::vector<RawEntry> all = f.leafEntries();
    std::map<int32_t, RawEntry> data;
    std::vector<RawEntry> key1, key2;
    for (const RawEntry& e : all) {
        EXPECT_EQ(e.status, 0);
        if (e.keyn == 54) data[e.rec] = e;
        if (e.keyn == 1) key1.push_back(e);
        if (e.keyn == 2) key2.push_back(e);
    }
    ASSERT_EQ(data.size(), 62u);
    ASSERT_EQ(key1.size(), 62u);
    // Entries are ordered by key number first.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].keyn, all[i].keyn);

    // Record 1: the empty one. Signature, checksum, identification 0, the two key positions, -1.
    const RawEntry& empty = data.at(1);
    EXPECT_EQ(empty.key, std::vector<uint8_t>{0});
    std::vector<uint8_t> expect = {0, 0, 0, 0, 0, 4, 0, 5, 0, 0xFF, 0xFF};
    expect[0] = uint8_t(signature(layout));
    expect[1] = uint8_t(signature(layout) >> 8);
    expect[2] = uint8_t(checksum(expect));
    expect[3] = uint8_t(checksum(expect) >> 8);
    EXPECT_EQ(empty.data, expect);

    // Record 2: each present field as position and value.
    std::vector<uint8_t> r2 = {0, 0, 0, 0, 0};
    auto put16 = [&](uint16_t v) { r2.push_back(uint8_t(v)), r2.push_back(uint8_t(v >> 8)); };
    put16(0);
    int32_t minus2 = -2;
    r2.insert(r2.end(), reinterpret_cast<uint8_t*>(&minus2), reinterpret_cast<uint8_t*>(&minus2) + 4);
    put16(1);
    r2.insert(r2.end(), {'A', 'B', 0});
    put16(2);
    r2.insert(r2.end(), {'C', 0});
    put16(3);
    double d = 1.5;
    r2.insert(r2.end(), reinterpret_cast<uint8_t*>(&d), reinterpret_cast<uint8_t*>(&d) + 8);
    put16(4);
    put16(5);
    put16(0xFFFF);
    r2[0] = uint8_t(signature(layout));
    r2[1] = uint8_t(signature(layout) >> 8);
    r2[2] = uint8_t(checksum(r2));
    r2[3] = uint8_t(checksum(r2) >> 8);
    EXPECT_EQ(data.at(2).data, r2);

    // Key 1 is compound over one long: length 4, then the number; ordered as signed numbers.
    EXPECT_EQ(key1[0].key, (std::vector<uint8_t>{4, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(key1[0].rec, 2);
    EXPECT_EQ(key1[1].key, (std::vector<uint8_t>{4, 0, 0, 0, 0}));
    EXPECT_TRUE(key1[0].data.empty());
    // Key 2: city then name, each zero-terminated: "C" "AB" is 5, 'C', 0, 'A', 'B', 0.
    bool found = false;
    for (const RawEntry& e : key2)
        if (e.rec == 2) {
            found = true;
            EXPECT_EQ(e.key, (std::vector<uint8_t>{5, 'C', 0, 'A', 'B', 0}));
        }
    EXPECT_TRUE(found);
}

TEST(FileLayoutTest, RecordLockIsAKey55EntryWithTheOwnersShareNumber) {
    TempDir dir;
    std::string path = dir.file("LOCKS"), err;
    ASSERT_EQ(isam::createFile(path, customerLayout(), err), 0);
    OpenFile f(customerLayout());
    ASSERT_EQ(f.open(path), 0);
    ASSERT_EQ(f.add(7, "A", "B"), 0);
    ASSERT_EQ(f.findNumber(7), 0);
    ASSERT_EQ(isam::msetrec(f.h), 0);
    RawFile raw{readAll(path)};
    std::vector<RawEntry> locks;
    for (const RawEntry& e : raw.leafEntries())
        if (e.keyn == 55) locks.push_back(e);
    ASSERT_EQ(locks.size(), 1u);
    // L = 5 (the key-1 value's length), key number 1, then the value's first 4 bytes.
    EXPECT_EQ(locks[0].key, (std::vector<uint8_t>{5, 1, 4, 7, 0, 0}));
    EXPECT_EQ(locks[0].rec, 1);
    EXPECT_EQ(locks[0].data, (std::vector<uint8_t>{0, 0}));  // the first share number
}

// A file in the other word order (first word-order byte not 1): its header, node and record
// numbers are read converted, and changes are written back in that order.
TEST(FileLayoutTest, BigEndianFileIsReadAndWrittenInItsOwnOrder) {
    TempDir dir;
    std::string path = dir.file("BE"), err;
    isam::FileLayout layout = customerLayout();
    ASSERT_EQ(isam::createFile(path, layout, err), 0);
    {
        OpenFile f(layout);
        ASSERT_EQ(f.open(path), 0);
        ASSERT_EQ(f.add(5, "FIVE", "X"), 0);
        ASSERT_EQ(f.add(6, "SIX", "Y"), 0);
    }
    std::vector<uint8_t> b = readAll(path);
    ASSERT_EQ(b.size(), 2048u);
    auto swap16 = [&](size_t at) { std::swap(b[at], b[at + 1]); };
    auto swap32 = [&](size_t at) {
        std::swap(b[at], b[at + 3]);
        std::swap(b[at + 1], b[at + 2]);
    };
    for (size_t at = 0; at < 92; at += 4) swap32(at);  // every 32-bit header word
    uint8_t* n = &b[1024];
    size_t count = u16(n + 14);
    for (size_t at : {0, 4, 8}) swap32(1024 + at);
    swap16(1024 + 12);
    swap16(1024 + 14);
    swap16(1024 + 16);
    for (size_t at = 18, i = 0; i < count; ++i, at += n[at] + 1u) {
        swap32(1024 + at + 3);  // record value
        if (n[at + 1] != 54) continue;
        // The data record's 16-bit words: signature, checksum, positions, the end mark.
        size_t r = 1024 + at + 8, end = 1024 + at + 1 + n[at];
        swap16(r);
        for (size_t p = r + 5; p < end;) {
            uint16_t pos = u16(&b[p]);
            swap16(p);
            p += 2;
            if (pos == 0xFFFF) break;
            p += pos == 0               ? 4
                 : pos == 1 || pos == 2 ? strlen(reinterpret_cast<const char*>(&b[p])) + 1
                 : pos == 3             ? 8
                                        : 0;
        }
        std::vector<uint8_t> rec(b.begin() + long(r), b.begin() + long(end));
        uint16_t c = checksum(rec);
        b[r + 2] = uint8_t(c >> 8);
        b[r + 3] = uint8_t(c);
    }
    ASSERT_NE(b[8], 1);
    writeAll(path, b);

    OpenFile f(layout);
    ASSERT_EQ(f.open(path), 0) << f.h.lastError();
    ASSERT_EQ(f.findNumber(6), 0) << f.h.lastError();
    EXPECT_EQ(f.getText(1), "SIX");
    ASSERT_EQ(f.add(7, "SEVEN", "Z"), 0) << f.h.lastError();
    EXPECT_EQ(f.numbers(), (std::vector<int32_t>{5, 6, 7}));
    isam::cidclose(f.h);
    std::vector<uint8_t> after = readAll(path);
    EXPECT_EQ(after[8], 0);
    EXPECT_EQ(after[11], 1);      // the word-order word stays big-endian
    EXPECT_EQ(after[44 + 3], 4);  // next record number 4, big-endian
    isam::VerifyReport rep = isam::verifyFile(path, &layout);
    EXPECT_TRUE(rep.ok()) << problems(rep);
}

}  // namespace
}  // namespace isam_test
