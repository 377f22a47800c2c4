/*
 * Carries out keyed-file requests by moving records between the caller's buffer and a per-unit
 * record image that the store works on. Opening a unit builds a description of its fields and
 * keys, binds it to a handle in aCI2FileHndl and opens the store file; the other operations need
 * that handle. Searches, adds, rewrites and deletes first copy the buffer into the image, and
 * reads copy the image back. ci2ioisam maps operation codes onto these functions and notes in
 * sIsGoodErr whether a failed record request was a normal failure, for operation 50 to collect.
 */
#include "data/keyed_layer.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "data/isam_dispatch.h"
#include "isam/file_format.h"
#include "pm/os/dos_path.h"
#include "task/task_tables.h"

namespace data {

_CI2FileHndl aCI2FileHndl[kKeyedUnits];

namespace {

constexpr std::uint8_t kCompoundKey = 8;
constexpr std::uint16_t kKeyEntryLength = 242;

// The last failure of a request was a normal one (read and cleared by operation 50).
bool sIsGoodErr = false;
// Shared by all units: SearchRec fills it and uses it at once, so its content means nothing
// between calls.
unsigned char acSegKeyBaff[kKeyBufferSize + 14];
char szWorkBuff[kWorkBufferSize];
// Holds the message of a failed open or close after CloseFile has destroyed the handle that
// produced it.
std::array<std::string, kKeyedUnits> sLastError;

// fldlen is the room a field takes in the image, copied the bytes moved to and from the record
// buffer. They differ for strings, whose image has one byte more.
struct FieldMapping {
    char fldtype;
    std::uint16_t fldlen;
    std::uint16_t copied;
};

// Store type, image length and bytes copied for a task field. A type the table does not name is
// carried as its raw bytes, so no field of a file is lost.
FieldMapping mapField(const task::_FldStruct& f) {
    switch (f.Format.cType) {
        case 'B':
            return {'S', 2, 1};
        case 'D':
            return {'B', 4, 4};
        case 'F':
        case 'M':
        case 'Z':
            return {'D', 8, 8};
        case 'I':
            return {'H', 2, 2};
        case 'L':
            return {'L', 4, 4};
        case 'R':
            return {'F', 4, 4};
        case 'T':
            return {'B', 3, 3};
        case 'X':
            // A field of 10 characters takes 11 image bytes, of which 10 are copied. ConvertBuff
            // clears the image first, so the eleventh byte is the terminating zero.
            return {'S', static_cast<std::uint16_t>(f.sLength + 1), f.sLength};
        default:
            return {'B', f.sLength, f.sLength};
    }
}

// Null for a unit out of range or without a complete handle. The functions that work on records
// start with this test, so a request on a closed unit ends as a failure and not in a null pointer.
_CI2FileHndl* openHandle(int unit) {
    if (unit < 0 || unit >= kKeyedUnits) return nullptr;
    _CI2FileHndl& h = aCI2FileHndl[unit];
    return h.CI2File && h.lists ? &h : nullptr;
}

// Appends one 'X' entry per key behind the data fields. The data fields keep their positions,
// which the key segments refer to, and ConvertBuff can stop at the first 'X'. The first key is
// marked 'U', the later ones 'D'.
void addKeyEntries(isam::FileLayout& layout, std::size_t keys) {
    for (std::size_t k = 0; k < keys; ++k) {
        isam::FieldSpec x;
        x.fldtype = 'X';
        x.keytype = static_cast<char>(kCompoundKey);
        x.dupflag = k == 0 ? 'U' : 'D';
        x.fldlen = kKeyEntryLength;
        x.fldindex = static_cast<std::uint8_t>(k + 1);
        layout.fields.push_back(x);
    }
}

}  // namespace

// A type not listed gets 0, the same as a string.
std::uint8_t Fld2KeyType(char fldtype) {
    switch (fldtype) {
        case 'S':
            return 0;
        case 'B':
            return 2;
        case 'H':
            return 4;
        case 'L':
            return 5;
        case 'F':
            return 6;
        case 'D':
            return 7;
        default:
            return 0;
    }
}

// Works in two passes: the fields of the unit are collected first, then the keys, whose segments
// can only be translated once each field's position is known. On false, out may be partly filled
// and must not be used.
bool BuildFileLists(int unit, KeyedFileDescription& out, std::string& error) {
    out = KeyedFileDescription{};
    if (!task::pFilStruct || unit < 0 || unit >= task::tableCount(task::SLOT_FILES)) {
        error = "unit " + std::to_string(unit) + " is not in the file table";
        return false;
    }
    const task::_FilStruct& file = task::pFilStruct[unit];
    out.recordLength = file.usRecordLength;
    const int fieldCount = task::tableCount(task::SLOT_FIELDS);
    // Maps an index in the task's field table to the position in this file's field list; -1 marks
    // a field of another file.
    std::vector<int> position(static_cast<std::size_t>(fieldCount), -1);
    std::size_t image = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const task::_FldStruct& f = task::pFldStruct[i];
        if (f.cDictType != file.cDicType) continue;
        const FieldMapping m = mapField(f);
        // The low 16 bits of the field's pointer, less the address of the record buffer, give the
        // offset in the record. A pointer of 0x00121040 with a buffer at 0x1000 gives 0x40, byte
        // 64.
        const long offset =
            static_cast<long>(static_cast<std::uint32_t>(f.lBufPtr) & 0xFFFFu) - file.usBufferAddres;
        // The test uses the bytes copied, not the image length: a 10-character field at offset 90
        // fits a 100-byte record although its image takes 11 bytes.
        if (offset < 0 || static_cast<std::size_t>(offset) + m.copied > file.usRecordLength) {
            error = "field " + std::to_string(i) + " lies outside the record buffer of unit " +
                    std::to_string(unit);
            return false;
        }
        position[static_cast<std::size_t>(i)] = static_cast<int>(out.layout.fields.size());
        out.layout.fields.push_back({m.fldtype, 'N', 'N', m.fldlen, 0});
        out.bufferOffsets.push_back(static_cast<std::uint16_t>(offset));
        out.copyLengths.push_back(m.copied);
        image += m.fldlen;
    }
    if (out.layout.fields.empty()) {
        error = "unit " + std::to_string(unit) + " has no fields";
        return false;
    }
    // The image can be larger than the record because each string adds a byte. Fifty 10-character
    // fields need 550 bytes and fit; one more makes 561 and is refused.
    if (image > kRecordImageSize) {
        error = "the record image of unit " + std::to_string(unit) + " needs " + std::to_string(image) +
                " bytes, more than " + std::to_string(kRecordImageSize);
        return false;
    }
    const int keyCount = task::pKeyStruct ? task::tableCount(task::SLOT_KEYS) : 0;
    for (int k = 0; k < keyCount; ++k) {
        const task::_KeyStruct& key = task::pKeyStruct[k];
        if (key.sUnitNum != unit) continue;
        isam::KeySpec spec;
        spec.keyn = static_cast<std::uint8_t>(out.layout.keys.size() + 1);
        spec.keytype = kCompoundKey;
        // A negative entry ends the segment list early; a key that uses all kSegments entries has
        // no end mark.
        for (int s = 0; s < task::_KeyStruct::kSegments && key.sKeySegments[s] >= 0; ++s) {
            const int field = key.sKeySegments[s];
            if (field >= fieldCount || position[static_cast<std::size_t>(field)] < 0) {
                error = "key record " + std::to_string(k) + " names field " + std::to_string(field) +
                        ", not a field of unit " + std::to_string(unit);
                return false;
            }
            // The store wants the position within the file's own list. If table fields 3, 4 and 5
            // are the unit's only fields, a segment naming field 4 becomes position 1.
            const int at = position[static_cast<std::size_t>(field)];
            spec.segments.push_back({Fld2KeyType(out.layout.fields[static_cast<std::size_t>(at)].fldtype),
                                     static_cast<std::uint16_t>(at), 0, false});
        }
        if (spec.segments.empty()) {
            error = "key record " + std::to_string(k) + " has no segment";
            return false;
        }
        // Tested before the key is added, so the layout never holds more than kLastUserKey keys
        // and keyn stays in range.
        if (out.layout.keys.size() >= isam::kLastUserKey) {
            error = "unit " + std::to_string(unit) + " has more than 50 keys";
            return false;
        }
        out.layout.keys.push_back(std::move(spec));
    }
    addKeyEntries(out.layout, out.layout.keys.size());
    return true;
}

