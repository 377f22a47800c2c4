/*
 * Keeps a process-wide table of open files and moves records to and from them by index. FileOpen
 * claims a free entry and hands out a number; later calls look the entry up again through unitOf,
 * so no pointer into the table reaches a caller. Transfers compute their own offset and leave the
 * descriptor's file position alone, so reads and writes can be mixed in any order. GetUniqName
 * shares only the counter kept beside the table.
 */
#include "data/record_file.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pm/os/dos_path.h"
#include "pm/os/process.h"

namespace data {

namespace {

struct _fileunit {
    FileHandle fHandle = 0;  // 0: a free entry
    int fd = -1;
    std::uint16_t FileLen = 0;
    std::string FileName;             // as the caller named it
    std::filesystem::path linuxPath;  // what it resolved to, for removal at close
};

struct RecordFiles {
    std::array<_fileunit, kFileUnits> FileUnits;
    FileHandle lastHandle = 0;
    std::uint16_t sCounter = 1;
};

RecordFiles& files() {
    static RecordFiles f;
    return f;
}

_fileunit* unitOf(FileHandle handle) {
    // Free entries carry 0, so without this test handle 0 would match one of them and yield a
    // descriptor of -1.
    if (handle == 0) return nullptr;
    for (_fileunit& unit : files().FileUnits) {
        if (unit.fHandle == handle) return &unit;
    }
    return nullptr;
}

// Whole transfers: pread/pwrite may move less than asked without being at the end.
std::size_t readAt(int fd, std::uint8_t* p, std::size_t n, off_t offset) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, p + done, n - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        // 0 is the end of the file and a negative value an error; both end the loop, and the
        // caller sees only a count below n.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t writeAt(int fd, const std::uint8_t* p, std::size_t n, off_t offset) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t put = ::pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

}  // namespace

int FileOpen(FileHandle& handle, std::string_view name, std::uint16_t recordLength, int mode) {
    // The remainder keeps the sign of mode, so 10 is added to bring it into 0 to 9: mode 12 gives
    // 2, mode -9 gives -9 + 10 = 1.
    const int digit = (mode % 10 + 10) % 10;
    const int failure = digit == 0 ? kFileCreateFailed : digit == 1 ? kFileUpdateFailed : kFileReadFailed;

    RecordFiles& f = files();
    _fileunit* free = nullptr;
    for (_fileunit& unit : f.FileUnits) {
        if (unit.fHandle == 0) {
            free = &unit;
            break;
        }
    }
    if (!free) return kFileTableFull;

    std::optional<std::filesystem::path> path;
    int flags = O_CLOEXEC;
    switch (digit) {
        case 0:
            path = pm::resolveForCreating(name);
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case 1:
            path = pm::resolveForReading(name);
            flags |= O_RDWR;
            break;
        case 2:
            path = pm::resolveForReading(name);
            flags |= O_RDONLY;
            break;
        default:
            return failure;  // no access is defined for this digit
    }
    if (!path) return failure;
    const int fd = ::open(path->c_str(), flags, 0666);
    if (fd < 0) return failure;
    struct stat st {};
    // open also accepts a directory for reading, so the kind of file is checked on the descriptor.
    // The table entry is still untouched here, so a failure has only the descriptor to undo.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure;
    }

    // Counted up before use, so the first handle is 1. The caller's handle is written only after
    // every check has passed and keeps its value on failure.
    free->fHandle = ++f.lastHandle;
    free->fd = fd;
    free->FileLen = recordLength;
    free->FileName = std::string(name);
    free->linuxPath = std::move(*path);
    handle = free->fHandle;
    return kFileOk;
}

int FileClose(FileHandle handle, int operation) {
    _fileunit* unit = unitOf(handle);
    if (!unit) return kFileNotOpen;
    ::close(unit->fd);
    if (operation == 1) {
        // With the error_code form a failed removal neither throws nor alters the result, which
        // stays kFileOk.
        std::error_code ec;
        std::filesystem::remove(unit->linuxPath, ec);
    }
    *unit = _fileunit{};
    return kFileOk;
}

