/*
 * Checks the environment file, a run of 76-byte records, by decoding hand-written bytes into
 * structs and encoding them back. The general and printer records are tested field by field, and
 * the whole file for an unchanged round trip and for sizes that do not divide into records. The
 * last test builds a file in memory and checks which records the printer list and the general
 * record lookup pick out.
 */
#include "task/environment_file.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// The text must be exactly one record long, because the copy goes by the text's length and not the
// record's.
task::EnvRecord bytesOf(const std::string& text) {
    task::EnvRecord r{};
    EXPECT_EQ(text.size(), task::kEnvRecordSize);
    std::copy(text.begin(), text.end(), r.begin());
    return r;
}

TEST(EnvironmentFile, GeneralRecordFieldsSitAtTheirOffsets) {
    std::string descr = "Demonstration installation";
    descr.resize(45, ' ');
    const std::string text =
        "1" + std::string("ZEPHONXX") + "USERS   " + "ENGLISH   " + descr + std::string(4, '\0');
    // 1 + 8 + 8 + 10 + 45 + 4 = 76. The code name fills all its 8 bytes, so reading it has to stop
    // at the field's width, with no blank or zero to end it.
    ASSERT_EQ(text.size(), 76u);
    const task::_EnvGeneral g = task::decodeEnvGeneral(bytesOf(text));
    EXPECT_EQ(g.cDic, '1');
    EXPECT_EQ(task::envText(g.cSysCodename), "ZEPHONXX");
    EXPECT_EQ(task::envText(g.cUsers), "USERS");
    EXPECT_EQ(task::envText(g.cLanguage), "ENGLISH");
    EXPECT_EQ(task::envText(g.cDescr), "Demonstration installation");
    task::EnvRecord again{};
    task::encodeEnvGeneral(g, again);
    EXPECT_EQ(again, bytesOf(text));
}

// The named fields take 1 + 3 + 10 + 12 + 12 + 3 + 2 = 43 bytes, which leaves a tail of 33 that
// must survive decoding and encoding.
TEST(EnvironmentFile, PrinterRecordFieldsSitAtTheirOffsets) {
    std::string text = "7001LASER     LASER.DET   LPR.EXE     010HE";
    text.resize(76, '\x5a');  // the undefined tail is kept as read
    const task::_EnvPrinters p = task::decodeEnvPrinter(bytesOf(text));
    EXPECT_EQ(task::envText(p.APNumber), "001");
    EXPECT_EQ(task::envText(p.APType), "LASER");
    EXPECT_EQ(task::envText(p.APDetFil), "LASER.DET");
    EXPECT_EQ(task::envText(p.APComFil), "LPR.EXE");
    EXPECT_EQ(task::envText(p.APTmpRec), "010");
    EXPECT_EQ(task::envText(p.APMltLng), "HE");
    task::EnvRecord again{};
    task::encodeEnvPrinter(p, again);
    EXPECT_EQ(again, bytesOf(text));
}

TEST(EnvironmentFile, NewRecordsAreBlankPaddedAndTextIsCutToTheField) {
    task::_EnvPrinters p;
    task::setEnvText(p.APType, "A VERY LONG PRINTER NAME");
    task::setEnvText(p.APNumber, "2");
    task::EnvRecord bytes{};
    task::encodeEnvPrinter(p, bytes);
    // Type '7' is the default, the number is padded to 3 and the name cut to 10; these 14 bytes
    // and 62 blanks make 76.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "72  A VERY LON" + std::string(62, ' '));
}

TEST(EnvironmentFile, WholeFilesRoundTripAndDamagedSizesAreRefused) {
    std::vector<std::uint8_t> bytes(3 * 76);
    // 228 bytes holding 0 to 227, all different, so a byte that moved would show.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    std::string error;
    const auto file = task::decodeEnvironmentFile(bytes, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->records.size(), 3u);
    EXPECT_EQ(task::encodeEnvironmentFile(*file), bytes);

    bytes.pop_back();
    EXPECT_FALSE(task::decodeEnvironmentFile(bytes, error));
    EXPECT_NE(error.find("227 bytes"), std::string::npos) << error;
    // No bytes at all is a valid file without records, not an error.
    EXPECT_TRUE(task::decodeEnvironmentFile({}, error)->records.empty());
}

TEST(EnvironmentFile, ThePrinterListStopsAtANulOrAHigherType) {
    auto recordOfType = [](char type, const char* name) {
        task::_EnvPrinters p;
        p.Dic = type;
        task::setEnvText(p.APType, name);
        task::EnvRecord r{};
        task::encodeEnvPrinter(p, r);
        return r;
    };
    task::EnvironmentFile file;
    task::_EnvGeneral general;
    task::EnvRecord first{};
    task::encodeEnvGeneral(general, first);
    // '3' is below '7', so that record is passed over and the list goes on to TWO.
    file.records = {first, recordOfType('7', "ONE"), recordOfType('3', "OTHER"), recordOfType('7', "TWO")};
    auto names = [&] {
        std::vector<std::string> out;
        for (const task::_EnvPrinters& p : task::printerRecords(file)) out.push_back(task::envText(p.APType));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"ONE", "TWO"}));
    EXPECT_TRUE(task::generalRecord(file));

    // '8' and 'A' sort above '7'. The zero sorts below it, yet ends the list as well, so LATE is
    // not reached in any of the three.
    for (char stop : {'\0', '8', 'A'}) {
        file.records = {first, recordOfType('7', "ONE"), recordOfType(stop, "STOP"),
                        recordOfType('7', "LATE")};
        EXPECT_EQ(names(), (std::vector<std::string>{"ONE"})) << int(stop);
    }
    // With the general record gone, a printer record comes first and must not be taken for it.
    file.records.erase(file.records.begin());
    EXPECT_FALSE(task::generalRecord(file));
}

}  // namespace
