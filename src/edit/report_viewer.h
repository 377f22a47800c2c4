// The report viewer: a scrolling window over a report printed to the screen — the index file of
// 6-byte records and the text file of display lines beside it. Its File menu saves the report as
// PDF and prints it on a CUPS queue; Exit offers the same printing, then ends the task. The report's
// two files are removed when the viewer closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"
#include "print/report_pdf.h"

namespace edit {

inline constexpr const char* kViewerClass = "EdtFil";
inline constexpr const char* kViewerTitle = "REPORT VIEWER";
inline constexpr pm::USHORT kViewerExit = 55;
inline constexpr pm::USHORT kViewerSavePdf = 56;
inline constexpr pm::USHORT kViewerPrint = 57;

// The display services of the screens, which sit above this layer (the wiring fills them).
struct ReportViewerServices {
    std::function<void(pm::HPS hps, pm::RECTL* rect, float x, float y, float cx, float cy)> Char2DispLocation;
    std::function<short(pm::HPS hps, const pm::RECTL* rect, const char* text, char subtype, long background,
                        long foreground)>
        StickText;
};
ReportViewerServices& reportViewerServices();

// Opens the viewer on `indexFile` as a direct file of `recordLength` (0 closes the open viewer) at
// (x, y) with size (cx, cy) in `parent`; false when it did not open. `pageLength` is the lines of a
// report page (for PDF and printing).
bool EdtFixLenFil(pm::HWND parent, const std::string& indexFile, pm::USHORT recordLength,
                  const pm::RECTL& rect, int pageLength = 0);
pm::MRESULT EditFileProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
// Draws one display line (`length` bytes, followed by two blanks) whose top line is at `point`.
void PrnDisplay(pm::HPS hps, pm::POINTL point, pm::LONG clientWidth, pm::LONG lineHeight,
                const std::uint8_t* line, std::size_t length);

// The open viewer's state, for scripts and tests: its frame, lines and scroll position.
pm::HWND reportViewerFrame();
int reportViewerLines();
int reportViewerScrollPos();

// A screen report's display lines as printable pages: each item's text at its column, titles bold.
print::ReportPages screenReportPages(const std::vector<std::vector<std::uint8_t>>& lines, int pageLength);

// Makes the print engine open this viewer for screen reports.
void registerReportViewer();

}  // namespace edit
