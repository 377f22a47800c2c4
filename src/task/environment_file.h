// The environment file: fixed records of 76 bytes, record k at byte k × 76; the first byte of a
// record is its type. Record 0 is the general record (type "1"); type "7" records describe the
// printers. Bytes a record type does not define are kept as read, so a file is rewritten byte for
// byte. All fields are blank-padded text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace task {

inline constexpr std::size_t kEnvRecordSize = 76;
inline constexpr char kEnvGeneralType = '1';
inline constexpr char kEnvPrinterType = '7';

using EnvRecord = std::array<std::uint8_t, kEnvRecordSize>;

struct _EnvGeneral {
    char cDic = kEnvGeneralType;
    std::array<char, 8> cSysCodename{};
    std::array<char, 8> cUsers{};
    std::array<char, 10> cLanguage{};  // "HEBREW", "ENGLISH" or "GERMAN"
    std::array<char, 45> cDescr{};
    std::array<char, 4> cTail{};  // bytes 72-75, not used

    _EnvGeneral();
};

struct _EnvPrinters {
    char Dic = kEnvPrinterType;
    std::array<char, 3> APNumber{};
    std::array<char, 10> APType{};    // the name shown in the printer list
    std::array<char, 12> APDetFil{};  // printer detail file
    std::array<char, 12> APComFil{};  // print program
    std::array<char, 3> APTmpRec{};
    std::array<char, 2> APMltLng{};
    std::array<char, 33> cTail{};  // bytes 43-75, not used

    _EnvPrinters();
};

_EnvGeneral decodeEnvGeneral(std::span<const std::uint8_t, kEnvRecordSize> bytes);
void encodeEnvGeneral(const _EnvGeneral& record, std::span<std::uint8_t, kEnvRecordSize> out);
_EnvPrinters decodeEnvPrinter(std::span<const std::uint8_t, kEnvRecordSize> bytes);
void encodeEnvPrinter(const _EnvPrinters& record, std::span<std::uint8_t, kEnvRecordSize> out);

struct EnvironmentFile {
    std::vector<EnvRecord> records;
};

// nullopt and a message when the size is not a whole number of records.
std::optional<EnvironmentFile> decodeEnvironmentFile(std::span<const std::uint8_t> bytes, std::string& error);
std::vector<std::uint8_t> encodeEnvironmentFile(const EnvironmentFile& file);

// The general record when record 0 is one.
std::optional<_EnvGeneral> generalRecord(const EnvironmentFile& file);

// The printer records as the printer list reads them: in file order, up to the first record whose
// type is NUL or above "7"; records of other types on the way are passed over.
std::vector<_EnvPrinters> printerRecords(const EnvironmentFile& file);

// Field text: trailing blanks and NULs cut; and the other way, blank-padded and cut to the field.
std::string envText(std::span<const char> field);
void setEnvText(std::span<char> field, std::string_view text);

}  // namespace task
