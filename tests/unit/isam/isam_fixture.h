// Shared pieces of the keyed-store tests: a temporary directory and a small customer layout.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "isam/file_layout.h"
#include "isam/file_tools.h"
#include "isam/keyed_file.h"

namespace isam_test {

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/isam-test-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Field 0: number (L), field 1: name (S, 20 chars), field 2: city (S, 10), field 3: balance (D),
// then key 1 unique on the number, key 2 with duplicates on city then name.
inline isam::FileLayout customerLayout() {
    isam::FileLayout l;
    l.fields = {{'L', 'N', 'N', 4, 0}, {'S', 'N', 'N', 21, 0}, {'S', 'N', 'N', 11, 0},
                {'D', 'N', 'N', 8, 0}, {'X', 8, 'U', 242, 1},  {'X', 8, 'D', 242, 2}};
    l.keys = {{1, 8, {{isam::kKeyLong, 0, 0, false}}},
              {2, 8, {{isam::kKeyString, 2, 0, false}, {isam::kKeyString, 1, 0, false}}}};
    return l;
}

// One open file over a bound layout, with helpers that fill the image.
struct OpenFile {
    explicit OpenFile(const isam::FileLayout& layout) : bound(layout) {}
    isam::BoundLayout bound;
    isam::passparm h;
    unsigned char key[256]{};

    // Lock requests are answered at once unless the caller asks to wait.
    int open(const std::string& path, int mode = isam::kFileModeShared, int access = isam::kAccessReadWrite,
             int lockWaitMillis = 0) {
        h.options.lockWaitMillis = lockWaitMillis;
        return isam::dbopen(h, path.c_str(), nullptr, 0, mode, access, bound.keys());
    }
    void setLong(size_t field, int32_t v) { std::memcpy(bound.field(field), &v, 4); }
    void setText(size_t field, const std::string& s) {
        size_t len = bound.fields()[field].fldlen;
        std::memset(bound.field(field), 0, len);
        std::memcpy(bound.field(field), s.data(), std::min(s.size(), len - 1));
    }
    void setDouble(size_t field, double v) { std::memcpy(bound.field(field), &v, 8); }
    int32_t getLong(size_t field) {
        int32_t v;
        std::memcpy(&v, bound.field(field), 4);
        return v;
    }
    std::string getText(size_t field) { return reinterpret_cast<const char*>(bound.field(field)); }
    void clear() { std::memset(bound.image(), 0, bound.imageLength()); }

    int add(int32_t number, const std::string& name, const std::string& city, double balance = 0) {
        clear();
        setLong(0, number);
        setText(1, name);
        setText(2, city);
        setDouble(3, balance);
        return isam::dadd(h, bound.fields());
    }
    // Finds by key from the values now in the image; reads the record on success.
    int find(int keyn, int mode) {
        int r = isam::dsetkey(h, keyn, bound.fields(), -1, key);
        if (r) return r;
        r = isam::cidfind(h, keyn, key, 8, mode);
        if (r == 0 || r == isam::kPositionedLess) {
            int rr = isam::cidread(h, bound.fields());
            if (rr) return rr;
        }
        return r;
    }
    int findNumber(int32_t number, int mode = isam::kFindEqual) {
        clear();
        setLong(0, number);
        return find(1, mode);
    }
    int next(int keyn, int dir = isam::kSeqNext) {
        int r = isam::dseq(h, keyn, dir);
        if (r) return r;
        return isam::cidread(h, bound.fields());
    }
    // Rewrites the record with this number: the name and city are replaced.
    int rewrite(int32_t number, const std::string& name, const std::string& city) {
        if (int r = findNumber(number)) return r;
        setText(1, name);
        setText(2, city);
        if (int r = isam::dsetkey(h, 1, bound.fields(), -1, key)) return r;
        if (int r = isam::cidfind(h, 1, key, 8, isam::kFindEqual)) return r;
        if (int r = isam::msetrec(h)) return r;
        int r = isam::dupdate(h, bound.fields());
        isam::mclrrec(h);
        return r;
    }
    int remove(int32_t number) {
        if (int r = findNumber(number)) return r;
        if (int r = isam::msetrec(h)) return r;
        return isam::ddelete(h, bound.fields());
    }
    // Every number in key 1 order.
    std::vector<int32_t> numbers() {
        std::vector<int32_t> out;
        clear();
        setLong(0, INT32_MIN);
        int r = find(1, isam::kFindEqual);
        if (r == 0)
            out.push_back(getLong(0));
        else if (r != -1)
            return {-999};
        while (next(1) == 0) out.push_back(getLong(0));
        return out;
    }
};

inline std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string problems(const isam::VerifyReport& r) {
    std::string s;
    for (auto& p : r.problems) s += p + "\n";
    return s;
}

}  // namespace isam_test
