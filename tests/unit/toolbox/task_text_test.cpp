/*
 * Tests the assembler and disassembler for task files, the binary form that holds a program's
 * tables, commands and initial values. Two sources feed most of the tests: kCustomers fills the
 * tables in an ordinary way, and kOddities uses values that only explicit attributes can express.
 * The main rule is that disassembling a file and assembling the text gives back the same bytes,
 * even after the file has been altered by hand. Other tests decode an assembled file, first into
 * an image and then into a TaskProgram, to see that names, labels and typed values became the
 * right numbers. The rest check which inputs are refused and which line the error names.
 */
#include "toolbox/task_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "task/little_endian.h"
#include "task/task_check.h"
#include "task/task_file_codec.h"
#include "toolbox/file_io.h"
#include "toolbox/text_syntax.h"

namespace toolbox {
namespace {

// Every table of the file, references by name, conditions, typed values of every type.
const char* const kCustomers = R"(
version 3 1 0
padding blank
task     name="CUSTOMERS" init=INIT main=MAIN term=TERM cycle=C access=U
task     name="SUBTASK" main=SUB
printer  name="LASER" form=66 start=2 end=60 head=HEAD foot=FOOT width=80
printer  name="NONE" form=-1
file     dict=C name="CUST.DAT" handle=1 reclen=32 records=100 org=I access=U sharing=S db="SALES"
field    CUSTNO   dict=C type=L display=8 value=123456
field    CUSTNAME dict=C type=X sub=H display=24 value="שלום world"
field    BALANCE  dict=C type=F sub=2 display=12 value=-1234.5
field    COUNT    type=I display=4 value=-7
field    SMALL    type=B display=3 value=-128
field    RATE     type=R sub=3 display=8 value=0.125
field    MONEY    type=M sub=2 display=12 value=99.99
field    OPENED   type=D sub=D display=10 value=2024-02-29
field    AT       type=T display=8 value=23:59:58
field    LIST     type=I display=4 rep=5 count=3 current=1 value[0]=10 value[1]=20 value[2]=30
field    "שם"     type=X display=4
field    ZERO     type=I display=4
pool size=160
poke at=150 hex=DEADBEEF
key      file=0 num=1 segments=CUSTNO
key      file=0 num=2 segments=CUSTNAME,$10,CUSTNO
window   pos=0,0 size=60,20 style=3 title="Customers" title-field=CUSTNAME icon="CUST" icon-pos=1.5,2.25
window   pos=5,5 size=30.5,8
winfield window=0 out=CUSTNO in=CUSTNO pos=2,18 size=8,1 sub=1 help-field=CUSTNAME help-panel=12 flag=7 state="+" title-place=9 split=0.5 print=3
winfield window=0 out=CUSTNAME in=- pos=12,18 size=24,1 sub=1 fg=7 bg=1 title-place="#"
editwin  window=1 pos=1,1 size=40,10 style=2 bgcolor=4
editop   id=0 key=1 action=2 keycode=28 routine=LOOKUP flag=4 text="Enter"
range    field=COUNT min=ZERO max=LIST op=1
break    number=1 field=CUSTNO old=COUNT init=HEAD end=FOOT add=LOOKUP line=2 task=0
extern   type=T name="SUBTASK" server="\x01\x00"
extern   type=U name="CALC" server="CALCSRV"
sql "SELECT NAME FROM CUST\x00"
sql "FETCH C1\x00"

INIT:     OP_NEW_SCR - - CUSTNAME
          OP_PUT_WIN 0
MAIN:     OP_ACCEPT 1
          OP_FIND 1  flag F20+ goto MISSING
          OP_COMP_NUM BALANCE ZERO  if F20= and F3-  flag F21-  goto LOOKUP
          OP_MOVE_STR CUSTNAME - CUSTNAME  if F5 or F6=
          OP_PERFORM  goto LOOKUP
          OP_EXEC_SQL 0 CUSTNAME COUNT
          OP_CALL_TASK 0
          EXT:1 CUSTNO - COUNT
          OP_17 1 2 3
          OP_GOTO  goto MAIN
MISSING:  OP_MESSAGE CUSTNAME COUNT ZERO
          OP_GOTO  goto MAIN
LOOKUP:   OP_V_FIND CUSTNO ZERO LIST
HEAD:
FOOT:     OP_PRINT 0
          OP_END
SUB:      OP_EXIT_VALUE COUNT
TERM:     OP_END
)";

// Zero-padded names, odd members that only attributes can express, no typed values at all.
const char* const kOddities = R"(
padding zero
task name="ODD" main=0 pad33=9 interval=-3
field A type=X display=3 value="abc"
field A type=X display=3
field B type=Q display=2 length=2 sub=" "
pool size=12
poke at=8 hex=01020304
OP_END  Mtg1=5 Mtg1Val="?" pad7=1 sBoolCode=2 GotoMtgVal="\x00"
OP_SET_FLAG  if F259  flag F1+ goto 0
)";

