// The report viewer over report files written here: its scroll range, paging, the title band and
// the removal of the files when it closes.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "edit/report_viewer.h"
#include "interp/interp_services.h"
#include "pm/controls/frame.h"
#include "pm/core/window.h"
#include "pm/gpi/display_frame.h"
#include "print/print_engine.h"
#include "screens/display_services.h"
#include "support/pm_session.h"
#include "unit/pm/os/os_test_support.h"

namespace {

namespace fs = std::filesystem;

// Writes a report as its two files, an index and a text file, and opens the viewer on it in a real
// window session. Tests then drive it with keys and clicks and read its state back.
class ReportViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        edit::ReportViewerServices& s = edit::reportViewerServices();
        // The viewer reaches these two functions through its service table, so they have to be set
        // before a report is opened.
        s.Char2DispLocation = screens::Char2DispLocation;
        s.StickText = screens::StickText;
    }
    // An empty name closes the viewer. This happens here because the session, a member of the
    // fixture, is still alive during TearDown.
    void TearDown() override { edit::EdtFixLenFil(pm::HWND_DESKTOP, "", 0, {}); }

    // A report of `lines` display lines, the first of them a title line.
    void writeReport(int lines) {
        // The index has 6 bytes per entry: a head entry, one per line and an end entry. Three
        // lines take (3 + 2) * 6 = 30 bytes.
        std::vector<std::uint8_t> index((static_cast<std::size_t>(lines) + 2) * 6), text;
        for (int i = 0; i < lines; ++i) {
            print::_ScreenEsc item;
            item.bTitle = i == 0;
            item.usLength = 8;
            item.fx = 1;
            item.fHight = 1;
            item.fDimension = 8;
            item.sFGAttrib = 1;
            std::uint8_t d[print::_ScreenEsc::kSize];
            print::encodeScreenEsc(item, d);
            const auto at = static_cast<std::uint32_t>(text.size());
            text.insert(text.end(), d, d + sizeof d);
            // The value is 8 characters, such as LINE1001 for the first line, and has to match the
            // usLength of 8 and the 8 added to the entry length below.
            std::string value = "LINE" + std::to_string(1000 + i + 1).substr(0, 4);
            text.insert(text.end(), value.begin(), value.end());
            print::encodePrnAtr({static_cast<std::int16_t>(print::_ScreenEsc::kSize + 8), at},
                                &index[6 * (i + 1)]);
        }
        // The end entry has length -1 and the total text size as its offset. The head entry is
        // filled last but stands first, and holds the line count plus one, so 4 for three lines.
        print::encodePrnAtr({-1, static_cast<std::uint32_t>(text.size())}, &index[6 * (lines + 1)]);
        print::encodePrnAtr({static_cast<std::int16_t>(lines + 1), 0}, index.data());
        // Both files share the base name, since the viewer is given the .ATR name alone and has to
        // find the .PRN file from it.
        write(drive.root() / "T0100001.ATR", index);
        write(drive.root() / "T0100001.PRN", text);
    }
    static void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    bool open() { return edit::EdtFixLenFil(pm::HWND_DESKTOP, "T0100001.ATR", 6, {10, 10, 500, 200}, 66); }
    static pm::HWND scrollBar() { return pm::WinWindowFromID(edit::reportViewerFrame(), pm::FID_VERTSCROLL); }

    // Declared before the session and so destroyed after it: the files outlive the windows that
    // show them.
    pm::testing::ScratchDrive drive;
    pm::testing::Session session;
};

