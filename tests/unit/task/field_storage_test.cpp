/*
 * Checks how field values are read and written in the variable pool of a loaded task, for scalars
 * and for vectors. The fixture builds a program in memory, encodes it and loads it through
 * sVirLoadImage, so the access functions work on the globals that a task file fills. A vector is a
 * four-byte header, count then current, followed by its elements, and the tests compare pool bytes
 * to see what an access touched. Get and put return 0 when done, 1 when there is no element to use
 * and -1 for a bad field number; VectFindValue returns an index or -1.
 */
#include "task/field_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "task/task_loader.h"
#include "task_fixture.h"

namespace task {
namespace {

using testing::field;

// Field numbers of the fixture.
enum : short { kText, kRep0, kRep1, kVec, kEmpty, kPast, kCorrupt };

class FieldStorage : public ::testing::Test {
  protected:
    void SetUp() override {
        TaskProgram p = testing::minimalProgram();
        // Replaces the 64 blanks of the minimal program with 100 zero bytes, so a stray write
        // shows up against a zero background.
        p.varPool.assign(100, 0);
        std::memcpy(&p.varPool[0], "AB \0 ", 5);  // kText: 5 bytes, blank and NUL inside
        p.fields.push_back(field("TEXT", 'X', 0, 5));
        p.fields.push_back(field("REP0", 'I', 6, 2, 0));
        p.fields.push_back(field("REP1", 'I', 8, 2, 1));
        p.fields.push_back(field("VEC", 'X', 10, 2, 4));  // header 10, elements 14..22
        testing::putHeader(p, 10, 3, 1);
        std::memcpy(&p.varPool[14], "aabbaazz", 8);         // "zz" lies past count
        p.fields.push_back(field("EMPTY", 'X', 30, 2, 3));  // count 0
        testing::putHeader(p, 30, 0, 0);
        p.fields.push_back(field("PAST", 'X', 40, 2, 3));  // current = count
        testing::putHeader(p, 40, 2, 2);
        std::memcpy(&p.varPool[44], "xxyy", 4);
        p.fields.push_back(field("CORRUPT", 'X', 92, 2, 2));  // ends the pool; its header goes bad
        testing::putHeader(p, 92, 2, 0);
        std::memcpy(&p.varPool[96], "abcd", 4);
        const std::vector<std::uint8_t> file = testing::encode(p);
        // A fatal failure in SetUp keeps the test body from running, so no test reads a pool that
        // was not loaded.
        ASSERT_EQ(sVirLoadImage(file.data(), file.size()), kLoadOk) << sVirLoadMessage();
    }
    void TearDown() override { sVirWipe(); }