std::string disassembled(const std::vector<std::uint8_t>& bytes) {
    return disassembleTask(bytes);
}

// The source is not compared with the disassembled text, since the two may spell the same file
// differently. The first comparison shows that the text loses no bytes, the second that the text
// settles after one pass.
TEST(TaskText, RichTasksRoundTripByteForByte) {
    for (const char* source : {kCustomers, kOddities}) {
        const std::vector<std::uint8_t> file = assembleTask(source);
        const std::string text = disassembled(file);
        const std::vector<std::uint8_t> again = assembleTask(text);
        EXPECT_EQ(again, file) << text;
        EXPECT_EQ(disassembled(again), text);
    }
}

TEST(TaskText, AssembledTaskPassesTheLoadersCheck) {
    const std::vector<std::uint8_t> file = assembleTask(kCustomers);
    const auto problems = task::checkTaskFile(file.data(), file.size());
    // Each problem becomes a failure of its own, so one run shows the whole list.
    for (const auto& p : problems) ADD_FAILURE() << task::formatProblem(p);
}

TEST(TaskText, TablesHoldWhatTheTextSays) {
    const std::vector<std::uint8_t> file = assembleTask(kCustomers);
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    ASSERT_TRUE(task::decodeTaskFileImage(file.data(), file.size(), image, problems));
    task::TaskProgram p;
    task::decodeTaskProgram(image, p);
    // Labels are stored as command numbers counted from 0 across the whole source, with no restart
    // per task. INIT is 0, MAIN follows two commands and is 2, SUB is 17 and TERM, on the last of
    // the 19 commands, is 18.
    ASSERT_EQ(p.commands.size(), 19u);
    ASSERT_EQ(p.fields.size(), 12u);
    EXPECT_EQ(p.general[0].sInitLabel, 0);
    EXPECT_EQ(p.general[0].sMainLabel, 2);
    EXPECT_EQ(p.general[0].sTermLabel, 18);
    EXPECT_EQ(p.general[1].sMainLabel, 17);
    EXPECT_EQ(p.printers[0].sOpenRoutine, 15);  // HEAD and FOOT label the same command
    EXPECT_EQ(p.printers[0].sEndRoutine, 15);

    // Command 4 is the OP_COMP_NUM line. Its operands become field numbers in order of
    // declaration, and the operand left out becomes -1.
    const task::_COMMANDSCTL& compare = p.commands[4];
    EXPECT_EQ(compare.sCmdOpCode, 27);
    EXPECT_EQ(compare.sParam1, 2);   // BALANCE
    EXPECT_EQ(compare.sParam2, 11);  // ZERO
    EXPECT_EQ(compare.sParam3, -1);
    EXPECT_EQ(compare.Mtg1, 20);
    EXPECT_EQ(compare.Mtg1Val, '=');
    EXPECT_EQ(compare.Mtg2, 3);
    EXPECT_EQ(compare.Mtg2Val, '-');
    // sBoolCode is 0 where the conditions are joined by "and" and 1 where they are joined by "or",
    // as in the next command.
    EXPECT_EQ(compare.sBoolCode, 0);
    // GotoMtg comes from the "flag F21-" part, which is stored apart from the two conditions.
    EXPECT_EQ(compare.GotoMtg, 21);
    EXPECT_EQ(compare.GotoMtgVal, '-');
    EXPECT_EQ(compare.sGotoCmd, 14);  // LOOKUP
    const task::_COMMANDSCTL& move = p.commands[5];
    EXPECT_EQ(move.Mtg2Val, '=');
    EXPECT_EQ(move.Mtg1Val, ' ');  // "F5": set, whatever its sign
    EXPECT_EQ(move.sBoolCode, 1);
    EXPECT_EQ(p.commands[9].sCmdOpCode, -1);  // EXT:1
    EXPECT_EQ(p.commands[10].sCmdOpCode, 17);

    // Typed initial values in their stored forms.
    const auto at = [&](int field) { return &p.varPool[static_cast<std::size_t>(p.fields[field].lBufPtr)]; };
    EXPECT_EQ(task::getI32(at(0)), 123456);
    // The four Hebrew letters take one byte each in code page 862, so with " world" the value has
    // 10 bytes, and 14 blanks fill the field up to 24.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at(1)), 24),
              std::string("\x99\x8C\x85\x8D world", 10) + std::string(14, ' '));
    // The stored byte is the value plus 128, so -128 is held as 0.
    EXPECT_EQ(at(4)[0], 0);  // B: excess-128
    // A date takes four bytes: the year split into 20 and 24, then month and day.
    const std::uint8_t opened[] = {20, 24, 2, 29};
    EXPECT_TRUE(std::equal(opened, opened + 4, at(7)));
    const std::uint8_t time[] = {23, 59, 58};
    EXPECT_TRUE(std::equal(time, time + 3, at(8)));
    EXPECT_EQ(task::getU16(at(9)), 3);      // vector count
    EXPECT_EQ(task::getU16(at(9) + 2), 1);  // current
    // A vector starts with its count and current index, two bytes each. The elements follow at
    // offset 4, two bytes apiece for type I, so value[2] is at 4 + 2 * 2 = 8.
    EXPECT_EQ(task::getI16(at(9) + 4 + 2 * 2), 30);
    EXPECT_EQ(p.varPool.size(), 160u);
    // The poke at 150 writes DE AD BE EF over bytes 150 to 153, inside the 160 bytes that the pool
    // line asks for.
    EXPECT_EQ(p.varPool[150], 0xDE);
    // The segment $10 gives the field by number instead of by name.
    EXPECT_EQ(p.keys[1].sKeySegments[1], 10);
    // The key has three segments, so the fourth entry holds the -1 that marks it as unused.
    EXPECT_EQ(p.keys[1].sKeySegments[3], -1);
    EXPECT_EQ(std::string(p.files[0].cFile, 8), "CUST.DAT");
    EXPECT_EQ(p.files[0].cFile[8], ' ');
}