// Describes a record that is in no task table, so offsets and lengths are fixed here. Strings are
// copied without their last image byte: the third member has 17 image bytes, copies 16 from offset
// 16, and ends where the fourth starts at 32. The last member copies one byte at offset 44, which
// makes the record length 45.
KeyedFileDescription BuildShrLn() {
    KeyedFileDescription d;
    struct Member {
        char type;
        std::uint16_t imageLength;
        std::uint16_t offset;
    };
    static constexpr Member kMembers[] = {
        {'S', 9, 0}, {'S', 9, 8}, {'S', 17, 16}, {'S', 9, 32}, {'L', 4, 40}, {'S', 2, 44},
    };
    for (const Member& m : kMembers) {
        d.layout.fields.push_back({m.type, 'N', 'N', m.imageLength, 0});
        d.bufferOffsets.push_back(m.offset);
        d.copyLengths.push_back(m.type == 'S' ? static_cast<std::uint16_t>(m.imageLength - 1)
                                              : m.imageLength);
    }
    d.recordLength = 45;
    const auto seg = [](std::uint8_t type, std::uint16_t at) {
        return isam::SegmentSpec{type, at, 0, false};
    };
    // The second number of each segment is a position in kMembers. Key 1 is key 2 with the 4-byte
    // number at offset 40 added, and key 3 is that number alone. Only key 1 gets the 'U' mark from
    // addKeyEntries, so the order of these three matters.
    d.layout.keys.push_back({1, kCompoundKey, {seg(0, 0), seg(0, 1), seg(0, 2), seg(5, 4)}});
    d.layout.keys.push_back({2, kCompoundKey, {seg(0, 0), seg(0, 1), seg(0, 2)}});
    d.layout.keys.push_back({3, kCompoundKey, {seg(5, 4)}});
    addKeyEntries(d.layout, 3);
    return d;
}

