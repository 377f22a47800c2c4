// Byte-range locks on a keyed file. Open-file-description locks: they belong to the open file,
// not the process, so closing another descriptor of the same file does not drop them.
#pragma once

#include <cstdint>

namespace isam {

enum class LockMode { kShared, kExclusive };

bool tryLockBytes(int fd, uint64_t start, uint64_t length, LockMode mode);
// Waits; false only on an error other than an interruption.
bool waitLockBytes(int fd, uint64_t start, uint64_t length, LockMode mode);
void unlockBytes(int fd, uint64_t start, uint64_t length);
// True when another open file description holds a lock that conflicts with an exclusive lock.
bool bytesLockedElsewhere(int fd, uint64_t start, uint64_t length);

}  // namespace isam