// Omitted colours give a readable screen (a pale grey window, black fields on white), and a title
// place without a split puts the field's name beside the field, outside its pos and size. Files
// that have other bytes there keep them: dis writes what differs, and the split beside every title.
TEST(TaskText, OmittedColoursAndSplitsGiveAReadableScreen) {
    const char* text = R"(
task     name="T" main=MAIN
field    Quantity type=I display=5
field    Price    type=F sub=2 display=10
window   pos=2,2 size=44,9
winfield window=0 out=Quantity in=Quantity pos=20,5 size=5,1 style=99 sub=1 title-place=9
winfield window=0 out=Price in=Price pos=20,3 size=10,1 style=99 sub=1 title-place=12
winfield window=0 out=Price in=Price pos=20,1 size=10,1 style=99 sub=1 title-place=9 split=0 fg=0
MAIN:    OP_END
)";
    const std::vector<std::uint8_t> file = assembleTask(text);
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    ASSERT_TRUE(task::decodeTaskFileImage(file.data(), file.size(), image, problems));
    task::TaskProgram p;
    task::decodeTaskProgram(image, p);
    EXPECT_EQ(p.windows[0].sBGAttrib, 15);
    const task::_WindowFields& left = p.windowFields[0];
    EXPECT_EQ(left.sFGAttrib, 7);
    EXPECT_EQ(left.sBGAttrib, 0);
    // The split is the 8 letters and one blank, 9 in all. The field was placed at 20 with width 5,
    // so the stored box starts at 20 - 9 = 11 and is 5 + 9 = 14 wide.
    EXPECT_FLOAT_EQ(left.fSplitLinePos, 9);  // "Quantity" and a blank
    EXPECT_FLOAT_EQ(left.Pos.cx, 11);
    EXPECT_FLOAT_EQ(left.Dimensions.cx, 14);
    // With title-place=12 the name takes a line instead of columns: the split is 1 and the height
    // grows from 1 to 2, while the vertical position stays at 3.
    const task::_WindowFields& above = p.windowFields[1];
    EXPECT_FLOAT_EQ(above.fSplitLinePos, 1);
    EXPECT_FLOAT_EQ(above.Dimensions.cy, 2);
    EXPECT_FLOAT_EQ(above.Pos.cy, 3);
    // An explicit 0 is a value, not an omission, so neither the computed split nor the default
    // colour 7 replaces it.
    EXPECT_FLOAT_EQ(p.windowFields[2].fSplitLinePos, 0);
    EXPECT_EQ(p.windowFields[2].sFGAttrib, 0);

    const std::string again = disassembleTask(file);
    // The blank after the 0 keeps a text such as "split=0.5" from matching. Without split=0 in the
    // text, assembling it would compute a split of 9 and change the file.
    EXPECT_NE(again.find("split=0 "), std::string::npos) << again;
    EXPECT_NE(again.find("fg=0"), std::string::npos) << again;
    EXPECT_EQ(assembleTask(again), file);
    // The name needs 9 columns to the left of the field, but the field starts at column 3, so the
    // box would begin at -6.
    EXPECT_THROW(assembleTask(R"(
task     name="T" main=MAIN
field    Quantity type=I display=5
window   pos=2,2 size=44,9
winfield window=0 out=Quantity pos=3,5 size=5,1 style=99 sub=1 title-place=9
MAIN:    OP_END
)"),
                 TextError);
}