    static std::string pool(std::size_t offset, std::size_t n) {
        return std::string(reinterpret_cast<const char*>(pVarPool) + offset, n);
    }
};

TEST_F(FieldStorage, TextIsCopiedWithItsFullLength) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(VsHighGet(kText, buffer), 0);
    // The sixth byte keeps its '#', so exactly five bytes were copied and neither the blank nor
    // the NUL ended the copy.
    EXPECT_EQ(std::string(buffer, 6), std::string("AB \0 #", 6));
    ASSERT_EQ(VsHighPut(kText, "Z\0\0  "), 0);
    EXPECT_EQ(pool(0, 6), std::string("Z\0\0  \0", 6));
}

TEST_F(FieldStorage, RepFactorOneIsAScalarLikeZero) {
    for (short f : {kRep0, kRep1}) {
        SCOPED_TRACE(f);
        ASSERT_EQ(VsHighPut(f, "\x01\x02"), 0);
        char out[2] = {};
        ASSERT_EQ(VsHighGet(f, out), 0);
        EXPECT_EQ(std::string(out, 2), "\x01\x02");
        // The value sits at the field's own offset; a vector would have its elements four bytes
        // further on, behind the header.
        EXPECT_EQ(pool(fieldOffset(pFldStruct[f]), 2), "\x01\x02");
    }
}

TEST_F(FieldStorage, VectorAccessGoesToTheCurrentElement) {
    char out[2];
    // Current is 1, so the element starts at 14 + 1 * 2 = 16, where "bb" is stored.
    ASSERT_EQ(VsHighGet(kVec, out), 0);
    EXPECT_EQ(std::string(out, 2), "bb");
    ASSERT_EQ(VsHighPut(kVec, "QQ"), 0);
    EXPECT_EQ(pool(14, 8), "aaQQaazz");
    setVectorCurrent(kVec, 2);
    EXPECT_EQ(vectorCurrent(kVec), 2);
    EXPECT_EQ(vectorCount(kVec), 3);
    ASSERT_EQ(VsHighGet(kVec, out), 0);
    EXPECT_EQ(std::string(out, 2), "aa");
}

TEST_F(FieldStorage, VectorWithoutCurrentElementTouchesNothing) {
    for (short f : {kEmpty, kPast}) {
        SCOPED_TRACE(f);
        const std::string before = pool(0, 100);
        char buffer[2] = {'#', '#'};
        EXPECT_EQ(VsHighGet(f, buffer), 1);
        EXPECT_EQ(std::string(buffer, 2), "##");
        EXPECT_EQ(VsHighPut(f, "NN"), 1);
        EXPECT_EQ(pool(0, 100), before);
    }
}

TEST_F(FieldStorage, HeaderWrittenPastTheCapacityNeverReachesOutside) {
    // The loader refuses a count above the capacity, so the header is spoiled only after loading.
    // Current 5 is below count 9, so comparing those two would let the access through; element 5
    // would start at 96 + 5 * 2 = 106, past the 100-byte pool. The capacity of 2 has to stop it.
    setVectorCount(kCorrupt, 9);
    setVectorCurrent(kCorrupt, 5);
    const std::string before = pool(0, 100);
    char buffer[2] = {'#', '#'};
    EXPECT_EQ(VsHighGet(kCorrupt, buffer), 1);
    EXPECT_EQ(VsHighPut(kCorrupt, "NN"), 1);
    EXPECT_EQ(VectGetValue(kCorrupt, 7, buffer), 1);
    EXPECT_EQ(std::string(buffer, 2), "##");
    EXPECT_EQ(VectFindValue(kCorrupt, "cd"), 1);
    EXPECT_EQ(VectFindValue(kCorrupt, "\0\0"), -1);  // only the two real elements are searched
    EXPECT_EQ(pool(0, 100), before);
}

TEST_F(FieldStorage, VectGetValueReadsByPositionAndRefusesEmptyVectors) {
    char out[2];
    ASSERT_EQ(VectGetValue(kVec, 2, out), 0);
    EXPECT_EQ(std::string(out, 2), "aa");
    // Like the system's own, the position is not compared with count: element 3 is still storage.
    ASSERT_EQ(VectGetValue(kVec, 3, out), 0);
    EXPECT_EQ(std::string(out, 2), "zz");
    EXPECT_EQ(VectGetValue(kEmpty, 0, out), 1);
    EXPECT_EQ(VectGetValue(kText, 0, out), 1);
}

TEST_F(FieldStorage, VectFindValueReturnsTheLowestIndexAmongElementsInUse) {
    EXPECT_EQ(VectFindValue(kVec, "aa"), 0);
    EXPECT_EQ(VectFindValue(kVec, "bb"), 1);
    EXPECT_EQ(VectFindValue(kVec, "zz"), -1);  // element 3 lies past count
    EXPECT_EQ(VectFindValue(kEmpty, "\0\0"), -1);
    EXPECT_EQ(VectFindValue(kPast, "yy"), 1);  // current does not limit the search
}

TEST_F(FieldStorage, FieldNumbersOutsideTheTableAreRefused) {
    char buffer[8];
    // The fixture's seven fields are numbered 0 to 6, so 7 is the first number past the table.
    for (short f : {short{-1}, short{7}, short{32767}}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(VsHighGet(f, buffer), -1);
        EXPECT_EQ(VsHighPut(f, buffer), -1);
        EXPECT_EQ(VectGetValue(f, 0, buffer), -1);
        EXPECT_EQ(VectFindValue(f, buffer), -1);
    }
}

TEST_F(FieldStorage, LowLevelCopiesGoExactlyWhereAsked) {
    char out[3] = {};
    EXPECT_EQ(VsLowPut(pVarPool, 60, 3, "xyz"), 0);
    EXPECT_EQ(VsLowGet(pVarPool, 60, 3, out), 0);
    EXPECT_EQ(std::string(out, 3), "xyz");
    // Bytes 59 and 63 are still zero, so the three bytes went to 60..63 and no neighbour changed.
    EXPECT_EQ(pool(59, 5), std::string("\0xyz\0", 5));
}

}  // namespace
}  // namespace task
