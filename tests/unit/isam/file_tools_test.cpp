// The whole-file operations the tool box wraps: create, load, dump, stat.
#include <sstream>

#include "isam_fixture.h"

namespace isam_test {
namespace {

using namespace isam;

// Images as the layout lays them out: number (4 bytes), name (21), city (11), balance (8).
std::string images(std::initializer_list<std::pair<int32_t, const char*>> records) {
    // Builds 44 bytes for each record: number at 0, name at 4, city at 25 and balance at 36. The
    // zero fill supplies the string terminators and a zero balance. A name may have at most 20
    // characters, or it loses its terminator.
    std::string out;
    for (auto& [n, name] : records) {
        std::string img(4 + 21 + 11 + 8, '\0');
        std::memcpy(&img[0], &n, 4);
        std::memcpy(&img[4], name, std::strlen(name));
        std::memcpy(&img[25], "CITY", 4);
        out += img;
    }
    return out;
}

// Loads go into one file in turn, so each builds on what the earlier ones left, including the
// records added before a load failed.
TEST(FileToolsTest, LoadAddsEachImageAndStopsAtADuplicate) {
    TempDir dir;
    std::string path = dir.file("LOAD"), err;
    FileLayout layout = customerLayout();
    ASSERT_EQ(createFile(path, layout, err), 0);
    EXPECT_NE(createFile(path, layout, err), 0) << "an existing file is never made anew";

    std::istringstream in(images({{3, "C"}, {1, "A"}, {2, "B"}}));
    size_t count = 0;
    ASSERT_EQ(loadRecords(path, layout, in, count, err), 0) << err;
    EXPECT_EQ(count, 3u);
    // Number 4 is new and goes in; number 1 is already in the file and stops the load. The count
    // covers this call alone, hence 1 and not 4.
    std::istringstream dup(images({{4, "D"}, {1, "AGAIN"}}));
    EXPECT_EQ(loadRecords(path, layout, dup, count, err), kErrDuplicate);
    EXPECT_EQ(count, 1u);
    EXPECT_NE(err.find("after 1 records"), std::string::npos) << err;
    // Ten bytes of a 44-byte image, so the input ends before the first record is complete.
    std::istringstream cut(images({{9, "I"}}).substr(0, 10));
    EXPECT_EQ(loadRecords(path, layout, cut, count, err), kErrArgument);
    EXPECT_NE(err.find("inside a record"), std::string::npos) << err;

    OpenFile f(layout);
    ASSERT_EQ(f.open(path), 0);
    // Key order, not load order. Number 4 is there because the failed load keeps what it had
    // already added.
    EXPECT_EQ(f.numbers(), (std::vector<int32_t>{1, 2, 3, 4}));
    ASSERT_EQ(f.findNumber(2), 0);
    EXPECT_EQ(f.getText(2), "CITY");

    FileStats st;
    ASSERT_EQ(statFile(path, st, err), 0);
    EXPECT_EQ(st.records, 4u);
    EXPECT_EQ(st.entriesPerKey[1], 4u);
    EXPECT_EQ(st.entriesPerKey[2], 4u);
    EXPECT_GT(st.leafFill, 0.0);
}

TEST(FileToolsTest, DumpShowsHeaderNodesAndDecodedRecords) {
    TempDir dir;
    std::string path = dir.file("DUMP"), err;
    FileLayout layout = customerLayout();
    ASSERT_EQ(createFile(path, layout, err), 0);
    {
        OpenFile f(layout);
        ASSERT_EQ(f.open(path), 0);
        ASSERT_EQ(f.add(42, "COHEN", "HAIFA"), 0);
    }
    std::ostringstream out;
    ASSERT_EQ(dumpFile(path, &layout, out, err), 0) << err;
    std::string d = out.str();
    // A new file starts with update counter 1, and the single add raises it to 2.
    EXPECT_NE(d.find("header: update 2 word order little root 0 levels 1"), std::string::npos) << d;
    EXPECT_NE(d.find("key types: 1=8 2=8 55=2"), std::string::npos) << d;
    // One record makes three entries: one for key 1, one for key 2 and the data record under key
    // number 54.
    EXPECT_NE(d.find("node 0: level 0 count 3"), std::string::npos) << d;
    EXPECT_NE(d.find("key 54 status 0 rec 1"), std::string::npos) << d;
    EXPECT_NE(d.find("1:\"COHEN\""), std::string::npos) << d;
    // The leading length is 0x0C, or 12: HAIFA and COHEN take five characters and a terminator
    // each.
    EXPECT_NE(d.find("value \"\\x0CHAIFA\\x00COHEN\\x00\""), std::string::npos) << d;

    std::vector<uint8_t> b = readAll(path);
    // Byte 4 holds 86 in a fresh file, so a zero here must make the dump fail.
    b[4] = 0;  // a check word
    writeAll(path, b);
    std::ostringstream bad;
    EXPECT_NE(dumpFile(path, &layout, bad, err), 0);
    EXPECT_NE(err.find("check word"), std::string::npos) << err;
}

// A healthy file of several levels whose keys are compound (a number, then two strings): verify
// without a layout finds nothing wrong and says what it could not check; dump shows the inner
// nodes' entries as routes, with no record to decode.
TEST(FileToolsTest, WithoutALayoutVerifyReportsNoFalseProblemsAndDumpShowsRoutes) {
    TempDir dir;
    std::string path = dir.file("MANY"), err;
    FileLayout layout = customerLayout();
    ASSERT_EQ(createFile(path, layout, err), 0);
    {
        OpenFile f(layout);
        ASSERT_EQ(f.open(path), 0);
        // Gives 2000 different numbers, since 37 shares no factor with 5000 and the remainder
        // keeps the sign of n: -600 gives -2200 and 1399 gives 1763. A repeat would be refused by
        // unique key 1.
        for (int32_t n = -600; n < 1400; ++n)
            ASSERT_EQ(f.add(n * 37 % 5000, "N" + std::to_string(n), "C" + std::to_string(n % 7)), 0);
    }
    FileStats st;
    ASSERT_EQ(statFile(path, st, err), 0);
    // With a single level there would be no inner node, and so no route entry for the dump to
    // show.
    ASSERT_GE(st.levels, 2);
    VerifyReport rep = verifyFile(path, nullptr);
    EXPECT_TRUE(rep.ok()) << problems(rep);
    EXPECT_EQ(rep.records, 2000u);
    bool said = false;
    for (const std::string& n : rep.notes) said = said || n.find("not checked") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_TRUE(verifyFile(path, &layout).ok());

    std::ostringstream out;
    ASSERT_EQ(dumpFile(path, &layout, out, err), 0) << err;
    std::string d = out.str();
    // An inner entry decoded as a record would be reported as too short.
    EXPECT_EQ(d.find("too short"), std::string::npos) << d.substr(0, 2000);
    EXPECT_NE(d.find("  route key "), std::string::npos);
}

}  // namespace
}  // namespace isam_test
