// A printer report as PDF: the text file the print engine writes for a printer, laid out in a
// monospaced font, one report page per PDF page (the printer's page length, or a form feed), with
// the bold, underline and condensed escapes shown as such. Hebrew stands in the file as a printer
// prints it -- the conversions have already put right-to-left text in display order -- so every
// line is drawn cell by cell from the left margin and Hebrew reads right to left as on paper.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "print/printer_detail_file.h"

namespace print {

struct PdfLayout {
    int pageLength = 66;  // report lines per page; 0 or less: 66
    // The printer's escape sequences (the detail file's); those found in the text are not printed.
    // Their meaning is read from the sequence itself (ESC E / ESC G bold, ESC - 1 underline,
    // SI condensed, and their opposites). Without them the common ESC/P sequences are recognised.
    std::array<std::vector<std::uint8_t>, kEscapeSequences> escapes{};
};

// One printable cell of a report line.
struct ReportCell {
    unsigned char byte = ' ';
    bool bold = false;
    bool underline = false;
    bool condensed = false;
};
using ReportLine = std::vector<ReportCell>;
struct ReportPages {
    std::vector<std::vector<ReportLine>> pages;
};

// Splits the text into pages of lines of cells; escapes give the cells their attributes.
ReportPages layOutReport(std::span<const std::uint8_t> text, const PdfLayout& layout);

// Writes pages as PDF, `pageLength` lines to a page height; false with a message when the file
// cannot be written.
bool writeReportPagesPdf(const ReportPages& report, int pageLength, const std::string& path,
                         std::string& error);

// Lays the text out and writes it as PDF.
bool writeReportPdf(std::span<const std::uint8_t> text, const PdfLayout& layout, const std::string& path,
                    std::string& error);

}  // namespace print
