// The printer report as PDF: the escapes read from the text, Hebrew lines laid out right to left,
// pages cut by the page length and by form feeds, and a file cairo writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "print/report_pdf.h"

namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string attributes(const print::ReportLine& line) {
    std::string out;
    for (const auto& c : line) out += c.bold ? 'B' : c.underline ? 'U' : c.condensed ? 'C' : '.';
    return out;
}

TEST(ReportPdfTest, EscapesOfTheDetailFileAndOfEscPBecomeAttributesAndPrintNothing) {
    print::PdfLayout layout;
    layout.pageLength = 3;
    layout.escapes[6] = {0x1B, 'F'};
    layout.escapes[7] = {0x1B, 'E'};
    layout.escapes[10] = {0x1B, '-', 0};
    layout.escapes[11] = {0x1B, '-', 1};
    const std::string text = std::string(
                                 "a\x1b"
                                 "Eb\x1b"
                                 "Fc\x1b-\x01"
                                 "d\x1b-") +
                             '\0' +
                             "e\x0f"
                             "f\x12g\n" +
                             "line 2\nline 3\nline 4\fpage 3\n";
    const print::ReportPages pages = print::layOutReport(bytes(text), layout);
    ASSERT_EQ(pages.pages.size(), 3u);
    ASSERT_EQ(pages.pages[0].size(), 3u);
    EXPECT_EQ(attributes(pages.pages[0][0]), ".B.U.C.");
    EXPECT_EQ(pages.pages[1].size(), 1u);
    EXPECT_EQ(pages.pages[2].size(), 1u);
    std::string first;
    for (const auto& c : pages.pages[0][0]) first += static_cast<char>(c.byte);
    EXPECT_EQ(first, "abcdefg");
}

TEST(ReportPdfTest, HebrewLinesRunRightToLeftWithNumbersKeptInTheirOrder) {
    struct Case {
        std::string line;
        bool rtl;
        std::string visual;  // the cells from the left margin
    } cases[] = {
        {"abc 12", false, "abc 12"},
        {"\x80\x81 \x82", true, "\x82 \x81\x80"},
        {"\x80 1234.50 \x81", true, "\x81 1234.50 \x80"},
        {"\x80\x81 12/03", true, "12/03 \x81\x80"},
    };
    for (const Case& c : cases) {
        print::ReportLine line;
        for (char ch : c.line) line.push_back({static_cast<unsigned char>(ch)});
        EXPECT_EQ(print::isRightToLeft(line), c.rtl) << c.line;
        if (!c.rtl) continue;
        std::string visual;
        for (std::size_t i : print::visualOrder(line)) visual += static_cast<char>(line[i].byte);
        EXPECT_EQ(visual, c.visual) << c.line;
    }
}

TEST(ReportPdfTest, APdfIsWrittenAndAnUnwritablePlaceIsReported) {
    const auto path = std::filesystem::temp_directory_path() / "zephon-report-pdf-test.pdf";
    std::string error;
    ASSERT_TRUE(print::writeReportPdf(bytes("hello\n"), {}, path.string(), error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
    EXPECT_FALSE(print::writeReportPdf(bytes("hello\n"), {}, "/nonexistent-dir/x.pdf", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