int ReadDirect(FileHandle handle, std::int32_t index, std::span<std::uint8_t> buffer, std::size_t count) {
    const _fileunit* unit = unitOf(handle);
    if (!unit) return kFileNotOpen;
    if (count == 0) count = unit->FileLen;
    if (index < 0 || count > buffer.size()) return kFileShortRead;
    // The step is the record length even when count differs: index 3 with FileLen 128 starts at
    // 384 whether 128 or 10 bytes are asked for. The cast comes first so that the product is
    // formed in off_t.
    const auto offset = static_cast<off_t>(index) * unit->FileLen;
    return readAt(unit->fd, buffer.data(), count, offset) == count ? kFileOk : kFileShortRead;
}

int WriteDirect(FileHandle handle, std::int32_t index, std::span<const std::uint8_t> buffer,
                std::size_t count) {
    const _fileunit* unit = unitOf(handle);
    if (!unit) return kFileNotOpen;
    if (count == 0) count = unit->FileLen;
    if (index < 0 || count > buffer.size()) return kFileShortWrite;
    const auto offset = static_cast<off_t>(index) * unit->FileLen;
    return writeAt(unit->fd, buffer.data(), count, offset) == count ? kFileOk : kFileShortWrite;
}

namespace {

// With FileLen 100, a file of 299 bytes gives (299 + 1) / 100 = 3 with extra 1 but 2 with extra 0;
// 300 bytes give 3 either way. A failed fstat counts as no records.
std::int32_t recordsIn(FileHandle handle, std::uint64_t extra) {
    const _fileunit* unit = unitOf(handle);
    if (!unit) return -1;
    if (unit->FileLen == 0) return 0;
    struct stat st {};
    if (::fstat(unit->fd, &st) != 0) return 0;
    const auto size = static_cast<std::uint32_t>(st.st_size);
    return static_cast<std::int32_t>((std::uint64_t{size} + extra) / unit->FileLen);
}

}  // namespace

std::int32_t sRecNoSeq(FileHandle handle) {
    return recordsIn(handle, 1);
}

std::int32_t wholeRecords(FileHandle handle) {
    return recordsIn(handle, 0);
}

void GetUniqName(std::string_view prefix, std::string_view extension, std::string& out, std::size_t length) {
    // The 2 stands for the counter's digits. Prefix "AB", extension ".TMP" and length 12 give
    // fixed 8 and width 4, so pid digits 123 become 0123 and counter 1 makes AB010123.TMP.
    const std::size_t fixed = prefix.size() + extension.size() + 2;
    // No room left for the pid: the whole pid, as a zero width would have printed it.
    const unsigned width = length > fixed ? static_cast<unsigned>(length - fixed) : 10;
    std::string pid = std::to_string(pm::processIdDigits(width));
    if (pid.size() < width && length > fixed) pid.insert(0, width - pid.size(), '0');

    RecordFiles& f = files();
    // Every counter value is tried at most once; if all are taken the last name made is given.
    for (unsigned tries = 0; tries <= UINT16_MAX; ++tries) {
        // The counter moves on even when the name is taken, so the next call does not try the same
        // names again. Being 16 bits wide, it goes from 65535 to 0.
        std::string counter = std::to_string(f.sCounter++);
        if (counter.size() < 2) counter.insert(0, 1, '0');
        out = std::string(prefix) + counter + pid + std::string(extension);
        if (!pm::fileExists(out)) return;
    }
}

std::size_t openFileCount() {
    std::size_t n = 0;
    for (const _fileunit& unit : files().FileUnits) n += unit.fHandle != 0;
    return n;
}

std::string fileNameOf(FileHandle handle) {
    const _fileunit* unit = unitOf(handle);
    return unit ? unit->FileName : std::string();
}

}  // namespace data
