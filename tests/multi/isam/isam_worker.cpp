// A process that works on a shared keyed file for the multi-process tests.
//
//   isam_worker mixed PATH ID OPS REPORT   own adds/deletes in its own key range, contended adds
//                                          of keys 0 … 99, locked increments of records 1000 … 1004;
//                                          REPORT gets what it did
//   isam_worker crash PATH SEED LOG BASE READY
//                                          random adds, deletes and rewrites of keys BASE … BASE+499
//                                          and now and then a close and open again, until killed;
//                                          LOG gets each change before ("A k v", "D k", "U k v",
//                                          "C") and its outcome after ("ok" / "no"); a byte goes to
//                                          the descriptor READY once the file is open
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "unit/isam/isam_fixture.h"

using namespace isam;
using isam_test::OpenFile;

namespace {

int increment(OpenFile& f, int32_t number) {
    if (int r = f.findNumber(number)) return r;
    if (int r = msetrec(f.h)) return r;
    int r = cidread(f.h, f.bound.fields());  // read again under the lock
    if (r == 0) {
        double v;
        std::memcpy(&v, f.bound.field(3), 8);
        f.setDouble(3, v + 1);
        r = dupdate(f.h, f.bound.fields());
    }
    mclrrec(f.h);
    return r;
}

int mixed(const std::string& path, int id, int ops, const std::string& report) {
    OpenFile f(isam_test::customerLayout());
    if (f.open(path, kFileModeShared, kAccessReadWrite, 5000)) {  // increments wait for each other
        std::fprintf(stderr, "worker %d: %s\n", id, f.h.lastError().c_str());
        return 2;
    }
    std::mt19937 rng(unsigned(id) * 7919u);
    std::set<int32_t> mine;
    std::set<int32_t> won;
    long increments = 0, errors = 0;
    auto note = [&](const char* what, int r) {
        if (errors++ < 5)
            std::fprintf(stderr, "worker %d: %s gave %d: %s\n", id, what, r, f.h.lastError().c_str());
    };
    for (int i = 0; i < ops; ++i) {
        int what = int(rng() % 10);
        if (what < 4) {
            int32_t k = 100000 * (id + 1) + int32_t(rng() % 400);
            int r = f.add(k, "W" + std::to_string(id), "C" + std::to_string(k % 13));
            if (r == 0)
                mine.insert(k);
            else if (r != kErrDuplicate || !mine.count(k))
                note("add", r);
        } else if (what < 6) {
            if (mine.empty()) continue;
            int32_t k = *std::next(mine.begin(), long(rng() % mine.size()));
            int r = f.remove(k);
            if (r == 0)
                mine.erase(k);
            else
                note("delete", r);
        } else if (what < 8) {
            int32_t k = int32_t(rng() % 100);
            int r = f.add(k, "CONTENDED", "X");
            if (r == 0)
                won.insert(k);
            else if (r != kErrDuplicate)
                note("contended add", r);
        } else {
            int r = increment(f, 1000 + int32_t(rng() % 5));
            if (r == 0)
                ++increments;
            else
                note("increment", r);
        }
    }
    if (int r = cidclose(f.h)) note("close", r);
    FILE* out = std::fopen(report.c_str(), "w");
    if (!out) return 2;
    std::fprintf(out, "errors %ld\nincrements %ld\n", errors, increments);
    for (int32_t k : mine) std::fprintf(out, "mine %d\n", k);
    for (int32_t k : won) std::fprintf(out, "won %d\n", k);
    std::fclose(out);
    return 0;
}

int crash(const std::string& path, unsigned seed, const std::string& logPath, int32_t base, int ready) {
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log < 0) return 2;
    auto say = [&](const std::string& s) {
        std::string line = s + "\n";
        if (::write(log, line.data(), line.size()) != ssize_t(line.size())) std::_Exit(3);
    };
    OpenFile f(isam_test::customerLayout());
    if (f.open(path)) {
        std::fprintf(stderr, "crash worker: %s\n", f.h.lastError().c_str());
        return 2;
    }
    std::mt19937 rng(seed);
    if (::write(ready, "r", 1) != 1) return 2;
    for (;;) {
        int32_t k = base + int32_t(rng() % 500);
        int what = int(rng() % 64);
        what = what == 63 ? 3 : what % 3;
        int r;
        if (what == 3) {
            // A clean close (the journal goes when this is the last open) and a new open.
            say("C");
            r = cidclose(f.h);
            if (r == 0) r = f.open(path);
        } else if (what == 0) {
            int32_t v = int32_t(rng() % 100000);
            say("A " + std::to_string(k) + " " + std::to_string(v));
            r = f.add(k, "N" + std::to_string(v), "C");
        } else if (what == 1) {
            say("D " + std::to_string(k));
            r = f.remove(k);
        } else {
            int32_t v = int32_t(rng() % 100000);
            say("U " + std::to_string(k) + " " + std::to_string(v));
            r = f.rewrite(k, "N" + std::to_string(v), "C");
        }
        // Locked: a lock left by a killed worker under a share number that a process now opening
        // has taken and not yet cleared of it; answered at once here, waited out by default.
        if (r != 0 && r != -1 && r != kErrDuplicate && r != kErrLocked) {
            std::fprintf(stderr, "crash worker: %d %s\n", r, f.h.lastError().c_str());
            return 4;
        }
        say(r == 0 ? "ok" : "no");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "mixed")
        return mixed(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    if (argc == 7 && std::string(argv[1]) == "crash")
        return crash(argv[2], unsigned(std::atoi(argv[3])), argv[4], std::atoi(argv[5]), std::atoi(argv[6]));
    std::fprintf(stderr, "usage: isam_worker mixed PATH ID OPS REPORT | crash PATH SEED LOG BASE READY\n");
    return 1;
}
