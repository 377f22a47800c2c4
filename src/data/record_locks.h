#pragma once
// Logical record locks between processes: a task locks a resource and key value exclusively or
// shared through records of the shared lock file "CI2SHRLN" (unit 90, the lock-file layout of the
// keyed layer). A lock belongs to the process that wrote it and goes when its task ends.
//
// The lookup and the add of one request are made atomic across processes by an exclusive byte
// lock on the lock file held around them. While a process has the lock file open it also holds a
// shared byte lock at kLiveLockBase + its pid, so that the locks of a process that ended without
// removing them can be told from those of a live one (on this machine or another sharing the
// drive): those stale locks are removed when a process opens the lock file, or by the tool box.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "task/task_tables.h"

namespace data {

inline constexpr const char* kLockFileName = "CI2SHRLN";
inline constexpr std::uint64_t kRequestLockByte = 2;            // held around a request
inline constexpr std::uint64_t kLiveLockBase = 0x100000000ull;  // + pid: held while open

// The working record (106 bytes); the first 45 are what the lock file holds.
struct _LockRecordStrct {
    static constexpr std::size_t kSize = 106;
    std::uint8_t bytes[kSize] = {};
};

enum LockRequest : short { kUnlock = 0, kLockExclusive = 1, kLockShared = 2 };

// Opcodes 51, 52, 53: 0; the outcome (1 refused or failed, 0 done) goes to the command's flag.
short rLock1(const task::_COMMANDSCTL& command);
// At the end of a run: removes this process's locks and closes the lock file, if it was opened.
void rLockExit();

// 1 opened, -1 failed. The system code is not used.
short ShInit(short systemCode);
// 1 granted, -1 refused or failed. `resource` 8 characters, `key` keyLength (at most 16), `system`
// 8 characters; the time is not used.
short ShrRqt(short request, const char* resource, short keyLength, const char* key, long time,
             const char* system);
// 1, or -1 when a delete failed. Closes the lock file.
short shExit();

// ---- For the tool box: a lock file by its Linux path, opened on unit 90 for the call only ----

struct LockEntry {
    std::string sysnam, majnam, minnam;
    std::int32_t owner = 0;
    char type = ' ';
    bool stale = false;  // no live process holds the owner's byte lock
};

int listLocks(const std::filesystem::path& path, std::vector<LockEntry>& out, std::string& error);
// Removes every lock, or with staleOnly those of processes that are gone; `removed` counts them.
int clearLocks(const std::filesystem::path& path, bool staleOnly, std::size_t& removed, std::string& error);

}  // namespace data
