/*
 * Checks loading, checking, installing and wiping a task, whose tables end up in global pointers
 * and counters. Most tests start from screenProgram(), change one thing, encode it and load the
 * bytes, then look at the return code, the message and the globals. Two long case lists mark the
 * border between damage that is refused and odd values that are accepted because nothing reads
 * them. The other tests cover the arrays derived from the tables, the state after a failed load,
 * repeated loads in one process and files on disk. Since the globals outlive a test, the fixture
 * wipes them after each one.
 */
#include "task/task_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "task/field_storage.h"
#include "task/little_endian.h"
#include "task/task_check.h"
#include "task/task_tables.h"
#include "task_fixture.h"

namespace task {
namespace {

using testing::command;
using testing::field;

class TaskLoader : public ::testing::Test {
  protected:
    void TearDown() override { sVirWipe(); }

    // The name given here becomes the prefix of the load message, which is why some expected texts
    // below begin with "T.TSK: ".
    static short load(const std::vector<std::uint8_t>& bytes) {
        return sVirLoadImage(bytes.data(), bytes.size(), "T.TSK");
    }
    // encode() returns no bytes when the layout fails, so such a program would reach the loader as
    // an empty file.
    static short load(const TaskProgram& p) { return load(testing::encode(p)); }
};

// Two screens, three window fields (two of them on subscreen 1), one edit window, a vector.
TaskProgram screenProgram() {
    TaskProgram p = testing::minimalProgram();
    p.fields.push_back(field("NAME", 'X', 0, 10));
    p.fields.push_back(field("LIST", 'X', 10, 4, 5));  // header 10..14, elements 14..34
    testing::putHeader(p, 10, 2, 1);
    // Gives the windows the numbers 0 and 1; the window fields and the edit window below refer to
    // them.
    p.windows.resize(2);
    _WindowFields w;
    w.sOutFieldPtr = 0;
    w.sSubScreen = 1;
    w.sWindowID = 0;
    p.windowFields.push_back(w);
    w.sSubScreen = 2;
    p.windowFields.push_back(w);
    w.sSubScreen = 1;
    w.sWindowID = 1;  // the later record decides subscreen 1's window
    p.windowFields.push_back(w);
    _EditWindow e;
    e.sWindowID = 1;
    e.sTitleBarPtr = 0;
    // 0xFFFF is -1 in sixteen bits and is accepted here as no field. The same value in a window
    // field's sOutFieldPtr is refused, as one of the damage cases shows.
    e.sUserTilePtr = 0xFFFF;
    p.editWindows.push_back(e);
    return p;
}

TEST_F(TaskLoader, LoadsTablesWithSpareRecordAndDerivedArrays) {
    TaskProgram p = screenProgram();
    ASSERT_EQ(load(p), kLoadOk) << sVirLoadMessage();
    EXPECT_EQ(ZepVersion.cVer3, '2');
    EXPECT_EQ(tableCount(SLOT_FIELDS), 2);
    EXPECT_EQ(std::string(pFldStruct[1].cDescription, 4), "LIST");
    EXPECT_EQ(pCommandsCtl[0].sCmdOpCode, 43);
    EXPECT_EQ(ulVarPoolSize, 64u);
    // Two windows, one edit window and one spare entry.
    EXPECT_EQ(MAX_WINDOWS, 2 + 1 + 1);
    // The subscreen map is sized by the number of window fields plus one, not by the highest
    // subscreen in use: three records give the entries 0 to 3, although only 1 and 2 are used.
    EXPECT_EQ(MAX_SUBSCREENS, 3 + 1);
    // Index 3 is the last of the four window entries, so the spare one is cleared as well.
    EXPECT_FALSE(ctlDesktopWin[3].hwndLineWnd);
    EXPECT_EQ(sFieldNumArray[3], 0);
    // Subscreen map: unused subscreens -1, the later of two records wins.
    EXPECT_EQ(ctlDesktopSub[0].sWinID, -1);
    EXPECT_EQ(ctlDesktopSub[1].sWinID, 1);
    EXPECT_EQ(ctlDesktopSub[2].sWinID, 0);
    EXPECT_EQ(ctlDesktopSub[3].sWinID, -1);

    // Spoils one entry of the map; updSubScr() has to work the window out again from the window
    // fields and clear both flags.
    ctlDesktopSub[1] = {5, 1, 1};
    updSubScr();
    EXPECT_EQ(ctlDesktopSub[1].sWinID, 1);
    EXPECT_EQ(ctlDesktopSub[1].sIsInputAble, 0);
    EXPECT_EQ(ctlDesktopSub[1].SSNeedsInputRfrsh, 0);
}

TEST_F(TaskLoader, EmptyTablesStillHaveARecordToPointAt) {
    std::vector<std::uint8_t> bytes = testing::encode(testing::minimalProgram());
    // Offset 4 of a directory entry is usLen. A length below the record size is refused for a
    // table with records, but this one has none.
    putU16(&bytes[kVersionSize + SLOT_BREAKS * 8 + 4], 0);  // an empty table may give usLen 0
    ASSERT_EQ(load(bytes), kLoadOk) << sVirLoadMessage();
    EXPECT_EQ(tableCount(SLOT_FIELDS), 0);
    EXPECT_EQ(tableCount(SLOT_BREAKS), 0);
    for (const void* table : {static_cast<const void*>(pFldStruct), static_cast<const void*>(pBreakStruct),
                              static_cast<const void*>(pEditOp), static_cast<const void*>(pBinarySQLBuff),
                              static_cast<const void*>(pExtCmnStruct)})
        EXPECT_NE(table, nullptr);
    // With no windows and no window fields only the spare entry is left in each derived array, and
    // it has to hold -1 like any unused subscreen.
    EXPECT_EQ(MAX_WINDOWS, 1);
    EXPECT_EQ(MAX_SUBSCREENS, 1);
    EXPECT_EQ(ctlDesktopSub[0].sWinID, -1);
}

// Slots that belong to no table are neither range checked nor turned into records, yet their
// entries still reach Directory unchanged, as the last check shows for slot 13.
TEST_F(TaskLoader, UnusedSlotsAreSkippedWhateverTheyHold) {
    std::vector<std::uint8_t> bytes = testing::encode(testing::minimalProgram());
    for (int slot : {0, 4, 13, 15, 16, 17, 18, 22, 23, 24}) {
        std::uint8_t* entry = &bytes[kVersionSize + slot * 8];
        putI32(entry, -5 - slot);  // negative or far past the end
        putU16(entry + 4, 3);      // smaller than any record
        putU16(entry + 6, 0xFFFF);
    }
    ASSERT_EQ(load(bytes), kLoadOk) << sVirLoadMessage();
    EXPECT_EQ(Directory[13].usTimes, 0xFFFF);  // kept as read
}

TEST_F(TaskLoader, VectorsWithoutCurrentElementLoad) {
    TaskProgram p = screenProgram();
    testing::putHeader(p, 10, 0, 0);  // empty
    // Takes the bytes 34 to 44: four for the header and three elements of two. It starts right
    // behind LIST, which ends at 10 + 4 + 5 * 4 = 34.
    p.fields.push_back(field("FULL", 'X', 34, 2, 3));
    // A count equal to the capacity is allowed, and a current that names no element is left for
    // the access functions to handle.
    testing::putHeader(p, 34, 3, 3);  // current = count: past the end
    ASSERT_EQ(load(p), kLoadOk) << sVirLoadMessage();
}

TEST_F(TaskLoader, LargerUsLenThanTheRecordIsAccepted) {
    TaskFileImage image;
    std::vector<TaskFileProblem> problems;
    TaskProgram p = screenProgram();
    // The layout takes over this usLen, although a field record has only 28 bytes.
    p.directory[SLOT_FIELDS].usLen = 40;
    ASSERT_TRUE(layoutTaskFileImage(p, image, problems));
    ASSERT_EQ(load(encodeTaskFileImage(image)), kLoadOk) << sVirLoadMessage();
    // Record 1 is read 28 bytes after record 0, not 40; a step of usLen would find other bytes
    // here.
    EXPECT_EQ(pFldStruct[1].lBufPtr, 10);  // records still at their own size
}

// One way to damage a task file and the text its report has to contain. A case sets one of the two
// functions and leaves the other null, depending on whether the fault can be expressed in the
// tables or only in the encoded bytes.
struct Damage {
    const char* name;
    std::function<void(TaskProgram&)> program;              // applied before encoding
    std::function<void(std::vector<std::uint8_t>&)> bytes;  // applied after
    const char* message;
};

// Overwrites parts of one directory entry and keeps the others. Negative len and times mean "leave
// as it is", but base needs the marker -99, because a negative offset such as -8 is itself a case
// to be tested.
void directoryEntry(std::vector<std::uint8_t>& b, int slot, std::int32_t base, int len, int times) {
    std::uint8_t* e = &b[kVersionSize + slot * 8];
    if (base != -99) putI32(e, base);
    if (len >= 0) putU16(e + 4, static_cast<std::uint16_t>(len));
    if (times >= 0) putU16(e + 6, static_cast<std::uint16_t>(times));
}

TEST_F(TaskLoader, DamagedFilesAreRejectedWithTheirProblem) {
    // Each case starts from a fresh screenProgram(), which has one command, two fields, two
    // windows, one edit window and a pool of 64 bytes. Many of the bad numbers are the first ones
    // past a table, such as command 1 or field 2, so that a check that is off by one would fail.
    // Commands are inserted at the front to become record 0 of the message; the end command then
    // moves to 1 and stays a valid target.
    const std::vector<Damage> cases = {
        {"truncated directory", nullptr, [](auto& b) { b.resize(100); },
         "T.TSK: directory: the file has 100 bytes, too few for the version and the 25 directory entries"},
        {"table past the end of the file", nullptr,
         [](auto& b) { directoryEntry(b, SLOT_COMMANDS, -99, -1, 40); },
         "T.TSK: pCommandsCtl: the table (40 records, bytes"},
        {"truncated last table", nullptr, [](auto& b) { b.pop_back(); }, "lies past the end of the file"},
        {"negative table offset", nullptr, [](auto& b) { directoryEntry(b, SLOT_COMMANDS, -8, -1, -1); },
         "pCommandsCtl: the directory places the table at the negative offset -8"},
        {"usLen too small", nullptr, [](auto& b) { directoryEntry(b, SLOT_FIELDS, -99, 27, -1); },
         "pFldStruct: the directory gives usLen 27, less than the 28 bytes of a _FldStruct record"},
        {"scalar outside the pool", [](TaskProgram& p) { p.fields[0].lBufPtr = 60; }, nullptr,
         "pFldStruct record 0: storage 60..70 lies outside the variable pool (64 bytes)"},
        {"vector elements outside the pool", [](TaskProgram& p) { p.fields[1].sRepFactor = 13; }, nullptr,
         "pFldStruct record 1: vector storage 10..66 lies outside the variable pool"},
        {"vector count past capacity", [](TaskProgram& p) { testing::putHeader(p, 10, 6, 0); }, nullptr,
         "pFldStruct record 1: vector count 6 exceeds its capacity of 5 elements"},
        {"text wider than a field window",
         [](TaskProgram& p) {
             // The stored length of 20 keeps the field inside the pool, so the display length is
             // what gets refused.
             p.fields[0].Format.sLength = 600;
             p.fields[0].sLength = 20;
         },
         nullptr, "pFldStruct record 0: field NAME: display length 600 is more than the 256 characters"},
        {"number wider than a field window",
         [](TaskProgram& p) {
             p.fields.push_back(field("WIDE", 'I', 40, 2));
             p.fields.back().Format.sLength = 524;
             // The display length matters because a window field shows this field; the message
             // names that window field.
             p.windowFields[2].sOutFieldPtr = 2;
         },
         nullptr,
         "pFldStruct record 2: field WIDE: display length 524 is more than the 256 characters a field window "
         "holds (window field 2 shows it)"},
        {"double stored in more than its eight bytes",
         [](TaskProgram& p) {
             // The larger pool has room for 40 + 127 = 167 bytes, so the range check passes and
             // the length is refused for the type alone.
             p.varPool.resize(200);
             p.fields.push_back(field("SUM", 'F', 40, 127));
             p.fields.back().Format.sLength = 10;
         },
         nullptr, "pFldStruct record 2: field SUM: stored length 127 does not fit a type F value (8 bytes)"},
        {"window field of no size",
         [](TaskProgram& p) { p.windowFields[1].Dimensions.cx = std::numeric_limits<float>::quiet_NaN(); },
         nullptr, "pWindowFields record 1: Dimensions nan is not a place or size on a screen"},
        {"window field far off the screen", [](TaskProgram& p) { p.windowFields[0].Pos.cy = -3e9f; }, nullptr,
         "pWindowFields record 0: Pos -3000000000.000000 is not a place or size"},
        {"window of infinite height",
         [](TaskProgram& p) { p.windows[1].Dimensions.cy = std::numeric_limits<float>::infinity(); }, nullptr,
         "pWindowStruct record 1: Dimensions inf is not a place or size"},
        {"edit window beyond reach", [](TaskProgram& p) { p.editWindows[0].Pos.cx = 1e6f; }, nullptr,
         "pEditWindow record 0: Pos 1000000.000000 is not a place or size"},
        {"jump target out of range", [](TaskProgram& p) { p.commands[0].sGotoCmd = 1; }, nullptr,
         "pCommandsCtl record 0: sGotoCmd 1 names no command (the task has 1 command)"},
        {"goto without target", [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(41)); },
         nullptr, "pCommandsCtl record 0: sGotoCmd -1 names no command"},
        {"main label out of range", [](TaskProgram& p) { p.general[0].sMainLabel = 5; }, nullptr,
         "pGeneralStruct record 0: sMainLabel 5 names no command"},
        {"no task", [](TaskProgram& p) { p.general.clear(); }, nullptr,
         "pGeneralStruct: the file holds no task"},
        {"condition flag out of range", [](TaskProgram& p) { p.commands[0].Mtg2 = 260; }, nullptr,
         "pCommandsCtl record 0: Mtg2 260 names no flag"},
        {"field operand out of range",
         [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(21, 0, -1, 2)); }, nullptr,
         "pCommandsCtl record 0: sParam3 2 names no field (the task has 2 fields)"},
        {"external command out of range",
         [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(-1)); }, nullptr,
         "pCommandsCtl record 0: sCmdOpCode 1 names no external command"},
        {"operation code above the table", [](TaskProgram& p) { p.commands[0].sCmdOpCode = 147; }, nullptr,
         "pCommandsCtl record 0: operation code 147 names no command"},
        {"accept on a missing subscreen",
         [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(1, 4)); }, nullptr,
         "pCommandsCtl record 0: sParam1 4 names no subscreen (the task has 4 subscreens)"},
        {"edit of a window without edit record",
         [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(10, 0)); }, nullptr,
         "pCommandsCtl record 0: sParam1 0 names no window shown by an edit window"},
        {"find on a missing key",
         [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(11, 0)); }, nullptr,
         "pCommandsCtl record 0: sParam1 0 names no key (the task has 0 keys)"},
        {"window field on a missing window", [](TaskProgram& p) { p.windowFields[1].sWindowID = 2; }, nullptr,
         "pWindowFields record 1: sWindowID 2 names no window (the task has 2 windows)"},
        {"window field showing no field", [](TaskProgram& p) { p.windowFields[0].sOutFieldPtr = 0xFFFF; },
         nullptr, "pWindowFields record 0: sOutFieldPtr -1 names no field"},
        {"subscreen beyond the map", [](TaskProgram& p) { p.windowFields[2].sSubScreen = 4; }, nullptr,
         "pWindowFields record 2: sSubScreen 4 names no subscreen"},
        {"embedded edit window out of range",
         [](TaskProgram& p) {
             // With style 23 sInFieldPtr is the number of an edit window, and the task has only
             // number 0.
             p.windowFields[0].cStyle = 23;
             p.windowFields[0].sInFieldPtr = 1;
         },
         nullptr, "pWindowFields record 0: sInFieldPtr 1 names no edit window (the task has 1 edit window)"},
        {"choice list out of range",
         [](TaskProgram& p) {
             // With style 18 the same member names a field instead, so the limit is the number of
             // fields.
             p.windowFields[0].cStyle = 18;
             p.windowFields[0].sInFieldPtr = 9;
         },
         nullptr, "pWindowFields record 0: sInFieldPtr 9 names no field"},
        {"edit window title field out of range", [](TaskProgram& p) { p.editWindows[0].sTitleBarPtr = 2; },
         nullptr, "pEditWindow record 0: sTitleBarPtr 2 names no field"},
        {"key on a missing file", [](TaskProgram& p) { p.keys.push_back(_KeyStruct{}); }, nullptr,
         "pKeyStruct record 0: sUnitNum 0 names no file (the task has 0 files)"},
        {"key segment out of range",
         [](TaskProgram& p) {
             // One file makes the key's default unit 0 valid, so the check gets as far as the
             // segments. Segment 0 names an existing field and segment 1 does not, which shows
             // that the check goes past the first segment.
             p.files.resize(1);
             _KeyStruct k;
             k.sKeySegments[0] = 1;
             k.sKeySegments[1] = 7;
             p.keys.push_back(k);
         },
         nullptr, "pKeyStruct record 0: sKeySegments 7 names no field"},
        {"file buffer outside the pool",
         [](TaskProgram& p) {
             _FilStruct f;
             f.cDicType = 'A';
             // The buffer would take the bytes 60 to 68, four more than the pool has.
             f.usBufferAddres = 60;
             f.usRecordLength = 8;
             p.files.push_back(f);
         },
         nullptr, "pFilStruct record 0: record buffer 60..68 lies outside the variable pool (64 bytes)"},
        {"break routine out of range",
         [](TaskProgram& p) {
             _BREAKSTRUCT b;
             // Label 0 is valid, so the report has to come from the second label.
             b.sInitLabel = 0;
             b.sAddLab = 3;
             p.breaks.push_back(b);
         },
         nullptr, "pBreakStruct record 0: sAddLab 3 names no command"},
        {"range field out of range",
         [](TaskProgram& p) {
             _RANGES_STRUCTURE r;
             // Field 0 exists and field 2 is the first number past the two fields, so only the
             // upper bound of the range is wrong.
             r.sFieldName = 0;
             r.sMaximName = 2;
             p.ranges.push_back(r);
         },
         nullptr, "pRangeStruct record 0: sMaximName 2 names no field"},
        {"edit operation routine out of range",
         [](TaskProgram& p) {
             _EditOp e;
             e.sKey = -1;
             e.sRoutinePC = 9;
             p.editOps.push_back(e);
         },
         nullptr, "pEditOp record 0: sRoutinePC 9 names no command"},
        {"printer routine out of range",
         [](TaskProgram& p) {
             _PrinterStruct pr;
             // The task has only command 0, so 1 is the first invalid routine.
             pr.sEndRoutine = 1;
             p.printers.push_back(pr);
         },
         nullptr, "pPrinterStruct record 0: sEndRoutine 1 names no command"},
        {"call of a task the file lacks",
         [](TaskProgram& p) {
             _ExternalCommand e;
             // For operation 47 the server bytes of the external command hold the number of the
             // called task, low byte first; here that is 2, while the file has one task.
             e.acServer[0] = 2;
             p.extCommands.push_back(e);
             p.commands.insert(p.commands.begin(), command(47, 0));
         },
         nullptr, "pCommandsCtl record 0: called task 2 names no task (the task has 1 task)"},
        {"lock on a key that is not there",
         [](TaskProgram& p) {
             p.extCommands.resize(1);
             // For operation 51 a third parameter of 0 or more is a field, and -3 - n is key
             // record n. The value -2 falls between the two ranges and names nothing.
             p.commands.insert(p.commands.begin(), command(51, 0, 0, -2));
         },
         nullptr, "pCommandsCtl record 0: sParam3 -2 names neither a field nor a key"},
        {"SQL offset past the text",
         [](TaskProgram& p) {
             // Eight bytes of text have the offsets 0 to 7, so 8 is just past the end.
             p.sqlText.assign(8, 'S');
             p.commands.insert(p.commands.begin(), command(34, 8));
         },
         nullptr, "pCommandsCtl record 0: sParam1 8 lies outside the SQL text (8 bytes)"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        TaskProgram p = screenProgram();
        if (d.program) d.program(p);
        std::vector<std::uint8_t> bytes = testing::encode(p);
        // An empty result would mean that the layout already failed, and the loader would then be
        // tested on no data instead of on the damaged file.
        ASSERT_FALSE(bytes.empty());
        if (d.bytes) d.bytes(bytes);
        EXPECT_EQ(load(bytes), kLoadDamaged);
        // The expected text is only a part of the message, which may also carry the file name,
        // further numbers and a count of other problems.
        EXPECT_NE(sVirLoadMessage().find(d.message), std::string::npos) << sVirLoadMessage();
        EXPECT_EQ(pFldStruct, nullptr);
    }
}

