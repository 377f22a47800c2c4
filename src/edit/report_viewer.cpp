/*
 * Shows a report on the screen from a pair of files: an index of fixed-length records and a text
 * file they point into. EdtFixLenFil opens both, fills the one shared `viewer` and creates the
 * frame; EditFileProc then scrolls and paints from that state, reading the lines it paints from
 * the files again and drawing them with PrnDisplay. Saving and printing read the lines the same
 * way, cut them into pages with screenReportPages and write a PDF. Destroying the window closes
 * the files and resets `viewer`, so whatever needs the report must run before that.
 */
#include "edit/report_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/record_file.h"
#include "interp/app_messages.h"
#include "interp/desktop_link.h"
#include "interp/interp_services.h"
#include "pm/controls/button.h"
#include "pm/controls/controls.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/scroll_bar.h"
#include "pm/controls/static_text.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"
#include "pm/os/dos_path.h"
#include "print/cups_printing.h"
#include "print/print_engine.h"

namespace edit {

namespace {

constexpr pm::LONG kTitleBand = 8;  // dark grey
// Longest text an index record may announce; readLine treats a longer one as an empty line.
constexpr std::size_t kLineBuffer = print::kPrintBufferSize;
// Ties the list box in kQueueDialog to the messages queueDialogProc sends it.
constexpr pm::USHORT kQueueList = 100;

// One viewer at a time.
struct Viewer {
    // Zero means not open: onDestroy closes just the handles that are set.
    data::FileHandle index = 0;
    data::FileHandle text = 0;
    // Kept after opening because reportBaseName derives the PDF's name from it.
    std::string textName;
    // Display lines, not index records: the header record 0 is not counted.
    int sNumLines = 0;
    // Lines per page of the PDF; scrolling and painting ignore it.
    int pageLength = 0;
    pm::HWND frame = pm::NULLHANDLE, client = pm::NULLHANDLE, scroll = pm::NULLHANDLE;
    // Index of the line at the top of the window, kept between 0 and sVscrollMax.
    int sVscrollPos = 0, sVscrollMax = 0;
    pm::LONG cxClient = 0, cyClient = 0;
    pm::LONG cxChar = 8, cxCaps = 8, cyChar = 16, cyDesc = 4;
};
// Shared by the window procedure, the dialogs and the PDF output. A default-constructed value
// means that nothing is open.
Viewer viewer;

// Display line `i` (from 0); empty for a blank line or one that cannot be read.
std::vector<std::uint8_t> readLine(int i) {
    std::uint8_t record[print::_PrnAtrFile::kSize];
    if (i < 0 || i >= viewer.sNumLines) return {};
    if (data::ReadDirect(viewer.index, i + 1, record) != data::kFileOk) return {};
    const print::_PrnAtrFile r = print::decodePrnAtr(record);
    // Must come before the cast below: a negative length would become a huge size.
    if (r.sLen <= 0 || static_cast<std::size_t>(r.sLen) > kLineBuffer) return {};
    std::vector<std::uint8_t> line(static_cast<std::size_t>(r.sLen));
    // The text file is opened with record length 1, so the record number passed here is a byte
    // address and line.size() bytes are read from it.
    if (data::ReadDirect(viewer.text, static_cast<std::int32_t>(r.ulFileAddress), line, line.size()) !=
        data::kFileOk)
        return {};
    return line;
}

// Unreadable lines stay in the result as empty entries, so the lines after them keep their place
// on the page.
std::vector<std::vector<std::uint8_t>> allLines() {
    std::vector<std::vector<std::uint8_t>> lines;
    for (int i = 0; i < viewer.sNumLines; ++i) lines.push_back(readLine(i));
    return lines;
}

// Counts whole lines: a client 200 high with lines of 16 gives 12. The result is 0 when the window
// is lower than one line, so callers that need a step must raise it to 1.
int visibleLines() {
    return viewer.cyChar > 0 ? static_cast<int>(viewer.cyClient / viewer.cyChar) : 1;
}

void updateScrollBar() {
    // The handle is stored after WinCreateStdWindow returns, so a WM_SIZE that arrives during
    // creation finds none here.
    if (!viewer.scroll) return;
    pm::WinSendMsg(viewer.scroll, pm::SBM_SETSCROLLBAR,
                   pm::MPFROMSHORT(static_cast<pm::USHORT>(viewer.sVscrollPos)),
                   pm::MPFROM2SHORT(0, static_cast<pm::USHORT>(viewer.sVscrollMax)));
    // Thumb size is the visible part against the whole; the whole is kept at 1 or more for an
    // empty report.
    pm::WinSendMsg(viewer.scroll, pm::SBM_SETTHUMBSIZE,
                   pm::MPFROM2SHORT(static_cast<pm::USHORT>(visibleLines()),
                                    static_cast<pm::USHORT>(std::max(1, viewer.sNumLines))),
                   pm::MPVOID);
    pm::WinEnableWindow(viewer.scroll, viewer.sVscrollMax > 0);
}

void scrollTo(pm::HWND hwnd, int target) {
    target = std::clamp(target, 0, viewer.sVscrollMax);
    const int moved = target - viewer.sVscrollPos;
    if (moved == 0) return;
    // Must be set before WinUpdateWindow, because onPaint works out its lines from the new
    // position.
    viewer.sVscrollPos = target;
    pm::WinScrollWindow(hwnd, 0, moved * viewer.cyChar, nullptr, nullptr, nullptr, nullptr,
                        pm::SW_INVALIDATERGN);
    updateScrollBar();
    pm::WinUpdateWindow(hwnd);
}

void onVScroll(pm::HWND hwnd, pm::MPARAM mp2) {
    // At least 1, so that paging still moves in a window lower than one line.
    const int page = std::max(1, visibleLines());
    switch (pm::SHORT2FROMMP(mp2)) {
        case pm::SB_LINEUP:
            scrollTo(hwnd, viewer.sVscrollPos - 1);
            break;
        case pm::SB_LINEDOWN:
            scrollTo(hwnd, viewer.sVscrollPos + 1);
            break;
        case pm::SB_PAGEUP:
            scrollTo(hwnd, viewer.sVscrollPos - page);
            break;
        case pm::SB_PAGEDOWN:
            scrollTo(hwnd, viewer.sVscrollPos + page);
            break;
        case pm::SB_SLIDERTRACK:
        case pm::SB_SLIDERPOSITION:
            // The slider commands carry the new position in the low half of mp2; the line and page
            // commands leave it unused, which lets WM_CHAR pass 0 there.
            scrollTo(hwnd, static_cast<pm::SHORT>(pm::SHORT1FROMMP(mp2)));
            break;
        default:
            break;
    }
}

void onSize(pm::HWND hwnd) {
    pm::RECTL r;
    pm::WinQueryWindowRect(hwnd, &r);
    viewer.cxClient = r.xRight - r.xLeft;
    viewer.cyClient = r.yTop - r.yBottom;
    // 100 lines with 20 visible give 80, which puts the last line at the bottom; a report that
    // fits gives 0.
    viewer.sVscrollMax = std::max(0, viewer.sNumLines - visibleLines());
    // A taller window lowers the maximum, so a position near the end has to be pulled back with
    // it.
    viewer.sVscrollPos = std::min(viewer.sVscrollPos, viewer.sVscrollMax);
    updateScrollBar();
}

void onPaint(pm::HWND hwnd) {
    pm::PaintPS ps(hwnd);
    if (!ps) return;
    pm::RECTL all{0, 0, viewer.cxClient, viewer.cyClient};
    pm::WinFillRect(ps.hps(), &all, pm::CLR_WHITE);
    const pm::RECTL& u = ps.rect();
    // Distances are taken from the top edge, while y counts from the bottom. With a client 320
    // high, lines of 16, position 10 and an update rectangle from 240 to 288, the first line is
    // (320 - 288) / 16 + 10 = 12 and the last is 80 / 16 + 10 + 1 = 16.
    const int first =
        std::max(0, static_cast<int>((viewer.cyClient - u.yTop) / viewer.cyChar) + viewer.sVscrollPos);
    const int last =
        std::min(viewer.sNumLines - 1,
                 static_cast<int>((viewer.cyClient - u.yBottom) / viewer.cyChar) + viewer.sVscrollPos + 1);
    for (int i = first; i <= last; ++i) {
        std::vector<std::uint8_t> line = readLine(i);
        if (line.empty()) continue;
        line.push_back(' ');
        line.push_back(' ');
        const pm::POINTL top{0, viewer.cyClient - (i - viewer.sVscrollPos) * viewer.cyChar};
        PrnDisplay(ps.hps(), top, viewer.cxClient, viewer.cyChar, line.data(), line.size() - 2);
    }
}

// Cuts at the last dot, so "SALES.PRN" gives "SALES".
std::string reportBaseName() {
    std::string base = viewer.textName;
    const std::size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

void box(const std::string& text, const char* title) {
    interp::showBox(viewer.frame, text, title, interp::kBoxOk | interp::kBoxIconExclamation);
}

// The report as PDF in `path`; false (and a box) when it cannot be written.
bool writePdf(const std::string& path) {
    std::string error;
    if (print::writeReportPagesPdf(screenReportPages(allLines(), viewer.pageLength), viewer.pageLength, path,
                                   error))
        return true;
    box("The report cannot be written to " + path + ": " + error, "SAVE AS PDF");
    return false;
}

void savePdf() {
    const std::string dos = reportBaseName() + ".PDF";
    // Resolved before anything is written; without a path the box can name just the DOS name.
    const auto path = pm::resolveForCreating(dos);
    if (!path) {
        box("The report cannot be written to " + dos + ".", "SAVE AS PDF");
        return;
    }
    // writePdf has already shown its own box when it fails, so nothing is added here.
    if (writePdf(path->string())) box("The report was saved as " + path->string() + ".", "SAVE AS PDF");
}

// The queue dialog: the queues lpstat lists, the default first.
std::vector<std::string> gQueues;

// Ends the dialog with 100 plus the list index, which keeps a chosen queue apart from DID_OK,
// DID_CANCEL and DID_ERROR: the third queue gives 102, and printReport takes the 100 off again.
pm::MRESULT queueDialogProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_INITDLG:
            // Appended in the order of gQueues, so that a list index is also an index into
            // gQueues.
            for (const std::string& q : gQueues)
                pm::WinSendDlgItemMsg(hwnd, kQueueList, pm::LM_INSERTITEM, pm::MPFROMSHORT(pm::LIT_END),
                                      pm::MPFROMP(q.c_str()));
            pm::WinSendDlgItemMsg(hwnd, kQueueList, pm::LM_SELECTITEM, pm::MPFROMSHORT(0),
                                  pm::MPFROMSHORT(1));
            return pm::MRFROMLONG(0);
        case pm::WM_COMMAND: {
            const pm::USHORT id = pm::SHORT1FROMMP(mp1);
            if (id == pm::DID_OK) {
                const auto index = static_cast<pm::SHORT>(pm::SHORT1FROMMR(pm::WinSendDlgItemMsg(
                    hwnd, kQueueList, pm::LM_QUERYSELECTION, pm::MPFROMSHORT(pm::LIT_FIRST), pm::MPVOID)));
                // With nothing selected the dialog stays open.
                if (index >= 0) pm::WinDismissDlg(hwnd, static_cast<pm::ULONG>(100 + index));
                return pm::MRFROMLONG(0);
            }
            if (id == pm::DID_CANCEL) pm::WinDismissDlg(hwnd, pm::DID_CANCEL);
            return pm::MRFROMLONG(0);
        }
        default:
            return pm::WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

const pm::DialogTemplate kQueueDialog{
    0,
    "PRINT REPORT",
    pm::FCF_TITLEBAR | pm::FCF_SYSMENU | pm::FCF_DLGBORDER,
    160,
    112,
    {
        {pm::WC_STATIC,
         "~Printer queue:", pm::WS_VISIBLE | pm::SS_TEXT | pm::DT_LEFT | pm::DT_VCENTER | pm::DT_MNEMONIC, 8,
         96, 144, 10, 0xffff},
        {pm::WC_LISTBOX, "", pm::WS_VISIBLE | pm::WS_TABSTOP | pm::WS_GROUP, 8, 28, 144, 66, kQueueList},
        {pm::WC_BUTTON, "Print",
         pm::WS_VISIBLE | pm::WS_TABSTOP | pm::WS_GROUP | pm::BS_PUSHBUTTON | pm::BS_DEFAULT, 16, 6, 56, 14,
         pm::DID_OK},
        {pm::WC_BUTTON, "Cancel", pm::WS_VISIBLE | pm::WS_TABSTOP | pm::BS_PUSHBUTTON, 88, 6, 56, 14,
         pm::DID_CANCEL},
    }};

// Offers the queues and prints on the one chosen; `quietWithoutQueues` leaves out the box when
// CUPS has none (Exit).
void printReport(bool quietWithoutQueues) {
    std::string error;
    // Filled before WinCreateDlg, because WM_INITDLG reads it while the dialog is being created.
    gQueues = print::printerQueues(error);
    if (gQueues.empty()) {
        interp::traceLine("report viewer: no printer queue (" + error + ")");
        if (!quietWithoutQueues) box("The report cannot be printed: " + error + ".", "PRINT REPORT");
        return;
    }
    const pm::HWND dlg =
        pm::WinCreateDlg(pm::HWND_DESKTOP, viewer.frame, queueDialogProc, kQueueDialog, nullptr);
    // Runs the dialog until WinDismissDlg. Dismissing does not destroy the window, so that is done
    // separately below.
    const pm::ULONG r = dlg ? pm::WinProcessDlg(dlg) : pm::DID_ERROR;
    if (dlg) pm::WinDestroyWindow(dlg);
    // Values below 100 are Cancel or a failure; the second test keeps the index inside gQueues.
    if (r < 100 || r - 100 >= gQueues.size()) return;
    const std::string& queue = gQueues[r - 100];
    const auto pdf = pm::resolveForCreating(reportBaseName() + ".PDF");
    if (!pdf || !writePdf(pdf->string())) return;
    const bool printed = print::printOnQueue(queue, pdf->string(), "Quorell", error);
    std::remove(pdf->c_str());
    if (!printed) box("The report was not printed on " + queue + ": " + error, "PRINT REPORT");
}

// Destroying the frame destroys the client too, whose WM_DESTROY runs onDestroy before this
// returns. The files are then closed and `viewer.frame` is null, so a second call does nothing.
void closeViewer() {
    if (viewer.frame) pm::WinDestroyWindow(viewer.frame);
}

void endTask() {
    interp::postOrReport(interp::hwndCONTROL1Client, interp::AM_RUN_END, pm::MPVOID, pm::MPVOID,
                         "EditFileProc( ) - AM_RUN_END");
    closeViewer();
}

void onCreate(pm::HWND hwnd) {
    pm::FONTMETRICS fm;
    pm::WindowPS ps(hwnd);
    pm::GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);
    viewer.cxChar = fm.lAveCharWidth;
    viewer.cxCaps = fm.lEmInc;
    // Row height used for scrolling, painting and counting visible lines: an extent of 16 and a
    // lower-case descent of 3 give 16 + 9 = 25.
    viewer.cyChar = fm.lMaxBaselineExt + 3 * fm.lLowerCaseDescent;
    viewer.cyDesc = fm.lMaxDescender;
    // onPaint divides by this height, so it must never be zero.
    if (viewer.cyChar <= 0) viewer.cyChar = 16;
    viewer.sVscrollPos = 0;
}

// Also called directly when no frame could be made. Running it twice is harmless, since the reset
// clears both handles.
void onDestroy() {
    if (viewer.index) data::FileClose(viewer.index, 1);
    if (viewer.text) data::FileClose(viewer.text, 1);
    viewer = Viewer{};
}

}  // namespace

// One shared set of drawing callbacks. PrnDisplay tests each before calling it, so an unset one is
// skipped.
ReportViewerServices& reportViewerServices() {
    static ReportViewerServices services;
    return services;
}

// Draws one stored line: a run of items, each a _ScreenEsc header followed by its text. `point.y`
// is the upper edge of the row.
void PrnDisplay(pm::HPS hps, pm::POINTL point, pm::LONG clientWidth, pm::LONG lineHeight,
                const std::uint8_t* line, std::size_t length) {
    const ReportViewerServices& s = reportViewerServices();
    std::size_t at = 0;
    print::_ScreenEsc item;
    // The first item decides for the whole row: the band must be filled before the texts are drawn
    // over it.
    if (print::decodeScreenEsc(line, length, item) && item.bTitle) {
        pm::RECTL band{0, point.y - lineHeight, clientWidth, point.y};
        pm::WinFillRect(hps, &band, kTitleBand);
    }
    // Items follow one another until one starts with a blank (the two blanks after the line).
    while (at < length && line[at] != ' ' && print::decodeScreenEsc(line + at, length - at, item)) {
        at += print::_ScreenEsc::kSize;
        // A text that claims more than the line holds is cut at the line's end. The subtraction
        // relies on decodeScreenEsc refusing a header that does not fit in the bytes left.
        const std::size_t n = std::min<std::size_t>(item.usLength, length - at);
        std::string text(reinterpret_cast<const char*>(line + at), n);
        at += n;
        pm::RECTL r{0, 0, 0, 0};
        if (s.Char2DispLocation) s.Char2DispLocation(hps, &r, item.fx, 0, item.fDimension, item.fHight);
        const pm::LONG h = r.yTop - r.yBottom;
        // Keeps the horizontal place and the height from the callback but centres the box in this
        // row: with the row's top at 288, a row height of 25 and a box of 16, the bottom is 288 -
        // 25 + 4 = 267 and the top 283.
        r.yBottom = point.y - lineHeight + (lineHeight - h) / 2;
        r.yTop = r.yBottom + h;
        // Field titles outside a title row get fixed colours here; other items go to StickText
        // with their own.
        if (item.bFldTitle && !item.bTitle) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            pm::WinDrawText(hps, static_cast<pm::LONG>(text.size()), text.c_str(), &r, pm::CLR_NEUTRAL,
                            pm::CLR_WHITE, pm::DT_LEFT | pm::DT_VCENTER | pm::DT_ERASERECT);
        } else if (s.StickText) {
            // A field whose colours are the same would show nothing: its text is drawn in the neutral colour.
            const long fg = item.sFGAttrib == item.sBGAttrib ? pm::CLR_NEUTRAL : item.sFGAttrib;
            s.StickText(hps, &r, text.c_str(), item.cDir, item.sBGAttrib, fg);
        }
    }
}

