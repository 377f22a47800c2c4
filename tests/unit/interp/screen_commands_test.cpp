/*
 * Checks how the interpreter runs screen commands by building small task programs in memory and
 * running them against a scripted desktop. Each test adds fields and commands to a TaskBuilder,
 * hands it to an InterpRun, scripts the user's answers if it needs them, then calls start(). A
 * true result means the program ran to its end, and false means it is waiting, so the test
 * continues it with resume(). The checks read the requests and message boxes the run recorded,
 * along with the task layer's global flags and control stack.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "interp/desktop_link.h"
#include "interp/opcodes.h"
#include "interp_harness.h"
#include "pm/dialogs/message_box.h"

namespace {

using interp::Opcode;
using interp_test::command;
using interp_test::InterpRun;
using interp_test::TaskBuilder;
using interp_test::when;

// Three subscreens, one per window.
void threeSubscreens(TaskBuilder& b) {
    b.subscreenCount = 3;
    b.windowCount = 3;
    // Subscreen s maps to window s, so the tests can use one number for both. Subscreens past the
    // end of this list would get window -1 when the program is installed.
    b.subscreenWindows = {0, 1, 2};
}

TEST(ScreenCommands, RequestsGoToTheDesktopAndResumeWithItsAnswers) {
    TaskBuilder b;
    threeSubscreens(b);
    const short x = b.num('I', 0);
    // num() returns a field index, not a value. The commands carry these indexes, and the starting
    // values are written when the program is installed.
    const short one = b.num('I', 1);
    // Commands are addressed by their position, and the resume further down names 12. Inserting a
    // command earlier shifts every later number.
    b.cmd(command(Opcode::OP_PUT_WIN, 0));            // 0 before the screen: refused
    b.cmd(command(Opcode::OP_ACCEPT, 0));             // 1 before its window: refused
    b.cmd(command(Opcode::OP_NEW_SCR));               // 2
    b.cmd(command(Opcode::OP_NEW_SCR));               // 3 second declaration: refused
    b.cmd(command(Opcode::OP_PUT_WIN, 0, -1, 4));     // 4
    b.cmd(command(Opcode::OP_ACCEPT, 0, -1, -1, 5));  // 5 the user ends it with result 1
    b.cmd(command(Opcode::OP_DISPLAY, 0));            // 6
    b.cmd(command(Opcode::OP_MESSAGE, 1, 2, 3, 6));   // 7 answer Yes
    b.cmd(command(Opcode::OP_MESSAGE, 1, 2, 3, 7));   // 8 answer Cancel
    b.cmd(command(Opcode::OP_EDIT, 1, -1, 0, 8));     // 9 edit window 1
    b.cmd(command(Opcode::OP_REMOVE_WIN, 1));         // 10
    b.cmd(command(Opcode::OP_END));                   // 11
    // Lies past the End at 11, so normal flow never gets here. It runs only when the test resumes
    // at 12, and it adds 1 to x.
    b.cmd(command(Opcode::OP_ADD, x, one, x));        // 12 a routine the edit window runs
    b.cmd(command(Opcode::OP_END));                   // 13
    InterpRun run(b);
    run.script.acceptEnds = {{-1, 1}};
    run.script.boxAnswers = {static_cast<short>(pm::MBID_YES), static_cast<short>(pm::MBID_CANCEL)};
    // Neither answer leaves -1 in a flag, so the later check for 1 shows that the Cancel answer
    // really wrote this flag.
    task::Metagim[7] = -1;

    EXPECT_FALSE(run.start());  // waiting in the edit
    // The whole list is compared, so this also fixes the order, command 0, then 1, then 3, and
    // shows that nothing else raised a box.
    EXPECT_EQ(run.boxes,
              (std::vector<std::string>{
                  "PROGRAMING ERROR|'Put-Win' Is Forbiden Before New-Scr Decleration, It Ignored.",
                  "PROGRAMING ERROR|'Accept' Is Forbiden Before Put-Lin/Edit Decleration, It Ignored.",
                  "PROGRAMING ERROR|Second Decleration of New-Scr Is Useless, It Ignored.",
              }));
    EXPECT_EQ(task::Metagim[5], 1);
    EXPECT_EQ(task::Metagim[6], 0);
    EXPECT_EQ(task::Metagim[7], 1);
    ASSERT_EQ(run.received(interp::AM_ACCEPT), 2);
    // Keeps the first Accept request only, because the test on accept stops later matches from
    // replacing it. It points into run.requests, so it is read before resume() adds more.
    const interp_test::DesktopRequest* accept = nullptr;
    for (const auto& r : run.requests)
        if (r.msg == interp::AM_ACCEPT && !accept) accept = &r;
    EXPECT_EQ(accept->mp1, pm::MPFROM2SHORT(0, 1));
    EXPECT_EQ(run.received(interp::AM_REFRESH_INPUT), 2);  // at the start and at the end of the Accept
    EXPECT_EQ(task::ctlDesktopSub[0].sIsInputAble, 0);
    EXPECT_EQ(task::ctlDesktopSub[0].SSNeedsInputRfrsh, 1);
    EXPECT_EQ(task::AcceptIsOn, 1);
    EXPECT_EQ(run.received(interp::AM_DISPLAY), 1);
    EXPECT_EQ(run.received(interp::AM_ZEP_MSG), 2);
    EXPECT_EQ(run.received(interp::AM_EDIT), 1);
    EXPECT_EQ(task::ControlStackPtr, 0);               // the edit frame
    EXPECT_EQ(interp::AreMandatorySectionsFull(), 1);  // the desktop may save whenever it asks

    run.resume(interp::RESUME_RUN_ROUTINE, pm::MPFROMSHORT(12));  // the routine returns into the edit
    // x went from 0 to 1, so the routine ran once. Its End returned to the waiting edit, which
    // asked the desktop again, hence two edit requests and the edit frame still at index 0.
    EXPECT_EQ(TaskBuilder::getNum(x), 1);
    EXPECT_EQ(run.received(interp::AM_EDIT), 2);
    EXPECT_EQ(task::ControlStackPtr, 0);

    run.resume(interp::RESUME_EDIT_END, pm::MPFROMSHORT(2));
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(task::Metagim[8], 1);
    EXPECT_EQ(run.received(interp::AM_REMOVE_WIN), 1);
    // -1 is the empty stack: ending the edit removed its frame before commands 10 and 11 finished
    // the run.
    EXPECT_EQ(task::ControlStackPtr, -1);
}

TEST(ScreenCommands, DisplayAndMessageBeforeTheScreenAreRefusedInsteadOfWaitingForever) {
    TaskBuilder b;
    b.cmd(command(Opcode::OP_DISPLAY, 1));
    b.cmd(command(Opcode::OP_MESSAGE, 1, 2, 3));
    b.cmd(command(Opcode::OP_END));
    InterpRun run(b);
    // True here means both commands were passed over and the End was reached with no wait for the
    // desktop.
    EXPECT_TRUE(run.start());
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[0], "PROGRAMING ERROR|'Display' Is Forbiden Before New-Scr Decleration, It Ignored.");
}

TEST(ScreenCommands, EditEndWithoutAnEditFrameEndsTheRunWithAMessage) {
    TaskBuilder b;
    threeSubscreens(b);
    b.cmd(command(Opcode::OP_NEW_SCR));
    b.cmd(command(Opcode::OP_EDIT, 1));
    b.cmd(command(Opcode::OP_END));
    InterpRun run(b);
    EXPECT_FALSE(run.start());
    // The waiting edit's frame is the only one, so this empties the stack and the edit's end finds
    // nothing to return to.
    task::popControlFrame();  // something unbalanced the stack
    run.resume(interp::RESUME_EDIT_END, pm::MPFROMSHORT(1));
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(pm::recordedBeeps(), (std::vector<pm::Beep>{{250, 250}, {350, 350}, {450, 450}, {550, 550}}));
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].find("no edit frame"), std::string::npos);
}

// A dialog over three Accepts (subscreens 0, 1, 2); window 2 is never put on the screen.
struct DialogCase {
    const char* what;
    double selector;    // field value; NaN: operand absent
    pm::MPARAM accept;  // what the desktop is asked
    // The subscreen whose Accept the script ends. Accept n sets flag 10 + n, so 1 means flag 11
    // becomes 1 and flag 10 stays 0.
    short answeredSubscreen;
};

TEST(Dialog, OpensEveryQualifyingAcceptAndResumesAfterTheOneLeft) {
    const DialogCase cases[] = {
        {"no selector", NAN, pm::MPFROM2SHORT(static_cast<pm::USHORT>(-10), 0), 0},
        {"negative selector", -1, pm::MPFROM2SHORT(static_cast<pm::USHORT>(-10), 0), 0},
        {"selector above the count", 4, pm::MPFROM2SHORT(static_cast<pm::USHORT>(-10), 0), 1},
        {"selector 2 of 3", 2, pm::MPFROM2SHORT(1, 1), 1},
        {"selector 0 with nothing remembered", 0, pm::MPFROM2SHORT(static_cast<pm::USHORT>(-10), 0), 0},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        TaskBuilder b;
        threeSubscreens(b);
        // The field is created even when the selector is absent. The Dialog command then gets -1
        // as its operand and the field goes unused. isnan is needed because NaN compares unequal
        // even to itself.
        const short sel = b.num('I', std::isnan(c.selector) ? 0 : c.selector);
        b.cmd(command(Opcode::OP_NEW_SCR));                                    // 0
        b.cmd(command(Opcode::OP_PUT_WIN, 0));                                 // 1
        b.cmd(command(Opcode::OP_PUT_WIN, 1));                                 // 2
        b.cmd(command(Opcode::OP_DIALOG, std::isnan(c.selector) ? -1 : sel));  // 3
        b.cmd(command(Opcode::OP_ACCEPT, 0, -1, -1, 10, '+', 9));              // 4
        b.cmd(command(Opcode::OP_ACCEPT, 1, -1, -1, 11, '+', 9));              // 5
        b.cmd(when(command(Opcode::OP_ACCEPT, 1), 30, '+'));                   // 6 does not qualify
        b.cmd(command(Opcode::OP_ACCEPT, 2, -1, -1, 12, '+', 9));              // 7 its window is missing
        b.cmd(command(Opcode::OP_END_DIALOG));                                 // 8
        b.cmd(command(Opcode::OP_END));                                        // 9
        InterpRun run(b);
        run.script.acceptEnds = {{c.answeredSubscreen, 1}};
        EXPECT_TRUE(run.start());
        const interp_test::DesktopRequest* accept = nullptr;
        for (const auto& r : run.requests)
            if (r.msg == interp::AM_ACCEPT && !accept) accept = &r;
        ASSERT_NE(accept, nullptr);
        EXPECT_EQ(accept->mp1, c.accept);
        EXPECT_EQ(task::Metagim[10], c.answeredSubscreen == 0 ? 1 : 0);
        EXPECT_EQ(task::Metagim[11], c.answeredSubscreen == 1 ? 1 : 0);
        EXPECT_EQ(run.executed.back(), 9);
        // The single box comes from command 7. Command 6 fails its condition, so it is skipped
        // without a message.
        EXPECT_EQ(run.boxes,
                  (std::vector<std::string>{
                      "PROGRAMING ERROR|'Accept' Is Forbiden Before Put-Lin/Edit Decleration, It Ignored."}));
        // The list and the flag are globals, so a dialog left open would carry over into the next
        // case.
        EXPECT_EQ(interp::pDlgSubscrnList, nullptr);
        EXPECT_EQ(task::bIsDialogOpened, 0);
    }
}

TEST(Dialog, WithoutAQualifyingAcceptGoesOnAfterTheScanStopped) {
    TaskBuilder b;
    threeSubscreens(b);
    const short x = b.num('I', 0);
    const short one = b.num('I', 1);
    b.cmd(command(Opcode::OP_NEW_SCR));                     // 0
    b.cmd(command(Opcode::OP_DIALOG));                      // 1
    b.cmd(when(command(Opcode::OP_ACCEPT, 0), 30, '+'));    // 2
    b.cmd(command(Opcode::OP_ADD, x, one, x));              // 3 inside the range: not run
    b.cmd(command(Opcode::OP_END_DIALOG, -1, -1, -1, -1));  // 4
    b.cmd(command(Opcode::OP_END));                         // 5
    InterpRun run(b);
    EXPECT_TRUE(run.start());
    // After the Dialog at 1, the run continues at 5. The Add at 3 has no condition, yet it is
    // skipped with the rest of the range, so x stays 0.
    EXPECT_EQ(run.executed, (std::vector<short>{0, 1, 5}));
    EXPECT_EQ(TaskBuilder::getNum(x), 0);
    EXPECT_EQ(run.received(interp::AM_ACCEPT), 0);
}

}  // namespace
