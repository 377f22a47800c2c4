#pragma once
// The dispatcher of keyed-file requests: one entry per file unit records the engine letter the
// unit was opened with and the key of its last keyed search; requests on units opened with the
// letter N go to the keyed layer, all others fail.

#include <cstddef>
#include <cstdint>
#include <string>

namespace data {

inline constexpr int kDispatchUnits = 100;
inline constexpr int kLockFileUnit = 90;
inline constexpr std::size_t kFileNameArea = 260;  // the buffer operation 4 writes a found name into

// Operation codes of ioisam.
enum IsamOp : short {
    kIsamOpen = 1,
    kIsamClose = 2,
    kIsamOpenReadOnly = 3,
    kIsamFindPath = 4,
    kIsamOpenLockFile = 5,
    kIsamNext = 10,
    kIsamUnlock = 11,
    kIsamRewrite = 12,
    kIsamDelete = 13,
    kIsamAdd = 14,
    kIsamPrevious = 15,
    kIsamFindEqual = 20,
    kIsamFindGreater = 21,
    kIsamFindLess = 23,
    kIsamFindEqualOrLess = 24,
    kIsamFailureClass = 50,
};
inline constexpr short kNormalFailure = 13;  // operation 50's answer for a normal failure

struct db_s {
    std::int16_t db_h = 0;
    std::int16_t db_h1 = 0;
    std::int16_t db_lrec = 0;
    std::int16_t db_code = 0;  // engine letter recorded at open
};
extern db_s dbf[kDispatchUnits];
extern std::int16_t asPrevKey[kDispatchUnits];  // key number (from 0) of the last search, -1 none
extern std::int16_t f_errnum;                   // 0 after a successful dispatch, -1 after a failed one

// The request `*op` on `*unit`; the key number counts from 0. For operation 4 `buffer` is a
// kFileNameArea-byte area holding a name of `*length` characters; on success it receives the
// name found (zero-terminated) and `*length` its length. 0 success, -1 failure; 13 or -1 for 50.
short ioisam(const short* op, const short* unit, void* buffer, const short* key, short* length);
// The same with the arguments by value.
short ioisamV(short op, short unit, void* buffer, short key, short length);

// The search along FPATH: the name as it stands, then each prefix of the setting put before it.
// 0 with `name` replaced by the first that exists, -1 when none does.
int searchFPath(std::string& name);

// Forgets every unit's state (a new process state; tests).
void resetDispatcher();

}  // namespace data