// What the runtime never reads is not held against a file.
TEST_F(TaskLoader, ValuesThatAreNeverReadAreAccepted) {
    // Each change puts in a value that would be refused in another place, often 999, and the load
    // has to succeed all the same. Together with the damage cases this fixes which members are
    // checked for which style, operation or type, so a stricter check that ignores this context
    // fails here.
    const std::vector<std::pair<const char*, std::function<void(TaskProgram&)>>> cases = {
        {"a long text no window shows",
         [](TaskProgram& p) {
             // The text takes the bytes 40 to 640 and needs the larger pool. Its display length of
             // 600 is above the limit of 256, but no window field names it.
             p.varPool.resize(700);
             p.fields.push_back(field("COMMAND", 'X', 40, 600));
         }},
        {"first condition without a second", [](TaskProgram& p) { p.commands[0].Mtg1 = 999; }},
        {"second field of a numeric move",
         [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(21, 0, 999, 1)); }},
        {"operands of a block head that is never entered",
         [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(133, 999, 999, 999, 1)); }},
        {"an opcode without a command",
         [](TaskProgram& p) { p.commands.insert(p.commands.begin(), command(17, 999)); }},
        {"second field of a text window forced by its subtype",
         [](TaskProgram& p) {
             // Style 23 would normally make sInFieldPtr an edit window number; with this subtype
             // it is not looked at.
             p.fields[0].Format.cSubType = 'C';
             p.windowFields[0].cStyle = 23;
             p.windowFields[0].sInFieldPtr = 999;
         }},
        {"second field of an entry field", [](TaskProgram& p) { p.windowFields[0].sInFieldPtr = 999; }},
        {"an empty file entry",
         [](TaskProgram& p) {
             _FilStruct f;
             // A blank type marks the entry as empty, so its buffer address far outside the pool
             // is not checked.
             f.cDicType = ' ';
             f.usBufferAddres = 999;
             p.files.push_back(f);
         }},
        {"a file named by unit above 250",
         [](TaskProgram& p) {
             p.files.resize(2);
             // Unit 251 is accepted although there are only two files, so numbers above 250 are
             // not held against the file table as plain record numbers.
             p.commands.insert(p.commands.begin(), command(12, 251));
         }},
        {"a lock keyed by key record -3 - n",
         [](TaskProgram& p) {
             p.files.resize(1);
             p.keys.push_back(_KeyStruct{});
             p.extCommands.resize(1);
             // -3 stands for key record 0, the one key added above; -2 is refused in the damage
             // cases.
             p.commands.insert(p.commands.begin(), command(51, 0, 0, -3));
         }},
        {"a call of task 0, which the command itself reports",
         [](TaskProgram& p) {
             // The new external command is left at its defaults, so its server bytes give task
             // number 0, which the load lets through, unlike task 2 in the damage cases.
             p.extCommands.resize(1);
             p.commands.insert(p.commands.begin(), command(47, 0));
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        TaskProgram p = screenProgram();
        change(p);
        EXPECT_EQ(load(p), kLoadOk) << sVirLoadMessage();
    }
}