LayerDone OpeFile(int unit, const std::string& name, int mode) {
    if (unit < 0 || unit >= kKeyedUnits) return kLayerFailed;
    const std::optional<std::filesystem::path> path = pm::resolveForReading(name);
    if (!path) {
        // The unit's previous file is closed even though the new one was not found, as in
        // openFileAt. The message is stored afterwards because CloseFile may write its own into
        // the same place.
        CloseFile(unit);
        sLastError[static_cast<std::size_t>(unit)] = name + ": no such file";
        return kLayerFailed;
    }
    return openFileAt(unit, *path, mode);
}

// Mode -1 takes the fixed layout of BuildShrLn and opens for reading and writing, 0 takes the
// task's tables and opens read-only, and other values take the tables and open for both. On each
// failure the unit is left closed, with the reason in sLastError.
LayerDone openFileAt(int unit, const std::filesystem::path& path, int mode) {
    if (unit < 0 || unit >= kKeyedUnits) return kLayerFailed;
    // Closing comes before the error text is cleared, so a message from closing the previous file
    // is not taken for one about this open.
    CloseFile(unit);
    _CI2FileHndl& h = aCI2FileHndl[unit];
    std::string& error = sLastError[static_cast<std::size_t>(unit)];
    error.clear();
    KeyedFileDescription d;
    if (mode == -1)
        d = BuildShrLn();
    else if (!BuildFileLists(unit, d, error))
        return kLayerFailed;
    try {
        h.CI2File = std::make_unique<isam::passparm>();
        // The bound layout must exist before dbopen, which receives its key list, and it stays in
        // the handle because later requests use its fields and image.
        h.lists = std::make_unique<isam::BoundLayout>(d.layout);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        CloseFile(unit);
        return kLayerFailed;
    }
    h.psFldOff = std::move(d.bufferOffsets);
    h.usCopyLen = std::move(d.copyLengths);
    h.usRecordLength = d.recordLength;
    const int access = mode == 0 ? isam::kAccessReadOnly : isam::kAccessReadWrite;
    if (isam::dbopen(*h.CI2File, path.c_str(), szWorkBuff, static_cast<int>(kWorkBufferSize),
                     isam::kFileModeShared, access, h.lists->keys()) != 0) {
        // Copied before CloseFile, which destroys the object that holds the text.
        error = h.CI2File->lastError();
        CloseFile(unit);
        return kLayerFailed;
    }
    return kLayerDone;
}