TEST_F(ReportViewerTest, AShortReportDisablesTheScrollBarAndPagingStopsAtTheLastPage) {
    writeReport(3);
    ASSERT_TRUE(open());
    session.runUntilIdle();
    EXPECT_EQ(edit::reportViewerLines(), 3);
    EXPECT_FALSE(pm::WinIsWindowEnabled(scrollBar()));
    EXPECT_EQ(session.run("key PageDown"), "");
    EXPECT_EQ(edit::reportViewerScrollPos(), 0);

    // The old viewer must be closed before the new report is written. Closing deletes the report
    // files, and doing it afterwards would remove the new ones, which have the same names.
    edit::EdtFixLenFil(pm::HWND_DESKTOP, "", 0, {});
    writeReport(40);
    ASSERT_TRUE(open());
    session.runUntilIdle();
    EXPECT_TRUE(pm::WinIsWindowEnabled(scrollBar()));
    EXPECT_EQ(session.run("key PageDown"), "");
    // Starting from 0, the position after one PageDown is the number of lines in a page.
    const int page = edit::reportViewerScrollPos();
    EXPECT_GT(page, 1);
    // Five more pages overshoot the end on purpose. With a page of 8 lines they would lead to 48,
    // but the position has to stop at 40 - 8 = 32.
    EXPECT_EQ(session.run({"key PageDown", "key PageDown", "key PageDown", "key PageDown", "key PageDown"}),
              "");
    const int last = edit::reportViewerScrollPos();
    EXPECT_LT(last, 40) << "no further than the last page";
    EXPECT_EQ(last, 40 - page) << "the last page is a whole window of lines";
    EXPECT_EQ(session.run({"key Up", "key Up"}), "");
    EXPECT_EQ(edit::reportViewerScrollPos(), last - 2);

    // The mouse on the scroll bar: its arrows move one line.
    pm::RECTL bar;
    pm::WinQueryWindowRect(scrollBar(), &bar);
    // The points lie 3 pixels inside the upper and lower ends of the bar, where its arrows are.
    // The y axis points up, so yTop is the upper end. They are then mapped to desktop coordinates,
    // which the click command takes.
    pm::POINTL top{(bar.xLeft + bar.xRight) / 2, bar.yTop - 3},
        low{(bar.xLeft + bar.xRight) / 2, bar.yBottom + 3};
    pm::WinMapWindowPoints(scrollBar(), pm::HWND_DESKTOP, &top, 1);
    pm::WinMapWindowPoints(scrollBar(), pm::HWND_DESKTOP, &low, 1);
    EXPECT_EQ(session.run("click " + std::to_string(top.x) + " " + std::to_string(top.y)), "");
    EXPECT_EQ(edit::reportViewerScrollPos(), last - 3);
    EXPECT_EQ(session.run("click " + std::to_string(low.x) + " " + std::to_string(low.y)), "");
    EXPECT_EQ(edit::reportViewerScrollPos(), last - 2);
}

TEST_F(ReportViewerTest, ATitleLineIsPaintedOnADarkGreyBand) {
    writeReport(5);
    ASSERT_TRUE(open());
    session.runUntilIdle();
    const std::string shot = (drive.root() / "shot.png").string();
    ASSERT_TRUE(pm::writeScreenshot(shot));
    cairo_surface_t* s = cairo_image_surface_create_from_png(shot.c_str());
    // cairo returns a surface even when the file cannot be read, so the status has to be checked
    // and not the pointer.
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    pm::RECTL r;
    pm::WinQueryWindowRect(pm::WinWindowFromID(edit::reportViewerFrame(), pm::FID_CLIENT), &r);
    pm::POINTL topLeft{r.xLeft, r.yTop};
    pm::WinMapWindowPoints(pm::WinWindowFromID(edit::reportViewerFrame(), pm::FID_CLIENT), pm::HWND_DESKTOP,
                           &topLeft, 1);
    const int height = cairo_image_surface_get_height(s);
    // Window coordinates count y from the bottom and cairo rows from the top, hence height - 1 -
    // yUp: with a height of 600, y 0 is row 599. The mask drops the top byte of the pixel, which
    // carries no colour.
    auto pixel = [&](int x, int yUp) {
        const unsigned char* row =
            cairo_image_surface_get_data(s) +
            static_cast<std::ptrdiff_t>(height - 1 - yUp) * cairo_image_surface_get_stride(s);
        std::uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v & 0xFFFFFFu;
    };
    // Far right of the first line (the title) and of the second.
    EXPECT_EQ(pixel(topLeft.x + 300, topLeft.y - 4), 0x808080u);
    // Thirty pixels further down the point has left the title line, so the grey must have ended.
    EXPECT_NE(pixel(topLeft.x + 300, topLeft.y - 4 - 30), 0x808080u);
    cairo_surface_destroy(s);
}

TEST_F(ReportViewerTest, ClosingRemovesTheReportFilesAndAMissingIndexIsReported) {
    writeReport(2);
    ASSERT_TRUE(open());
    edit::EdtFixLenFil(pm::HWND_DESKTOP, "", 0, {});
    session.runUntilIdle();
    EXPECT_FALSE(fs::exists(drive.root() / "T0100001.ATR"));
    EXPECT_FALSE(fs::exists(drive.root() / "T0100001.PRN"));
    std::string box;
    // The stub captures the local box by reference, so it has to be taken out again before the
    // test returns.
    interp::runServices().messageBox = [&](pm::HWND, const std::string& text, const std::string& title,
                                           pm::ULONG) {
        box = title + ": " + text;
        return pm::ULONG{1};
    };
    // The close above deleted the index, which makes this open fail. The caller gets false and the
    // user gets the message.
    EXPECT_FALSE(open());
    EXPECT_EQ(box, "ERROR: Could not open edit file");
    interp::resetRunServices();
}

}  // namespace