TEST_F(TaskLoader, OnlyTheLowSixteenBitsOfAFieldOffsetCount) {
    TaskProgram p = screenProgram();
    // The whole value is 327700, far outside the pool, but its low sixteen bits are 20, so the
    // field takes the bytes 20 to 30. These overlap the elements of LIST and leave its header at
    // 10 alone, so the vector still passes its check.
    p.fields[0].lBufPtr = 0x00050000 + 20;
    std::memcpy(&p.varPool[20], "0123456789", 10);
    ASSERT_EQ(load(p), kLoadOk) << sVirLoadMessage();
    char out[10];
    ASSERT_EQ(VsHighGet(0, out), 0);
    EXPECT_EQ(std::string(out, 10), "0123456789");
}

TEST_F(TaskLoader, CheckListsEveryProblem) {
    TaskProgram p = screenProgram();
    // Three separate faults: field 0 would end at 70 in a pool of 64, command 0 jumps past the
    // single command, and window field 1 names window 7 of two.
    p.fields[0].lBufPtr = 60;
    p.commands[0].sGotoCmd = 4;
    p.windowFields[1].sWindowID = 7;
    std::vector<std::uint8_t> bytes = testing::encode(p);
    std::vector<TaskFileProblem> problems = checkTaskFile(bytes.data(), bytes.size());
    ASSERT_EQ(problems.size(), 3u);
    // The problems come in the order in which the tables are checked, not in the order of the
    // changes above: fields, then window fields, then commands.
    EXPECT_EQ(problems[0].table, "pFldStruct");
    EXPECT_EQ(problems[0].record, 0);
    EXPECT_EQ(problems[1].table, "pWindowFields");
    EXPECT_EQ(problems[2].table, "pCommandsCtl");
    EXPECT_EQ(load(bytes), kLoadDamaged);
    // The load message spells out one problem and only counts the others, so the full list has to
    // come from checkTaskFile().
    EXPECT_NE(sVirLoadMessage().find("(and 2 more problems)"), std::string::npos) << sVirLoadMessage();
}