// A unit that is not open has nothing to close: that counts as closed, so a unit whose file
// could not be opened can still be reopened under another name.
LayerDone CloseFile(int unit) {
    if (unit < 0 || unit >= kKeyedUnits) return kLayerFailed;
    _CI2FileHndl& h = aCI2FileHndl[unit];
    LayerDone r = kLayerDone;
    // The isOpen test lets this function also clear a handle that was only partly built when an
    // open failed.
    if (h.CI2File && h.CI2File->isOpen() && isam::cidclose(*h.CI2File) != 0) {
        sLastError[static_cast<std::size_t>(unit)] = h.CI2File->lastError();
        r = kLayerFailed;
    }
    // The handle is released even when the store reports a failed close, so the unit counts as
    // closed afterwards in either case.
    h.lists.reset();
    h.psFldOff.clear();
    h.usCopyLen.clear();
    h.usRecordLength = 0;
    h.CI2File.reset();
    return r;
}

// Direction 1 copies the record buffer into the image, other values copy the image back. The
// buffer must be large enough for every field at its offset; no length is passed to check it.
void ConvertBuff(int unit, std::uint8_t* buffer, int direction) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h || !buffer) return;
    // Without this, bytes beyond a field's copied length, such as a string's terminating zero,
    // could keep old contents and end up in keys or records.
    if (direction == 1) std::memset(h->lists->image(), 0, h->lists->imageLength());
    const isam::flddef* f = h->lists->fields();
    for (std::size_t i = 0; i < h->psFldOff.size() && f[i].fldtype != 'X' && f[i].fldtype != 'E'; ++i) {
        std::uint8_t* image = f[i].fldptr;
        std::uint8_t* field = buffer + h->psFldOff[i];
        if (direction == 1)
            std::memcpy(image, field, h->usCopyLen[i]);
        else
            std::memcpy(field, image, h->usCopyLen[i]);
    }
}

// Takes the key value from the caller's record: the whole buffer goes into the image, dsetkey
// assembles the key from it, and cidfind positions on it. The image therefore holds the caller's
// data afterwards, not the record found; ReadBuff is needed to fetch that.
isam::StoreCode SearchRec(int unit, int key, std::uint8_t* buffer, int mode) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h) return isam::kErrNotOpen;
    ConvertBuff(unit, buffer, 1);
    const int r = isam::dsetkey(*h->CI2File, key, h->lists->fields(), -1, acSegKeyBaff);
    if (r != isam::kOk) return static_cast<isam::StoreCode>(r);
    return static_cast<isam::StoreCode>(isam::cidfind(*h->CI2File, key, acSegKeyBaff, kCompoundKey, mode));
}

LayerRead ReadBuff(int unit, std::uint8_t* buffer) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h) return kReadError;
    const int r = isam::cidread(*h->CI2File, h->lists->fields());
    // The image is copied back whatever the read returned, so callers must go by the result and
    // not by the buffer's contents.
    ConvertBuff(unit, buffer, 0);
    return r == isam::kOk ? kReadDone : r == isam::kNotFound ? kReadNone : kReadError;
}

