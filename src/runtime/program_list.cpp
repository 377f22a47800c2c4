/*
 * Turns the 400-byte records of a list file into groups of programs. readProgramList fetches
 * records by index, decodePgmLst splits the bytes at fixed offsets, and pgmLstText makes each
 * padded field a string for the list. A program joins the group opened last, so the order of the
 * records decides where it goes. encodePgmLst writes the same offsets back.
 */
#include "runtime/program_list.h"

#include <algorithm>
#include <cstring>

#include "data/record_file.h"
#include "task/little_endian.h"
#include "values/string_utils.h"

namespace runtime {

namespace {

// Offsets of the record's fields.
constexpr std::size_t kTitleAt = 0, kNameAt = 50, kParamAt = 150, kWoDirAt = 250, kPgmNumAt = 350,
                      kIdAt = 352, kUnusedAt = 353;

// Record indexes are 16-bit signed: a longer list is cut here.
constexpr std::int32_t kLastRecordIndex = 32767;

template <std::size_t N>
void getField(std::span<const std::uint8_t, kPgmLstRecordLength> bytes, std::size_t at,
              std::array<char, N>& field) {
    // The copy has no check of its own: at + N must stay within the record. The last text field
    // ends at 250 + 100 = 350, just where PgmNum starts.
    std::memcpy(field.data(), bytes.data() + at, N);
}

template <std::size_t N>
void putField(std::span<std::uint8_t, kPgmLstRecordLength> bytes, std::size_t at,
              const std::array<char, N>& field) {
    std::memcpy(bytes.data() + at, field.data(), N);
}

}  // namespace

_PgmLst decodePgmLst(std::span<const std::uint8_t, kPgmLstRecordLength> bytes) {
    _PgmLst r;
    getField(bytes, kTitleAt, r.Title);
    getField(bytes, kNameAt, r.Name);
    getField(bytes, kParamAt, r.Param);
    getField(bytes, kWoDirAt, r.WoDir);
    r.PgmNum = task::getI16(bytes.data() + kPgmNumAt);
    r.Id = static_cast<char>(bytes[kIdAt]);
    // The tail is kept too (353 + 47 = 400), so decoding and encoding a record gives back every
    // byte.
    std::copy_n(bytes.begin() + kUnusedAt, r.unused.size(), r.unused.begin());
    return r;
}

void encodePgmLst(const _PgmLst& r, std::span<std::uint8_t, kPgmLstRecordLength> bytes) {
    putField(bytes, kTitleAt, r.Title);
    putField(bytes, kNameAt, r.Name);
    putField(bytes, kParamAt, r.Param);
    putField(bytes, kWoDirAt, r.WoDir);
    task::putI16(bytes.data() + kPgmNumAt, r.PgmNum);
    bytes[kIdAt] = static_cast<std::uint8_t>(r.Id);
    std::copy(r.unused.begin(), r.unused.end(), bytes.begin() + kUnusedAt);
}

std::string pgmLstText(std::span<const char> field, char driveLetter) {
    // strim's result is used as the index of the last character to keep, hence the + 1 for the
    // length.
    const short last = values::strim(field.data(), static_cast<short>(field.size()));
    std::string text(field.data(), static_cast<std::size_t>(last + 1));
    // Never into an empty text: there is no drive in it to replace.
    if (driveLetter != kNoDriveSubstitution && !text.empty()) text[0] = driveLetter;
    // The cut comes after the drive letter is written, so the letter lands on the field's first
    // byte even if that byte is zero.
    return text.substr(0, text.find('\0'));
}

int readProgramList(std::string_view fileName, char driveLetter, ProgramList& list) {
    data::FileHandle handle = 0;
    if (const int r = data::FileOpen(handle, fileName, kPgmLstRecordLength, 2); r != data::kFileOk) return r;

    // Points into list.groups, which may move its elements when it grows. That is harmless here
    // because each emplace_back also sets the pointer anew.
    ProgramGroup* current = nullptr;
    PgmLstRecord bytes{};
    std::int32_t index = 0;
    bool ended = false;
    // index outlives the loop: it is then the record that could not be read, or 32768 when the
    // limit was reached, and the note below tells the two apart.
    for (; index <= kLastRecordIndex; ++index) {
        if (data::ReadDirect(handle, index, bytes) != data::kFileOk) break;
        const _PgmLst r = decodePgmLst(bytes);
        if (r.Id == kPgmLstEnd) {
            ended = true;
            break;
        }
        if (r.Id == kPgmLstGroup) {
            current = &list.groups.emplace_back(ProgramGroup{pgmLstText(r.Title), false, {}});
        } else if (r.Id == kPgmLstProgram) {
            // Made at most once, since current is never null again afterwards. Records of any
            // other kind are passed over.
            if (!current) current = &list.groups.emplace_back(ProgramGroup{"", true, {}});
            current->programs.push_back({pgmLstText(r.Title), pgmLstText(r.Name, driveLetter),
                                         pgmLstText(r.Param), pgmLstText(r.WoDir, driveLetter)});
        }
    }
    // Bytes left where no whole record could be read: say so rather than drop them in silence.
    if (!ended && data::ReadDirect(handle, index, bytes, 1) == data::kFileOk)
        list.notes.push_back(index > kLastRecordIndex
                                 ? "the list has more than " + std::to_string(kLastRecordIndex + 1) +
                                       " records; the rest is not read"
                                 : "record " + std::to_string(index) + " is shorter than " +
                                       std::to_string(kPgmLstRecordLength) + " bytes and is not read");
    data::FileClose(handle, 0);
    return data::kFileOk;
}

}  // namespace runtime
