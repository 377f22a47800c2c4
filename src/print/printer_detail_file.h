// The printer detail file: fixed records of 74 bytes. Records 3-22 hold the printer's escape
// sequences 0-19, written in hexadecimal in bytes 20-69 (two upper-case digits per byte, ending at
// the last non-blank character). The other bytes and records carry no meaning for the runtime and
// are kept as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace print {

inline constexpr std::size_t kDetailRecordSize = 74;
inline constexpr std::size_t kFirstEscapeRecord = 3;
inline constexpr std::size_t kEscapeSequences = 20;
inline constexpr std::size_t kEscapeHexOffset = 20;
inline constexpr std::size_t kEscapeHexSize = 50;
inline constexpr std::size_t kEscapeMaxBytes = kEscapeHexSize / 2;  // 25

using DetailRecord = std::array<std::uint8_t, kDetailRecordSize>;

struct PrinterDetailFile {
    std::vector<DetailRecord> records;
};

// nullopt and a message when the size is not a whole number of records.
std::optional<PrinterDetailFile> decodePrinterDetailFile(std::span<const std::uint8_t> bytes,
                                                         std::string& error);
std::vector<std::uint8_t> encodePrinterDetailFile(const PrinterDetailFile& file);

// Decodes the hexadecimal text of an escape sequence: digits up to the last non-blank character, two
// per byte; a character other than 0-9 and A-F counts as 0, and so does the missing second digit of
// an odd count.
std::vector<std::uint8_t> ZepGetEsc(std::span<const std::uint8_t> hexText);

// The 20 sequences of a detail file; nullopt and a message when the file is damaged or has fewer than
// the 23 records that hold them.
std::optional<std::array<std::vector<std::uint8_t>, kEscapeSequences>> loadEscapeSequences(
    std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace print
