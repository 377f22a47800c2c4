/*
 * Runs small task programs through the message queue and checks which commands were executed, in
 * what order, and what they left in fields, flags and the control stack. A TaskBuilder collects
 * fields, ranges and commands; InterpRun installs them, steps the program until the queue is idle
 * and records the program counters, message boxes and traces. Commands are numbered from 0 in the
 * order they are added, and the numbers in the trailing comments are the jump targets, so
 * inserting a command means renumbering. A control stack pointer of -1 after a run shows that
 * every call, routine and switch was closed. A few tests at the start and end check the condition
 * logic and the opcode table without a run.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "interp/opcodes.h"
#include "interp_harness.h"

namespace {

using interp::Opcode;
using interp_test::command;
using interp_test::InterpRun;
using interp_test::TaskBuilder;
using interp_test::when;
using interp_test::when2;

// Looks for a part of a line, so a test need not repeat the whole wording of a message.
bool contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(CheckCmdCondition, JoinsTheTwoConditionsBySBoolCode) {
    // Code 0 needs both conditions, 1 needs either one, and 2 looks at the second alone. A flag
    // number of -1 means the condition is absent. If the second is absent the command is
    // unconditional: in the second row flag 1 is 1 and fails "=", yet the result is 1. A blank
    // value asks for a flag that is not 0.
    struct Case {
        const char* what;
        short mtg1;
        char val1;
        short mtg2;
        char val2;
        short boolCode;
        short result;
    } cases[] = {
        // flags: 0 is 0 ("="), 1 is 1 ("+"), 2 is -1 ("-")
        {"no conditions", -1, ' ', -1, ' ', 0, 1},
        {"only condition 1 given: unconditional", 1, '=', -1, ' ', 0, 1},
        {"condition 2 alone holds", -1, ' ', 1, '+', 0, 1},
        {"condition 2 alone fails", -1, ' ', 1, '-', 0, 0},
        {"both, one fails", 0, '=', 1, '-', 0, 0},
        {"both hold", 0, '=', 1, '+', 0, 1},
        {"either, one holds", 0, '+', 1, '+', 1, 1},
        {"either, none holds", 0, '+', 1, '=', 1, 0},
        {"code 2: only condition 2, it holds", 0, '+', 1, '+', 2, 1},
        {"code 2: only condition 2, it fails", 0, '=', 1, '=', 2, 0},
        {"blank holds for -1", -1, ' ', 2, ' ', 0, 1},
        {"blank holds for 1", -1, ' ', 1, ' ', 0, 1},
        {"blank fails for 0", -1, ' ', 0, ' ', 0, 0},
        {"minus for -1", -1, ' ', 2, '-', 0, 1},
    };
    // A fresh program for each row, since the conditions are part of its single command.
    for (const Case& c : cases) {
        TaskBuilder b;
        b.cmd(when2(command(Opcode::OP_END), c.mtg1, c.val1, c.mtg2, c.val2, c.boolCode));
        b.install();
        task::Metagim[1] = 1;
        task::Metagim[2] = -1;
        EXPECT_EQ(interp::CheckCmdCondition(0), c.result) << c.what;
        TaskBuilder::uninstall();
    }
}

TEST(Interpreter, TaskWithoutSectionsStartsAtMainAndItsEndEndsTheRun) {
    TaskBuilder b;
    const short x = b.num('I', 0);
    const short one = b.num('I', 1);
    b.cmd(command(Opcode::OP_ADD, x, one, x));
    b.cmd(command(Opcode::OP_END));
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    EXPECT_EQ(TaskBuilder::getNum(x), 1);
    // Without section labels the program starts at command 0. The END at 1 finds an empty control
    // stack and ends the run.
    EXPECT_EQ(run.executed, (std::vector<short>{0, 1}));
    EXPECT_EQ(task::ControlStackPtr, -1);
}

TEST(Interpreter, SectionsRunInitMainTermThroughTheStack) {
    TaskBuilder b;
    // The sections stand in the list in the reverse of their running order, so the sequence 4, 5,
    // 2, 3, 0, 1 can come only from the labels and not from the position. END_DIALOG serves as a
    // filler that passes on to the next command.
    b.general[0].sInitLabel = 4;
    b.general[0].sMainLabel = 2;
    b.general[0].sTermLabel = 0;
    b.cmd(command(Opcode::OP_END_DIALOG));  // 0 term
    b.cmd(command(Opcode::OP_END));         // 1
    b.cmd(command(Opcode::OP_END_DIALOG));  // 2 main
    b.cmd(command(Opcode::OP_END));         // 3
    b.cmd(command(Opcode::OP_END_DIALOG));  // 4 init
    b.cmd(command(Opcode::OP_END));         // 5
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    EXPECT_EQ(run.executed, (std::vector<short>{4, 5, 2, 3, 0, 1}));
}

TEST(Interpreter, JumpsFollowTheFlagAndSkippedCommandsNeverJump) {
    TaskBuilder b;
    const short x = b.num('I', 0);
    const short one = b.num('I', 1);
    // 0: set flag 4 and jump at once to 3 (its own jump test sees the new value)
    b.cmd(command(Opcode::OP_SET_FLAG, -1, -1, -1, 4, '+', 3));
    b.cmd(command(Opcode::OP_ADD, x, one, x));  // 1: skipped over
    b.cmd(command(Opcode::OP_END));             // 2
    // 3: condition fails (flag 4 is "+"), jump condition holds: the command is skipped, no jump
    b.cmd(when(command(Opcode::OP_ADD, x, one, x, 4, '+', 1), 4, '='));
    // 4: compare x (0) with one: flag 5 "-", jump to 6 when "-"
    b.cmd(command(Opcode::OP_COMP_NUM, x, one, -1, 5, '-', 6));
    b.cmd(command(Opcode::OP_ADD, x, one, x));             // 5: jumped over
    b.cmd(command(Opcode::OP_RESET_FLAG, -1, -1, -1, 4));  // 6
    b.cmd(command(Opcode::OP_END));                        // 7
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    // 1, 2 and 5 are missing because they were jumped over. 3 is present although its command was
    // skipped, as the harness records steps, not effects. An unchanged x of 0 shows that none of
    // the three adds took place.
    EXPECT_EQ(run.executed, (std::vector<short>{0, 3, 4, 6, 7}));
    EXPECT_EQ(TaskBuilder::getNum(x), 0);
    EXPECT_EQ(task::Metagim[4], 0);
    EXPECT_EQ(task::Metagim[5], -1);
}

TEST(Interpreter, PerformReturnsAfterThePerformCommand) {
    TaskBuilder b;
    const short x = b.num('I', 0);
    const short one = b.num('I', 1);
    // PERFORM stores where to come back to on the control stack, and the END of the routine at 4
    // takes it off again. The two calls must continue at 1 and at 2, the command after their own
    // PERFORM. The END at 2 has nothing left to return to and ends the run.
    b.cmd(command(Opcode::OP_PERFORM, -1, -1, -1, -1, ' ', 3));  // 0
    b.cmd(command(Opcode::OP_PERFORM, -1, -1, -1, -1, ' ', 3));  // 1
    b.cmd(command(Opcode::OP_END));                              // 2
    b.cmd(command(Opcode::OP_ADD, x, one, x));                   // 3 routine
    b.cmd(command(Opcode::OP_END));                              // 4
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    EXPECT_EQ(TaskBuilder::getNum(x), 2);
    EXPECT_EQ(run.executed, (std::vector<short>{0, 3, 4, 1, 3, 4, 2}));
}

TEST(Interpreter, CountedLoopStepsItsCounterOnlyWhenComingBack) {
    TaskBuilder b;
    const short counter = b.num('I', 1);
    const short step = b.num('I', 2);
    const short sum = b.num('L', 0);
    const short lo = b.num('I', 1);
    const short hi = b.num('I', 7);
    task::_RANGES_STRUCTURE r;
    r.sLabel = 1;
    r.sFieldName = counter;
    r.sMinimName = lo;
    r.sMaximName = hi;
    b.ranges.push_back(r);
    // The operands are the range record, the counter and the step. The head tests the counter
    // against 1 to 7; arriving from above it does not step, but coming back from command 2 it adds
    // 2 first. The body sees 1, 3, 5 and 7, then the counter becomes 9 and the loop is left.
    // Stepping on the first entry as well would lose the 1 from the sum.
    b.cmd(command(Opcode::OP_BLOCK_130, 0, counter, step, -1, ' ', 2));  // 0 head, closes at 2
    b.cmd(command(Opcode::OP_ADD, sum, counter, sum));                   // 1
    b.cmd(command(Opcode::OP_END_BLOCK_134, -1, -1, -1, -1, ' ', 0));    // 2 back to the head
    b.cmd(command(Opcode::OP_END));                                      // 3
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    EXPECT_EQ(TaskBuilder::getNum(sum), 1 + 3 + 5 + 7);
    EXPECT_EQ(TaskBuilder::getNum(counter), 9);
}

TEST(Interpreter, BlockHeadsEnterOrSkipTheirBlock) {
    // With the range 1 to 5, heads 131 and 144 enter their block for 3, and 131 skips it for 9.
    // Head 132 does the opposite: it enters for 9 and skips for 3. Head 133 also skips for 3. The
    // body adds 1 to x, so x tells whether the block ran.
    struct Case {
        Opcode head;
        double value;  // range 1 ... 5
        double added;
    } cases[] = {
        {Opcode::OP_BLOCK_131, 3, 1}, {Opcode::OP_BLOCK_131, 9, 0}, {Opcode::OP_BLOCK_132, 9, 1},
        {Opcode::OP_BLOCK_132, 3, 0}, {Opcode::OP_BLOCK_133, 3, 0}, {Opcode::OP_BLOCK_144, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << interp::opcodeName(c.head) << " with " << c.value);
        TaskBuilder b;
        const short v = b.num('I', c.value);
        const short lo = b.num('I', 1);
        const short hi = b.num('I', 5);
        const short x = b.num('I', 0);
        const short one = b.num('I', 1);
        // The fields in order are label, tested field, minimum, maximum and operator. This is
        // record 0, the number the head passes as its first operand.
        b.ranges.push_back({1, v, lo, hi, 0});
        b.cmd(command(c.head, 0, -1, -1, -1, ' ', 2));  // 0
        b.cmd(command(Opcode::OP_ADD, x, one, x));      // 1
        b.cmd(command(Opcode::OP_END_BLOCK_143));       // 2 no target: go on
        b.cmd(command(Opcode::OP_END));                 // 3
        InterpRun run(b);
        EXPECT_TRUE(run.start());
        EXPECT_EQ(TaskBuilder::getNum(x), c.added);
    }
}

TEST(Interpreter, NestedSwitchRestoresTheOuterCaseState) {
    // Whether a case has matched is one global state, so a nested switch must save and restore it.
    // Here the outer case matches, the inner one does not, and command 8 is entered without a
    // match of its own. If the unmatched inner state survived command 6, command 8 would compare 1
    // with 2 and jump to 10, leaving after at 0.
    TaskBuilder b;
    const short sel = b.num('I', 1);
    const short one = b.num('I', 1);
    const short two = b.num('I', 2);
    const short hits = b.num('I', 0);
    const short inner = b.num('I', 0);
    const short after = b.num('I', 0);
    b.cmd(command(Opcode::OP_SWITCH));                           // 0
    b.cmd(command(Opcode::OP_CASE, sel, one, -1, -1, ' ', 8));   // 1 matches
    b.cmd(command(Opcode::OP_ADD, hits, one, hits));             // 2
    b.cmd(command(Opcode::OP_SWITCH));                           // 3 nested, starts unmatched
    b.cmd(command(Opcode::OP_CASE, sel, two, -1, -1, ' ', 6));   // 4 no match -> 6
    b.cmd(command(Opcode::OP_ADD, inner, one, inner));           // 5
    b.cmd(command(Opcode::OP_END_SWITCH));                       // 6 restores the outer "matched"
    b.cmd(command(Opcode::OP_ADD, hits, one, hits));             // 7
    b.cmd(command(Opcode::OP_CASE, sel, two, -1, -1, ' ', 10));  // 8 entered: a case already matched
    b.cmd(command(Opcode::OP_ADD, after, one, after));           // 9
    b.cmd(command(Opcode::OP_END_SWITCH));                       // 10
    b.cmd(command(Opcode::OP_END));                              // 11
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    EXPECT_EQ(TaskBuilder::getNum(hits), 2);
    EXPECT_EQ(TaskBuilder::getNum(inner), 0);
    EXPECT_EQ(TaskBuilder::getNum(after), 1);
    // Closing the outer switch brings back the state from before it, which is unmatched.
    EXPECT_EQ(interp::bCurrentCaseStatus, 0);
    EXPECT_EQ(task::ControlStackPtr, -1);
}

TEST(Interpreter, EndUnwindsOpenSwitchesBeforeReturning) {
    TaskBuilder b;
    b.cmd(command(Opcode::OP_PERFORM, -1, -1, -1, -1, ' ', 2));  // 0
    b.cmd(command(Opcode::OP_END));                              // 1
    b.cmd(command(Opcode::OP_SWITCH));                           // 2 routine leaves its switch open
    b.cmd(command(Opcode::OP_END));                              // 3
    InterpRun run(b);
    interp::bCurrentCaseStatus = 1;
    EXPECT_TRUE(run.start());
    // When the END at 3 is reached, the entry of the open switch lies on top of the return entry
    // of PERFORM. The switch entry must be removed first, or the run could not get back to command
    // 1.
    EXPECT_EQ(run.executed, (std::vector<short>{0, 2, 3, 1}));
    EXPECT_EQ(task::ControlStackPtr, -1);
}

// Task 1 is called from task 0. It counts its runs in x, and in y the runs that start with flag 9
// already set; a restart (when built with one) happens in its first run only.
class TaskCall : public ::testing::Test {
  protected:
    // Puts two tasks into one command list: 0 to 2 belong to the caller, and 3 onwards to task 1.
    // The optional restart comes after the start label of task 1 and nothing jumps beyond it, so
    // the numbers in use hold with and without it.
    void build(bool restartInCallee) {
        x = b.num('I', 0);
        y = b.num('I', 0);
        one = b.num('I', 1);
        // Adds a call record that names task 1; CALL_TASK takes the index of the record, not the
        // task number.
        const short call = b.taskCall(1);
        b.cmd(command(Opcode::OP_SET_FLAG, -1, -1, -1, 7));       // 0 caller's flag 7 = 1
        b.cmd(command(Opcode::OP_CALL_TASK, call, -1, -1, 8));    // 1 result into flag 8
        b.cmd(command(Opcode::OP_END));                           // 2
        // Flag 9 is set at command 5, later than this test. It can be "+" here only if the flags
        // of an earlier run of task 1 were carried over.
        b.cmd(when(command(Opcode::OP_ADD, y, one, y), 9, '+'));  // 3 task 1's main section
        b.cmd(command(Opcode::OP_ADD, x, one, x));                // 4
        b.cmd(command(Opcode::OP_SET_FLAG, -1, -1, -1, 9));       // 5
        // x is 1 in the first run, so flag 11 is 0 and the restart condition holds. In the second
        // run x is 2, the flag is 1 and the restart is skipped, which ends the repetition.
        b.cmd(command(Opcode::OP_COMP_NUM, x, one, -1, 11));      // 6 flag 11 "=" in the first run
        if (restartInCallee) b.cmd(when(command(Opcode::OP_RESTART), 11, '='));
        // Flag 250 goes back to the caller as the result of the call. If the caller's flag 7,
        // which is 1, were visible here, the condition would fail and the reset would not run.
        b.cmd(when(command(Opcode::OP_RESET_FLAG, -1, -1, -1, 250), 7, '='));  // the callee sees flag 7 = 0
        b.cmd(command(Opcode::OP_END));
        // The second general record describes task 1. It has a main section starting at 3, and -1
        // marks the missing init and term sections.
        task::_GnrlStruct g;
        g.sInitLabel = -1;
        g.sMainLabel = 3;
        g.sTermLabel = -1;
        b.general.push_back(g);
    }
    TaskBuilder b;
    short x = 0, y = 0, one = 0;
};

TEST_F(TaskCall, CalleeGetsFreshFlagsAndTheCallerGetsItsOwnBackWithFlag250) {
    build(false);
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    EXPECT_EQ(TaskBuilder::getNum(x), 1);
    // The callee ran once and started with flag 9 clear, so the counting command was skipped.
    EXPECT_EQ(TaskBuilder::getNum(y), 0);
    EXPECT_EQ(task::Metagim[7], 1);  // restored
    EXPECT_EQ(task::Metagim[9], 0);  // the callee's flag is gone
    EXPECT_EQ(task::Metagim[8], 0);  // flag 250 of the callee
    // The task number has to go back to the caller's along with its flags.
    EXPECT_EQ(task::sTaskNum, 0);
    EXPECT_EQ(task::ControlStackPtr, -1);
}

TEST_F(TaskCall, RestartInsideTheCalleeStartsItAgainWithItsSavedFlags) {
    build(true);
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    // Fields keep their values over a restart, so x counts both runs. In the first, flag 9 is
    // clear and y stays 0; in the second, the flag is still set from the first and y becomes 1.
    EXPECT_EQ(TaskBuilder::getNum(x), 2);
    EXPECT_EQ(TaskBuilder::getNum(y), 1);  // the second run started with the flags of the first
    EXPECT_EQ(task::Metagim[7], 1);
    EXPECT_EQ(task::Metagim[8], 0);
    EXPECT_EQ(task::Metagim[9], 0);
    // The marker must be cleared once it has been used, so that a later call begins with fresh
    // flags.
    EXPECT_EQ(task::bRestartWasPerformed, 0);
    EXPECT_EQ(task::ControlStackPtr, -1);
    // The restart goes back to the call command of the caller, which therefore appears twice.
    EXPECT_EQ(std::count(run.executed.begin(), run.executed.end(), 1), 2);  // the call ran again
}

TEST(Interpreter, RestartInTaskZeroRunsItAgainWithFlagsUnchanged) {
    TaskBuilder b;
    const short x = b.num('I', 0);
    const short one = b.num('I', 1);
    const short two = b.num('I', 2);
    b.cmd(command(Opcode::OP_ADD, x, one, x));           // 0
    b.cmd(command(Opcode::OP_COMP_NUM, x, two, -1, 3));  // 1 flag 3 "-" while x < 2
    b.cmd(when(command(Opcode::OP_RESTART), 3, '-'));    // 2
    b.cmd(command(Opcode::OP_END));                      // 3
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    EXPECT_EQ(TaskBuilder::getNum(x), 2);
    // The END at 3 is still stepped through after the restart at 2, and then the task begins again
    // at 0. After the second add x equals two, flag 3 is 0, the restart is skipped and the same
    // END finishes the run. The field x is not reset in between; otherwise the task would repeat
    // without end.
    EXPECT_EQ(run.executed, (std::vector<short>{0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST(Interpreter, OtherFamiliesFailVisiblyUntilTheyRegister) {
    TaskBuilder b;
    // No handler is registered for these three commands. The first two set their flag to -1, leave
    // a trace naming the command, and go on. CLOSE_FILES also sets its flag but takes no further
    // step, so no quit message arrives and start() returns false.
    b.cmd(command(Opcode::OP_FIND, 1, -1, -1, 5));          // 0
    b.cmd(command(-3, -1, -1, -1, 6));                      // 1 external command 3
    b.cmd(command(Opcode::OP_CLOSE_FILES, -1, -1, -1, 7));  // 2 stops
    InterpRun run(b);
    EXPECT_FALSE(run.start());
    EXPECT_EQ(task::Metagim[5], -1);
    EXPECT_EQ(task::Metagim[6], -1);
    EXPECT_EQ(task::Metagim[7], -1);
    EXPECT_TRUE(contains(run.traces, "OP_FIND at command 0"));
    EXPECT_TRUE(contains(run.traces, "external command 3 at command 1"));
    EXPECT_EQ(run.executed, (std::vector<short>{0, 1, 2}));
}

TEST(Interpreter, RegisteredHandlersRunAndTheirResultEndsTheCommand) {
    TaskBuilder b;
    b.cmd(command(Opcode::OP_FIND, 1, -1, -1, 5));  // 0
    b.cmd(command(Opcode::OP_PRINT));               // 1 jumps to 3
    b.cmd(command(Opcode::OP_END_DIALOG));          // 2
    b.cmd(command(Opcode::OP_EXEC_SQL));            // 3 engine error box
    b.cmd(command(Opcode::OP_END));                 // 4
    InterpRun run(b);
    // Registered after the InterpRun is built, since its constructor clears the handlers.
    std::vector<short> seen;
    EXPECT_TRUE(
        interp::registerCommandHandler(Opcode::OP_FIND, [&](const task::_COMMANDSCTL& c, short pc, pm::HWND) {
            seen.push_back(pc);
            task::setFlag(c.GotoMtg, 1);
            return interp::kNext;
        }));
    // A handler's result decides where the run goes on: kNext means the following command, while a
    // command number is a jump. Returning 3 here skips command 2.
    interp::registerCommandHandler(Opcode::OP_PRINT,
                                   [](const task::_COMMANDSCTL&, short, pm::HWND) -> short { return 3; });
    // This result makes the interpreter show an error box, after which the run continues at the
    // next command.
    interp::registerCommandHandler(Opcode::OP_EXEC_SQL, [](const task::_COMMANDSCTL&, short, pm::HWND) {
        return interp::kSqlEngineError;
    });
    // ADD belongs to the interpreter itself, and its place cannot be taken.
    EXPECT_FALSE(interp::registerCommandHandler(Opcode::OP_ADD, nullptr));
    EXPECT_TRUE(run.start());
    EXPECT_EQ(seen, (std::vector<short>{0}));
    EXPECT_EQ(task::Metagim[5], 1);
    EXPECT_EQ(run.executed, (std::vector<short>{0, 1, 3, 4}));
    EXPECT_TRUE(contains(run.boxes, "EXEC-SQL/FETCH|ZEPHON ERROR !!."));
}

TEST(Interpreter, ExternalRoutinesRunTheHandlerTheirLayerRegistered) {
    TaskBuilder b;
    // A negative operation code is an external command: -3 is external command 3. One handler
    // serves all of them and tells them apart by the code in the command record.
    b.cmd(command(-3, 1, 2, -1, 5));    // 0 external command 3
    b.cmd(command(-1, -1, -1, -1, 6));  // 1 external command 1
    b.cmd(command(Opcode::OP_END));     // 2
    InterpRun run(b);
    std::vector<std::pair<short, short>> seen;  // (opcode, pc)
    interp::registerExternalHandler([&](const task::_COMMANDSCTL& c, short pc, pm::HWND) {
        seen.emplace_back(c.sCmdOpCode, pc);
        task::setFlag(c.GotoMtg, 1);
        return interp::kNext;
    });
    EXPECT_TRUE(run.start());
    EXPECT_EQ(seen, (std::vector<std::pair<short, short>>{{-3, 0}, {-1, 1}}));
    EXPECT_EQ(task::Metagim[5], 1);
    EXPECT_EQ(task::Metagim[6], 1);
    EXPECT_EQ(run.executed, (std::vector<short>{0, 1, 2}));
    // Clearing must remove the external handler along with the others.
    interp::clearCommandHandlers();
    EXPECT_EQ(interp::registeredHandler(-3), nullptr);
}

TEST(Interpreter, OnlyTheFamiliesThatRegisterLaterTakeAHandler) {
    const interp::CommandHandler h = [](const task::_COMMANDSCTL&, short, pm::HWND) { return interp::kNext; };
    interp::clearCommandHandlers();
    // Goes one or more steps beyond both ends of the valid codes, to show that codes without a
    // family are refused as well.
    for (int op = -2; op <= interp::kHighestOpcode + 1; ++op) {
        const auto family = interp::opcodeFamily(op);
        // BREAK is left out although it is not in the interpreter family: it is served through the
        // break functions of the run services, not through a handler.
        const bool later = family && *family != interp::OpFamily::Interpreter && op != Opcode::OP_BREAK;
        EXPECT_EQ(interp::registerCommandHandler(op, h), later) << op;
        if (op >= 1 && op <= interp::kHighestOpcode) {
            EXPECT_EQ(interp::registeredHandler(op) != nullptr, later) << op;
        }
    }
    EXPECT_EQ(interp::registeredHandler(0), nullptr);  // no external layer yet
    interp::registerExternalHandler(h);
    // Codes below 1 and above the highest one all lead to the external handler once it is
    // registered.
    for (int op : {0, -7, interp::kHighestOpcode + 1})
        EXPECT_NE(interp::registeredHandler(op), nullptr) << op;
    interp::clearCommandHandlers();
    for (int op : {0, 11, 34, 51}) EXPECT_EQ(interp::registeredHandler(op), nullptr) << op;
}

TEST(Interpreter, BadProgramsGetAMessageAndNeverHang) {
    // After a bad jump or call the run shows a message and continues with the next command, so
    // most rows end with 0, 1. In the list without an end, 1 is the counter that has left the
    // list. In the last row the block closes at 1, so skipping it leads to 2; there is no such
    // command, and the run goes on at 1.
    struct Case {
        const char* what;
        std::vector<task::_COMMANDSCTL> commands;
        const char* box;
        std::vector<short> executed;
    } cases[] = {
        {"goto outside the list",
         {command(Opcode::OP_GOTO, -1, -1, -1, -1, ' ', 40), command(Opcode::OP_END)},
         "jump to command 40",
         {0, 1}},
        {"jump test to outside",
         {command(Opcode::OP_SET_FLAG, -1, -1, -1, 1, '+', -7), command(Opcode::OP_END)},
         "jump to command -7",
         {0, 1}},
        {"list without an end", {command(Opcode::OP_END_DIALOG)}, "outside the command list", {0, 1}},
        {"unassigned operation code",
         {command(17, -1, -1, -1, 3), command(Opcode::OP_END)},
         "operation code 17",
         {0, 1}},
        {"call of task 0",
         {command(Opcode::OP_CALL_TASK, 0), command(Opcode::OP_END)},
         "CALLZEP|External task was not linked !!",
         {0, 1}},
        {"call of a task not in the file",
         {command(Opcode::OP_CALL_TASK, 1), command(Opcode::OP_END)},
         "task 5",
         {0, 1}},
        {"range that does not exist",
         {command(Opcode::OP_BLOCK_131, 9, -1, -1, -1, ' ', 1), command(Opcode::OP_END)},
         "range record 9",
         {0, 1}},  // not entered: after its closing command, which is outside the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TaskBuilder b;
        // Call record 0 names task 0 and record 1 names task 5. The rows that call a task use
        // these indexes, which is why the message for record 1 speaks of task 5.
        b.taskCall(0);
        b.taskCall(5);
        for (const auto& cmd : c.commands) b.cmd(cmd);
        InterpRun run(b);
        EXPECT_TRUE(run.start());
        EXPECT_TRUE(contains(run.boxes, c.box)) << (run.boxes.empty() ? "no box" : run.boxes.front());
        EXPECT_EQ(run.executed, c.executed);
    }
}

TEST(Interpreter, StrayResumeIsIgnoredAndFieldHelpBeepsForNoField) {
    TaskBuilder b;
    b.cmd(command(Opcode::OP_END));
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    pm::WinPostMsg(run.exec, interp::AM_RESUME, pm::MPFROMSHORT(interp::RESUME_DISPLAY_END), pm::MPVOID);
    // Field number -1 means that no field is given, which is answered with a beep.
    pm::WinPostMsg(run.exec, interp::AM_FIELD_HELP, pm::MPFROMSHORT(static_cast<pm::USHORT>(-1)), pm::MPVOID);
    pm::QMSG q;
    // The quit message of the finished run is still in the queue, because settle() does not remove
    // it. This loop takes it out without dispatching it and hands on the two messages posted
    // above.
    while (pm::WinPeekMsg(0, &q, pm::NULLHANDLE, 0, 0, pm::PM_REMOVE))
        if (q.msg != pm::WM_QUIT) pm::WinDispatchMsg(0, &q);
    // The stray resume must not start another step.
    EXPECT_EQ(run.executed.size(), 1u);
    EXPECT_TRUE(contains(run.traces, "AM_RESUME 4 while no command waits"));
    EXPECT_EQ(pm::recordedBeeps(), (std::vector<pm::Beep>{{150, 150}}));
}

TEST(Interpreter, TheLastEndAsksForFinalBreaksAndClosesTheReport) {
    TaskBuilder b;
    const short last = b.num('I', 1);
    b.cmd(command(Opcode::OP_BREAK, -1, -1));    // 0 ordinary break processing
    // The second operand selects the service: with -1 the command calls rBreak, and with a field
    // holding 1 it calls LastBreak.
    b.cmd(command(Opcode::OP_BREAK, -1, last));  // 1 final breaks: jump to 3
    b.cmd(command(Opcode::OP_END_DIALOG));       // 2
    b.cmd(command(Opcode::OP_END));              // 3 final breaks once more, then the report
    InterpRun run(b);
    std::vector<std::string> calls;
    int lastBreaks = 0;
    interp::runServices().rBreak = [&](const task::_COMMANDSCTL&, short pc) -> short {
        calls.push_back("break " + std::to_string(pc));
        return -1;
    };
    // The first call comes from command 1 and returns 3, which the command takes as a jump. The
    // second comes from the END at 3 and returns -1, meaning nothing is left to print, so the END
    // can go on to close the report.
    interp::runServices().LastBreak = [&](short taskNumber, const task::_COMMANDSCTL&, short pc) -> short {
        calls.push_back("last " + std::to_string(taskNumber) + " " + std::to_string(pc));
        return ++lastBreaks == 1 ? 3 : -1;
    };
    interp::runServices().ClosePrn = [&](short pc, short taskNumber) -> short {
        calls.push_back("close " + std::to_string(pc) + " " + std::to_string(taskNumber));
        return -1;
    };
    EXPECT_TRUE(run.start());
    // The order matters: the report may be closed only after the final breaks had their last
    // chance to print.
    EXPECT_EQ(calls, (std::vector<std::string>{"break 0", "last 0 1", "last 0 3", "close 2 0"}));
    EXPECT_EQ(run.executed, (std::vector<short>{0, 1, 3}));
}

TEST(Interpreter, AFullControlStackDropsPushesAndTheRunStillEnds) {
    TaskBuilder b;
    const short x = b.num('I', 0);
    const short one = b.num('I', 1);
    // The routine calls itself while x is below 250. With the first call from command 0 that makes
    // 250 PERFORMs, one for each add.
    const short depth = b.num('I', 250);
    b.cmd(command(Opcode::OP_PERFORM, -1, -1, -1, -1, ' ', 2));                // 0
    b.cmd(command(Opcode::OP_END));                                            // 1
    b.cmd(command(Opcode::OP_ADD, x, one, x));                                 // 2 recursive routine
    b.cmd(command(Opcode::OP_COMP_NUM, x, depth, -1, 4));                      // 3
    b.cmd(when(command(Opcode::OP_PERFORM, -1, -1, -1, -1, ' ', 2), 4, '-'));  // 4
    b.cmd(command(Opcode::OP_END));                                            // 5
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    EXPECT_EQ(TaskBuilder::getNum(x), 250);
    // A dropped push means one return fewer, not a wrong one: the entries that did fit are taken
    // off one by one, the last leading back to the END at 1. x still reaches 250, because the jump
    // into the routine happens even when the push is dropped.
    EXPECT_EQ(task::ControlStackPtr, -1);
    EXPECT_TRUE(run.boxes.empty());
}

TEST(Interpreter, FieldHelpShowsThePanelTheFieldNames) {
    TaskBuilder b;
    const short panel = b.num('I', 17);
    b.cmd(command(Opcode::OP_END));
    InterpRun run(b);
    std::vector<std::pair<short, short>> shown;
    // Returns 0 for the one panel that exists and 1 otherwise, the two outcomes the help request
    // has to handle.
    interp::runServices().ZepKltDisplayHelp = [&](short table, short number) -> short {
        shown.emplace_back(table, number);
        return number == 17 ? 0 : 1;
    };
    // Sent, not posted, so the help has been handled by the time the checks below run. The message
    // carries the field number, and the panel number is the value in that field, here 17.
    pm::WinSendMsg(run.exec, interp::AM_FIELD_HELP, pm::MPFROMSHORT(static_cast<pm::USHORT>(panel)),
                   pm::MPVOID);
    EXPECT_EQ(shown, (std::vector<std::pair<short, short>>{{546, 17}}));
    EXPECT_TRUE(pm::recordedBeeps().empty());
    // The same field now names a panel that the service rejects, which must give a beep and a
    // message box.
    TaskBuilder::setNum(panel, 18);
    pm::WinSendMsg(run.exec, interp::AM_FIELD_HELP, pm::MPFROMSHORT(static_cast<pm::USHORT>(panel)),
                   pm::MPVOID);
    EXPECT_EQ(pm::recordedBeeps(), (std::vector<pm::Beep>{{150, 150}}));
    EXPECT_EQ(run.boxes, (std::vector<std::string>{"|Trouble getting the help requested"}));
}

TEST(Opcodes, OneTableNamesEveryCommand) {
    EXPECT_STREQ(interp::opcodeName(1), "OP_ACCEPT");
    EXPECT_STREQ(interp::opcodeMnemonic(146), "END_BLOCK_146");
    // 17 is a gap inside the numbering, while 0 and 147 lie outside it. They give a null pointer,
    // so a caller must test the result before printing it.
    EXPECT_EQ(interp::opcodeName(17), nullptr);
    EXPECT_EQ(interp::opcodeName(0), nullptr);
    EXPECT_EQ(interp::opcodeName(147), nullptr);
    // Names are accepted in lower case and without the OP_ prefix.
    EXPECT_EQ(interp::opcodeFromName("v_sort"), Opcode::OP_V_SORT);
    EXPECT_EQ(interp::opcodeFromName("OP_CALL_TASK"), Opcode::OP_CALL_TASK);
    EXPECT_EQ(interp::opcodeFromName("NOPE"), std::nullopt);
    // Looking up the name of a code must lead back to the same code, which fails if two rows share
    // a name. The fixed total of 75 makes an added or lost row show up here.
    int named = 0;
    for (int op = 1; op <= interp::kHighestOpcode; ++op)
        if (const char* n = interp::opcodeName(op)) {
            ++named;
            EXPECT_EQ(interp::opcodeFromName(n), op) << n;
        }
    EXPECT_EQ(named, 75);
    EXPECT_EQ(interp::opcodeFamily(Opcode::OP_LOCK_SHARED), interp::OpFamily::Lock);
    EXPECT_EQ(task::opcodesOf(interp::OpFamily::Lock),
              (std::vector<Opcode>{Opcode::OP_LOCK_EXCLUSIVE, Opcode::OP_LOCK_SHARED, Opcode::OP_UNLOCK}));
    EXPECT_EQ(task::opcodesOf(interp::OpFamily::Sql),
              (std::vector<Opcode>{Opcode::OP_EXEC_SQL, Opcode::OP_FETCH}));
    // The operand kinds the loader checks come from the same rows.
    EXPECT_TRUE(task::opcodeOperands(Opcode::OP_GOTO).needsTarget);
    EXPECT_EQ(task::opcodeOperands(Opcode::OP_REOPEN).p1, task::Operand::KeyOrFile);
    // An unassigned code is described as having no operands instead of being an error.
    EXPECT_EQ(task::opcodeOperands(17).p1, task::Operand::None);
}

}  // namespace