TEST(TaskText, PaddingGarbageUnusedSlotsAndTrailingBytesSurvive) {
    std::vector<std::uint8_t> file = assembleTask(kCustomers);
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    ASSERT_TRUE(task::decodeTaskFileImage(file.data(), file.size(), image, problems));
    // A directory entry holds the table's offset in four bytes, then the record length and the
    // number of records in two bytes each. The address is worked out afresh on each call, because
    // growing the vector may move its data.
    const auto entry = [&](int slot) {
        return file.data() + task::kVersionSize + slot * task::kDirectoryEntrySize;
    };
    const std::size_t commands = static_cast<std::size_t>(task::getI32(entry(task::SLOT_COMMANDS)));
    const std::size_t general = static_cast<std::size_t>(task::getI32(entry(task::SLOT_GENERAL)));
    file[commands + 3] = 0x55;        // padding after Mtg1Val
    // Command records are 24 bytes long, so this is byte 21 of the second command.
    file[commands + 24 + 21] = 0xAA;  // padding after GotoMtgVal of the next command
    file[general + 33] = 0x77;        // last byte of the general record
    // The slot belongs to no table, yet its entry has to come back unchanged, which is why the
    // text carries a slot line for it.
    task::putI32(entry(13), 99999);   // an unused slot with a stray entry
    task::putU16(entry(13) + 4, 7);
    task::putU16(entry(13) + 6, 3);
    for (const char c : std::string("TRAILER")) file.push_back(static_cast<std::uint8_t>(c));

    const std::string text = disassembled(file);
    // Padding is written in decimal under its offset in the record: 0x55 at offset 3 is pad3=85.
    EXPECT_NE(text.find("pad3=85"), std::string::npos);
    EXPECT_NE(text.find("slot 13 base=99999 len=7 times=3"), std::string::npos);
    EXPECT_EQ(assembleTask(text), file);
}

