/*
 * Grants and releases named locks by adding, finding and deleting records in a keyed file that
 * processes share. rLock1 gathers the names from a command, opens the file on first use through
 * ShInit and passes them to ShrRqt, which decides from the records it finds. A single LockState
 * holds the open file, this process's id and the descriptor for the byte locks, so one lock file
 * can be open at a time; listLocks and clearLocks borrow that state and refuse to run while it is
 * in use. A RequestLock must end before closeLockFile, which drops the descriptor it needs.
 */
#include "data/record_locks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include "data/isam_dispatch.h"
#include "data/keyed_layer.h"
#include "interp/opcodes.h"
#include "isam/byte_locks.h"
#include "pm/os/dos_path.h"
#include "pm/os/process.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/little_endian.h"
#include "task/task_tables.h"
#include "values/value_conversions.h"

namespace data {

namespace {

// Byte offsets in a record: three names, eight filler bytes, the owner as a 32-bit number at 40 to
// 43 and the type letter at 44, which makes the 45 bytes stored.
constexpr std::size_t kSysnam = 0, kMajnam = 8, kMinnam = 16, kDummy1 = 32, kShtskid = 40, kShtype = 44;
constexpr std::size_t kNameLength = 8, kKeyLength = 16, kStoredBytes = 45;
constexpr short kKey1 = 0, kKey2 = 1, kKey3 = 2;  // key numbers from 0, as the dispatcher takes them
constexpr short kUnit = kLockFileUnit;

struct LockState {
    bool sIsInit = false;  // the first lock command of the run has opened the lock file
    bool open = false;
    std::int32_t tskid = 0;
    _LockRecordStrct LockRecord;
    int fd = -1;  // the lock file again, for the request and liveness byte locks
};
LockState state;

// r.bytes is both the search key and the place where a found record arrives, so callers keep a
// copy when they still need the original. Callers take 0 as success.
short op(short code, _LockRecordStrct& r, short key) {
    return ioisamV(code, kUnit, r.bytes, key, static_cast<short>(kStoredBytes));
}

std::int32_t ownerOf(const _LockRecordStrct& r) {
    return task::getI32(r.bytes + kShtskid);
}

void fillName(std::uint8_t* at, const char* text, std::size_t length, std::size_t width) {
    std::memset(at, ' ', width);
    if (text) std::memcpy(at, text, std::min(length, width));
}

// A null name gives blanks. The type byte stays blank too; ShrRqt sets it just before an add.
_LockRecordStrct makeRecord(const char* system, const char* resource, const char* key, std::size_t keyLength,
                            std::int32_t owner) {
    _LockRecordStrct r;
    std::memset(r.bytes, ' ', 80);
    fillName(r.bytes + kSysnam, system, kNameLength, kNameLength);
    fillName(r.bytes + kMajnam, resource, kNameLength, kNameLength);
    fillName(r.bytes + kMinnam, key, keyLength, kKeyLength);
    std::memset(r.bytes + kDummy1, ' ', kNameLength);
    task::putI32(r.bytes + kShtskid, owner);
    return r;
}

// Reading or writing never leaves a library record lock behind.
void release(const _LockRecordStrct& r, short key) {
    _LockRecordStrct copy = r;
    op(kIsamUnlock, copy, key);
}

// Holds the request lock for the life of the object.
class RequestLock {
  public:
    // Waits for the byte instead of giving up at once; held() is false when there is no descriptor
    // or the wait failed.
    RequestLock()
        : held_(state.fd >= 0 &&
                isam::waitLockBytes(state.fd, kRequestLockByte, 1, isam::LockMode::kExclusive)) {}
    ~RequestLock() {
        if (held_) isam::unlockBytes(state.fd, kRequestLockByte, 1);
    }
    RequestLock(const RequestLock&) = delete;
    RequestLock& operator=(const RequestLock&) = delete;
    bool held() const { return held_; }

