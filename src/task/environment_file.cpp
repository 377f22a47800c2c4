/*
 * Converts between the raw bytes of an environment file and typed records. decodeEnvironmentFile
 * cuts the bytes into records, generalRecord and printerRecords decode the ones they recognise by
 * type byte, and encodeEnvironmentFile joins the raw records again. The decoded structs are
 * copies, so a change reaches the file only once it is encoded back into its raw record. The order
 * of the text calls is the record layout and must match in each decode and encode pair.
 */
#include "task/environment_file.h"

#include <algorithm>

namespace task {

namespace {

// Walks a record field by field, in layout order.
class FieldReader {
  public:
    explicit FieldReader(std::span<const std::uint8_t, kEnvRecordSize> bytes) : bytes_(bytes) {}
    // N comes from the array's type, so the declared width decides how far at_ moves. The widths
    // read from one record must add up to no more than 76, as at_ is not checked against the span.
    template <std::size_t N>
    void text(std::array<char, N>& field) {
        for (char& c : field) c = static_cast<char>(bytes_[at_++]);
    }
    void text(char& c) { c = static_cast<char>(bytes_[at_++]); }

  private:
    std::span<const std::uint8_t, kEnvRecordSize> bytes_;
    std::size_t at_ = 0;
};

class FieldWriter {
  public:
    explicit FieldWriter(std::span<std::uint8_t, kEnvRecordSize> out) : out_(out) {}
    template <std::size_t N>
    void text(const std::array<char, N>& field) {
        for (char c : field) out_[at_++] = static_cast<std::uint8_t>(c);
    }
    void text(char c) { out_[at_++] = static_cast<std::uint8_t>(c); }

  private:
    std::span<std::uint8_t, kEnvRecordSize> out_;
    std::size_t at_ = 0;
};

template <std::size_t N>
void blank(std::array<char, N>& field) {
    field.fill(' ');
}

}  // namespace

// Blanks replace the NULs of the member initialisers, so a new record is valid blank-padded text;
// the type byte already has its value from the struct.
_EnvGeneral::_EnvGeneral() {
    blank(cSysCodename);
    blank(cUsers);
    blank(cLanguage);
    blank(cDescr);
    blank(cTail);
}

_EnvPrinters::_EnvPrinters() {
    blank(APNumber);
    blank(APType);
    blank(APDetFil);
    blank(APComFil);
    blank(APTmpRec);
    blank(APMltLng);
    blank(cTail);
}

_EnvGeneral decodeEnvGeneral(std::span<const std::uint8_t, kEnvRecordSize> bytes) {
    _EnvGeneral r;
    FieldReader in(bytes);
    in.text(r.cDic);
    in.text(r.cSysCodename);
    in.text(r.cUsers);
    in.text(r.cLanguage);
    in.text(r.cDescr);
    in.text(r.cTail);
    return r;
}

// The widths 1 + 8 + 8 + 10 + 45 + 4 fill all 76 bytes; cTail is written too, so its bytes survive
// a decode and encode.
void encodeEnvGeneral(const _EnvGeneral& r, std::span<std::uint8_t, kEnvRecordSize> out) {
    FieldWriter w(out);
    w.text(r.cDic);
    w.text(r.cSysCodename);
    w.text(r.cUsers);
    w.text(r.cLanguage);
    w.text(r.cDescr);
    w.text(r.cTail);
}

_EnvPrinters decodeEnvPrinter(std::span<const std::uint8_t, kEnvRecordSize> bytes) {
    _EnvPrinters r;
    FieldReader in(bytes);
    in.text(r.Dic);
    in.text(r.APNumber);
    in.text(r.APType);
    in.text(r.APDetFil);
    in.text(r.APComFil);
    in.text(r.APTmpRec);
    in.text(r.APMltLng);
    in.text(r.cTail);
    return r;
}

void encodeEnvPrinter(const _EnvPrinters& r, std::span<std::uint8_t, kEnvRecordSize> out) {
    FieldWriter w(out);
    w.text(r.Dic);
    w.text(r.APNumber);
    w.text(r.APType);
    w.text(r.APDetFil);
    w.text(r.APComFil);
    w.text(r.APTmpRec);
    w.text(r.APMltLng);
    w.text(r.cTail);
}

std::optional<EnvironmentFile> decodeEnvironmentFile(std::span<const std::uint8_t> bytes,
                                                     std::string& error) {
    // An empty input passes and gives a file without records; 152 bytes give two records, while
    // 100 leave a remainder of 24 and are refused.
    if (bytes.size() % kEnvRecordSize != 0) {
        error = "environment file of " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
                std::to_string(kEnvRecordSize) + "-byte records";
        return std::nullopt;
    }
    EnvironmentFile file;
    file.records.resize(bytes.size() / kEnvRecordSize);
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * kEnvRecordSize), kEnvRecordSize,
                    file.records[i].begin());
    }
    return file;
}

std::vector<std::uint8_t> encodeEnvironmentFile(const EnvironmentFile& file) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(file.records.size() * kEnvRecordSize);
    for (const EnvRecord& r : file.records) bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

std::optional<_EnvGeneral> generalRecord(const EnvironmentFile& file) {
    if (file.records.empty() || file.records[0][0] != static_cast<std::uint8_t>(kEnvGeneralType))
        return std::nullopt;
    return decodeEnvGeneral(file.records[0]);
}

std::vector<_EnvPrinters> printerRecords(const EnvironmentFile& file) {
    std::vector<_EnvPrinters> printers;
    for (const EnvRecord& r : file.records) {
        const auto type = static_cast<unsigned char>(r[0]);
        // Types 1, 7, 5, 7, 9, 7 give two printers: 5 is passed over and 9 ends the walk before
        // the last 7.
        if (type == 0 || type > static_cast<unsigned char>(kEnvPrinterType)) break;
        if (type == static_cast<unsigned char>(kEnvPrinterType)) printers.push_back(decodeEnvPrinter(r));
    }
    return printers;
}

std::string envText(std::span<const char> field) {
    // Cuts only from the end, so blanks inside the text stay; an all-blank field gives an empty
    // string.
    std::size_t n = field.size();
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
    return std::string(field.data(), n);
}

// No terminator is written: GERMAN in a field of 10 gets four blanks, and a text of 12 loses its
// last two characters.
void setEnvText(std::span<char> field, std::string_view text) {
    const std::size_t n = std::min(field.size(), text.size());
    std::copy_n(text.begin(), n, field.begin());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

}  // namespace task
