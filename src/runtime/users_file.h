// The users file pass.usr: records of 80 bytes (_Record), read from record 0 up to the one marked
// "#". The file format keeps both passwords as plain bytes (the runtime compares them byte for
// byte), so whatever lists or logs a record must never show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace runtime {

inline constexpr std::size_t kUserRecordSize = 80;
inline constexpr std::size_t kPasswordSize = 8;
inline constexpr char kUsersEndMark = '#';

struct _Record {
    char cUserPassword[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};  // personal password, blank-padded
    char cSysCode[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};       // general password, blank-padded
    char cWorkCode[3] = {' ', ' ', ' '};                               // decimal digits
    char cRemark[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    char cEof = ' ';  // '#' in the last record
    char cSpace[28] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

_Record decodeUserRecord(std::span<const std::uint8_t, kUserRecordSize> bytes);
void encodeUserRecord(const _Record& record, std::span<std::uint8_t, kUserRecordSize> out);

// Every whole record of the file, the "#" mark not considered. nullopt and a message when the size is
// not a whole number of records.
std::optional<std::vector<_Record>> decodeUsersFile(std::span<const std::uint8_t> bytes, std::string& error);
std::vector<std::uint8_t> encodeUsersFile(const std::vector<_Record>& records);

// The work code of a record: leading blanks, an optional sign and the digits of the 3-byte field.
// The scan stops at the field's end (the field is not NUL-terminated, and the remark that follows it
// must not become part of the number).
std::int16_t workCodeValue(const _Record& record);

enum class UserLookup {
    Match,       // sWorkCode holds the record's work code
    NoMatch,     // no record up to the "#" mark matches
    InputError,  // a record could not be read: the file ends (or breaks off) before a "#" mark
};
struct UserLookupResult {
    UserLookup outcome = UserLookup::NoMatch;
    std::int16_t sWorkCode = 0;
    std::size_t record = 0;  // the matching record
};

// The runtime's lookup: records 0, 1, 2 ... until a match or the record marked "#". A record matches
// when both 8-byte passwords equal the entered ones exactly (case and blanks included).
UserLookupResult lookupUser(std::span<const std::uint8_t> file,
                            std::span<const char, kPasswordSize> userPassword,
                            std::span<const char, kPasswordSize> generalPassword);

}  // namespace runtime