LayerRead FindByVal(int unit, std::uint8_t* buffer, int key, int mode) {
    const isam::StoreCode r = SearchRec(unit, key, buffer, mode);
    if (r == isam::kNotFound) return kReadNone;
    // Any code but "found" and "positioned on the last less" is a failure of the store, not an
    // absent record: reading on after it would report an error as "not found".
    if (r != isam::kOk && r != isam::kPositionedLess) return kReadError;
    const LayerRead read = ReadBuff(unit, buffer);
    if (read == kReadError) return kReadError;
    // When the store only positioned on a lesser record, that record has been read into the
    // buffer, but the answer is still kReadNone.
    return r == isam::kOk && read == kReadDone ? kReadDone : kReadNone;
}

// Direction 1 moves to the next record in the key's order, 2 to the previous one. The buffer is
// only written, not searched by; the starting point is the store's current position.
LayerRead MoveSec(int unit, int key, int direction, std::uint8_t* buffer) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h) return kReadError;
    // Only the end of the key's order is a normal end; damage met on the way is an error.
    const int moved = isam::dseq(*h->CI2File, key, direction);
    if (moved != isam::kOk) return moved == isam::kNotFound ? kReadNone : kReadError;
    return ReadBuff(unit, buffer);
}

LayerDone AddNewRec(int unit, std::uint8_t* buffer) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h) return kLayerFailed;
    ConvertBuff(unit, buffer, 1);
    return isam::dadd(*h->CI2File, h->lists->fields()) == isam::kOk ? kLayerDone : kLayerFailed;
}

// Searches by the key value in the buffer, locks the record found and writes the image over it.
// The buffer must therefore still hold the stored value of this key; a changed value finds no
// record or a different one.
LayerRead ModifyRec(int unit, int key, std::uint8_t* buffer) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h) return kReadError;
    int e = SearchRec(unit, key, buffer, isam::kFindEqual);
    if (e == isam::kOk) e = isam::msetrec(*h->CI2File);
    if (e != isam::kOk) return e == isam::kNotFound ? kReadNone : kReadError;
    // The image still holds the new values that SearchRec copied in. A ReadBuff before this point
    // would replace them with the stored record and the rewrite would change nothing.
    e = isam::dupdate(*h->CI2File, h->lists->fields());
    if (e != isam::kOk) {
        isam::mclrrec(*h->CI2File);  // the lock taken for the rewrite must not outlive it
        return e == isam::kNotFound ? kReadNone : kReadError;
    }
    // The record is already rewritten here, so the result of the unlock does not change the
    // answer.
    UnlockRec(unit, key, buffer);
    return kReadDone;
}

// Finds and locks the record as ModifyRec does, but reports each failure alike, a missing record
// included. The lock is cleared here only when the delete itself fails.
LayerDone DeleteRec(int unit, int key, std::uint8_t* buffer) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h) return kLayerFailed;
    int e = SearchRec(unit, key, buffer, isam::kFindEqual);
    if (e == isam::kOk) e = isam::msetrec(*h->CI2File);
    if (e != isam::kOk) return kLayerFailed;
    if (isam::ddelete(*h->CI2File, h->lists->fields()) == isam::kOk) return kLayerDone;
    isam::mclrrec(*h->CI2File);
    return kLayerFailed;
}

LayerDone UnlockRec(int unit, int key, std::uint8_t* buffer) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h) return kLayerFailed;
    // The buffer must hold the key value of the locked record, because the search makes that
    // record current before the lock is released.
    if (SearchRec(unit, key, buffer, isam::kFindEqual) != isam::kOk) return kLayerFailed;
    return isam::mclrrec(*h->CI2File) == isam::kOk ? kLayerDone : kLayerFailed;
}

LayerDone releaseCurrentRec(int unit) {
    _CI2FileHndl* h = openHandle(unit);
    if (!h) return kLayerFailed;
    return isam::mclrrec(*h->CI2File) == isam::kOk ? kLayerDone : kLayerFailed;
}

