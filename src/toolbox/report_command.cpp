/*
 * Turns the words of a command line into a page layout and file names, then has the report written
 * as PDF and tells how many pages it has. The words are checked first, and a bad one ends with
 * code 2 before a file is read. A detail file, if given, is loaded ahead of the report, because
 * its escape sequences must be in the layout when the PDF is written.
 */
#include "toolbox/report_command.h"

#include <ostream>

#include "print/printer_detail_file.h"
#include "print/report_pdf.h"
#include "toolbox/file_io.h"

namespace toolbox {

namespace {

constexpr char kUsage[] =
    "usage: zephon report FILE.PRN --pdf OUT.pdf [--detail DETAIL] [--lines N]\n"
    "Writes a printer report the runtime kept (T<nn><pid>.PRN) as PDF: monospaced, N lines to a page\n"
    "(default 66; a form feed also starts a page). With the printer's detail file its escape\n"
    "sequences are taken out of the text and its bold, underline and condensed ones are shown as\n"
    "such; without it the common ESC/P sequences are. Lines with Hebrew letters run right to left.\n";

}  // namespace

int runReportCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    std::string input, pdf, detail, lines;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--help" || w == "-h") {
            out << kUsage;
            return 0;
        }
        std::string* value = w == "--pdf"      ? &pdf
                             : w == "--detail" ? &detail
                             : w == "--lines"  ? &lines
                                               : nullptr;
        // An option that stands last has no value to take and falls through to the error branch,
        // where the set pointer picks the message "needs a value".
        if (value && i + 1 < words.size()) {
            *value = words[++i];
        } else if (!value && w[0] != '-' && input.empty()) {
            // An empty word also arrives here, since w[0] is then the terminating null; input
            // stays empty and the check after the loop still sees that.
            input = w;
        } else {
            err << "zephon report: " << (value ? w + " needs a value" : "unexpected argument '" + w + "'")
                << "\n"
                << kUsage;
            return 2;
        }
    }
    if (input.empty() || pdf.empty()) {
        err << kUsage;
        return 2;
    }
    print::PdfLayout layout;
    if (!lines.empty()) {
        try {
            layout.pageLength = std::stoi(lines);
        } catch (const std::exception&) {
            // Zero lies outside the accepted range, so text that is no number and a number too big
            // for an int both end in the message below.
            layout.pageLength = 0;
        }
        if (layout.pageLength < 1 || layout.pageLength > 1000) {
            err << "zephon report: --lines takes a number of lines from 1 to 1000\n";
            return 2;
        }
    }
    try {
        if (!detail.empty()) {
            std::string error;
            const auto sequences = print::loadEscapeSequences(readBinaryFile(detail), error);
            if (!sequences) {
                err << "zephon report: " << detail << ": " << error << "\n";
                return 1;
            }
            layout.escapes = *sequences;
        }
        const std::vector<std::uint8_t> text = readBinaryFile(input);
        std::string error;
        if (!print::writeReportPdf(text, layout, pdf, error)) {
            err << "zephon report: " << pdf << ": " << error << "\n";
            return 1;
        }
        // The PDF is already written at this point; the text is laid out here only to count the
        // pages for the message.
        const print::ReportPages pages = print::layOutReport(text, layout);
        out << pdf << ": " << pages.pages.size() << (pages.pages.size() == 1 ? " page" : " pages") << "\n";
        return 0;
    } catch (const ToolError& e) {
        // Only a ToolError becomes exit code 1 here; any other exception passes on to the caller.
        err << "zephon report: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace toolbox
