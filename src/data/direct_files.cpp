/*
 * Keeps numbered records of fixed length for a table of units, on disk for organizations S and T
 * and in memory for V. The caller's record image ends in a 4-byte number that picks the record;
 * the calls take it from there, move only the bytes before it, and on success leave the number of
 * the record reached. OpenDirect must fill a unit's slot first, since the record calls refuse a
 * unit that is not open under the same letter. T records also give their last stored byte to a
 * status, which lets deleted ones be skipped.
 */
#include "data/direct_files.h"

#include <cstring>
#include <new>

#include "task/field_storage.h"
#include "task/little_endian.h"
#include "task/task_tables.h"
#include "values/value_conversions.h"

namespace data {

// Shared by all calls. A slot whose cOrganization is 0 is closed.
_DircFile DircFile[kDirectUnits];

namespace {

constexpr std::uint8_t kInUse = 'F';
constexpr std::uint8_t kDeletedMark = 'D';
constexpr int kOpenForUpdate = 11;
constexpr int kCreate = 10;

// Gives null for a unit out of range, closed or open under another letter. The test for 0 stops a
// caller's letter 0 from matching a closed slot, and the minimum of 4 keeps storedLength from
// wrapping.
_DircFile* openUnit(int unit, char organization) {
    if (unit < 0 || unit >= kDirectUnits) return nullptr;
    _DircFile& d = DircFile[unit];
    if (d.cOrganization == 0 || d.cOrganization != organization || d.usRecordLength < 4) return nullptr;
    return &d;
}

// The record length counts the trailing number, which is not stored: a length of 104 keeps 100
// bytes.
std::size_t storedLength(const _DircFile& d) {
    return std::size_t{d.usRecordLength} - 4;
}

// Zero is no record, but ReadDRec accepts it as the place before record 1.
bool validNumber(std::int32_t n) {
    return n >= 1 && n <= kMaxRecordNumber;
}

// Reads disk record n (from 1) of an S or T unit into the record image.
bool readDisk(const _DircFile& d, std::int32_t n, std::uint8_t* record) {
    const std::size_t length = storedLength(d);
    return ReadDirect(d.FileHandle, n - 1, std::span<std::uint8_t>(record, length), length) == kFileOk;
}

// Just T has the mark; in an S record a final D is ordinary data. The length test avoids indexing
// before the record when nothing is stored.
bool deletedMark(const _DircFile& d, const std::uint8_t* record) {
    return d.cOrganization == 'T' && storedLength(d) > 0 && record[storedLength(d) - 1] == kDeletedMark;
}

// Records of an S or T file: whole records of its length, so that the last one counted can be read.
std::int32_t diskRecords(const _DircFile& d) {
    const std::int32_t r = wholeRecords(d.FileHandle);
    return r < 0 ? 0 : r;
}

// Expects a number already checked to be at least 1. For T it overwrites the last stored byte of
// the caller's own image with the status, so that byte cannot hold data.
int writeRecord(_DircFile& d, std::uint8_t* record, std::int32_t n, std::uint8_t status) {
    const std::size_t length = storedLength(d);
    if (d.cOrganization == 'V') {
        // Memory units cannot grow past the count given at opening.
        if (n > d.usNumOfRecords) return kDirNoRecord;
        std::memcpy(d.pRecPtr[static_cast<std::size_t>(n - 1)].data(), record, length);
        return kDirOk;
    }
    if (d.cOrganization == 'T' && length > 0) record[length - 1] = status;
    return WriteDirect(d.FileHandle, n - 1, std::span<const std::uint8_t>(record, length), length) == kFileOk
               ? kDirOk
               : kDirWriteError;
}

// The fields of the unit's file in the record image: those with the file's dictionary letter that
// follow one another from the first of them, each at its pool offset less the first one's.
void clearFields(int unit, std::uint8_t* record, std::size_t length) {
    // The unit number is also the index into the file table; without the tables, the image is left
    // as it is.
    if (!task::pFilStruct || !task::pFldStruct || unit >= task::tableCount(task::SLOT_FILES)) return;
    const char dic = task::pFilStruct[unit].cDicType;
    const int count = task::tableCount(task::SLOT_FIELDS);
    int i = 0;
    while (i < count && task::pFldStruct[i].cDictType != dic) ++i;
    if (i == count) return;
    const std::size_t first = task::fieldOffset(task::pFldStruct[i]);
    for (; i < count && task::pFldStruct[i].cDictType == dic; ++i) {
        const task::_FldStruct& f = task::pFldStruct[i];
        const std::size_t at = task::fieldOffset(f);
        // Testing at against first keeps the subtraction from wrapping. A field that would run
        // past the image is skipped: at 12 with length 8, it ends at 20 in a 16-byte record.
        if (at < first || at - first + f.sLength > length) continue;
        std::uint8_t* place = record + (at - first);
        switch (f.Format.cType) {
            case 'B':
            case 'D':
            case 'F':
            case 'I':
            case 'L':
            case 'M':
            case 'R':
            case 'T': {
                // Zero in the field's own stored form, copied up to the shorter of the two widths
                // so that neither side is overrun.
                const std::uint8_t* zero = values::TransDoubleToOut(static_cast<std::uint16_t>(i), 0.0);
                const std::size_t width = values::storedWidth(f.Format.cType);
                std::memcpy(place, zero, width < f.sLength ? width : f.sLength);
                break;
            }
            case 'X':
                std::memset(place, ' ', f.sLength);
                break;
            default:
                break;
        }
    }
}

}  // namespace

// The length is the full one, number included, and must be at least 4.
std::int32_t recordNumberOf(const std::uint8_t* record, std::size_t length) {
    return task::getI32(record + length - 4);
}

void setRecordNumber(std::uint8_t* record, std::size_t length, std::int32_t number) {
    task::putI32(record + length - 4, number);
}

// For T, the name is replaced by a generated one the caller gets back. The count limits V units
// alone. An unknown letter returns kDirOk and opens nothing.
int OpenDirect(char organization, int unit, std::uint16_t count, std::string& name, std::uint16_t length) {
    if (unit < 0 || unit >= kDirectUnits || length < 4) return kDirNoRecord;
    if (organization != 'S' && organization != 'T' && organization != 'V') return kDirOk;
    _DircFile& d = DircFile[unit];
    // A unit still open is closed first, or its file handle would be lost when the slot is reset.
    if (d.cOrganization) CloseDirect(unit, d.cOrganization);
    d = _DircFile{};
    d.usNumOfRecords = count;
    d.usRecordLength = length;
    const std::uint16_t disk = static_cast<std::uint16_t>(length - 4);
    int r = kDirOk;
    if (organization == 'S') {
        r = FileOpen(d.FileHandle, name, disk, kOpenForUpdate);
    } else if (organization == 'T') {
        GetUniqName("T", ".SEQ", name, 12);
        r = FileOpen(d.FileHandle, name, disk, kCreate);
    } else {
        try {
            // All records are allocated at once and start blank, so a V record can be read before
            // it is written.
            d.pRecPtr.assign(count, std::vector<std::uint8_t>(disk, ' '));
        } catch (const std::bad_alloc&) {
            d.pRecPtr = {};
            r = kDirNoRecord;
        }
    }
    // The letter is set last, so a failed opening leaves the slot closed.
    if (r == kDirOk)
        d.cOrganization = organization;
    else
        d = _DircFile{};
    return r;
}

// A letter other than the unit's own leaves it open and still returns kDirOk. With the right
// letter the slot is freed even if FileClose fails; resetting it also releases V's memory.
int CloseDirect(int unit, char organization) {
    if (unit < 0 || unit >= kDirectUnits) return kDirOk;
    _DircFile& d = DircFile[unit];
    int r = kDirOk;
    if (d.cOrganization && (organization == 'S' || organization == 'T') && d.cOrganization == organization)
        r = FileClose(d.FileHandle, organization == 'T' ? 1 : 0);
    if (d.cOrganization == organization) d = _DircFile{};
    return r;
}

// Reads exactly the record named. A deleted T record gives kDirDeleted, unlike the sequential
// reads, which step over it.
int FindDRec(int unit, char organization, std::uint8_t* record) {
    _DircFile* d = openUnit(unit, organization);
    if (!d || !record) return kDirNoRecord;
    const std::int32_t n = recordNumberOf(record, d->usRecordLength);
    if (!validNumber(n)) return kDirNoRecord;
    if (organization == 'V') {
        if (n > d->usNumOfRecords) return kDirNoRecord;
        std::memcpy(record, d->pRecPtr[static_cast<std::size_t>(n - 1)].data(), storedLength(*d));
    } else {
        if (!readDisk(*d, n, record)) return kDirNoRecord;
        if (deletedMark(*d, record)) return kDirDeleted;
    }
    setRecordNumber(record, d->usRecordLength, n);
    return kDirOk;
}

// Reads the record after the number in the image, so 0 starts at record 1. The sum is 64-bit
// because adding 1 to the largest number would overflow.
int ReadDRec(int unit, char organization, std::uint8_t* record) {
    _DircFile* d = openUnit(unit, organization);
    if (!d || !record) return kDirNoRecord;
    const std::int64_t start = std::int64_t{recordNumberOf(record, d->usRecordLength)} + 1;
    if (start < 1 || start > kMaxRecordNumber) return kDirNoRecord;
    std::int32_t n = static_cast<std::int32_t>(start);
    if (organization == 'V') {
        if (n > d->usNumOfRecords) return kDirNoRecord;
        std::memcpy(record, d->pRecPtr[static_cast<std::size_t>(n - 1)].data(), storedLength(*d));
    } else {
        // From number 3 with 4 and 5 deleted, this stops at 6. If no record follows, the number
        // stays as it was, but the bytes before it may come from a skipped record.
        for (;; ++n) {
            if (n > kMaxRecordNumber || !readDisk(*d, n, record)) return kDirNoRecord;
            if (!deletedMark(*d, record)) break;
        }
    }
    setRecordNumber(record, d->usRecordLength, n);
    return kDirOk;
}

int PrevDRec(int unit, char organization, std::uint8_t* record) {
    _DircFile* d = openUnit(unit, organization);
    if (!d || !record) return kDirNoRecord;
    const std::int64_t target = std::int64_t{recordNumberOf(record, d->usRecordLength)} - 1;
    if (target < 1) return kDirNoRecord;
    const std::int64_t last = organization == 'V' ? d->usNumOfRecords : diskRecords(*d);
    // A number past the end is brought back to the last record: 50 in a unit of 10 reads record
    // 10. An empty unit gives 0 and is refused below.
    std::int32_t n = static_cast<std::int32_t>(target > last ? last : target);
    if (n < 1) return kDirNoRecord;
    if (organization == 'V') {
        std::memcpy(record, d->pRecPtr[static_cast<std::size_t>(n - 1)].data(), storedLength(*d));
    } else {
        for (;; --n) {
            if (n < 1 || !readDisk(*d, n, record)) return kDirNoRecord;
            if (!deletedMark(*d, record)) break;
        }
    }
    setRecordNumber(record, d->usRecordLength, n);
    return kDirOk;
}

// Writes new and existing records alike; on a deleted T record the fresh status makes it readable
// again.
int WriteDRec(int unit, char organization, std::uint8_t* record) {
    _DircFile* d = openUnit(unit, organization);
    if (!d || !record) return kDirNoRecord;
    const std::int32_t n = recordNumberOf(record, d->usRecordLength);
    if (!validNumber(n)) return kDirNoRecord;
    const int r = writeRecord(*d, record, n, kInUse);
    if (r == kDirOk) setRecordNumber(record, d->usRecordLength, n);
    return r;
}

int ReWriteDRec(int unit, char organization, std::uint8_t* record) {
    return WriteDRec(unit, organization, record);
}

// Clears the fields in the caller's image, then writes it over the record. S and V keep no mark,
// so there the record can still be found, with its fields cleared.
int DelDRec(int unit, char organization, std::uint8_t* record) {
    _DircFile* d = openUnit(unit, organization);
    if (!d || !record) return kDirNoRecord;
    const std::int32_t n = recordNumberOf(record, d->usRecordLength);
    if (!validNumber(n)) return kDirNoRecord;
    clearFields(unit, record, storedLength(*d));
    const int r = writeRecord(*d, record, n, kDeletedMark);
    if (r == kDirOk) setRecordNumber(record, d->usRecordLength, n);
    return r;
}

// Deleted T records are counted too; V units give 0, as closed ones do.
std::int32_t sRecNo(int unit, char organization) {
    _DircFile* d = openUnit(unit, organization);
    if (!d || organization == 'V') return 0;
    return diskRecords(*d);
}

}  // namespace data
