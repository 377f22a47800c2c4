/*
 * Checks each request's unit, keeps what must be remembered between requests, and passes requests
 * on units opened with N to ci2ioisam. The open request stores its key argument as the engine
 * letter, so it must come before the record requests. The last searched key goes into asPrevKey,
 * which the keyed layer reads to step forward or back.
 */
#include "data/isam_dispatch.h"

#include <cstring>

#include "data/keyed_layer.h"
#include "pm/os/dos_path.h"
#include "task/environment.h"

namespace data {

db_s dbf[kDispatchUnits];
std::int16_t asPrevKey[kDispatchUnits] = {};
std::int16_t f_errnum = 0;

namespace {

// A prefix without a following "-" is taken up to 30 characters.
constexpr std::size_t kLastPrefixLength = 30;

// These operations skip the engine-letter test, so a path search works on a unit that was never
// opened. Of them only operation 4 is carried out.
bool isUtility(short op) {
    return op == kIsamFindPath || op >= 61;
}

short findPathRequest(void* buffer, short* length) {
    // The longest name accepted is 259 characters, which leaves room for the terminating zero.
    if (!buffer || !length || *length < 0 || static_cast<std::size_t>(*length) >= kFileNameArea) return -1;
    char* area = static_cast<char*>(buffer);
    std::string name(area, strnlen(area, static_cast<std::size_t>(*length)));
    if (searchFPath(name) != 0 || name.size() >= kFileNameArea) return -1;
    std::memcpy(area, name.c_str(), name.size() + 1);
    *length = static_cast<short>(name.size());
    return 0;
}

}  // namespace

int searchFPath(std::string& name) {
    if (name.empty()) return -1;
    if (pm::fileExists(name)) return 0;
    const std::string& path = task::Zepenviron.fPath;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t dash = path.find('-', at);
        // Prefix and name are joined without a separator: with fPath "A/-B/" and name "x", "A/x"
        // is tried, then "B/x".
        const std::string prefix =
            dash == std::string::npos ? path.substr(at, kLastPrefixLength) : path.substr(at, dash - at);
        const std::string candidate = prefix + name;
        if (!prefix.empty() && pm::fileExists(candidate)) {
            name = candidate;
            return 0;
        }
        if (dash == std::string::npos) break;
        at = dash + 1;
    }
    return -1;
}

short ioisam(const short* op, const short* unit, void* buffer, const short* key, short* length) {
    if (!op || !unit || !key) return -1;
    const short o = *op;
    const short u = *unit;
    if (u < 0 || u >= kDispatchUnits) {
        if (o != kIsamFailureClass) f_errnum = -1;
        return -1;
    }
    if (o == kIsamOpen || o == kIsamClose || o == kIsamOpenReadOnly || o == kIsamOpenLockFile)
        asPrevKey[u] = -1;
    // Noted before the search runs, so a failed search also sets the key that next and previous
    // follow.
    if (o >= kIsamFindEqual && o <= kIsamFindEqualOrLess) asPrevKey[u] = *key;
    if (isUtility(o)) {
        f_errnum = 0;
        const short r = o == kIsamFindPath ? findPathRequest(buffer, length) : short{-1};
        if (r != 0) f_errnum = -1;
        return r;
    }
    // Operation 50 leaves f_errnum alone, so asking about a failure does not erase it.
    if (o != kIsamFailureClass) f_errnum = 0;
    if (o == kIsamOpen || o == kIsamOpenReadOnly || o == kIsamOpenLockFile) dbf[u].db_code = *key;
    if (dbf[u].db_code != 'N') {
        f_errnum = -1;
        return -1;
    }
    const short r = ci2ioisam(o, u, buffer, static_cast<short>(*key + 1), length);
    if (o != kIsamFailureClass && r != 0) f_errnum = -1;
    return r;
}

short ioisamV(short op, short unit, void* buffer, short key, short length) {
    return ioisam(&op, &unit, buffer, &key, &length);
}

void resetDispatcher() {
    for (db_s& d : dbf) d = db_s{};
    for (std::int16_t& k : asPrevKey) k = -1;
    f_errnum = 0;
}

namespace {
// No unit has been searched when the process starts.
const bool dispatcherInitialised = (resetDispatcher(), true);
}  // namespace

}  // namespace data
