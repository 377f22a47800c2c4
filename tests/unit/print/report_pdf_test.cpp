// The printer report as PDF: the escapes read from the text, pages cut by the page length and by
// form feeds, Hebrew kept in the display order it is printed in, and a file cairo writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "print/report_pdf.h"

namespace {

// The span borrows the string's storage, so the string must outlive it. A temporary such as
// bytes("hello\n") lasts until the end of the full expression, which covers the call it is passed
// to.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Gives one letter for each character of the line. Bold is tested before underline and underline
// before condensed, so a character with two attributes shows just the first of them.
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
    // The literals are split after \x1b because a hex escape takes in every hex digit that
    // follows: "\x1bEb" would be read as one number. The zero that ends underlining is added as a
    // char, since a literal turned into a string stops at its first zero.
    const std::string text = std::string(
                                 "a\x1b"
                                 "Eb\x1b"
                                 "Fc\x1b-\x01"
                                 "d\x1b-") +
                             '\0' +
                             "e\x0f"
                             "f\x12g\n" +
                             "\x82\x81\x80 12\nline 3\nline 4\fpage 3\n";
    const print::ReportPages pages = print::layOutReport(bytes(text), layout);
    ASSERT_EQ(pages.pages.size(), 3u);
    ASSERT_EQ(pages.pages[0].size(), 3u);
    EXPECT_EQ(attributes(pages.pages[0][0]), ".B.U.C.");
    EXPECT_EQ(pages.pages[1].size(), 1u);
    EXPECT_EQ(pages.pages[2].size(), 1u);
    std::string first;
    for (const auto& c : pages.pages[0][0]) first += static_cast<char>(c.byte);
    EXPECT_EQ(first, "abcdefg");
    std::string hebrew;
    for (const auto& c : pages.pages[0][1]) hebrew += static_cast<char>(c.byte);
    EXPECT_EQ(hebrew, "\x82\x81\x80 12") << "as the printer gets it, in display order";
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