  private:
    bool held_;
};

// Asks whether another open of the file holds the owner's byte: owner 5 is looked up at
// 0x100000005. This process's own lock does not count, and an owner of 0 or below is never alive.
bool ownerAlive(std::int32_t owner) {
    if (state.fd < 0 || owner <= 0) return false;
    return isam::bytesLockedElsewhere(state.fd, kLiveLockBase + static_cast<std::uint64_t>(owner), 1);
}

// Every record of the file, in key 3's order. Reads take no library lock, and a release here
// would search the owner again and so go back to the owner's first record: the walk would not end.
std::vector<_LockRecordStrct> allRecords() {
    std::vector<_LockRecordStrct> out;
    // INT_MIN is the lowest possible owner, so the search for a greater key starts the walk at the
    // first record.
    _LockRecordStrct r = makeRecord(nullptr, nullptr, nullptr, 0, INT_MIN);
    if (op(kIsamFindGreater, r, kKey3) != 0) return out;
    do {
        out.push_back(r);
    } while (op(kIsamNext, r, kKey3) == 0);
    return out;
}

// Deletes every record of `owner`; false when a delete failed.
bool removeOwner(std::int32_t owner, std::size_t* removed) {
    // Searches afresh after each delete until the owner has no record left, so no position in the
    // file has to survive a delete.
    for (;;) {
        _LockRecordStrct r = makeRecord(nullptr, nullptr, nullptr, 0, owner);
        if (op(kIsamFindEqual, r, kKey3) != 0) return true;
        release(r, kKey3);
        // Compared again before the delete, so that a search coming to rest on another owner's
        // record removes nothing.
        if (ownerOf(r) != owner) return true;
        if (op(kIsamDelete, r, kKey3) != 0) return false;
        if (removed) ++*removed;
    }
}

// Owners that no live process answers for; this process's own records count as stale only when no
// other open of the file holds its byte (a process of the same pid on another machine).
std::set<std::int32_t> staleOwners() {
    std::set<std::int32_t> owners;
    for (const _LockRecordStrct& r : allRecords()) owners.insert(ownerOf(r));
    std::set<std::int32_t> stale;
    for (std::int32_t o : owners)
        if (!ownerAlive(o)) stale.insert(o);
    return stale;
}

// Opens the lock file on unit 90 and takes the liveness lock. Without a byte-lock descriptor the
// requests could not be made atomic, so the open then fails.
bool openLockFile(const std::filesystem::path& path, std::string& error) {
    if (openFileAt(kUnit, path, -1) != kLayerDone) {
        error = path.string() + ": " + keyedLastError(kUnit);
        return false;
    }
    dbf[kUnit].db_code = 'N';
    asPrevKey[kUnit] = -1;
    state.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (state.fd < 0) {
        error = path.string() + ": cannot be opened for its byte locks";
        // The unit is open by now but state.open is still false, so closeLockFile would not close
        // it.
        ioisamV(kIsamClose, kUnit, nullptr, 0, 0);
        return false;
    }
    state.tskid = pm::GetProccesID();
    // Shared, so that processes with the same pid on two machines can both hold the byte.
    isam::tryLockBytes(state.fd, kLiveLockBase + static_cast<std::uint64_t>(state.tskid), 1,
                       isam::LockMode::kShared);
    state.open = true;
    return true;
}

void closeLockFile() {
    if (state.open) ioisamV(kIsamClose, kUnit, nullptr, 0, 0);
    if (state.fd >= 0) ::close(state.fd);
    state.fd = -1;
    state.open = false;
}

// The value bytes of a field: its stored bytes, the current element of a vector.
std::string fieldBytes(short field) {
    if (!task::pFldStruct || field < 0 || field >= task::tableCount(task::SLOT_FIELDS)) return "";
    const std::uint8_t* value = nullptr;
    if (values::readFieldValue(field, 0, &value) != 0 || !value) return "";
    return std::string(reinterpret_cast<const char*>(value), task::pFldStruct[field].sLength);
}

}  // namespace

short ShInit(short systemCode) {
    (void)systemCode;
    // Set before anything can fail, so a failed open is not tried again at each lock command.
    // Requests are then refused, because state.open is false, until rLockExit resets this.
    state.sIsInit = true;
    std::string name = kLockFileName;
    std::string error;
    if (searchFPath(name) != 0) return -1;
    const std::optional<std::filesystem::path> path = pm::resolveForReading(name);
    if (!path || !openLockFile(*path, error)) return -1;
    RequestLock lock;
    // Nothing has been requested yet, so a record under this process's own id was left by an
    // earlier process with that id, or belongs to a live one elsewhere; staleOwners picks out only
    // the first kind.
    for (std::int32_t owner : staleOwners()) removeOwner(owner, nullptr);
    return 1;
}

// Key 1 finds this process's own record for the names, key 2 a record of any process. An exclusive
// lock is added only when no record exists, and a shared one never beside an 'L'. An 'L' record
// therefore stands alone, and looking at one record through key 2 is enough to decide.
short ShrRqt(short request, const char* resource, short keyLength, const char* key, long time,
             const char* system) {
    (void)time;
    if (!state.open) return -1;
    const std::size_t keyBytes =
        keyLength < 0 ? 0 : std::min<std::size_t>(std::size_t(keyLength), kKeyLength);
    const _LockRecordStrct mine = makeRecord(system, resource, key, keyBytes, state.tskid);
    state.LockRecord = mine;
    RequestLock lock;
    if (!lock.held()) return -1;

    if (request == kUnlock) {
        _LockRecordStrct r = mine;
        if (op(kIsamFindEqual, r, kKey1) != 0) return -1;
        release(r, kKey1);
        // The find has filled r from the file, so the delete starts again from the requested
        // names.
        r = mine;
        return op(kIsamDelete, r, kKey1) == 0 ? 1 : -1;
    }
    _LockRecordStrct any = mine;
    const bool exists = op(kIsamFindEqual, any, kKey2) == 0;
    if (exists) release(any, kKey2);
    if (request == kLockExclusive) {
        // Repeating an exclusive request succeeds without a second record, so one unlock ends it.
        // A process that holds only an 'S' is refused: a shared lock is not raised to an exclusive
        // one.
        if (exists) return ownerOf(any) == state.tskid && any.bytes[kShtype] == 'L' ? 1 : -1;
        _LockRecordStrct add = mine;
        add.bytes[kShtype] = 'L';
        return op(kIsamAdd, add, kKey1) == 0 ? 1 : -1;
    }
    if (request != kLockShared) return -1;
    if (exists && any.bytes[kShtype] == 'L') return -1;
    _LockRecordStrct own = mine;
    // A process has one 'S' record for the same names: when 42 and 57 share there are two records,
    // a repeat by 42 adds none, and an exclusive request by 60 is refused until both are gone.
    if (op(kIsamFindEqual, own, kKey1) == 0) {
        release(own, kKey1);
        return 1;
    }
    _LockRecordStrct add = mine;
    add.bytes[kShtype] = 'S';
    return op(kIsamAdd, add, kKey1) == 0 ? 1 : -1;
}

short shExit() {
    short r = 1;
    if (state.open) {
        // The inner scope ends the request lock before closeLockFile sets the descriptor to -1;
        // the destructor would otherwise try to unlock through -1.
        RequestLock lock;
        if (!removeOwner(state.tskid, nullptr)) r = -1;
    }
    closeLockFile();
    return r;
}

short rLock1(const task::_COMMANDSCTL& command) {
    std::string system = fieldBytes(command.sParam1);
    system.resize(std::max(system.size(), kNameLength), ' ');  // ShrRqt reads 8 characters
    std::string resource;
    if (task::pExtCmnStruct && command.sParam2 >= 0 &&
        command.sParam2 < task::tableCount(task::SLOT_EXT_COMMANDS))
        resource.assign(task::pExtCmnStruct[command.sParam2].acName, kNameLength);
    std::string key;
    if (command.sParam3 >= 0) {
        key = fieldBytes(command.sParam3);
    } else {
        // Key records are coded downwards from -3: -3 is record 0, -5 is record 2. -1 and -2 come
        // out negative and leave the key empty.
        const int record = -3 - command.sParam3;
        if (task::pKeyStruct && record >= 0 && record < task::tableCount(task::SLOT_KEYS)) {
            const task::_KeyStruct& k = task::pKeyStruct[record];
            // Joins the segment fields until a negative segment or 16 bytes are reached; two
            // fields of 10 bytes give 20, which the call below cuts to 16.
            for (int s = 0;
                 s < task::_KeyStruct::kSegments && k.sKeySegments[s] >= 0 && key.size() < kKeyLength; ++s)
                key += fieldBytes(k.sKeySegments[s]);
        }
    }
    short result = -1;
    const short request = command.sCmdOpCode == interp::OP_LOCK_EXCLUSIVE ? kLockExclusive
                          : command.sCmdOpCode == interp::OP_LOCK_SHARED  ? kLockShared
                                                                          : kUnlock;
    // A command naming no resource is refused rather than locking a blank name.
    if (!resource.empty()) {
        if (!state.sIsInit) ShInit(0);
        result = ShrRqt(request, resource.data(), static_cast<short>(std::min(key.size(), kKeyLength)),
                        key.data(), 0, system.data());
    }
    // -1 names no flag, and the outcome is then not reported.
    if (command.GotoMtg != -1) task::setFlag(command.GotoMtg, result < 0 ? 1 : 0);
    return 0;
}

void rLockExit() {
    if (state.open) shExit();
    // Lets the first lock command of the next run open the file again, also after a failed open.
    state.sIsInit = false;
}

int listLocks(const std::filesystem::path& path, std::vector<LockEntry>& out, std::string& error) {
    out.clear();
    if (state.open) {
        error = "the lock file is already open in this process";
        return -1;
    }
    if (!openLockFile(path, error)) return -1;
    for (const _LockRecordStrct& r : allRecords()) {
        LockEntry e;
        const auto text = [&](std::size_t at, std::size_t n) {
            return std::string(reinterpret_cast<const char*>(r.bytes + at), n);
        };
        e.sysnam = text(kSysnam, kNameLength);
        e.majnam = text(kMajnam, kNameLength);
        e.minnam = text(kMinnam, kKeyLength);
        e.owner = ownerOf(r);
        e.type = static_cast<char>(r.bytes[kShtype]);
        // Needs the descriptor, so the entries are completed before closeLockFile.
        e.stale = !ownerAlive(e.owner);
        out.push_back(e);
    }
    closeLockFile();
    return 0;
}

int clearLocks(const std::filesystem::path& path, bool staleOnly, std::size_t& removed, std::string& error) {
    removed = 0;
    if (state.open) {
        error = "the lock file is already open in this process";
        return -1;
    }
    if (!openLockFile(path, error)) return -1;
    int r = 0;
    {
        // Held over both the collecting and the deleting, so that no request can add a record in
        // between.
        RequestLock lock;
        std::set<std::int32_t> owners;
        if (staleOnly) {
            owners = staleOwners();
        } else {
            for (const _LockRecordStrct& rec : allRecords()) owners.insert(ownerOf(rec));
        }
        for (std::int32_t o : owners) {
            // A failure does not stop the loop: the other owners are still cleared, `removed`
            // counts what went, and `error` keeps the last failure.
            if (!removeOwner(o, &removed)) {
                error = "a lock of process " + std::to_string(o) +
                        " could not be removed: " + keyedLastError(kUnit);
                r = -1;
            }
        }
    }
    closeLockFile();
    return r;
}

}  // namespace data