TEST(TaskText, ArbitraryRecordBytesRoundTrip) {
    // Whatever the tables hold -- odd characters, NaNs, invalid dates, references to nothing --
    // the text form gives the same bytes back.
    const std::vector<std::uint8_t> original = assembleTask(kCustomers);
    // A fixed seed makes the same damage on every run, so a round number in a failure message is
    // enough to repeat it. The shift drops the low bits of the generator, which vary least.
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> file = original;
        for (int i = 0; i < 12; ++i) {
            // Only bytes behind the header are changed. The directory stays intact, so the tables
            // can still be located and the damage falls on their contents or on the bytes between
            // them.
            const std::size_t at = task::kHeaderSize + next() % (file.size() - task::kHeaderSize);
            file[at] = static_cast<std::uint8_t>(next());
        }
        std::string text;
        ASSERT_NO_THROW(text = disassembleTask(file)) << "round " << round;
        ASSERT_EQ(assembleTask(text), file) << "round " << round;
    }
}

TEST(TaskText, ATableMovedAwayFromItsUsualPlaceKeepsItsPlace) {
    std::vector<std::uint8_t> file = assembleTask(kOddities);
    const auto entry = [&](int slot) {
        return file.data() + task::kVersionSize + slot * task::kDirectoryEntrySize;
    };
    // The command table moves behind five stray bytes at the end; its old place becomes a gap.
    const std::size_t base = static_cast<std::size_t>(task::getI32(entry(task::SLOT_COMMANDS)));
    // The two command records are copied out first, because inserting a range of a vector into
    // that same vector is not allowed.
    const std::vector<std::uint8_t> table(
        file.begin() + static_cast<std::ptrdiff_t>(base),
        file.begin() + static_cast<std::ptrdiff_t>(base + 2 * task::_COMMANDSCTL::kRecordSize));
    // The new offset is taken before the vector grows: the old size plus the five stray bytes.
    const std::size_t moved = file.size() + 5;
    for (int i = 0; i < 5; ++i) file.push_back(static_cast<std::uint8_t>(0xF0 + i));
    file.insert(file.end(), table.begin(), table.end());
    task::putI32(entry(task::SLOT_COMMANDS), static_cast<std::int32_t>(moved));
    const std::string text = disassembled(file);
    // The new place cannot be worked out from the usual layout, so the text has to state it in a
    // slot line. The old bytes are still in the file and must come back as well.
    EXPECT_NE(text.find("slot 9 base=" + std::to_string(moved)), std::string::npos) << text;
    EXPECT_EQ(assembleTask(text), file);
}

TEST(TaskText, DamagedFilesAreRefused) {
    std::vector<std::uint8_t> file = assembleTask(kOddities);
    EXPECT_THROW(disassembleTask(std::vector<std::uint8_t>(file.begin(), file.begin() + 100)), ToolError);
    // This pointer stays valid because the file is changed in place and does not grow afterwards.
    const auto entry = file.data() + task::kVersionSize + task::SLOT_FIELDS * task::kDirectoryEntrySize;
    task::putU16(entry + 6, 5000);  // more fields than the file holds
    try {
        disassembleTask(file);
        ADD_FAILURE() << "a table past the end of the file was accepted";
    } catch (const ToolError& e) {
        // The message names the table at fault, so a reader of the error knows which directory
        // entry to look at.
        EXPECT_NE(std::string(e.what()).find("pFldStruct"), std::string::npos) << e.what();
    }
}

