/*
 * Checks the codec between the bytes of a task file and its tables in memory, at three levels.
 * Single records are decoded and encoded again, and chosen members are pinned to byte offsets.
 * Whole images are laid out, encoded, altered by hand and decoded, to show that the bytes
 * belonging to no table are kept as gaps and written back in place. Finally, a changed program is
 * encoded into an existing image, which has to keep its table positions or report a problem.
 */
#include "task/task_file_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "task/little_endian.h"
#include "task_fixture.h"

namespace task {
namespace {

// A fixed seed gives the same sequence on each run, since the standard defines the output of
// mt19937, so a failing seed can be repeated. The cast keeps the low eight bits of each number.
std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// Every byte of a record, padding included, survives decode and encode; and the codec touches
// exactly kRecordSize bytes (a byte past the record stays as it was).
template <class T>
void expectRecordRoundTrip() {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::vector<std::uint8_t> in = randomBytes(T::kRecordSize, seed);
        T record;
        decodeRecord(in.data(), record);
        // One guard byte follows the record; it is checked first and then removed, so that the
        // rest can be compared with the input as a whole.
        std::vector<std::uint8_t> out(T::kRecordSize + 1, 0xA5);
        encodeRecord(record, out.data());
        EXPECT_EQ(out.back(), 0xA5) << typeid(T).name();
        out.pop_back();
        // Comparing bytes rather than members also covers padding and float members whose random
        // bits form a NaN, which would not equal itself.
        EXPECT_EQ(out, in) << typeid(T).name() << " seed " << seed;
    }
}

TEST(TaskFileCodec, EveryRecordTypeRoundTripsByteForByte) {
    expectRecordRoundTrip<_DIRECTORY>();
    expectRecordRoundTrip<_ZepPoint>();
    expectRecordRoundTrip<_GnrlStruct>();
    expectRecordRoundTrip<_PrinterStruct>();
    expectRecordRoundTrip<_FilStruct>();
    expectRecordRoundTrip<_FldStruct>();
    expectRecordRoundTrip<_WindowStruct>();
    expectRecordRoundTrip<_WindowFields>();
    expectRecordRoundTrip<_COMMANDSCTL>();
    expectRecordRoundTrip<_BREAKSTRUCT>();
    expectRecordRoundTrip<_RANGES_STRUCTURE>();
    expectRecordRoundTrip<_EditWindow>();
    expectRecordRoundTrip<_KeyStruct>();
    expectRecordRoundTrip<_EditOp>();
    expectRecordRoundTrip<_ExternalCommand>();
}

// A round trip cannot tell two swapped members apart; pin members at their offsets.
TEST(TaskFileCodec, MembersSitAtTheirOffsets) {
    // The blocks below share this buffer and each encodes from its start, so a block may only look
    // at bytes inside its own record.
    std::vector<std::uint8_t> b(64, 0);
    {
        _COMMANDSCTL c;
        c.Mtg1 = 7;
        c.Mtg2Val = '+';
        c.sCmdOpCode = 41;
        c.sParam3 = -2;
        c.GotoMtgVal = '-';
        c.sGotoCmd = 0x1234;
        encodeRecord(c, b.data());
        EXPECT_EQ(getI16(&b[0]), 7);
        EXPECT_EQ(b[6], '+');
        EXPECT_EQ(getI16(&b[10]), 41);
        EXPECT_EQ(getI16(&b[16]), -2);
        EXPECT_EQ(b[20], '-');
        EXPECT_EQ(getI16(&b[22]), 0x1234);
    }
    {
        _FldStruct f = testing::field("NAME", 'X', 0x00012345, 30, 4);
        // field() sets the display length and the stored length both to 30; making them differ
        // lets the checks at 18 and 26 notice a swap.
        f.Format.sLength = 25;
        encodeRecord(f, b.data());
        EXPECT_EQ(b[1], 'N');
        EXPECT_EQ(b[16], 'X');
        EXPECT_EQ(getU16(&b[18]), 25);
        EXPECT_EQ(getI32(&b[20]), 0x00012345);
        EXPECT_EQ(getU16(&b[24]), 4);
        EXPECT_EQ(getU16(&b[26]), 30);
    }
    {
        _WindowFields w;
        w.sSubScreen = 9;
        w.Mtg = 250;
        w.fSplitLinePos = 2.5f;
        w.sPrintAttrib = -3;
        encodeRecord(w, b.data());
        EXPECT_EQ(getU16(&b[28]), 9);
        EXPECT_EQ(getI16(&b[34]), 250);
        // 2.5 has an exact binary form, so comparing for equality is sound. Offset 38 is no
        // multiple of four: records are packed tighter than a compiler would usually lay out a
        // float.
        EXPECT_EQ(getF32(&b[38]), 2.5f);
        EXPECT_EQ(getI16(&b[42]), -3);
    }
    {
        _ExternalCommand e;
        e.cIDType = 'T';
        std::memcpy(e.acServer, "\x03\x00SRV", 5);
        encodeRecord(e, b.data());
        EXPECT_EQ(b[0], 'T');
        // The server bytes start at the odd offset 9, and their first two, 3 and 0, read as the
        // number 3 with the low byte first.
        EXPECT_EQ(getI16(&b[9]), 3);
    }
    {
        _EditWindow e;
        e.Pos.cy = 4.0f;
        e.sUserTilePtr = 17;
        encodeRecord(e, b.data());
        EXPECT_EQ(getF32(&b[6]), 4.0f);
        EXPECT_EQ(getU16(&b[26]), 17);
    }
}

// A file with stray bytes between tables, garbage in unused slots' entries and after the last
// table, and overlapping unused-slot ranges, is rebuilt exactly.
TEST(TaskFileCodec, ImageRebuildsAFileWithGapsAndGarbage) {
    TaskProgram p = testing::minimalProgram();
    p.fields.push_back(testing::field("A", 'X', 0, 10));
    TaskFileImage image;
    std::vector<TaskFileProblem> problems;
    ASSERT_TRUE(layoutTaskFileImage(p, image, problems));
    std::vector<std::uint8_t> file = encodeTaskFileImage(image);

    // Move the command table 5 bytes further and fill the hole and the tail with noise.
    const std::size_t base = image.directory[SLOT_COMMANDS].usBase;
    // The five bytes go in where the command table began, so that table and the ones behind it now
    // start five bytes later and their directory entries have to follow.
    std::vector<std::uint8_t> moved(file.begin(), file.begin() + base);
    moved.insert(moved.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x00});
    moved.insert(moved.end(), file.begin() + base, file.end());
    moved.insert(moved.end(), {1, 2, 3});
    putI32(&moved[kVersionSize + SLOT_COMMANDS * 8], static_cast<std::int32_t>(base + 5));
    // Every table after the commands moved too.
    for (int slot = SLOT_COMMANDS + 1; slot < kDirectoryEntries; ++slot) {
        if (slotInfo(slot) == nullptr) continue;
        std::uint8_t* entry = &moved[kVersionSize + slot * 8];
        putI32(entry, getI32(entry) + 5);
    }
    // Unused slot 13 with nonsense that points past the end of the file.
    putI32(&moved[kVersionSize + 13 * 8], 0x7FFFFFF0);
    putU16(&moved[kVersionSize + 13 * 8 + 4], 0xFFFF);
    putU16(&moved[kVersionSize + 13 * 8 + 6], 0xFFFF);

