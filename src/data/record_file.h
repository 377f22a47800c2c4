#pragma once
// Files of fixed-length records addressed by record index, opened through one process-wide table
// of 20 open files. Direct and work files, section and report files, the environment, users and
// printer files and the installer's program list all go through here. Results go back to the
// caller only; this layer shows nothing. Names are DOS names, resolved through pm/os.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace data {

// Identifies an open file to the service. 0 is never a handle; a closed file's handle is never
// given out again in the process, so a stale handle finds nothing instead of another file.
using FileHandle = std::uint32_t;

inline constexpr std::size_t kFileUnits = 20;

// Result codes.
inline constexpr int kFileOk = 0;
inline constexpr int kFileNotOpen = 1;       // ReadDirect, WriteDirect, FileClose
inline constexpr int kFileTableFull = 2;     // FileOpen
inline constexpr int kFileShortWrite = 2;    // WriteDirect
inline constexpr int kFileCreateFailed = 3;  // FileOpen, last digit 0
inline constexpr int kFileShortRead = 3;     // ReadDirect
inline constexpr int kFileUpdateFailed = 4;  // FileOpen, last digit 1
inline constexpr int kFileReadFailed = 5;    // FileOpen, last digit 2 (and undefined digits)

// Opens `name` by the last decimal digit of `mode` (the tens digit tells callers' uses apart and
// does not change the access): 0 create or truncate for reading and writing, 1 an existing file
// for reading and writing, 2 an existing file for reading only. Only regular files open. The
// table is checked first: with all 20 entries taken nothing is opened (and nothing truncated).
int FileOpen(FileHandle& handle, std::string_view name, std::uint16_t recordLength, int mode);

// operation 1 removes the file after closing it (the file opened, even if the current directory
// has changed since); 0 keeps it.
int FileClose(FileHandle handle, int operation);

// Record `index` (from 0) lies at index × record length. `count` 0 means the record length; the
// bytes moved must fit `buffer`, otherwise nothing is moved and the call fails as a short read or
// write. A negative index fails the same way. Writing past the end extends the file.
int ReadDirect(FileHandle handle, std::int32_t index, std::span<std::uint8_t> buffer, std::size_t count = 0);
int WriteDirect(FileHandle handle, std::int32_t index, std::span<const std::uint8_t> buffer,
                std::size_t count = 0);

// (file size + 1) ÷ record length: the number of records of a file of whole records. -1 for a
// handle not in the table; 0 for a record length of 0.
std::int32_t sRecNoSeq(FileHandle handle);
// File size ÷ record length: the records that can be read whole (a short last record is not one).
std::int32_t wholeRecords(FileHandle handle);

// The prefix, a counter of the process (two digits at least, from 01), the low digits of the
// process id filling the name to `length` with the extension, then the extension:
// T0100042.SEQ for prefix "T", ".SEQ", length 12 in process 42. A name that already exists in
// the current directory (left by a process whose pid ends in the same digits) is skipped.
void GetUniqName(std::string_view prefix, std::string_view extension, std::string& out, std::size_t length);

// For tests and diagnostics: entries in use, and the name a handle was opened with.
std::size_t openFileCount();
std::string fileNameOf(FileHandle handle);

}  // namespace data
