// The program's message-box codes: button sets, icons and default buttons to the platform's style,
// the platform's answers to the program's codes, and boxes answered through the script driver.
#include "screen_fixture.h"

#include "screens/message_box.h"

namespace {

TEST(ProgramBoxStyle, ProgramCodesGiveThePlatformStyle) {
    struct Case {
        short buttons, icon, def;
        pm::ULONG style;
    };
    // The columns are independent and are combined into one style. Codes 1 and 6 both give a plain
    // OK box, icon codes 0 and 9 add no icon, and default codes 0 and 1 add no flag because the
    // first button is the platform's default anyway.
    const Case cases[] = {
        {8, 3, 2, pm::MB_YESNO | pm::MB_ICONHAND | pm::MB_DEFBUTTON2},
        {6, 0, 0, pm::MB_OK},
        {1, 1, 3, pm::MB_OK | pm::MB_ICONQUESTION | pm::MB_DEFBUTTON3},
        {2, 2, 1, pm::MB_OKCANCEL | pm::MB_ICONEXCLAMATION},
        {3, 9, 0, pm::MB_CANCEL},
        {4, 0, 0, pm::MB_ENTER},
        {5, 0, 0, pm::MB_ENTERCANCEL},
        {7, 0, 0, pm::MB_ABORTRETRYIGNORE},
        {9, 0, 0, pm::MB_YESNOCANCEL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::zepBoxStyle(c.buttons, c.icon, c.def), c.style) << c.buttons;
}

TEST(ProgramAnswerCode, PlatformAnswersMapToTheProgramsCodes) {
    // The mapping cannot be reversed, since help and error share code 9.
    const std::pair<pm::ULONG, short> cases[] = {
        {pm::MBID_ENTER, 1}, {pm::MBID_OK, 2},     {pm::MBID_CANCEL, 3}, {pm::MBID_ABORT, 4},
        {pm::MBID_RETRY, 5}, {pm::MBID_IGNORE, 6}, {pm::MBID_YES, 7},    {pm::MBID_NO, 8},
        {pm::MBID_HELP, 9},  {pm::MBID_ERROR, 9},
    };
    for (auto [mbid, code] : cases) EXPECT_EQ(screens::zepAnswerCode(mbid), code) << mbid;
}

class MessageBoxes : public screens_test::ScreenTest {};

TEST_F(MessageBoxes, ZepMessageBoxShowsTheStringAndMapsTheAnswer) {
    // The hook stands in for the program's string table. Only 302 is passed to ZepMessageBox
    // below; any id other than these two yields an empty string.
    screens::screenHooks().getString = [](short id) {
        return id == 334   ? std::string("Quorell MESSAGE")
               : id == 302 ? std::string("Save the changes?")
                           : std::string();
    };
    for (auto [button, code] : {std::pair{"No", 8}, std::pair{"Yes", 7}}) {
        // ZepMessageBox does not return until its box is answered, so the expected text and the
        // answer must be queued before the call.
        EXPECT_EQ(session_.queue("expect-box \"Save the changes?\""), "");
        EXPECT_EQ(session_.queue(std::string("answer ") + button), "");
        EXPECT_EQ(screens::ZepMessageBox(8, 3, 2, 302), code) << button;
    }
    EXPECT_EQ(session_.queue("answer OK"), "");
    EXPECT_EQ(screens::ZepMessageBox(6, 0, 0, 302), 2);
    // The queue calls return before their steps have run, so the outcome of the script is read
    // here, after the last box.
    EXPECT_EQ(session_.endCode(), 0) << session_.endMessage();
    // The hooks are shared by the whole process; without the reset later tests would get these
    // strings.
    screens::resetScreenHooks();
}

TEST_F(MessageBoxes, TheHighBoxShowsAFieldAndKeepsTheRawAnswer) {
    const short f = field('X', 20, 20, ' ', "TEXT");
    install();
    setText(f, "Delete the record?");
    EXPECT_EQ(session_.queue("expect-box \"Delete the record?\""), "");
    EXPECT_EQ(session_.queue("answer Cancel"), "");
    pm::ULONG answer = 0;
    // The return value is only a status; the answer arrives through the pointer as the platform's
    // own id, not as code 3 from zepAnswerCode. The style numbers also differ from those of
    // zepBoxStyle, where 9 means Yes, No and Cancel, while here it is refused. No answer is queued
    // for that refused call, so a box appearing there would have nothing to close it.
    EXPECT_EQ(screens::ZepHighMsgBox(5, f, &answer), 0);
    EXPECT_EQ(answer, pm::MBID_CANCEL);
    EXPECT_EQ(screens::ZepHighMsgBox(9, f, &answer), -1);  // no such style: no box
    EXPECT_EQ(session_.endCode(), 0) << session_.endMessage();
}

TEST_F(MessageBoxes, TheMessageCommandSoundsItsAlarmsAndResumesWithTheAnswer) {
    const short w = window(1, 1, 40, 10);
    const short text = field('X', 12, 12, ' ', "MSG");
    const short style = field('I', 2, 2, '0', "STYLE");
    const short alarms = field('I', 2, 2, '0', "ALARMS");
    place(w, text, 2, 2, 13, 1, 19, 1);
    install();
    setText(text, "Really quit?");
    setNumber(style, 3);  // Yes, No, Cancel
    // Two alarms and then none: the second round shows that a zero count still brings up the box
    // and resumes with its answer.
    for (int count : {2, 0}) {
        setNumber(alarms, count);
        declareAndShow(w);
        screens_test::resumes().clear();
        // The trace keeps growing over both rounds, so the alarms are counted from this baseline.
        const int before = traceCount("alarm WA_WARNING");
        EXPECT_EQ(session_.queue("answer Yes"), "");
        // The message carries field numbers, not values: the text field in the low half of the
        // first parameter, the style field in its high half, and the alarms field in the second.
        // The contents must therefore be set before the post.
        pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_ZEP_MSG,
                       pm::MPFROM2SHORT(static_cast<pm::USHORT>(text), static_cast<pm::USHORT>(style)),
                       pm::MPFROMSHORT(static_cast<pm::USHORT>(alarms)));
        session_.runUntilIdle();
        EXPECT_EQ(traceCount("alarm WA_WARNING"), before + count);
        ASSERT_EQ(screens_test::resumes().size(), 1u);
        EXPECT_EQ(screens_test::resumes()[0].reason, interp::RESUME_MESSAGE_BOX);
        // The interpreter is resumed with the platform's id for Yes, not with the program's code
        // 7.
        EXPECT_EQ(screens_test::resumes()[0].lo, pm::MBID_YES);
    }
}

}  // namespace
