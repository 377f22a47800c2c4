/*
 * Turns the hexadecimal text in a printer's fixed-size records into raw escape sequences.
 * loadEscapeSequences takes a whole file: it has the bytes cut into records, checks that there are
 * enough of them and decodes one sequence per record. Failures come back as nullopt with the
 * reason in the caller's error string, which stays untouched on success.
 */
#include "print/printer_detail_file.h"

#include <algorithm>

namespace print {

namespace {

int escapeDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

std::optional<PrinterDetailFile> decodePrinterDetailFile(std::span<const std::uint8_t> bytes,
                                                         std::string& error) {
    // Zero bytes pass this test and give a file without records, so a caller that needs records
    // checks the count itself, as loadEscapeSequences does.
    if (bytes.size() % kDetailRecordSize != 0) {
        error = "printer detail file of " + std::to_string(bytes.size()) +
                " bytes is not a whole number of " + std::to_string(kDetailRecordSize) + "-byte records";
        return std::nullopt;
    }
    PrinterDetailFile file;
    for (std::size_t off = 0; off < bytes.size(); off += kDetailRecordSize) {
        DetailRecord r;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(off), kDetailRecordSize, r.begin());
        file.records.push_back(r);
    }
    return file;
}

std::vector<std::uint8_t> encodePrinterDetailFile(const PrinterDetailFile& file) {
    std::vector<std::uint8_t> out;
    out.reserve(file.records.size() * kDetailRecordSize);
    for (const DetailRecord& r : file.records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

std::vector<std::uint8_t> ZepGetEsc(std::span<const std::uint8_t> hexText) {
    std::size_t n = hexText.size();
    while (n > 0 && hexText[n - 1] == ' ') --n;
    std::vector<std::uint8_t> out;
    // The high digit comes first: "1B4" gives 1 * 16 + 11 = 27, then 4 * 16 + 0 = 64. A blank
    // between digits still takes a digit's place.
    for (std::size_t i = 0; i < n; i += 2) {
        const int hi = escapeDigit(hexText[i]);
        const int lo = i + 1 < n ? escapeDigit(hexText[i + 1]) : 0;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::optional<std::array<std::vector<std::uint8_t>, kEscapeSequences>> loadEscapeSequences(
    std::span<const std::uint8_t> bytes, std::string& error) {
    const auto file = decodePrinterDetailFile(bytes, error);
    if (!file) return std::nullopt;
    // The loop below reads records 3 to 22, so it needs at least 23 records (1702 bytes); further
    // ones are ignored.
    if (file->records.size() < kFirstEscapeRecord + kEscapeSequences) {
        error = "printer detail file holds " + std::to_string(file->records.size()) +
                " records; its escape sequences need " +
                std::to_string(kFirstEscapeRecord + kEscapeSequences);
        return std::nullopt;
    }
    std::array<std::vector<std::uint8_t>, kEscapeSequences> sequences;
    for (std::size_t i = 0; i < kEscapeSequences; ++i) {
        const DetailRecord& r = file->records[kFirstEscapeRecord + i];
        sequences[i] = ZepGetEsc(std::span<const std::uint8_t>(r).subspan(kEscapeHexOffset, kEscapeHexSize));
    }
    return sequences;
}

}  // namespace print
