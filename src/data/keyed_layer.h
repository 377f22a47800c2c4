#pragma once
// The layer between the file-command dispatcher and the keyed-file store: at open it describes a
// task file's record and keys to the store (from the task's field and key tables) or the fixed
// layout of the lock file; on every request it converts between the task's record buffer and the
// store's record image and classifies failures as normal (not found, end of key order, duplicate)
// or errors.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "isam/file_layout.h"
#include "isam/keyed_file.h"
#include "isam/store_error.h"

namespace data {

inline constexpr int kKeyedUnits = 100;
inline constexpr std::size_t kRecordImageSize = 555;  // the image a record must fit
inline constexpr std::size_t kKeyBufferSize = 242;
inline constexpr std::size_t kWorkBufferSize = 4096;

// One unit's open keyed file. The record image belongs to the bound layout; each unit has its own,
// so an open file's lists never point into another unit's image.
struct _CI2FileHndl {
    std::unique_ptr<isam::passparm> CI2File;
    std::unique_ptr<isam::BoundLayout> lists;  // datalist (fields()) and indexlist (keys())
    std::vector<std::uint16_t> psFldOff;       // each data field's offset in the record buffer
    std::vector<std::uint16_t> usCopyLen;      // bytes copied between buffer and image per field
    std::size_t usRecordLength = 0;            // bytes of the record buffer the fields may touch
};

extern _CI2FileHndl aCI2FileHndl[kKeyedUnits];

// How a file's record maps onto the store's field list.
struct KeyedFileDescription {
    isam::FileLayout layout;
    std::vector<std::uint16_t> bufferOffsets;  // per data field
    std::vector<std::uint16_t> copyLengths;    // per data field
    std::size_t recordLength = 0;
};

// The description of the task's file `unit` (its fields in field-table order, then one key entry
// per key record of the unit). False with `error` when the tables do not describe a usable file:
// a field outside the record buffer, a key segment naming a field of another file, an image larger
// than kRecordImageSize.
bool BuildFileLists(int unit, KeyedFileDescription& out, std::string& error);
// The lock file's fixed layout.
KeyedFileDescription BuildShrLn();

// Segment key type of a store field type.
std::uint8_t Fld2KeyType(char fldtype);

// Result of a layer operation that either is carried out or not (the store's reason is kept for
// keyedLastError).
enum LayerDone : int { kLayerFailed = 0, kLayerDone = 1 };
// Result of a layer read or rewrite: carried out, a normal failure (no such record, end of the
// key's order), or an error of the store.
enum LayerRead : int { kReadError = -1, kReadNone = 0, kReadDone = 1 };

// Layer operations; key numbers count from 1.
LayerDone OpeFile(int unit, const std::string& name, int mode);
// The same for a file already resolved to its Linux path (the tool box names files that way).
LayerDone openFileAt(int unit, const std::filesystem::path& path, int mode);
LayerDone CloseFile(int unit);
void ConvertBuff(int unit, std::uint8_t* buffer, int direction);
// The store's own code: kOk positioned, kNotFound no such record, others errors.
isam::StoreCode SearchRec(int unit, int key, std::uint8_t* buffer, int mode);
LayerRead ReadBuff(int unit, std::uint8_t* buffer);
LayerRead FindByVal(int unit, std::uint8_t* buffer, int key, int mode);
LayerRead MoveSec(int unit, int key, int direction, std::uint8_t* buffer);
LayerDone AddNewRec(int unit, std::uint8_t* buffer);
LayerRead ModifyRec(int unit, int key, std::uint8_t* buffer);
LayerDone DeleteRec(int unit, int key, std::uint8_t* buffer);
LayerDone UnlockRec(int unit, int key, std::uint8_t* buffer);
// Releases the lock of the current record without searching, so the position in the key's order
// stays where the last read left it (UnlockRec's search would move it to the first duplicate).
// Done also when nothing was held.
LayerDone releaseCurrentRec(int unit);

// The dispatcher's request on a unit whose engine letter is N; the key number counts from 1.
short ci2ioisam(short op, short unit, void* buffer, short key, short* length);

// What the store last said went wrong on a unit (for messages and the tool box).
std::string keyedLastError(int unit);

}  // namespace data