pm::MRESULT EditFileProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_CREATE:
            onCreate(hwnd);
            return pm::MRESULT{};
        case pm::WM_SIZE:
            onSize(hwnd);
            return pm::MRESULT{};
        case pm::WM_PAINT:
            onPaint(hwnd);
            return pm::MRESULT{};
        case pm::WM_VSCROLL:
            onVScroll(hwnd, mp2);
            return pm::MRESULT{};
        case pm::WM_CHAR: {
            const pm::CHARMSG c = pm::charMsg(mp1, mp2);
            // Key releases are left out, so that one press does not scroll twice.
            if (!(c.fs & pm::KC_KEYUP) && (c.fs & pm::KC_VIRTUALKEY)) {
                pm::USHORT cmd = 0;
                if (c.vkey == pm::VK_PAGEUP) cmd = pm::SB_PAGEUP;
                if (c.vkey == pm::VK_PAGEDOWN) cmd = pm::SB_PAGEDOWN;
                if (c.vkey == pm::VK_UP) cmd = pm::SB_LINEUP;
                if (c.vkey == pm::VK_DOWN) cmd = pm::SB_LINEDOWN;
                if (cmd) {
                    onVScroll(hwnd, pm::MPFROM2SHORT(0, cmd));
                    return pm::MRFROMLONG(1);
                }
            }
            break;
        }
        case pm::WM_COMMAND:
            switch (pm::SHORT1FROMMP(mp1)) {
                case kViewerExit:
                    // Printing comes first because endTask destroys the window, and with it the
                    // open files the PDF is made from.
                    printReport(true);
                    endTask();
                    return pm::MRESULT{};
                case kViewerSavePdf:
                    savePdf();
                    return pm::MRESULT{};
                case kViewerPrint:
                    printReport(false);
                    return pm::MRESULT{};
                default:
                    return pm::MRESULT{};
            }
        // Ends the task without offering to print. The message is not passed on, since
        // WinDefWindowProc would answer it by posting WM_QUIT.
        case pm::WM_CLOSE:
            endTask();
            return pm::MRESULT{};
        case pm::WM_DESTROY:
            onDestroy();
            return pm::MRESULT{};
        default:
            break;
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Replaces an open viewer with one for `indexFile`; a record length of 0 just closes the open one
// and returns false.
bool EdtFixLenFil(pm::HWND parent, const std::string& indexFile, pm::USHORT recordLength,
                  const pm::RECTL& rect, int pageLength) {
    if (recordLength == 0) {
        closeViewer();
        return false;
    }
    // Must precede FileOpen: closing the old window runs onDestroy, which would close the new
    // handles and reset `viewer`.
    closeViewer();
    if (data::FileOpen(viewer.index, indexFile, recordLength, 2) != data::kFileOk) {
        interp::showBox(parent, "Could not open edit file", "ERROR", interp::kBoxOk);
        viewer = Viewer{};
        return false;
    }
    std::vector<std::uint8_t> head(recordLength, 0);
    // The length test comes first, so that decodePrnAtr never gets a buffer shorter than one
    // record.
    const bool read =
        recordLength >= print::_PrnAtrFile::kSize && data::ReadDirect(viewer.index, 0, head) == data::kFileOk;
    const std::size_t dot = indexFile.find_last_of('.');
    // The text file has the index's name with the extension replaced, or added when there is none.
    viewer.textName = (dot == std::string::npos ? indexFile : indexFile.substr(0, dot)) + ".PRN";
    if (!read || data::FileOpen(viewer.text, viewer.textName, 1, 2) != data::kFileOk) {
        data::FileClose(viewer.index, 0);
        viewer = Viewer{};
        return false;
    }
    // In record 0, sLen holds a count one higher than the number of lines: 41 gives 40. If the
    // index has just 30 records, the clamp below gives 29.
    const int count = print::decodePrnAtr(head.data()).sLen;
    // Never more lines than the index holds.
    viewer.sNumLines = std::clamp(count - 1, 0, std::max(0, data::sRecNoSeq(viewer.index) - 1));
    viewer.pageLength = pageLength;

    // CS_SIZEREDRAW repaints everything on a size change, which is needed because rows hang from
    // the top edge while y counts from the bottom.
    pm::WinRegisterClass(0, kViewerClass, EditFileProc, pm::CS_SIZEREDRAW, 0);
    pm::ULONG flags = pm::FCF_TITLEBAR | pm::FCF_SYSMENU | pm::FCF_SIZEBORDER | pm::FCF_MINMAX |
                      pm::FCF_MENU | pm::FCF_VERTSCROLL;
    // The line count must be set by now, since messages sent during creation already use `viewer`.
    // The frame is created hidden and shown by WinSetWindowPos.
    viewer.frame =
        pm::WinCreateStdWindow(parent, 0, &flags, kViewerClass, kViewerTitle, 0, 0, 5, &viewer.client);
    if (!viewer.frame) {
        onDestroy();
        return false;
    }
    // Fetched before WinSetWindowPos, so that the WM_SIZE it causes can set up the scroll bar.
    viewer.scroll = pm::WinWindowFromID(viewer.frame, pm::FID_VERTSCROLL);
    // xRight and yTop are passed as width and height, not as corners: {10, 10, 500, 200} is 500
    // wide and 200 high.
    pm::WinSetWindowPos(viewer.frame, pm::HWND_TOP, rect.xLeft, rect.yBottom, rect.xRight, rect.yTop,
                        pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW | pm::SWP_ACTIVATE | pm::SWP_ZORDER);
    // The client needs the focus for the arrow and page keys to reach EditFileProc.
    pm::WinSetFocus(pm::HWND_DESKTOP, viewer.client);
    return true;
}

