/*
 * Tests the text forms of two printer-related files, the escape-sequence detail file with its
 * 74-byte records and the environment file with its 76-byte records. Text is assembled into
 * records, encoded, decoded and disassembled, and assembling that result has to give the same
 * bytes. The detail tests also follow the bytes on into loadEscapeSequences, which turns stored
 * hex digits into the sequences themselves. Rejected input is checked through the error string of
 * the decoders and through the line and message of a TextError.
 */
#include <gtest/gtest.h>

#include "print/printer_detail_file.h"
#include "task/environment_file.h"
#include "toolbox/detail_text.h"
#include "toolbox/env_text.h"
#include "toolbox/text_syntax.h"

namespace toolbox {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Digits are taken in pairs after trailing blanks are dropped. "1B 45" therefore splits into 1B,
// blank-4 and 5-missing, which gives 1B 04 50.
TEST(PrinterDetail, EscapeHexDecoding) {
    const struct {
        const char* hex;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"1B45", {0x1B, 0x45}},
        {"1B45      ", {0x1B, 0x45}},   // ends at the last non-blank
        {"1B 45", {0x1B, 0x04, 0x50}},  // a blank inside counts as 0
        {"1b45", {0x10, 0x45}},         // lower case counts as 0
        {"1B4", {0x1B, 0x40}},          // the missing digit of an odd count is 0
        {"", {}},
        {"     ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(print::ZepGetEsc(bytesOf(c.hex)), c.bytes) << c.hex;
}

const char* const kDetail = R"(
record "LASER PRINTER"
record ""
record "\x00\x01"
esc 0  hex=1B45 label="RESET"
esc 1  hex=0D0A
esc 2  hex=""
esc 3  hex="1b 4" tail="END"
esc 4
esc 5
esc 6  hex=1B2830 label="BOLD OFF"
esc 7  hex=1B2831 label="BOLD ON"
esc 8
esc 9
esc 10
esc 11
esc 12
esc 13
esc 14
esc 15
esc 16
esc 17
esc 18
esc 19 hex=0C
record "after"
)";

TEST(PrinterDetail, TextFileTextRoundTripAndLoading) {
    const print::PrinterDetailFile file = assembleDetail(kDetail);
    ASSERT_EQ(file.records.size(), 24u);
    const std::vector<std::uint8_t> bytes = print::encodePrinterDetailFile(file);
    std::string error;
    const auto decoded = print::decodePrinterDetailFile(bytes, error);
    ASSERT_TRUE(decoded) << error;
    const std::string text = disassembleDetail(*decoded);
    // Bytes are compared, not text, because kDetail may be spelled differently from what
    // disassembleDetail writes.
    EXPECT_EQ(print::encodePrinterDetailFile(assembleDetail(text)), bytes) << text;

    const auto sequences = print::loadEscapeSequences(bytes, error);
    ASSERT_TRUE(sequences) << error;
    EXPECT_EQ((*sequences)[0], (std::vector<std::uint8_t>{0x1B, 0x45}));
    EXPECT_EQ((*sequences)[7], (std::vector<std::uint8_t>{0x1B, 0x28, 0x31}));
    // The stored digits are "1b 4": lower-case b and the blank count as 0, so the pairs 1b and
    // blank-4 become 10 04. The quotes in kDetail let such digits through, while the bare hex=1b45
    // in the next test is refused.
    EXPECT_EQ((*sequences)[3], (std::vector<std::uint8_t>{0x10, 0x04}));
    EXPECT_TRUE((*sequences)[4].empty());
    EXPECT_EQ((*sequences)[19], (std::vector<std::uint8_t>{0x0C}));
}

TEST(PrinterDetail, DamagedFilesAndTextsAreRejected) {
    std::string error;
    EXPECT_FALSE(print::decodePrinterDetailFile(std::vector<std::uint8_t>(75, ' '), error));
    EXPECT_NE(error.find("not a whole number of 74-byte records"), std::string::npos);
    // Three leading records plus twenty sequences make 23, so 22 whole records decode as a file
    // but are too few to load.
    EXPECT_FALSE(print::loadEscapeSequences(std::vector<std::uint8_t>(74 * 22, ' '), error));
    EXPECT_NE(error.find("need 23"), std::string::npos) << error;

    // Position decides what a line may be: the first three records cannot be esc lines, and the
    // fourth must be esc 0, whether it is written with another number or as a plain record.
    const struct {
        const char* source;
        int line;
        const char* message;
    } cases[] = {
        {"esc 0 hex=1B\n", 1, "holds no escape sequence"},
        {"record \"\"\nrecord \"\"\nrecord \"\"\nesc 1 hex=1B\n", 4, "the place of esc 0"},
        {"record \"\"\nrecord \"\"\nrecord \"\"\nesc 0 hex=1b45\n", 4, "upper-case"},
        {"record \"\"\nrecord \"\"\nrecord \"\"\nesc 0 hex=1B4\n", 4, "even number"},
        {"record \"\"\nrecord \"\"\nrecord \"\"\nrecord \"x\"\n", 4, "write it as esc 0"},
    };
    for (const auto& c : cases) {
        try {
            assembleDetail(c.source);
            ADD_FAILURE() << c.source;
        } catch (const TextError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(EnvironmentText, GeneralPrintersAndOtherRecordsRoundTrip) {
    const char* source =
        "general code=ZEPHON users=\"5\" language=HEBREW description=\"Sales office\"\n"
        "printer number=\"1\" type=LASER detail=LASER.DET program=LPR.CMD\n"
        "record \"5 passed over\\x00\"\n"
        "printer number=\"2\" type=\"DOT MATRIX\" detail=DOT.DET program=LPR.CMD tail=\"x\"\n";
    const task::EnvironmentFile file = assembleEnvironment(source);
    const std::vector<std::uint8_t> bytes = task::encodeEnvironmentFile(file);
    // The plain record counts as a record like the others, so four lines give 4 * 76 = 304 bytes.
    ASSERT_EQ(bytes.size(), 4u * 76);
    std::string error;
    const auto decoded = task::decodeEnvironmentFile(bytes, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(task::encodeEnvironmentFile(assembleEnvironment(disassembleEnvironment(*decoded))), bytes);
    const auto general = task::generalRecord(*decoded);
    ASSERT_TRUE(general);
    EXPECT_EQ(task::envText(general->cLanguage), "HEBREW");
    const auto printers = task::printerRecords(*decoded);
    // The plain record between the two printers is passed over, so the second printer is at index
    // 1 here although it is the fourth record of the file.
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(task::envText(printers[1].APType), "DOT MATRIX");
    EXPECT_THROW(assembleEnvironment("general colour=red\n"), TextError);
    // TOOLONGNAME has 11 characters and does not fit the code field; it is refused, not cut short.
    EXPECT_THROW(assembleEnvironment("general code=TOOLONGNAME\n"), TextError);
}

}  // namespace
}  // namespace toolbox
