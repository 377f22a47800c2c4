/*
 * Turns a printer's byte stream into pages of attributed cells and draws those pages as an A4 PDF
 * with cairo. layOutReport walks the text once, folding escape sequences and control bytes into a
 * running set of attributes and stamping a copy of them on each printable cell; line feeds, form
 * feeds and the page length cut the cells into lines and pages. writeReportPagesPdf then picks one
 * font size for the whole report and draws the lines in runs of equal attributes. writeReportPdf
 * chains the two, and no state outlives a call.
 */
#include "print/report_pdf.h"

#include <algorithm>
#include <cstring>

#include <cairo-pdf.h>
#include <cairo.h>

#include "pm/gpi/cp862.h"

namespace print {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr double kPageWidth = 595.0;  // A4 in points
constexpr double kPageHeight = 842.0;
constexpr double kMargin = 36.0;
constexpr double kCondensedScale = 0.6;
constexpr char kFontFamily[] = "DejaVu Sans Mono";

struct Attributes {
    bool bold = false;
    bool underline = false;
    bool condensed = false;
};

// What a sequence means, read from its bytes.
void applySequence(std::span<const std::uint8_t> s, Attributes& a) {
    // A sequence may set several attributes, and a later byte overrides an earlier one. A
    // parameter is tested only when it lies inside the span, so ESC - without its parameter leaves
    // the underline as it was.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::uint8_t c = s[i];
        if (c == 0x0F) a.condensed = true;
        if (c == 0x12) a.condensed = false;
        if (c != ESC || i + 1 >= s.size()) continue;
        const std::uint8_t n = s[i + 1];
        if (n == 'E' || n == 'G') a.bold = true;
        if (n == 'F' || n == 'H') a.bold = false;
        if (n == 0x0F) a.condensed = true;
        if (n == '-' && i + 2 < s.size()) a.underline = s[i + 2] == 1 || s[i + 2] == '1';
    }
}

// The length of the ESC/P sequence at `p` when no detail file names it: ESC and its command byte,
// plus one parameter byte for the commands that take one.
std::size_t escpLength(std::span<const std::uint8_t> rest) {
    // A lone ESC at the end of the text has length 1, and the min below caps a sequence whose
    // parameter is missing, so the caller never steps past the text.
    if (rest.size() < 2) return rest.size();
    switch (rest[1]) {
        case '-':
        case 'W':
        case 'w':
        case 'x':
        case 'l':
        case 'Q':
        case 'C':
        case 'J':
        case '3':
        case 'A':
        case 'M' + 0x80:
            return std::min<std::size_t>(3, rest.size());
        default:
            return 2;
    }
}

}  // namespace

