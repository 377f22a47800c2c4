// The break engine stacks routines; the order they run in is read back by popping the stack as the
// interpreter's returns do.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "interp/opcodes.h"
#include "print/report_breaks.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_file_codec.h"
#include "task/task_loader.h"

namespace {

constexpr short kBreakCommand = 5;
// Routine commands: init 10+, end 20+, add 30+ (level 1 outermost); group 2's level at 13, 23, 33.
const std::map<int, std::string> kNames = {{10, "init1"}, {11, "init2"}, {12, "init3"}, {20, "end1"},
                                           {21, "end2"},  {22, "end3"},  {30, "add1"},  {31, "add2"},
                                           {32, "add3"},  {13, "init4"}, {23, "end4"},  {33, "add4"}};

class ReportBreaksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        task::TaskProgram p;
        // Fields 0-3 watched (levels 1-3, group 2), 4-7 their old values; 2-byte texts.
        for (int i = 0; i < 8; ++i) {
            task::_FldStruct f;
            f.Format.cType = 'X';
            f.Format.sLength = 2;
            f.sLength = 2;
            f.lBufPtr = 2 * i;
            p.fields.push_back(f);
        }
        p.varPool.assign(16, ' ');
        for (int i = 0; i < 40; ++i) {
            task::_COMMANDSCTL c;
            c.sCmdOpCode = interp::OP_END;
            p.commands.push_back(c);
        }
        for (short level = 0; level < 4; ++level) {
            task::_BREAKSTRUCT b;
            b.sBreakNumber = level < 3 ? 1 : 2;
            b.sBreakField = level;
            b.sOldField = static_cast<short>(level + 4);
            b.sInitLabel = static_cast<short>(10 + level);
            b.sEndLabel = static_cast<short>(20 + level);
            b.sAddLab = static_cast<short>(30 + level);
            p.breaks.push_back(b);
        }
        p.general.resize(1);
        task::installProgram(std::move(p));
        task::clearControlStack();
        breakCommand.sCmdOpCode = interp::OP_BREAK;
        breakCommand.sParam1 = 0;
    }
    void TearDown() override {
        task::clearControlStack();
        task::sVirWipe();
    }

    static void set(short field, const char* value) { task::VsHighPut(field, value); }
    static std::string value(short field) {
        char v[3] = {};
        task::VsHighGet(field, v);
        return v;
    }

    // The routines in the order they run, up to the command after the break ("next"); `atEnd1`
    // records the old value of level 1 while its end routine runs.
    std::vector<std::string> run(short first, std::string* atEnd1 = nullptr) {
        std::vector<std::string> order;
        for (short at = first; at != -1;) {
            if (at == kBreakCommand + 1) {
                order.push_back("next");
                break;
            }
            order.push_back(kNames.count(at) ? kNames.at(at) : std::to_string(at));
            if (at == 20 && atEnd1) *atEnd1 = value(4);
            // The routine's return pops the next frame, restoring its status.
            task::_PcStackStruct* top = task::topControlFrame();
            if (!top) break;
            at = static_cast<short>(top->ProgramCounter + 1);
            const short status = top->Status;
            task::popControlFrame();
            if (print::isBreakStatus(status)) print::BreakNewStatus(status);
        }
        return order;
    }

    task::_COMMANDSCTL breakCommand;
};

TEST_F(ReportBreaksTest, TheThreeOrdersOfAGroupAndTheOldValuesTheEndRoutinesSee) {
    set(0, "N1");
    set(1, "AA");
    set(2, "01");
    // The first record: every init from the outermost in, then the adds from the innermost out.
    EXPECT_EQ(run(print::rBreak(breakCommand, kBreakCommand)),
              (std::vector<std::string>{"init1", "init2", "init3", "add3", "add2", "add1", "next"}));
    EXPECT_EQ(value(4), "N1");
    // No change: only the adds, the outermost first.
    EXPECT_EQ(run(print::rBreak(breakCommand, kBreakCommand)),
              (std::vector<std::string>{"add1", "add2", "add3", "next"}));
    // The innermost level changes.
    set(2, "02");
    EXPECT_EQ(run(print::rBreak(breakCommand, kBreakCommand)),
              (std::vector<std::string>{"end3", "init3", "add3", "add2", "add1", "next"}));
    EXPECT_EQ(value(6), "02");
    // The outer level changes: its end routine still sees the value that ended.
    set(0, "S2");
    set(1, "BB");
    std::string oldAtEnd1;
    EXPECT_EQ(run(print::rBreak(breakCommand, kBreakCommand), &oldAtEnd1),
              (std::vector<std::string>{"end3", "end2", "end1", "init1", "init2", "init3", "add3", "add2",
                                        "add1", "next"}));
    EXPECT_EQ(oldAtEnd1, "N1");
    EXPECT_EQ(value(4), "S2");
    EXPECT_EQ(value(5), "BB");
}

TEST_F(ReportBreaksTest, TheEndOfATaskRunsTheOpenLevelsEndRoutinesLaterRecordsFirst) {
    set(0, "N1");
    run(print::rBreak(breakCommand, kBreakCommand));
    task::_COMMANDSCTL group2 = breakCommand;
    group2.sParam1 = 3;
    run(print::rBreak(group2, kBreakCommand));
    // Level 2 has no end routine: it is passed over and stays open.
    task::pBreakStruct[1].sEndLabel = -1;
    task::_COMMANDSCTL end;
    end.sCmdOpCode = interp::OP_END;
    EXPECT_EQ(run(print::LastBreak(0, end, 39)), (std::vector<std::string>{"end4", "end3", "end1"}));
    EXPECT_EQ(task::pBreakStruct[0].sStatus, 0);
    EXPECT_EQ(task::pBreakStruct[1].sStatus, 1);
    EXPECT_EQ(print::LastBreak(0, end, 39), -1) << "nothing is left to end";
    // A final break of one group with nothing open leaves no frame behind.
    EXPECT_EQ(print::LastBreak(0, breakCommand, kBreakCommand), -1);
    EXPECT_EQ(task::topControlFrame(), nullptr);
}

}  // namespace