TEST_F(TaskLoader, FailedLoadLeavesNothingLoaded) {
    // A good task is loaded first, so the null pointers below also show that a failed load drops
    // the previous task instead of keeping it.
    ASSERT_EQ(load(screenProgram()), kLoadOk);
    TaskProgram bad = screenProgram();
    bad.commands[0].sGotoCmd = 9;
    EXPECT_EQ(load(bad), kLoadDamaged);
    EXPECT_EQ(pFldStruct, nullptr);
    EXPECT_EQ(pVarPool, nullptr);
    EXPECT_EQ(tableCount(SLOT_FIELDS), 0);
    // Zero differs from an empty task that did load, where the spare entry makes this 1.
    EXPECT_EQ(MAX_SUBSCREENS, 0);
    EXPECT_EQ(sVirWipe(), 4);
}

TEST_F(TaskLoader, WipeReportsMissingDerivedArrays) {
    // Wiping with nothing loaded does no harm and is told apart by its return value: 4 here, 0
    // once a task was loaded.
    EXPECT_EQ(sVirWipe(), 4);
    ASSERT_EQ(load(screenProgram()), kLoadOk);
    EXPECT_EQ(sVirWipe(), 0);
    EXPECT_EQ(pCommandsCtl, nullptr);
    EXPECT_EQ(ctlDesktopWin, nullptr);
}