    TaskFileImage again;
    problems.clear();
    ASSERT_TRUE(decodeTaskFileImage(moved.data(), moved.size(), again, problems));
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(again.gaps.size(), 2u);
    // The first gap starts at the old position of the command table and the second is the
    // three-byte tail.
    EXPECT_EQ(again.gaps[0].offset, base);
    EXPECT_EQ(again.gaps[1].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(encodeTaskFileImage(again), moved);

    TaskProgram decoded;
    decodeTaskProgram(again, decoded);
    ASSERT_EQ(decoded.commands.size(), 1u);
    EXPECT_EQ(decoded.commands[0].sCmdOpCode, 43);
    EXPECT_EQ(decoded.varPool, p.varPool);
}

TEST(TaskFileCodec, EncodedProgramKeepsBasesAndGapsOfItsImage) {
    TaskProgram p = testing::minimalProgram();
    TaskFileImage image;
    std::vector<TaskFileProblem> problems;
    ASSERT_TRUE(layoutTaskFileImage(p, image, problems));
    // The gap starts four bytes after the current end, so the encoded file has to grow by six
    // bytes, and its last one is the second 9.
    image.gaps.push_back({encodeTaskFileImage(image).size() + 4, {9, 9}});
    const std::int32_t commandsBase = image.directory[SLOT_COMMANDS].usBase;

    p.commands[0].sParam1 = 77;  // same size, new content
    ASSERT_TRUE(encodeTaskProgram(p, image, problems));
    EXPECT_EQ(image.directory[SLOT_COMMANDS].usBase, commandsBase);
    std::vector<std::uint8_t> file = encodeTaskFileImage(image);
    // sParam1 follows the operation code, which is at offset 10 of the record, so it is at 12.
    EXPECT_EQ(getI16(&file[commandsBase + 12]), 77);
    EXPECT_EQ(file[file.size() - 1], 9);
}

TEST(TaskFileCodec, ByteBlockThatIsNoWholeNumberOfBlocksIsRefused) {
    TaskProgram p = testing::minimalProgram();
    TaskFileImage image;
    std::vector<TaskFileProblem> problems;
    ASSERT_TRUE(layoutTaskFileImage(p, image, problems));
    // With blocks of 10 bytes a pool of 65 has no valid count: six blocks hold 60 bytes and seven
    // hold 70.
    image.directory[SLOT_VAR_POOL].usLen = 10;
    p.varPool.resize(65);
    EXPECT_FALSE(encodeTaskProgram(p, image, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].table, "pVarPool");
}

TEST(TaskFileCodec, ProblemsAreFormattedWithTableAndRecord) {
    EXPECT_EQ(formatProblem({"pFldStruct", 12, "too long"}), "pFldStruct record 12: too long");
    // Record -1 stands for the table as a whole, so the text leaves out the record part.
    EXPECT_EQ(formatProblem({"directory", -1, "short"}), "directory: short");
}

}  // namespace
}  // namespace task
