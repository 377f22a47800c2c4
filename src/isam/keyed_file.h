// The keyed-file store's calls, as the keyed layer makes them. Every call returns 0 on success,
// -1 for the normal "no such record / no current record / no more", 3 from an equal-or-less
// search that found only a less key, and a StoreCode (store_error.h) for every failure, with
// lastError() saying what happened.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "isam/field_list.h"
#include "isam/store_error.h"

namespace isam {

struct OpenOptions {
    bool durable = false;            // sync journal and file at every change (power-failure safe)
    size_t cacheNodes = 1 << 16;     // leaves cached at most (inner nodes always stay); 0: no limit
    int lockWaitMillis = 1000;       // how long msetrec waits for a record another open has locked
    bool reuseRecordNumbers = true;  // new records take numbers freed by deletes first
};

constexpr int kFileModeShared = 'S';     // dbopen file mode: other processes may open the file
constexpr int kFileModeExclusive = 'X';  // no other open anywhere while this one lasts
constexpr int kAccessReadOnly = 1;
constexpr int kAccessReadWrite = 2;

enum SearchMode : int {
    kFindEqual = 1,
    kFindGreater = 2,
    kFindLess = 4,
    kFindEqualOrLess = 5,
};
enum SeqDirection : int { kSeqNext = 1, kSeqPrevious = 2 };

// The handle of one open file. Options are read by dbopen.
class passparm {
  public:
    passparm();
    ~passparm();
    passparm(const passparm&) = delete;
    passparm& operator=(const passparm&) = delete;

    OpenOptions options;
    const std::string& lastError() const;
    bool isOpen() const;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

// work and worklen are accepted for the callers' sake; each handle keeps its own work areas.
int dbopen(passparm& h, const char* name, char* work, int worklen, int filemode, int access,
           const _NDXLIST* keys);
int cidclose(passparm& h);
// Builds key keyn from the record image into keybuf (at most 242 bytes).
int dsetkey(passparm& h, int keyn, const flddef* fields, int segments, unsigned char* keybuf);
int cidfind(passparm& h, int keyn, const unsigned char* keybuf, int keytype, int mode);
int cidread(passparm& h, const flddef* fields);
int dseq(passparm& h, int keyn, int direction);
int dadd(passparm& h, const flddef* fields);
int msetrec(passparm& h);
int dupdate(passparm& h, const flddef* fields);
int ddelete(passparm& h, const flddef* fields);
int mclrrec(passparm& h);

// The record number of the current record (0 when there is none); for tools and tests.
long currentRecordNumber(const passparm& h);
// Adds many records in changes of up to batch records each (one journal per change).
// next() fills the record image behind fields and returns false when there are no more.
// Stops at the first refused record; count receives the records added.
template <typename Next>
int daddMany(passparm& h, const flddef* fields, Next next, size_t batch, size_t& count);

namespace detail {
int beginBatch(passparm& h);
int addInBatch(passparm& h, const flddef* fields);
int endBatch(passparm& h, bool keep);  // -1 when no batch was open
}  // namespace detail

template <typename Next>
int daddMany(passparm& h, const flddef* fields, Next next, size_t batch, size_t& count) {
    count = 0;
    bool more = true;
    while (more) {
        int r = detail::beginBatch(h);
        if (r) return r;
        size_t inBatch = 0;
        while (inBatch < batch && (more = next())) {
            r = detail::addInBatch(h, fields);
            if (r) {
                if (detail::endBatch(h, true) == 0) count += inBatch;  // the records before it stay
                return r;
            }
            ++inBatch;
        }
        r = detail::endBatch(h, true);
        if (r) return r;
        count += inBatch;
    }
    return 0;
}

}  // namespace isam