TEST(TaskText, AssemblerErrorsNameTheirLine) {
    const struct {
        const char* source;
        int line;
        const char* message;
    } cases[] = {
        {"field A type=I display=2\nOP_ADD A B A\n", 2, "no field named \"B\""},
        {"OP_NOPE 1\n", 1, "unknown opcode OP_NOPE"},
        {"\nOP_GOTO goto NOWHERE\n", 2, "no command is labelled NOWHERE"},
        {"X: OP_END\nX: OP_END\n", 2, "defined twice"},
        {"OP_END\nfield A type=I display=2 colour=5\n", 2, "unknown attribute 'colour'"},
        {"field A type=I display=2 value=40000\n", 1, "between -32768 and 32767"},
        {"file dict=\"Name\" name=\"X\"\n", 1, "dict (the dictionary letter that ties a file to its fields"},
        {"field D type=D display=10 value=2024-13-01\n", 1, "YYYY-MM-DD"},
        {"field T type=X display=3 value=\"toolong\"\n", 1, "at most 3 bytes"},
        {"OP_ACCEPT 1  if F3* \n", 1, "state of a flag"},
        {"OP_ACCEPT 1 2 3 4\n", 1, "at most three operands"},
        {"task name=\"A\"\nwindoww pos=1,1\n", 2, "unknown statement 'windoww'"},
        {"field V type=I display=2 rep=3 value=4\n", 1, "is a vector"},
        {"field V type=I display=2 at=10\npool size=4\nOP_END\nfield W type=I display=2 value=1 at=10\n", 4,
         "outside the variable pool"},
        {"LONELY:\n", 1, "names no command"},
        {"field A type=I display=2\npoke at=1 hex=0102\n", 2, "runs past the pool of 2 bytes"},
        {"field V type=X display=60000 rep=60000 at=0\n", 0, "at most 65535"},
        {"field V type=X display=60000 rep=60000\n", 1, "would pass 64 KB"},
        {"field A type=I display=2\nfield A type=I display=2\nOP_MOVE_NUM A - A\n", 3,
         "declared more than once"},
    };
    for (const auto& c : cases) {
        try {
            assembleTask(c.source);
            ADD_FAILURE() << "accepted: " << c.source;
        } catch (const TextError& e) {
            EXPECT_EQ(e.line(), c.line) << c.source << " -> " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.source << " -> " << e.what();
        }
    }
}

// Fields follow each other without alignment gaps. A takes 2 bytes whatever its display width, S
// takes its 5 display bytes, and V starts at 7 with a 4-byte vector head and two 4-byte elements.
// B therefore starts at 19, and its 4 date bytes end the pool at 23.
TEST(TaskText, FieldsWithoutNamesOrOffsetsAreLaidOutInOrder) {
    const std::vector<std::uint8_t> file = assembleTask(
        "field A type=I display=4\nfield S type=X display=5 value=\"x\"\nfield V type=L display=4 rep=2\n"
        "field B type=D display=10\n");
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    ASSERT_TRUE(task::decodeTaskFileImage(file.data(), file.size(), image, problems));
    task::TaskProgram p;
    task::decodeTaskProgram(image, p);
    ASSERT_EQ(p.fields.size(), 4u);
    EXPECT_EQ(p.fields[0].lBufPtr, 0);
    EXPECT_EQ(p.fields[1].lBufPtr, 2);
    EXPECT_EQ(p.fields[1].sLength, 5);
    EXPECT_EQ(p.fields[2].lBufPtr, 7);
    EXPECT_EQ(p.fields[3].lBufPtr, 7 + 4 + 2 * 4);
    EXPECT_EQ(p.varPool.size(), 7u + 12u + 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p.varPool[2]), 5), "x    ");
}

}  // namespace
}  // namespace toolbox
