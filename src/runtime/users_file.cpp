/*
 * Converts between 80-byte user records and _Record, singly or as a whole file, and searches the
 * raw bytes for a pair of passwords. The whole-file functions and the lookup go through the
 * single-record ones, so the field offsets live only there. The lookup stops at a match or the end
 * mark, so unlike decodeUsersFile it tolerates a broken tail after that point.
 */
#include "runtime/users_file.h"

#include <cstring>

namespace runtime {

_Record decodeUserRecord(std::span<const std::uint8_t, kUserRecordSize> bytes) {
    const std::uint8_t* p = bytes.data();
    _Record r;
    // Fields lie back to back, 8 + 8 + 3 + 32 + 1 + 28 = 80 bytes; encodeUserRecord must keep the
    // same offsets.
    std::memcpy(r.cUserPassword, p + 0, 8);
    std::memcpy(r.cSysCode, p + 8, 8);
    std::memcpy(r.cWorkCode, p + 16, 3);
    std::memcpy(r.cRemark, p + 19, 32);
    r.cEof = static_cast<char>(p[51]);
    std::memcpy(r.cSpace, p + 52, 28);
    return r;
}

void encodeUserRecord(const _Record& r, std::span<std::uint8_t, kUserRecordSize> out) {
    std::uint8_t* p = out.data();
    std::memcpy(p + 0, r.cUserPassword, 8);
    std::memcpy(p + 8, r.cSysCode, 8);
    std::memcpy(p + 16, r.cWorkCode, 3);
    std::memcpy(p + 19, r.cRemark, 32);
    p[51] = static_cast<std::uint8_t>(r.cEof);
    std::memcpy(p + 52, r.cSpace, 28);
}

std::optional<std::vector<_Record>> decodeUsersFile(std::span<const std::uint8_t> bytes, std::string& error) {
    // Empty input passes, as 0 % 80 is 0, and yields an empty vector, not nullopt.
    if (bytes.size() % kUserRecordSize != 0) {
        error = "users file of " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
                std::to_string(kUserRecordSize) + "-byte records";
        return std::nullopt;
    }
    std::vector<_Record> records;
    for (std::size_t off = 0; off < bytes.size(); off += kUserRecordSize)
        records.push_back(decodeUserRecord(bytes.subspan(off).first<kUserRecordSize>()));
    return records;
}

std::vector<std::uint8_t> encodeUsersFile(const std::vector<_Record>& records) {
    std::vector<std::uint8_t> out(records.size() * kUserRecordSize);
    for (std::size_t i = 0; i < records.size(); ++i)
        encodeUserRecord(records[i],
                         std::span<std::uint8_t>(out).subspan(i * kUserRecordSize).first<kUserRecordSize>());
    return out;
}

std::int16_t workCodeValue(const _Record& record) {
    std::size_t i = 0;
    const std::size_t n = sizeof record.cWorkCode;
    while (i < n && (record.cWorkCode[i] == ' ' || record.cWorkCode[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (record.cWorkCode[i] == '-' || record.cWorkCode[i] == '+'))
        negative = record.cWorkCode[i++] == '-';
    // Three bytes hold at most 999, so the cast below cannot overflow; "-7 " gives -7, and a field
    // without digits gives 0.
    int value = 0;
    while (i < n && record.cWorkCode[i] >= '0' && record.cWorkCode[i] <= '9')
        value = value * 10 + (record.cWorkCode[i++] - '0');
    return static_cast<std::int16_t>(negative ? -value : value);
}

UserLookupResult lookupUser(std::span<const std::uint8_t> file,
                            std::span<const char, kPasswordSize> userPassword,
                            std::span<const char, kPasswordSize> generalPassword) {
    for (std::size_t off = 0;; off += kUserRecordSize) {
        // Checked before subspan, which is undefined past the end; an empty file returns here at
        // once.
        if (off + kUserRecordSize > file.size()) return {UserLookup::InputError, 0, 0};
        const _Record r = decodeUserRecord(file.subspan(off).first<kUserRecordSize>());
        if (std::memcmp(r.cUserPassword, userPassword.data(), kPasswordSize) == 0 &&
            std::memcmp(r.cSysCode, generalPassword.data(), kPasswordSize) == 0)
            return {UserLookup::Match, workCodeValue(r), off / kUserRecordSize};
        // Tested after the passwords, so the record carrying the mark can itself match.
        if (r.cEof == kUsersEndMark) return {UserLookup::NoMatch, 0, 0};
    }
}

}  // namespace runtime
