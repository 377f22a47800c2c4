/*
 * Checks the environment file's format, a row of 76-byte records whose first byte is the type.
 * Text is built by hand to pin each field to its offset, decoded into the general or printer
 * structure and encoded again, and the bytes must come back unchanged. Whole files are split into
 * raw records first, and generalRecord and printerRecords then choose among them by type and
 * position.
 */
#include "runtime/environment_file.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// The text must be exactly one record long, since the copy takes its length from the text and not
// from the record.
runtime::EnvRecord bytesOf(const std::string& text) {
    runtime::EnvRecord r{};
    EXPECT_EQ(text.size(), runtime::kEnvRecordSize);
    std::copy(text.begin(), text.end(), r.begin());
    return r;
}

TEST(EnvironmentFile, GeneralRecordFieldsSitAtTheirOffsets) {
    // The widths add up to the record: 1 + 8 + 8 + 10 + 45 + 4 = 76. ZEPHONXX fills its field to
    // the last byte, so a field need not end in a blank or a zero.
    std::string descr = "Demonstration installation";
    descr.resize(45, ' ');
    const std::string text =
        "1" + std::string("ZEPHONXX") + "USERS   " + "ENGLISH   " + descr + std::string(4, '\0');
    ASSERT_EQ(text.size(), 76u);
    const runtime::_EnvGeneral g = runtime::decodeEnvGeneral(bytesOf(text));
    EXPECT_EQ(g.cDic, '1');
    EXPECT_EQ(runtime::envText(g.cSysCodename), "ZEPHONXX");
    EXPECT_EQ(runtime::envText(g.cUsers), "USERS");
    EXPECT_EQ(runtime::envText(g.cLanguage), "ENGLISH");
    EXPECT_EQ(runtime::envText(g.cDescr), "Demonstration installation");
    runtime::EnvRecord again{};
    runtime::encodeEnvGeneral(g, again);
    EXPECT_EQ(again, bytesOf(text));
}

TEST(EnvironmentFile, PrinterRecordFieldsSitAtTheirOffsets) {
    std::string text = "7001LASER     LASER.DET   LPR.EXE     010HE";
    // The named fields take 43 bytes, which leaves a tail of 33. Filling it with something other
    // than blanks shows that encoding gives back what was read and does not pad afresh.
    text.resize(76, '\x5a');  // the undefined tail is kept as read
    const runtime::_EnvPrinters p = runtime::decodeEnvPrinter(bytesOf(text));
    EXPECT_EQ(runtime::envText(p.APNumber), "001");
    EXPECT_EQ(runtime::envText(p.APType), "LASER");
    EXPECT_EQ(runtime::envText(p.APDetFil), "LASER.DET");
    EXPECT_EQ(runtime::envText(p.APComFil), "LPR.EXE");
    EXPECT_EQ(runtime::envText(p.APTmpRec), "010");
    EXPECT_EQ(runtime::envText(p.APMltLng), "HE");
    runtime::EnvRecord again{};
    runtime::encodeEnvPrinter(p, again);
    EXPECT_EQ(again, bytesOf(text));
}

TEST(EnvironmentFile, NewRecordsAreBlankPaddedAndTextIsCutToTheField) {
    runtime::_EnvPrinters p;
    runtime::setEnvText(p.APType, "A VERY LONG PRINTER NAME");
    runtime::setEnvText(p.APNumber, "2");
    runtime::EnvRecord bytes{};
    runtime::encodeEnvPrinter(p, bytes);
    // A new printer record has type 7 without being told. The number takes three bytes, "2" and
    // two blanks, and the name is cut to ten, "A VERY LON"; 14 bytes plus 62 blanks make 76.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "72  A VERY LON" + std::string(62, ' '));
}

TEST(EnvironmentFile, WholeFilesRoundTripAndDamagedSizesAreRefused) {
    std::vector<std::uint8_t> bytes(3 * 76);
    // The 228 bytes run from 0 to 227 without repeating, so a byte lost or moved in the round trip
    // would show.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    std::string error;
    const auto file = runtime::decodeEnvironmentFile(bytes, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->records.size(), 3u);
    EXPECT_EQ(runtime::encodeEnvironmentFile(*file), bytes);

    bytes.pop_back();
    EXPECT_FALSE(runtime::decodeEnvironmentFile(bytes, error));
    EXPECT_NE(error.find("227 bytes"), std::string::npos) << error;
    // A file of no bytes is valid and has no records; it is a remainder, as in 227 = 2 * 76 + 75,
    // that is refused.
    EXPECT_TRUE(runtime::decodeEnvironmentFile({}, error)->records.empty());
}

TEST(EnvironmentFile, ThePrinterListStopsAtANulOrAHigherType) {
    auto recordOfType = [](char type, const char* name) {
        runtime::_EnvPrinters p;
        p.Dic = type;
        runtime::setEnvText(p.APType, name);
        runtime::EnvRecord r{};
        runtime::encodeEnvPrinter(p, r);
        return r;
    };
    runtime::EnvironmentFile file;
    runtime::_EnvGeneral general;
    runtime::EnvRecord first{};
    runtime::encodeEnvGeneral(general, first);
    // The type 3 record is lower than 7, so it is passed over and TWO after it is still listed.
    file.records = {first, recordOfType('7', "ONE"), recordOfType('3', "OTHER"), recordOfType('7', "TWO")};
    // The lambda holds the file by reference, so each call lists whatever records were assigned
    // last.
    auto names = [&] {
        std::vector<std::string> out;
        for (const runtime::_EnvPrinters& p : runtime::printerRecords(file))
            out.push_back(runtime::envText(p.APType));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_TRUE(runtime::generalRecord(file));

    for (char stop : {'\0', '8', 'A'}) {
        file.records = {first, recordOfType('7', "ONE"), recordOfType(stop, "STOP"),
                        recordOfType('7', "LATE")};
        EXPECT_EQ(names(), (std::vector<std::string>{"ONE"})) << int(stop);
    }
    // With the general record gone, a printer record stands first, and generalRecord finds
    // nothing.
    file.records.erase(file.records.begin());
    EXPECT_FALSE(runtime::generalRecord(file));
}

}  // namespace