short ci2ioisam(short op, short unit, void* buffer, short key, short* length) {
    (void)length;
    std::uint8_t* record = static_cast<std::uint8_t*>(buffer);
    // Both kinds of failure return -1; the difference goes only into sIsGoodErr. A success leaves
    // the flag as it was, so operation 50 is meant to be asked straight after the failure.
    const auto outcome = [](bool ok, bool normal) -> short {
        if (!ok) sIsGoodErr = normal;
        return ok ? 0 : -1;
    };
    // Record requests need a record buffer that holds every field the unit's lists copy.
    const bool recordOp = op >= kIsamNext && op <= kIsamFindEqualOrLess;
    // Covers codes 10 to 24. A missing buffer or a closed unit counts as an error, not as a normal
    // failure.
    if (recordOp && (!record || !openHandle(unit))) return outcome(false, false);
    switch (op) {
        case kIsamOpen:
        case kIsamOpenReadOnly:
        case kIsamOpenLockFile: {
            if (!buffer) return -1;
            const char* name = static_cast<const char*>(buffer);
            const int mode = op == kIsamOpen ? 1 : op == kIsamOpenReadOnly ? 0 : -1;
            // The name need not be zero-terminated if it fills the whole area; at most
            // kFileNameArea bytes are looked at.
            return OpeFile(unit, std::string(name, strnlen(name, kFileNameArea)), mode) == kLayerDone ? 0
                                                                                                      : -1;
        }
        case kIsamClose:
            return CloseFile(unit) == kLayerDone ? 0 : -1;
        case kIsamNext:
        case kIsamPrevious: {
            // Stepping follows the key of the unit's last search, not the key passed with the
            // request. With no search since the open this is -1, and the request ends as a normal
            // failure.
            const short previous = asPrevKey[unit];
            if (previous < 0) return outcome(false, true);
            // asPrevKey counts from 0 and MoveSec from 1, so a stored 0 steps along key 1.
            const LayerRead r = MoveSec(unit, previous + 1, op == kIsamNext ? 1 : 2, record);
            return outcome(r == kReadDone, r == kReadNone);
        }
        case kIsamUnlock:
            return UnlockRec(unit, key, record) == kLayerDone ? 0 : -1;
        case kIsamRewrite: {
            const LayerRead r = ModifyRec(unit, key, record);
            return outcome(r == kReadDone, r == kReadNone);
        }
        case kIsamDelete:
            // DeleteRec and AddNewRec give no reason for a failure, so once the buffer and unit
            // have passed the test above, each failure counts as normal.
            return outcome(DeleteRec(unit, key, record) == kLayerDone, true);
        case kIsamAdd:
            return outcome(AddNewRec(unit, record) == kLayerDone, true);
        case kIsamFindEqual:
        case kIsamFindGreater:
        case kIsamFindLess:
        case kIsamFindEqualOrLess: {
            const int mode = op == kIsamFindEqual     ? isam::kFindEqual
                             : op == kIsamFindGreater ? isam::kFindGreater
                             : op == kIsamFindLess    ? isam::kFindLess
                                                      : isam::kFindEqualOrLess;
            const LayerRead r = FindByVal(unit, record, key, mode);
            return outcome(r == kReadDone, r == kReadNone);
        }
        case kIsamFailureClass: {
            // Reading the flag also clears it: after a normal failure the first request answers
            // 13, a second one -1.
            const bool normal = sIsGoodErr;
            sIsGoodErr = false;
            return normal ? kNormalFailure : short{-1};
        }
        default:
            // An operation the layer does not know is refused rather than reported as done.
            return outcome(false, false);
    }
}

// The open handle's own message comes first. When there is no handle, or it has nothing to say,
// the text saved at the last failed open or close is returned, which may be empty.
std::string keyedLastError(int unit) {
    if (unit < 0 || unit >= kKeyedUnits) return "";
    const _CI2FileHndl& h = aCI2FileHndl[unit];
    if (h.CI2File && !h.CI2File->lastError().empty()) return h.CI2File->lastError();
    return sLastError[static_cast<std::size_t>(unit)];
}

}  // namespace data
