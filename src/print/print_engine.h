// The print engine: the task's print, skip and title commands make a report, window by window, for
// a printer (a text file with the printer's escape sequences, handed to its print program when the
// task ends) or for the screen (display lines and their index, shown by the report viewer). The
// engine keeps the page model and runs the task's page-head and page-foot routines through the
// interpreter's control stack.
//
// Decided here where the system leaves it open:
// - A task without a page-head routine starts its pages without one, and the print command that
//   started the page prints at once; without a page-foot routine a full page ends by itself (blank
//   lines to the page length) and the window goes to the next page.
// - Before a page foot runs, the page body is filled with blank lines to its last line, so that the
//   foot stands at the same place on every page. Everything printed while the foot or the head
//   runs is printed as it comes (a foot never waits for another foot).
// - A window counts the lines it outputs (its blank lines above the first field included) when the
//   engine checks whether it fits. A window that does not fit even on a fresh page is printed there
//   anyway, over the page body, instead of starting page after page.
// - When the report files cannot be created a box names the file, and from then on the task's
//   print commands print nothing and set their result flag to -1; the task itself goes on.
// - A printer report has no index file; only a screen report writes one. A report in which nothing
//   was printed goes to no print program (and opens no viewer); its files are removed.
// - The print program is waited for, so that its failure can be shown (a box naming it, its
//   output, and the report file, which is kept). A program found on the search path runs by its
//   path; any other name is handed to the command processor as written (e.g. "lp -d laser").
// - The old value of a break level is brought up to date after its end routine has run, so that
//   end routines print the value that ended (report_breaks.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/record_file.h"
#include "pm/core/types.h"
#include "print/printer_detail_file.h"
#include "task/task_tables.h"

namespace print {

inline constexpr short kPrintBufferSize = 4000;
inline constexpr short kScreenDestination = 0;
inline constexpr int kMaxListedPrinters = 10;
inline constexpr short kExitPrinterDialog = 290;

struct _PRINTER {
    std::int16_t sPrinterNumber = -1;  // -1 no destination chosen yet; 0 the screen; 1-10 a printer
    std::int16_t sFileLen = kPrintBufferSize;
    std::int16_t sRecNumber = 1;  // next record of the index file
    std::string PrnFileName;      // the report text file
    std::string AtrFileName;      // the index file (screen output)
    std::vector<std::uint8_t> PrnBuffer = std::vector<std::uint8_t>(kPrintBufferSize, ' ');
    data::FileHandle TextHandle = 0;
    data::FileHandle AtribHandle = 0;
    std::array<std::string, kMaxListedPrinters + 1> DetFile;  // per printer number: its detail file
    std::array<std::string, kMaxListedPrinters + 1> Command;  // per printer number: its print program
    std::array<std::vector<std::uint8_t>, kEscapeSequences> EscSequnce;
    std::int16_t sLineInPage = 0;
    std::int16_t sStatus = 1;  // 1 a new page is due, 2 a page end is due, 4 printing
    std::int16_t sRecPtr = 0;  // bytes used in PrnBuffer
};
extern _PRINTER Printer;

inline constexpr std::int16_t kStatusNewPage = 1;
inline constexpr std::int16_t kStatusEndPage = 2;
inline constexpr std::int16_t kStatusPrinting = 4;

// The 24-byte descriptor of one item of a display line, followed by the item's text.
struct _ScreenEsc {
    static constexpr std::size_t kSize = 24;
    std::int16_t sBGAttrib = 0;
    std::int16_t sFGAttrib = 0;
    std::int16_t bTitle = 0;
    std::int16_t bFldTitle = 0;
    std::uint16_t usLength = 0;
    float fx = 0;
    float fHight = 0;
    float fDimension = 0;
    char cDir = 'E';
};
void encodeScreenEsc(const _ScreenEsc& item, std::uint8_t* out);
// Null when fewer than kSize bytes are left.
bool decodeScreenEsc(const std::uint8_t* bytes, std::size_t available, _ScreenEsc& out);

// One 6-byte record of the index file; record 0 holds the number of line records.
struct _PrnAtrFile {
    static constexpr std::size_t kSize = 6;
    std::int16_t sLen = 0;  // -1 a blank line
    std::uint32_t ulFileAddress = 0;
};
void encodePrnAtr(const _PrnAtrFile& record, std::uint8_t* out);
_PrnAtrFile decodePrnAtr(const std::uint8_t* bytes);

// One print layout entry.
struct _DispField {
    std::uint16_t sField = 0;  // window-field record
    bool bField = true;        // the field's value; false: its title
    std::int32_t lPos = 0;     // line × 1000 + column
    float cxDim = 0;
    float cyDim = 0;
};

// What the engine takes from the layers above it and from the settings.
struct PrintServices {
    // Opens the report viewer on a screen report's index file (pages of `pageLength` lines); false
    // when it did not open.
    std::function<bool(const std::string& indexFile, int pageLength)> openReportViewer;
    // Runs print programs: `processor -c 'PROGRAM "$1"' sh FILE`.
    std::string commandProcessor = "/bin/sh";
};
PrintServices& printServices();

// ---- The interpreter's entry points ---------------------------------------------------------------

short rPrint(const task::_COMMANDSCTL& command, short pc, short taskNumber);
short CallOpenPrint(short taskNumber);
short ClosePrn(short pc, short taskNumber);
void PrnNewStatus(short status);
void InitPrn();
// Runs dialog 200 and creates the report files; 290 when the user left it with EXIT.
short OpenPrint();

// ---- The steps, for the dialog and for tests -------------------------------------------------------

pm::MRESULT GETPRINTERNAME(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
// Fills the list with "SCREEN" and the printers of the environment file; the detail files and
// print programs go into Printer.
void InsertPrinterFromEnv(pm::HWND hwndDlg, pm::ULONG listId);
// Chooses destination `number` (0 the screen), loading a printer's escape sequences; false (with
// three beeps when the detail file is missing) when its detail file cannot be used.
bool choosePrinter(short number);
// Opens the report of task `taskNumber` on the chosen destination: creates its files (false and a
// box when that fails).
bool openReport(short taskNumber);

short ZepPrint(short window, short pc);
short ZepSkip(short pc);
void PrintTitle(short window);
std::vector<_DispField> PrnSort(short window, int mode);
// `width` columns of `text` aligned as the field's values are: dates, times and left-to-right text
// left-aligned and cut; everything else right-aligned, its rightmost characters kept.
std::string Adjust2Right(const task::_WindowFields& field, const std::string& text, int width);
void PrintBuf(const std::uint8_t* bytes, std::size_t length);
void PrintScrBuf(const std::uint8_t* line, int length);
void SetEndOfLastPageIsPrinted(bool done);
bool IsNeedPrintEndOfLastPage();

}  // namespace print