ReportPages layOutReport(std::span<const std::uint8_t> text, const PdfLayout& layout) {
    const std::size_t perPage = static_cast<std::size_t>(layout.pageLength > 0 ? layout.pageLength : 66);
    // Longest sequences first, so that one sequence that begins another is not taken for it.
    std::vector<const std::vector<std::uint8_t>*> sequences;
    for (const auto& s : layout.escapes) {
        // Trailing blanks count as padding and are not matched. A sequence of blanks alone is
        // dropped: with length 0 it would match everywhere without moving i on.
        std::size_t n = s.size();
        while (n > 0 && s[n - 1] == ' ') --n;
        if (n > 0) sequences.push_back(&s);
    }
    std::stable_sort(sequences.begin(), sequences.end(),
                     [](const auto* a, const auto* b) { return a->size() > b->size(); });

    ReportPages out;
    std::vector<ReportLine> page;
    ReportLine line;
    Attributes a;
    auto endPage = [&] {
        out.pages.push_back(std::move(page));
        // A moved-from vector has no promised content, so it is cleared before the next page is
        // gathered in it.
        page.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::span<const std::uint8_t> rest = text.subspan(i);
        bool matched = false;
        for (const auto* s : sequences) {
            std::size_t n = s->size();
            while (n > 0 && (*s)[n - 1] == ' ') --n;
            if (n <= rest.size() && std::memcmp(rest.data(), s->data(), n) == 0) {
                applySequence(std::span<const std::uint8_t>(s->data(), n), a);
                i += n;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        const std::uint8_t c = rest[0];
        if (c == ESC) {
            const std::size_t n = escpLength(rest);
            applySequence(rest.first(n), a);
            i += n;
            continue;
        }
        ++i;
        if (c == '\n') {
            page.push_back(std::move(line));
            line.clear();
            // The page closes as soon as it is full: with 66 lines to a page, the 66th line feed
            // ends it.
            if (page.size() >= perPage) endPage();
            continue;
        }
        if (c == '\f') {
            // A line that a form feed cuts off without a line feed still belongs to the page being
            // closed.
            if (!line.empty()) page.push_back(std::move(line));
            line.clear();
            endPage();
            continue;
        }
        // The remaining control bytes take no cell. SI and DC2 switch condensed print; others,
        // such as a carriage return, are dropped.
        if (c < 0x20) {
            applySequence(rest.first(1), a);
            continue;
        }
        line.push_back({c, a.bold, a.underline, a.condensed});
    }
    if (!line.empty()) page.push_back(std::move(line));
    // Closes an unfinished last page. An empty text still gives one empty page, so the report has
    // at least one.
    if (!page.empty() || out.pages.empty()) endPage();
    return out;
}

bool writeReportPdf(std::span<const std::uint8_t> text, const PdfLayout& layout, const std::string& path,
                    std::string& error) {
    return writeReportPagesPdf(layOutReport(text, layout), layout.pageLength, path, error);
}

bool writeReportPagesPdf(const ReportPages& report, int pageLength, const std::string& path,
                         std::string& error) {
    const int perPage = pageLength > 0 ? pageLength : 66;
    std::size_t columns = 80;
    for (const auto& page : report.pages)
        for (const auto& line : page) columns = std::max(columns, line.size());

    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
    // cairo hands back a surface in an error state rather than null, and that surface must be
    // destroyed too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    const double lineHeight = (kPageHeight - 2 * kMargin) / perPage;
    // A monospaced glyph is 0.6 em wide: the size that fits both the lines and the columns.
    double size =
        std::min(lineHeight / 1.15, (kPageWidth - 2 * kMargin) / (static_cast<double>(columns) * 0.6));
    // With 66 lines and 80 columns the height allows 770 / 66 / 1.15 = 10.14 points and the width
    // 523 / 48 = 10.90, so 10.14 is used. The cap keeps a short page length from enlarging the
    // print.
    size = std::min(size, 11.0);
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t m;
    cairo_text_extents(cr, "M", &m);
    const double cell = m.x_advance > 0 ? m.x_advance : size * 0.6;

    // The start value matches no face, so the first run with visible text sets its font.
    int face = -1;  // bold × 2 + condensed of the font set last
    for (const auto& page : report.pages) {
        double y = kMargin + lineHeight * 0.8;
        for (const ReportLine& line : page) {
            // Runs of one face are drawn as one string: every glyph of the font is one cell wide.
            double x = kMargin;
            for (std::size_t k = 0; k < line.size();) {
                const ReportCell& first = line[k];
                std::size_t end = k;
                std::string run;
                while (end < line.size() && line[end].bold == first.bold &&
                       line[end].condensed == first.condensed && line[end].underline == first.underline)
                    run += static_cast<char>(line[end++].byte);
                const double w =
                    (first.condensed ? cell * kCondensedScale : cell) * static_cast<double>(end - k);
                // A blank run draws no text and leaves the font alone, but it still moves x and
                // can still be underlined.
                if (run.find_first_not_of(' ') != std::string::npos) {
                    if (const int want = (first.bold ? 2 : 0) + (first.condensed ? 1 : 0); want != face) {
                        face = want;
                        cairo_select_font_face(
                            cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                            first.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
                        cairo_matrix_t fm;
                        // Condensed glyphs are narrowed in x only and keep their height; the
                        // factor must be the one used for w, or text and cells drift apart.
                        cairo_matrix_init_scale(&fm, first.condensed ? size * kCondensedScale : size, size);
                        cairo_set_font_matrix(cr, &fm);
                    }
                    cairo_move_to(cr, x, y);
                    cairo_show_text(cr, pm::cp862ToUtf8(run).c_str());
                }
                if (first.underline) {
                    cairo_rectangle(cr, x, y + size * 0.15, w, std::max(0.5, size * 0.06));
                    cairo_fill(cr);
                }
                x += w;
                k = end;
            }
            y += lineHeight;
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    // Finishing completes the file, so a write error may show only now. The status must be read
    // before the surface is destroyed.
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace print