// Every table pointer and derived array of the task layer, null or not.
std::vector<std::pair<const char*, const void*>> tablePointers() {
    // The pointers are copied at the time of the call, so the list has to be fetched again after
    // each load and each wipe.
    std::vector<std::pair<const char*, const void*>> out;
// The slot list calls this macro once per table; only the global's name, as text, and its value
// are used. A table added to that list is therefore covered here without any change.
#define TABLE_POINTER(slot, kind, type, member, global) out.emplace_back(#global, global);
    ZEPHON_TASK_SLOTS(TABLE_POINTER)
#undef TABLE_POINTER
    out.emplace_back("ctlDesktopWin", ctlDesktopWin);
    out.emplace_back("ctlDesktopEdit", ctlDesktopEdit);
    out.emplace_back("ctlDesktopSub", ctlDesktopSub);
    out.emplace_back("sFieldNumArray", sFieldNumArray);
    return out;
}

TEST_F(TaskLoader, HundredTasksLoadAndWipeInOneProcessLeavingNoTableBehind) {
    for (int t = 0; t < 100; ++t) {
        SCOPED_TRACE(t);
        // Each task has tables of its own sizes, so a stale pointer would point at the wrong task.
        TaskProgram p = screenProgram();
        // Adds 0 to 6 commands at the front; t = 13 adds 6, which gives a count of 7.
        for (int i = 0; i < t % 7; ++i) p.commands.insert(p.commands.begin(), command(OP_END));
        p.varPool.resize(64 + static_cast<std::size_t>(t), ' ');
        // Marks the last byte of the pool with the task's number, so reading it back proves that
        // the pool is complete and belongs to this task. The highest number, 99, fits in a byte.
        p.varPool[63 + static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(t);
        // Even tasks have no SQL text; their size must be 0 even if the task before had some,
        // while the pointer still has to be set.
        if (t % 2) p.sqlText.assign(static_cast<std::size_t>(t), 'S');
        // The number never drops below the two windows that the window fields and the edit window
        // refer to; t = 9 gives 2 + 4 = 6.
        if (t % 3 == 0) p.windows.resize(2 + static_cast<std::size_t>(t % 5));
        ASSERT_EQ(load(p), kLoadOk) << sVirLoadMessage();
        EXPECT_EQ(tableCount(SLOT_COMMANDS), 1 + t % 7);
        EXPECT_EQ(ulVarPoolSize, 64u + static_cast<std::size_t>(t));
        EXPECT_EQ(pVarPool[63 + t], t);
        EXPECT_EQ(ulSQLBuffSize, t % 2 ? static_cast<std::size_t>(t) : 0u);
        EXPECT_EQ(MAX_WINDOWS, static_cast<int>(p.windows.size()) + 1 + 1);
        for (const auto& [name, pointer] : tablePointers()) EXPECT_NE(pointer, nullptr) << name;

        EXPECT_EQ(sVirWipe(), 0);
        for (const auto& [name, pointer] : tablePointers()) EXPECT_EQ(pointer, nullptr) << name;
        EXPECT_EQ(ulVarPoolSize + ulSQLBuffSize, 0u);
        EXPECT_EQ(MAX_WINDOWS + MAX_SUBSCREENS, 0);
        for (int slot = 0; slot < kDirectoryEntries; ++slot) EXPECT_EQ(tableCount(slot), 0) << slot;
    }
}

TEST_F(TaskLoader, InstallProgramCountsTheTablesAndReplacesWhatWasLoaded) {
    // Loads a task with an edit window and more tables, so that leftovers would be noticed after
    // the install.
    ASSERT_EQ(load(screenProgram()), kLoadOk);
    // This program has no general record, which a task file may not lack; installProgram() takes
    // the tables as they are.
    TaskProgram p;
    p.fields.push_back(field("A", 'X', 0, 3));
    p.commands = {command(OP_ADD, 0, 0, 0), command(OP_END)};
    p.varPool.assign({'a', 'b', 'c'});
    p.windows.resize(1);
    _WindowFields w;
    w.sSubScreen = 0;
    w.sWindowID = 0;
    p.windowFields.push_back(w);
    installProgram(p);
    EXPECT_EQ(tableCount(SLOT_FIELDS), 1);
    EXPECT_EQ(tableCount(SLOT_COMMANDS), 2);
    EXPECT_EQ(Directory[SLOT_COMMANDS].usLen, _COMMANDSCTL::kRecordSize);
    EXPECT_EQ(tableCount(SLOT_EDIT_WINDOWS), 0);  // nothing of the loaded task stays
    // The pool is entered as one block of three bytes, whereas the command table has its record
    // size as usLen and its number of records as count.
    EXPECT_EQ(Directory[SLOT_VAR_POOL].usLen, 3);
    EXPECT_EQ(tableCount(SLOT_VAR_POOL), 1);
    EXPECT_EQ(ulVarPoolSize, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pVarPool), 3), "abc");
    // The index equals the number of commands, so this is the extra record behind the table, which
    // has to hold the default values.
    EXPECT_EQ(pCommandsCtl[2].sCmdOpCode, _COMMANDSCTL{}.sCmdOpCode);  // the spare record
    EXPECT_EQ(MAX_WINDOWS, 2);
    // One window field and the spare entry; subscreen 0 belongs to window 0 and the spare one to
    // none.
    EXPECT_EQ(MAX_SUBSCREENS, 2);
    EXPECT_EQ(ctlDesktopSub[0].sWinID, 0);
    EXPECT_EQ(ctlDesktopSub[1].sWinID, -1);
    EXPECT_EQ(sVirWipe(), 0);
}

