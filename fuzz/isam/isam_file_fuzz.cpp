// Damaged keyed files fed to open, find, scan and the integrity check. The input is taken as
// the file itself; the store must refuse it or read it, never crash, and never write to it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "isam/file_layout.h"
#include "isam/file_tools.h"
#include "isam/keyed_file.h"

namespace {

// The layout the damaged file is checked and read against. Key 1 is a long taken from field 0 and
// key 2 a string taken from field 1; the loops below store a 4-byte integer in field 0 and pass 8
// as the key length, so they must change along with this table.
isam::FileLayout layout() {
    isam::FileLayout l;
    l.fields = {{'L', 'N', 'N', 4, 0}, {'S', 'N', 'N', 21, 0}, {'X', 8, 'U', 242, 1}, {'X', 8, 'D', 242, 2}};
    l.keys = {{1, 8, {{isam::kKeyLong, 0, 0, false}}}, {2, 8, {{isam::kKeyString, 1, 0, false}}}};
    return l;
}

// At namespace scope because the exit handler takes no argument.
std::string g_dir;

void removeDir() {
    std::filesystem::remove_all(g_dir);
}

// The first call makes a scratch directory and registers its removal; later calls return the same
// name, so one process reuses one file while parallel processes stay apart.
const std::string& path() {
    static std::string p = [] {
        char tmpl[] = "/tmp/isam-fuzz-XXXXXX";
        g_dir = mkdtemp(tmpl);
        std::atexit(removeDir);
        return g_dir + "/F.DAT";
    }();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string& p = path();
    // Truncation matters: without it a short input would keep the tail of a longer one before it.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    if (size && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    ::close(fd);
    ::unlink((p + "-journal").c_str());

    isam::FileLayout l = layout();
    (void)isam::verifyFile(p, &l);
    isam::BoundLayout bound(l);
    isam::passparm h;
    // No waiting on locks, so that one input cannot stall the run.
    h.options.lockWaitMillis = 0;
    if (isam::dbopen(h, p.c_str(), nullptr, 0, isam::kFileModeShared, isam::kAccessReadOnly, bound.keys()) ==
        0) {
        unsigned char key[256];
        int32_t probes[] = {INT32_MIN, 0, 1, 5, 1000, INT32_MAX};
        for (int32_t k : probes) {
            std::memcpy(bound.field(0), &k, 4);
            if (isam::dsetkey(h, 1, bound.fields(), -1, key) != 0) continue;
            for (int mode : {isam::kFindEqual, isam::kFindGreater, isam::kFindLess, isam::kFindEqualOrLess})
                if (isam::cidfind(h, 1, key, 8, mode) == 0) isam::cidread(h, bound.fields());
        }
        // A scan in each key's order, bounded in case the damage made a cycle.
        for (int keyn : {1, 2}) {
            // Key 2 is built from a blanked image, not from whatever record the last read left
            // there.
            std::memset(bound.image(), 0, bound.imageLength());
            int32_t low = INT32_MIN;
            std::memcpy(bound.field(0), &low, 4);
            if (isam::dsetkey(h, keyn, bound.fields(), -1, key) != 0) continue;
            if (isam::cidfind(h, keyn, key, 8, isam::kFindGreater) != 0) continue;
            for (int i = 0; i < 5000 && isam::dseq(h, keyn, isam::kSeqNext) == 0; ++i)
                isam::cidread(h, bound.fields());
            // Starts where the forward scan stopped, so the turn from forward to backward is
            // exercised as well.
            for (int i = 0; i < 5000 && isam::dseq(h, keyn, isam::kSeqPrevious) == 0; ++i)
                isam::cidread(h, bound.fields());
        }
        isam::cidclose(h);
    }
    // Runs even when the open was refused, since statFile works from the path alone.
    isam::FileStats st;
    std::string err;
    (void)isam::statFile(p, st, err);
    return 0;
}