pm::HWND reportViewerFrame() {
    return viewer.frame;
}
int reportViewerLines() {
    return viewer.sNumLines;
}
int reportViewerScrollPos() {
    return viewer.sVscrollPos;
}

// Turns stored lines into pages of character cells. A line without items still takes up a row, and
// 130 lines at 66 a page give pages of 66 and 64.
print::ReportPages screenReportPages(const std::vector<std::vector<std::uint8_t>>& lines, int pageLength) {
    print::ReportPages out;
    // A page length of zero or less falls back to 66 lines.
    const std::size_t perPage = static_cast<std::size_t>(pageLength > 0 ? pageLength : 66);
    std::vector<print::ReportLine> page;
    for (const std::vector<std::uint8_t>& bytes : lines) {
        print::ReportLine line;
        std::size_t at = 0;
        print::_ScreenEsc item;
        while (at < bytes.size() && print::decodeScreenEsc(bytes.data() + at, bytes.size() - at, item)) {
            at += print::_ScreenEsc::kSize;
            const std::size_t n = std::min<std::size_t>(item.usLength, bytes.size() - at);
            // The item's fx serves as its column; the clamp bounds how wide a bad value can make
            // the line.
            const auto column = static_cast<std::size_t>(std::clamp(static_cast<int>(item.fx), 0, 999));
            const bool title = item.bTitle || item.bFldTitle;
            // The line grows just as far as the item reaches; where items overlap, the later one
            // overwrites the earlier.
            if (line.size() < column + n) line.resize(column + n);
            for (std::size_t k = 0; k < n; ++k) line[column + k] = {bytes[at + k], title, false, false};
            at += n;
        }
        while (!line.empty() && line.back().byte == ' ') line.pop_back();
        page.push_back(std::move(line));
        if (page.size() >= perPage) {
            out.pages.push_back(std::move(page));
            // A moved-from vector has no guaranteed content, so it is emptied before the next
            // page.
            page.clear();
        }
    }
    // Adds the last, partly filled page. An exactly full one leaves no blank page behind, while a
    // report without lines still gets one empty page.
    if (!page.empty() || out.pages.empty()) out.pages.push_back(std::move(page));
    return out;
}

void registerReportViewer() {
    print::printServices().openReportViewer = [](const std::string& indexFile, int pageLength) {
        // The desktop is looked up at each opening rather than at registration, so one created
        // later is still used.
        return EdtFixLenFil(interp::hwndZepDesktop ? interp::hwndZepDesktop : pm::HWND_DESKTOP, indexFile,
                            print::_PrnAtrFile::kSize, pm::RECTL{10, 10, 500, 200}, pageLength);
    };
}

}  // namespace edit
