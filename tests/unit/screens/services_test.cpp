// Titles, the value box, the text window and help.
#include "screen_fixture.h"

#include "pm/backend/headless_display.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/screen.h"
#include "pm/gpi/window_paint.h"
#include "screens/display_services.h"
#include "screens/help.h"
#include "screens/text_window.h"

namespace {

class Services : public screens_test::ScreenTest {};

TEST_F(Services, HebrewTitlesAreReversedBeforeTheyAreTrimmed) {
    const short f = field('X', 4, 4, ' ', "ABC");
    place(0, f, 1, 1, 10, 1, 19, 1, 9, 4);
    install();
    EXPECT_EQ(screens::fieldTitleText(0), "ABC");
    task::Zepenviron.Language = task::kLanguageHebrew;
    EXPECT_EQ(screens::fieldTitleText(0), "CBA");
}

// Columns of the screen row `y` between x0 and x1 that hold a glyph pixel (the fixed font draws
// each glyph as an outlined box in the foreground colour).
std::vector<int> inkColumns(int x0, int x1, int y, std::uint32_t ink) {
    std::vector<int> cols;
    for (int x = x0; x < x1; ++x)
        if (pm::screen().pixel(x, y) == ink) cols.push_back(x);
    return cols;
}

TEST_F(Services, TheValueBoxAlignsByTheSubtypeAndCutsAtTheOppositeEdge) {
    // A box 12 cells wide (96 px); the text area starts 4 px in and ends 4 px before the right edge.
    const pm::RECTL box{0, 0, 96, 20};
    const int baselineRow = 3 + 3 + 2;  // text area bottom + descent, a row inside the glyphs
    struct Case {
        const char* text;
        char subtype;
        int firstInk, lastInk;  // -1: no ink
    };
    const Case cases[] = {
        {"12.50   ", '2', 92 - 8 * 8, 92 - 3 * 8 - 1},  // right-aligned: the three blanks stay at the right
        {"AB", 'X', 4, 4 + 2 * 8 - 1},
        {"        ", 'X', -1, -1},
        {"ABCDEFGHIJKLMNOP", 'X', 4, 91},  // longer than the box: from the first character, cut at the right
        {"ABCDEFGHIJKLMNOP", 'I', 4, 91},  // right-aligned: the end of the text, cut at the left
    };
    for (const Case& c : cases) {
        pm::WindowPS ps(pm::HWND_DESKTOP);
        pm::WinFillRect(ps.hps(), &box, pm::CLR_WHITE);
        EXPECT_EQ(screens::StickText(ps.hps(), &box, c.text, c.subtype, 15, 1), 1);
        const std::vector<int> ink = inkColumns(1, 95, baselineRow, 0x0000FFu);
        if (c.firstInk < 0) {
            EXPECT_TRUE(ink.empty()) << c.text;
            continue;
        }
        ASSERT_FALSE(ink.empty()) << c.text;
        EXPECT_GE(ink.front(), c.firstInk) << c.text;
        EXPECT_LE(ink.back(), c.lastInk) << c.text;
    }
}

std::string textOf(pm::HWND h) {
    char buf[300] = {};
    pm::WinQueryWindowText(h, sizeof buf, buf);
    return buf;
}

TEST_F(Services, TheTextWindowIsNewEachTimeItIsSwitchedOnAndForgetsTextShownWhileOff) {
    const short w = window(1, 1, 20, 5);
    install();
    declareAndShow(w);
    EXPECT_EQ(screens::CheckTextWindow(), 1);
    const pm::HWND first = screens::textWindowHandle();
    ASSERT_TRUE(first);
    screens::ShowTextWin("hello", 5, 0);
    EXPECT_EQ(textOf(first), "hello");
    EXPECT_EQ(screens::CheckTextWindow(), 0);
    EXPECT_FALSE(pm::WinIsWindow(session_.hab(), first));
    screens::ShowTextWin("lost", 4, 0);
    EXPECT_EQ(screens::CheckTextWindow(), 1);
    const pm::HWND second = screens::textWindowHandle();
    EXPECT_NE(second, first);
    EXPECT_EQ(textOf(second), "");
    screens::CheckTextWindow();
}

TEST_F(Services, HelpWithoutALibrarySaysSoAtTheStartAndThenStaysQuiet) {
    screens::screenHooks().helpLibrary = "/nonexistent/rzepe.hlp";
    EXPECT_EQ(session_.queue("expect-box \"Help Not Available\""), "");
    EXPECT_EQ(session_.queue("answer OK"), "");
    screens::ZepKltInitHelp(session_.hab(), pm::NULLHANDLE, 0);
    EXPECT_EQ(traceCount("msgbox open \"Help Creation Error\" \"Help Not Available\""), 1);
    EXPECT_EQ(screens::ZepKltDisplayHelp(screens::HM_DISPLAY_HELP, 394), 0);  // no instance: nothing
    session_.display().clearTones();
    EXPECT_EQ(session_.queue("expect-box \"Help Error Occurred\""), "");
    EXPECT_EQ(session_.queue("answer OK"), "");
    EXPECT_EQ(screens::ZepKltDisplayHelp(screens::HM_ERROR, 0x2001), 0);
    EXPECT_EQ(traceCount("msgbox open \"Help Error\" \"Help Error Occurred\""), 1);
    ASSERT_FALSE(session_.display().tones().empty());
    EXPECT_EQ(session_.display().tones().front(), (pm::HeadlessDisplay::Tone{200, 200}));
    EXPECT_EQ(screens::ZepKltDisplayHelp(1234, 0), 0);  // not a help message: nothing
    EXPECT_EQ(session_.endCode(), 0) << session_.endMessage();
    screens::resetScreenHooks();
}

TEST_F(Services, APanelThatCannotBeReadIsAHelpErrorAndOutOfMemoryEndsTheHelp) {
    const std::string library = ::testing::TempDir() + "rzepe.hlp";
    std::FILE* f = std::fopen(library.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    screens::screenHooks().helpLibrary = library;
    screens::ZepKltInitHelp(session_.hab(), pm::NULLHANDLE, 0);  // no box: the library opens
    EXPECT_EQ(session_.queue("expect-box \"Help Error Occurred\""), "");
    EXPECT_EQ(session_.queue("answer OK"), "");
    EXPECT_NE(screens::ZepKltDisplayHelp(screens::HM_DISPLAY_HELP, 394), 0);
    EXPECT_EQ(session_.queue("expect-box \"Help Terminated Due to Error\""), "");
    EXPECT_EQ(session_.queue("answer OK"), "");
    EXPECT_EQ(screens::ZepKltDisplayHelp(screens::HM_ERROR, screens::HMERR_NO_MEMORY), 0);
    EXPECT_EQ(screens::ZepKltDisplayHelp(screens::HM_DISPLAY_HELP, 394), 0);  // the instance is gone
    EXPECT_EQ(traceCount("msgbox open"), 2);
    EXPECT_EQ(session_.endCode(), 0) << session_.endMessage();
    std::remove(library.c_str());
    screens::resetScreenHooks();
}

TEST_F(Services, ARecordNamingNoFieldShowsAnEmptyBoxAndTheScreenStillWorks) {
    const short w = window(1, 1, 30, 6);
    const short f = field('X', 4, 4, ' ', "REAL");
    place(w, 50, 1, 3, 6, 1, 19, 1);  // field 50 does not exist
    place(w, f, 1, 1, 6, 1, 19, 1);
    install();
    declareAndShow(w);
    EXPECT_EQ(traceCount("names no field"), 1);
    accept(1);
    EXPECT_EQ(run("key Tab"), "");
    EXPECT_TRUE(hasFocus(f));
}

}  // namespace