TEST_F(TaskLoader, LoadsAFileByItsNameInAnyCaseAndReportsAMissingOne) {
    // The process number keeps test runs that go on at the same time out of each other's
    // directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("task_loader_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<std::uint8_t> bytes = testing::encode(screenProgram());
    {
        // The stream closes at the end of this block, which writes out its buffer before the file
        // is loaded.
        std::ofstream out(dir / "Screen.Tsk", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The name differs from the one on disk in its case, so on a file system that tells cases
    // apart the loader has to search the directory for it.
    const std::string name = (dir / "SCREEN.TSK").string();
    EXPECT_EQ(sVirLoad(name.c_str()), kLoadOk) << sVirLoadMessage();
    EXPECT_EQ(tableCount(SLOT_WINDOW_FIELDS), 3);
    EXPECT_TRUE(checkTaskFileNamed(name.c_str()).empty());

    // A directory exists but is no readable task file, and it gets the same code and message as a
    // missing name.
    for (const std::string& missing : {(dir / "NONE.TSK").string(), dir.string()}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(sVirLoad(missing.c_str()), kLoadCannotRead);
        EXPECT_EQ(sVirLoadMessage(), missing + ": the task file cannot be opened");
        // The task loaded above is gone too: a file that cannot be opened clears the tables just
        // as a damaged one does.
        EXPECT_EQ(pFldStruct, nullptr);
        const std::vector<TaskFileProblem> problems = checkTaskFileNamed(missing.c_str());
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].table, "file");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace task
