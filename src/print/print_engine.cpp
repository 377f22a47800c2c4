/*
 * Turns print commands into a report, as text with escape sequences for a printer or as display
 * lines with an index for the viewer. rPrint opens the report on first use, starts a page when one
 * is due and prints a window, a title line or a page end. Head and foot routines are run by the
 * interpreter: a function here pushes a control frame and returns the routine's command number,
 * while -1 means go on with the next command. ClosePrn prints the last foot, closes the files and
 * hands them over. The state lives in Printer and the flags below, and InitPrn resets it between
 * reports.
 */
#include "print/print_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interp/app_messages.h"
#include "interp/command_support.h"
#include "interp/desktop_link.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "pm/controls/list_box.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/dialogs/dialog.h"
#include "pm/os/beep.h"
#include "pm/os/dos_path.h"
#include "pm/os/process.h"
#include "print/report_pdf.h"
#include "task/environment.h"
#include "task/environment_file.h"
#include "task/interp_state.h"
#include "task/little_endian.h"
#include "task/title_placement.h"
#include "values/display_conversions.h"
#include "values/string_utils.h"

namespace print {

// The one report that can be open at a time. A sPrinterNumber of -1 means that none is, and much
// of this file tests for that.
_PRINTER Printer;

namespace {

constexpr short kListPrinters = 259;
// This is both the button's control id and the dialog's result, so OpenPrint can compare the
// result with it directly.
constexpr short kOkButton = 258;
constexpr std::size_t kTitleLength = 15;
constexpr std::uint8_t cNewLine = '\n';
constexpr char kReportBoxTitle[] = "PRINT";

bool bEndOfPage = false;  // the next window is printed even if it does not fit
bool bInFoot = false;     // the page-foot routine runs: what it prints goes on this page
bool bInHead = false;     // the page-head routine of the page started by sPageCommand runs
// Command number of the print command that started the page. When rPrint meets it again, the head
// routine has finished.
short sPageCommand = -1;
// Set by rPrint once a command gets past the page start. ClosePrn deletes the files of a report
// where this never happened.
bool sReportIsNotEmpty = false;
// True while no report is open. openReport clears it, and ClosePrn sets it before the last foot
// runs so that the foot is not run twice.
bool bEndOfLastIsPrinted = true;
bool bReportFailed = false;  // the files could not be created: nothing prints
// Task that opened the report. Its definition governs the page layout, and only its end closes the
// report, even if other tasks print in between.
short sOpenTaskNumber = -1;
short sTaskNumber = 0;
// Last escape sent for each of the five groups, -1 for none yet, so that unchanged attributes send
// nothing.
std::array<short, 5> sOldEscap{-1, -1, -1, -1, -1};
std::int32_t lTextOffset = 0;  // bytes written to the text file

bool toScreen() {
    return Printer.sPrinterNumber == kScreenDestination;
}

// Null for a task number outside the printer table or when the table is not loaded.
const task::_PrinterStruct* printerOf(short taskNumber) {
    if (!task::pPrinterStruct || taskNumber < 0 || taskNumber >= task::tableCount(task::SLOT_PRINTERS))
        return nullptr;
    return &task::pPrinterStruct[taskNumber];
}

// The definition the open report follows; an empty one when the task has none.
const task::_PrinterStruct& definition() {
    static const task::_PrinterStruct none{};
    const task::_PrinterStruct* p = printerOf(sOpenTaskNumber >= 0 ? sOpenTaskNumber : sTaskNumber);
    return p ? *p : none;
}

// A head or foot routine counts as present only if its number leads to a command record.
bool inCommands(short pc) {
    return interp::commandRecord(pc) != nullptr;
}

const task::_FldStruct* outField(const task::_WindowFields& wf) {
    return interp::fieldRecord(static_cast<short>(wf.sOutFieldPtr));
}

// The first 15 characters of the out-field's description.
std::string titleText(const task::_WindowFields& wf) {
    const task::_FldStruct* f = outField(wf);
    if (!f) return std::string(kTitleLength, ' ');
    std::string t(f->cDescription, kTitleLength);
    // Null bytes become blanks, so the title keeps its 15 characters and no null reaches the
    // report text.
    for (char& c : t)
        if (c == 0) c = ' ';
    return t;
}

// The buffer starts zeroed and has one byte more than the conversion may fill, so the text is
// terminated even at full length.
std::string valueText(const task::_WindowFields& wf) {
    std::vector<char> text(kPrintBufferSize + 1, 0);
    values::TransField(text.data(), static_cast<short>(wf.sOutFieldPtr), values::TRANS_FIELD_TO_TEXT,
                       text.size() - 1);
    return std::string(text.data());
}

// Cuts as well as pads: the result has exactly `width` characters.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// ---- Output ------------------------------------------------------------------------------------

void writeText(const std::uint8_t* bytes, std::size_t length) {
    // With no open text file nothing is written and the offset stays put. The offset must move
    // with the writes, because PrintScrBuf stores it as the address of a display line.
    if (length == 0 || !Printer.TextHandle) return;
    data::WriteDirect(Printer.TextHandle, lTextOffset, std::span<const std::uint8_t>(bytes, length), length);
    lTextOffset += static_cast<std::int32_t>(length);
}

// Only the first sRecPtr bytes are written. The buffer then goes back to blanks and starts from
// the beginning.
void flushPrinterBuffer() {
    writeText(Printer.PrnBuffer.data(), static_cast<std::size_t>(Printer.sRecPtr));
    std::fill(Printer.PrnBuffer.begin(), Printer.PrnBuffer.end(), ' ');
    Printer.sRecPtr = 0;
}

// Bytes for the printer that are not report text (escape sequences): they count no line.
void appendRaw(const std::uint8_t* bytes, std::size_t length) {
    // Flushing first keeps the bytes in order. What is longer than the whole buffer is then
    // written directly, past the emptied buffer. The copy below relies on sFileLen being no larger
    // than PrnBuffer.
    if (Printer.sRecPtr + length > static_cast<std::size_t>(Printer.sFileLen)) flushPrinterBuffer();
    if (length > static_cast<std::size_t>(Printer.sFileLen)) {
        writeText(bytes, length);
        return;
    }
    std::memcpy(Printer.PrnBuffer.data() + Printer.sRecPtr, bytes, length);
    Printer.sRecPtr = static_cast<std::int16_t>(Printer.sRecPtr + length);
}

// Sends an escape sequence only if the group's setting changes. Group 0 uses the escape number
// itself as index into EscSequnce, the attribute groups 1 to 4 add 5 to it. Trailing blanks of the
// stored sequence are not sent.
void PrintEscp(short escape, short group) {
    if (group < 0 || group > 4) return;
    if (sOldEscap[static_cast<std::size_t>(group)] == escape) return;
    sOldEscap[static_cast<std::size_t>(group)] = escape;
    const short sequence = group == 0 ? escape : static_cast<short>(escape + 5);
    if (sequence < 0 || sequence >= static_cast<short>(kEscapeSequences)) return;
    const std::vector<std::uint8_t>& bytes = Printer.EscSequnce[static_cast<std::size_t>(sequence)];
    std::size_t length = bytes.size();
    while (length > 0 && bytes[length - 1] == ' ') --length;
    appendRaw(bytes.data(), length);
}

// Bit 0 to bit 3 switch groups 1 to 4; "on" is escape 2 × group, "off" the number before it. Bits
// 5 (binary 0101) give escapes 2, 3, 6 and 7, thus sequences 7, 8, 11 and 12, of which PrintEscp
// sends those that changed.
void PrintEsc1(int bits) {
    for (short group = 1; group <= 4; ++group)
        PrintEscp(static_cast<short>((bits >> (group - 1)) & 1 ? 2 * group : 2 * group - 1), group);
}

void newLine() {
    PrintBuf(&cNewLine, 1);
}

// The end of a printed line: the line feed, then every attribute off.
void endPrinterLine() {
    newLine();
    PrintEsc1(0);
}

// Both branches raise sLineInPage by one for each line, so page arithmetic is the same for screen
// and printer. A count of zero or less prints nothing.
void blankLines(int count) {
    for (int i = 0; i < count; ++i) {
        if (toScreen())
            PrintScrBuf(nullptr, -1);
        else
            newLine();
    }
}

// to - 1 - from blank lines; for a printer then every attribute off.
void PrintSpaces(int from, int to) {
    blankLines(std::max(0, to - 1 - from));
    if (!toScreen()) PrintEsc1(0);
}

// ---- Pages -------------------------------------------------------------------------------------

void pushFrame(short resumeAfter, short status, bool rerun) {
    task::_PcStackStruct frame;
    // The interpreter goes on with the command after this one. A caller passes pc - 1 to have
    // command pc run again, and pc to continue behind it.
    frame.ProgramCounter = resumeAfter;
    frame.Status = status;
    frame.bIsCommandExec = rerun ? 1 : 0;
    task::pushControlFrame(frame);
}

// Fills the page to the form's full length; with sFormSize 66 and 60 lines printed, 6 blank lines
// follow. The line count is not reset here: the new status makes the next print command call
// StartNewPage, which does it.
void endPage() {
    bInFoot = false;
    Printer.sStatus = kStatusNewPage;
    const task::_PrinterStruct& p = definition();
    blankLines(std::max(0, p.sFormSize - Printer.sLineInPage));
    if (!toScreen()) PrintEsc1(0);
}

// The page's foot: the body filled to its last line, then the foot routine, after which the
// interpreter resumes after `resumeAfter` and ends the page. Without a foot routine the page ends
// here and -1 is returned.
short runFoot(short resumeAfter, bool rerun) {
    const task::_PrinterStruct& p = definition();
    // The foot begins right after sEndLine, wherever the body stopped. A body already past that
    // line gets no filling.
    blankLines(std::max(0, p.sEndLine - Printer.sLineInPage));
    if (!inCommands(p.sEndRoutine)) {
        endPage();
        return -1;
    }
    // When the foot routine returns, this status reaches PrnNewStatus, which calls endPage.
    pushFrame(resumeAfter, kStatusEndPage, rerun);
    // The foot's own print commands pass through rPrint, so the status must not ask for a new
    // page, and bInFoot lets them print below sEndLine.
    Printer.sStatus = kStatusPrinting;
    bInFoot = true;
    return p.sEndRoutine;
}

// A page starts: its top margin, then the head routine, after which the command `pc` runs again.
// -1 when the task has no head routine: the command goes on at once.
short StartNewPage(short pc) {
    const task::_PrinterStruct& p = definition();
    // Reset before the margin is printed, so that the margin lines count as part of the page.
    Printer.sLineInPage = 0;
    blankLines(std::max<int>(0, p.sStartLine));
    if (!toScreen()) PrintEsc1(0);
    Printer.sStatus = kStatusPrinting;
    if (!inCommands(p.sOpenRoutine)) return -1;
    // pc - 1 makes the print command run again after the head. The status must already be
    // kStatusPrinting by then, or the head's own print commands would start yet another page.
    pushFrame(static_cast<short>(pc - 1), 0, true);
    bInHead = true;
    sPageCommand = pc;
    return p.sOpenRoutine;
}

// ---- Layout ------------------------------------------------------------------------------------

int lineOf(const _DispField& e) {
    // lPos holds line × 1000 + column, so sorting by this one number orders entries by line and
    // then by column.
    return e.lPos / 1000;
}
int columnOf(const _DispField& e) {
    return e.lPos % 1000;
}

// Turns a window position into a line and a column. Heights count from the bottom of the window,
// so they are subtracted from its height: with height 10, cy 7.5 and cx 12.9 the line is 2, the
// column 12 and lPos 2012. For a field with a title, CalcTitFldCoord gives the separate place of
// the value ('F') or the title ('T').
_DispField PosDisp2PrnScr(std::uint16_t record, bool value, float windowHeight, bool titled) {
    const task::_WindowFields& wf = task::pWindowFields[record];
    task::_ZepPoint pos = wf.Pos, size = wf.Dimensions;
    if (titled) task::CalcTitFldCoord(wf, &pos, &size, value ? 'F' : 'T');
    _DispField e;
    e.sField = record;
    e.bField = value;
    const int line = std::max(0, static_cast<int>(std::trunc(windowHeight - pos.cy)));
    // A column above 999 would spill into the line part of lPos.
    const int column = std::clamp(static_cast<int>(std::trunc(pos.cx)), 0, 999);
    e.lPos = line * 1000 + column;
    e.cxDim = size.cx;
    e.cyDim = size.cy;
    return e;
}

// The limit keeps a cell's text within kPrintBufferSize, and a negative width becomes an empty
// cell.
int widthOf(const _DispField& e) {
    return std::clamp(static_cast<int>(std::trunc(e.cxDim)), 0, static_cast<int>(kPrintBufferSize));
}

char subtypeOf(const task::_WindowFields& wf) {
    const task::_FldStruct* f = outField(wf);
    return f ? f->Format.cSubType : 0;
}

// Subtypes D, E and T run left to right; others, and a field without a record, count as right to
// left and are set against the right edge.
bool leftToRight(const task::_WindowFields& wf) {
    const char s = subtypeOf(wf);
    return s == 'D' || s == 'E' || s == 'T';
}

// ---- Printing a window -------------------------------------------------------------------------

// One entry on a printer line: blanks from the cursor to its column, its attributes, its text.
void printCell(const _DispField& e, int& cursor, int attributes, const std::string& text) {
    // The cursor is the column where the previous cell ended. With the cursor at 0, a cell at
    // column 5 and width 10 gets 5 blanks and moves the cursor to 15. A next cell at column 12
    // would get no blanks and follow directly.
    const int column = columnOf(e);
    if (column > cursor) {
        const std::string blanks(static_cast<std::size_t>(column - cursor), ' ');
        PrintBuf(reinterpret_cast<const std::uint8_t*>(blanks.data()), blanks.size());
    }
    cursor = column + widthOf(e);
    PrintEsc1(attributes);
    PrintBuf(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Needs a non-empty list sorted by PrnSort: the first entry is read unchecked, and a change of
// line is noticed only between neighbours.
void printerWindow(const std::vector<_DispField>& entries) {
    int line = lineOf(entries.front());
    PrintSpaces(0, line);
    int cursor = 0;
    for (const _DispField& e : entries) {
        if (lineOf(e) != line) {
            endPrinterLine();
            PrintSpaces(line, lineOf(e));
            line = lineOf(e);
            cursor = 0;
        }
        const task::_WindowFields& wf = task::pWindowFields[e.sField];
        const int width = widthOf(e);
        // The 4 sets bit 2, which turns attribute group 3 on for titles in addition to the field's
        // own attributes.
        printCell(e, cursor, wf.sPrintAttrib | (e.bField ? 0 : 4),
                  e.bField ? Adjust2Right(wf, valueText(wf), width)
                           : padded(titleText(wf), static_cast<std::size_t>(width)));
    }
    endPrinterLine();
}

// Adds one item to the display line being built; false when the line buffer has no room for it.
bool addScreenItem(const _ScreenEsc& item, const std::string& text, std::size_t reserve) {
    // An item is a fixed header followed by usLength bytes of text. The size is checked before
    // anything is written, so a refusal leaves the line as it was. `reserve` asks for that much
    // room to remain free behind the item.
    const std::size_t need = _ScreenEsc::kSize + item.usLength;
    if (Printer.sRecPtr + need + reserve > static_cast<std::size_t>(Printer.sFileLen)) return false;
    std::uint8_t* out = Printer.PrnBuffer.data() + Printer.sRecPtr;
    encodeScreenEsc(item, out);
    std::memcpy(out + _ScreenEsc::kSize, padded(text, item.usLength).data(), item.usLength);
    Printer.sRecPtr = static_cast<std::int16_t>(Printer.sRecPtr + need);
    return true;
}

// Writes the collected items as one display line and empties the buffer for the next.
void endScreenLine() {
    PrintScrBuf(Printer.PrnBuffer.data(), Printer.sRecPtr);
    Printer.sRecPtr = 0;
}

// The display counterpart of printerWindow, with the same need for a sorted, non-empty list. Items
// carry their own column and size, so no blanks are put between them. PrnBuffer serves here as the
// buffer for a single line.
void screenWindow(const std::vector<_DispField>& entries) {
    int line = lineOf(entries.front());
    PrintSpaces(0, line);
    Printer.sRecPtr = 0;
    for (const _DispField& e : entries) {
        if (lineOf(e) != line) {
            endScreenLine();
            PrintSpaces(line, lineOf(e));
            line = lineOf(e);
        }
        const task::_WindowFields& wf = task::pWindowFields[e.sField];
        const task::_FldStruct* f = outField(wf);
        _ScreenEsc item;
        item.sBGAttrib = static_cast<std::int16_t>(wf.sBGAttrib);
        item.sFGAttrib = static_cast<std::int16_t>(wf.sFGAttrib);
        item.bFldTitle = e.bField ? 0 : 1;
        // A value takes the field's format length, not its width on the window, and a title its
        // fixed 15 characters. The reader needs this length to find the next item.
        item.usLength = e.bField ? (f ? f->Format.sLength : 0) : static_cast<std::uint16_t>(kTitleLength);
        item.fx = static_cast<float>(columnOf(e));
        item.fHight = e.cyDim;
        item.fDimension = e.cxDim;
        item.cDir = leftToRight(wf) ? 'E' : 'H';
        addScreenItem(item, e.bField ? valueText(wf) : titleText(wf), 0);
    }
    endScreenLine();
}

// A destination that is neither the screen nor a number from 1 to 16 prints nothing.
void printWindow(const std::vector<_DispField>& entries) {
    if (toScreen())
        screenWindow(entries);
    else if (Printer.sPrinterNumber >= 1 && Printer.sPrinterNumber <= 16)
        printerWindow(entries);
}

// `ok` tells an empty file, which is a success with no bytes, from one that could not be opened or
// read.
std::vector<std::uint8_t> readWholeFile(const std::string& dosName, bool& ok) {
    std::vector<std::uint8_t> bytes;
    ok = false;
    const auto path = pm::resolveForReading(dosName);
    std::FILE* f = path ? std::fopen(path->c_str(), "rb") : nullptr;
    if (!f) return bytes;
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    ok = !std::ferror(f);
    std::fclose(f);
    return bytes;
}

void reportBox(const std::string& text) {
    interp::showBox(interp::hwndZepDesktop ? interp::hwndZepDesktop : pm::HWND_DESKTOP, text, kReportBoxTitle,
                    interp::kBoxOk | interp::kBoxIconExclamation);
}

// Blanks go from both ends, null bytes only from the back.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

// Inside single quotes only the quote itself needs care: it closes the string, adds an escaped
// quote and opens the string again, so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The word PDF in any letter case, in place of a program name, selects the built-in PDF writer.
bool isPdfProgram(const std::string& program) {
    if (program.size() != 3) return false;
    return std::toupper(static_cast<unsigned char>(program[0])) == 'P' &&
           std::toupper(static_cast<unsigned char>(program[1])) == 'D' &&
           std::toupper(static_cast<unsigned char>(program[2])) == 'F';
}

// Falls back to the name as given when it cannot be resolved, so that messages still have
// something to show.
std::string linuxPath(const std::string& dosName) {
    const auto path = pm::resolveForReading(dosName);
    return path ? path->string() : dosName;
}

// The printer's print program gets the finished text file; what goes wrong is shown, the file kept.
void handToPrintProgram() {
    // Must run after the files are closed, as it reads the report by name, and before InitPrn,
    // which clears the printer number and the escape sequences used here.
    const std::string program = trimmed(Printer.Command[static_cast<std::size_t>(Printer.sPrinterNumber)]);
    const std::string report = linuxPath(Printer.PrnFileName);
    if (program.empty()) {
        reportBox("The printer has no print program.\nThe report is kept in " + report + ".");
        return;
    }
    if (isPdfProgram(program)) {
        // openReport ends the name in ".PRN"; dropping those four characters puts the PDF beside
        // the text file under the same name.
        std::string pdf = report.substr(0, report.size() >= 4 ? report.size() - 4 : report.size()) + ".PDF";
        std::string error;
        bool ok = false;
        const std::vector<std::uint8_t> text = readWholeFile(Printer.PrnFileName, ok);
        PdfLayout layout;
        layout.pageLength = definition().sFormSize;
        // The text still contains the printer's escape sequences, so the PDF writer is given the
        // same table that produced them.
        layout.escapes = Printer.EscSequnce;
        if (ok && writeReportPdf(text, layout, pdf, error))
            reportBox("The report was written as PDF to " + pdf + ".");
        else
            reportBox("The report could not be written as PDF to " + pdf + ": " + error +
                      "\nThe report is kept in " + report + ".");
        return;
    }
    std::string name = program;
    const bool found = task::FIndPath(name, name.size()) == 0;
    // A program that was found is passed as one quoted path. Otherwise the text goes to the
    // command processor as it stands, which lets an entry hold a command with arguments.
    const std::string command = found ? shellQuoted(linuxPath(name)) : program;
    interp::traceLine("print program " + command + " \"" + report + "\"");
    const pm::ProgramRun run = pm::runCommandWithArgument(printServices().commandProcessor, command, report);
    if (run.exitCode == 0) return;
    if (run.exitCode == 127 || run.exitCode == -1)
        for (int i = 0; i < 4; ++i) pm::DosBeep(200, 200);
    std::string output = trimmed(run.output);
    // Keeps the message box to a readable size: at most 400 characters of output and three dots.
    if (output.size() > 400) output = output.substr(0, 400) + "...";
    reportBox("The print program \"" + program + "\" " +
              (run.exitCode == 127 ? std::string("was not found")
                                   : "failed (exit " + std::to_string(run.exitCode) + ")") +
              (output.empty() ? std::string() : ":\n" + output) + "\nThe report is kept in " + report + ".");
}

// Tells the control window that the run is over. ClosePrn leaves this out when the report viewer
// has opened.
void postRunEnd() {
    interp::postOrReport(interp::hwndCONTROL1Client, interp::AM_RUN_END, pm::MPVOID, pm::MPVOID,
                         "ClosePrn( ) - AM_RUN_END");
}

// Operation 0 keeps the files on disk and 1 removes them. The handles are zeroed, so a second call
// does nothing.
void closeFiles(int operation) {
    if (Printer.TextHandle) data::FileClose(Printer.TextHandle, operation);
    if (Printer.AtribHandle) data::FileClose(Printer.AtribHandle, operation);
    Printer.TextHandle = Printer.AtribHandle = 0;
}

}  // namespace

// One shared object, created at the first call. Callers fill in its members through the reference.
PrintServices& printServices() {
    static PrintServices services;
    return services;
}

// ---- Record codecs -------------------------------------------------------------------------------

void encodeScreenEsc(const _ScreenEsc& item, std::uint8_t* out) {
    // Writes 24 bytes, little-endian, at fixed offsets. These are the layout of the display file,
    // so decodeScreenEsc must change together with them. The last byte is filler.
    task::putI16(out + 0, item.sBGAttrib);
    task::putI16(out + 2, item.sFGAttrib);
    task::putI16(out + 4, item.bTitle);
    task::putI16(out + 6, item.bFldTitle);
    task::putU16(out + 8, item.usLength);
    task::putF32(out + 10, item.fx);
    task::putF32(out + 14, item.fHight);
    task::putF32(out + 18, item.fDimension);
    out[22] = static_cast<std::uint8_t>(item.cDir);
    out[23] = 0;
}

bool decodeScreenEsc(const std::uint8_t* bytes, std::size_t available, _ScreenEsc& out) {
    // Checks the header only and leaves `out` untouched on failure. The caller must still compare
    // usLength with the bytes that follow.
    if (available < _ScreenEsc::kSize) return false;
    out.sBGAttrib = task::getI16(bytes + 0);
    out.sFGAttrib = task::getI16(bytes + 2);
    out.bTitle = task::getI16(bytes + 4);
    out.bFldTitle = task::getI16(bytes + 6);
    out.usLength = task::getU16(bytes + 8);
    out.fx = task::getF32(bytes + 10);
    out.fHight = task::getF32(bytes + 14);
    out.fDimension = task::getF32(bytes + 18);
    out.cDir = static_cast<char>(bytes[22]);
    return true;
}

// Two bytes of length and four of address with no gap between them, whatever padding the struct
// has in memory.
void encodePrnAtr(const _PrnAtrFile& record, std::uint8_t* out) {
    task::putI16(out, record.sLen);
    task::putU32(out + 2, record.ulFileAddress);
}

_PrnAtrFile decodePrnAtr(const std::uint8_t* bytes) {
    return {task::getI16(bytes), task::getU32(bytes + 2)};
}

// ---- Buffers -------------------------------------------------------------------------------------

void PrintBuf(const std::uint8_t* bytes, std::size_t length) {
    // A length of 0 is the request to flush; ClosePrn uses it to write out the rest of the report.
    if (length == 0) {
        flushPrinterBuffer();
        return;
    }
    appendRaw(bytes, length);
    // A call counts at most one line, however many line feeds its bytes hold, so line feeds are
    // sent one per call, as newLine does.
    if (std::memchr(bytes, cNewLine, length)) {
        ++Printer.sLineInPage;
        PrintEscp(1, 0);
    }
}

// Writes one display line and its index record. A positive length stores the text, a negative
// length or null line stores a blank line of length -1 without text, and length 0 completes the
// index. Nothing happens unless the index file is open, which is the case for the screen only.
void PrintScrBuf(const std::uint8_t* line, int length) {
    if (!Printer.AtribHandle) return;
    std::uint8_t record[_PrnAtrFile::kSize];
    if (length == 0) {
        // Record 0 holds the number of line records. Numbering starts at 1, so after records 1 to
        // 4 sRecNumber is 5 and 4 is stored.
        encodePrnAtr({static_cast<std::int16_t>(Printer.sRecNumber - 1), 0}, record);
        data::WriteDirect(Printer.AtribHandle, 0, record);
        return;
    }
    if (length < 0 || !line) {
        encodePrnAtr({-1, static_cast<std::uint32_t>(lTextOffset)}, record);
    } else {
        // The record is built before writeText moves the offset; otherwise it would point behind
        // the line.
        encodePrnAtr({static_cast<std::int16_t>(length), static_cast<std::uint32_t>(lTextOffset)}, record);
        writeText(line, static_cast<std::size_t>(length));
    }
    data::WriteDirect(Printer.AtribHandle, Printer.sRecNumber, record);
    ++Printer.sRecNumber;
    ++Printer.sLineInPage;
}

// ---- Engine state --------------------------------------------------------------------------------

void InitPrn() {
    // Back to "no report open". ClosePrn, a cancelled dialog and a failed report all end here,
    // after which a new report can be opened.
    Printer.sPrinterNumber = -1;
    Printer.sRecNumber = 1;
    Printer.sLineInPage = 0;
    Printer.sStatus = kStatusNewPage;
    Printer.sRecPtr = 0;
    closeFiles(0);  // a report an earlier run left open stays on disk
    std::fill(Printer.PrnBuffer.begin(), Printer.PrnBuffer.end(), ' ');
    for (auto& e : Printer.EscSequnce) e.clear();
    bEndOfPage = bInFoot = bInHead = false;
    sPageCommand = -1;
    sReportIsNotEmpty = false;
    bEndOfLastIsPrinted = true;
    bReportFailed = false;
    sOpenTaskNumber = -1;
    // With -1 in place the next report sends its attributes afresh and does not rely on what the
    // last printer was told.
    sOldEscap.fill(-1);
    lTextOffset = 0;
}

void SetEndOfLastPageIsPrinted(bool done) {
    bEndOfLastIsPrinted = done;
}

// True only while a report is open whose last foot has not been dealt with.
bool IsNeedPrintEndOfLastPage() {
    return Printer.sPrinterNumber != -1 && !bEndOfLastIsPrinted;
}

// ---- Destination -------------------------------------------------------------------------------

void InsertPrinterFromEnv(pm::HWND hwndDlg, pm::ULONG listId) {
    // SCREEN is inserted first and takes list index 0, so the printers' list indexes start at 1
    // and match their places in DetFile and Command. GETPRINTERNAME hands the list index to
    // choosePrinter on that basis.
    pm::WinSendDlgItemMsg(hwndDlg, listId, pm::LM_INSERTITEM, pm::MPFROMSHORT(pm::LIT_END),
                          pm::MPFROMP(const_cast<char*>("SCREEN")));
    bool ok = false;
    const std::vector<std::uint8_t> bytes = readWholeFile(task::Zepenviron.envir, ok);
    // An environment file that cannot be read or decoded leaves SCREEN as the only choice.
    if (!ok) return;
    std::string error;
    const auto env = task::decodeEnvironmentFile(bytes, error);
    if (!env) return;
    int k = 0;
    for (const task::_EnvPrinters& p : task::printerRecords(*env)) {
        // Stops before a record beyond the limit is stored, which bounds the indexes used below.
        if (++k > kMaxListedPrinters) break;
        std::string name = task::envText(p.APType);
        pm::WinSendDlgItemMsg(hwndDlg, listId, pm::LM_INSERTITEM, pm::MPFROMSHORT(pm::LIT_END),
                              pm::MPFROMP(name.data()));
        Printer.DetFile[static_cast<std::size_t>(k)] = task::envText(p.APDetFil);
        Printer.Command[static_cast<std::size_t>(k)] = task::envText(p.APComFil);
    }
}

// Sets the destination, and for a printer loads the escape sequences of its detail file. The
// printer state changes only after the load has succeeded, so a failed choice leaves it as it was
// and the dialog stays open for another.
bool choosePrinter(short number) {
    if (number == kScreenDestination) {
        Printer.sPrinterNumber = kScreenDestination;
        return true;
    }
    if (number < 1 || number > kMaxListedPrinters) return false;
    std::string name = Printer.DetFile[static_cast<std::size_t>(number)];
    // FIndPath reports success with 0. A missing detail file is signalled by three beeps.
    if (name.empty() || task::FIndPath(name, name.size()) != 0) {
        for (int i = 0; i < 3; ++i) pm::DosBeep(100, 100);
        return false;
    }
    bool ok = false;
    const std::vector<std::uint8_t> bytes = readWholeFile(name, ok);
    if (!ok) return false;
    std::string error;
    const auto sequences = loadEscapeSequences(bytes, error);
    if (!sequences) {
        reportBox("The printer detail file " + name + " cannot be used: " + error);
        return false;
    }
    Printer.EscSequnce = *sequences;
    Printer.sPrinterNumber = number;
    return true;
}

pm::MRESULT GETPRINTERNAME(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_INITDLG:
            InsertPrinterFromEnv(hwnd, kListPrinters);
            return pm::MRFROMLONG(0);  // the first tab stop, the list, takes the focus
        case pm::WM_COMMAND: {
            const pm::USHORT id = pm::SHORT1FROMMP(mp1);
            if (id == kOkButton) {
                const auto index = static_cast<pm::SHORT>(pm::SHORT1FROMMR(pm::WinSendDlgItemMsg(
                    hwnd, kListPrinters, pm::LM_QUERYSELECTION, pm::MPFROMSHORT(pm::LIT_FIRST), pm::MPVOID)));
                // A negative index means that nothing is selected; the dialog stays open.
                if (index < 0) return pm::MRFROMLONG(0);
                if (choosePrinter(index)) pm::WinDismissDlg(hwnd, kOkButton);
                return pm::MRFROMLONG(0);
            }
            if (id == kExitPrinterDialog || id == pm::DID_CANCEL) {
                pm::WinDismissDlg(hwnd, kExitPrinterDialog);
                return pm::MRFROMLONG(0);
            }
            // Other commands are answered here, because the default dialog procedure would dismiss
            // the dialog on WM_COMMAND.
            return pm::MRFROMLONG(0);
        }
        default:
            break;
    }
    return pm::WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Creates the report's files for the task. The index file is needed for the screen only.
bool openReport(short taskNumber) {
    sOpenTaskNumber = taskNumber;
    SetEndOfLastPageIsPrinted(false);
    std::string atr;
    data::GetUniqName("T", ".ATR", atr, 12);
    Printer.AtrFileName = atr;
    // The name is eight characters and a four-character extension, so both files of a report share
    // the same first eight.
    Printer.PrnFileName = atr.substr(0, 8) + ".PRN";
    lTextOffset = 0;
    Printer.sRecNumber = 1;
    std::string failed;
    if (data::FileOpen(Printer.TextHandle, Printer.PrnFileName, 1, 0) != data::kFileOk)
        failed = Printer.PrnFileName;
    else if (toScreen() &&
             data::FileOpen(Printer.AtribHandle, Printer.AtrFileName, _PrnAtrFile::kSize, 0) != data::kFileOk)
        failed = Printer.AtrFileName;
    if (failed.empty()) return true;
    // Removes the file that could be created when the other could not. The flag then stops further
    // attempts, so the message appears once and later print commands are passed over.
    closeFiles(1);
    bReportFailed = true;
    reportBox("The report file " + failed + " cannot be created in " + pm::currentDosDirectory() +
              ".\nThe task prints nothing.");
    return false;
}

short OpenPrint() {
    const pm::ULONG r =
        pm::WinDlgBox(pm::HWND_DESKTOP, interp::hwndZepDesktop ? interp::hwndZepDesktop : pm::HWND_DESKTOP,
                      GETPRINTERNAME, 0, 200, nullptr);
    // The dialog must have ended with OK and a printer must have been set. Otherwise the state is
    // reset and the caller learns that the user left the dialog.
    if (r != kOkButton || Printer.sPrinterNumber == -1) {
        InitPrn();
        return kExitPrinterDialog;
    }
    // A failure to create the files is not returned here; rPrint and ClosePrn learn of it through
    // bReportFailed.
    openReport(sTaskNumber);
    return 0;
}

short CallOpenPrint(short taskNumber) {
    const task::_PrinterStruct* p = printerOf(taskNumber);
    // Returns 0 without a dialog if the task has no printer definition or no form length, if a
    // report is already open, or if creating its files has failed.
    if (!p || p->sFormSize <= 0 || Printer.sPrinterNumber != -1 || bReportFailed) return 0;
    sTaskNumber = taskNumber;
    return OpenPrint();
}

// ---- Commands ----------------------------------------------------------------------------------

std::string Adjust2Right(const task::_WindowFields& field, const std::string& text, int width) {
    // Left-to-right fields are padded on the right. Others lose trailing blanks and move to the
    // right edge: "42  " in width 6 becomes "    42". Text that is too long keeps its end, so
    // "12345" in width 3 becomes "345".
    const auto w = static_cast<std::size_t>(std::max(0, width));
    if (leftToRight(field)) return padded(text, w);
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == 0)) t.pop_back();
    if (t.size() >= w) return t.substr(t.size() - w);
    return std::string(w - t.size(), ' ') + t;
}

// Collects the window's fields in print order. Mode 0 adds an entry for each field title; mode 1
// gives the values' places only, which PrintTitle uses as column positions. A window number
// outside the table gives an empty list.
std::vector<_DispField> PrnSort(short window, int mode) {
    std::vector<_DispField> entries;
    if (!task::pWindowStruct || window < 0 || window >= task::tableCount(task::SLOT_WINDOWS)) return entries;
    const float height = task::pWindowStruct[window].Dimensions.cy;
    const int count = task::pWindowFields ? task::tableCount(task::SLOT_WINDOW_FIELDS) : 0;
    for (int i = 0; i < count; ++i) {
        const task::_WindowFields& wf = task::pWindowFields[i];
        if (wf.sWindowID != static_cast<std::uint16_t>(window)) continue;
        const bool titled = task::hasFieldTitle(wf);
        const auto record = static_cast<std::uint16_t>(i);
        entries.push_back(PosDisp2PrnScr(record, true, height, titled));
        if (mode == 0 && titled) entries.push_back(PosDisp2PrnScr(record, false, height, titled));
    }
    // The stable sort keeps entries at the same position in table order, a value before its own
    // title.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const _DispField& a, const _DispField& b) { return a.lPos < b.lPos; });
    return entries;
}

// Prints a window if it fits above sEndLine, and otherwise ends the page and prints it on the
// next. Returns the routine to run first, or -1 when the command is done.
short ZepPrint(short window, short pc) {
    const std::vector<_DispField> entries = PrnSort(window, 0);
    if (entries.empty()) return -1;
    int lines = 0;
    // The window's height in lines is its lowest occupied line, at least 1. With 50 lines on the
    // page, 3 more and sEndLine 54, 53 ≤ 54 fits.
    for (const _DispField& e : entries) lines = std::max(lines, lineOf(e));
    lines = std::max(lines, 1);
    const bool fits = Printer.sLineInPage + lines <= definition().sEndLine;
    if (fits || bInFoot || bInHead || bEndOfPage) {
        printWindow(entries);
        // Windows printed by the head or foot must not use up the flag, as it is meant for the
        // command that is waiting for the new page.
        if (!bInFoot && !bInHead) bEndOfPage = false;
        return -1;
    }
    // The page is full: its foot, then a new page on which this command runs again.
    bEndOfPage = true;
    // pc - 1 brings this command back after the foot. rPrint then starts the page, and bEndOfPage
    // makes the window print whatever its height; without it a window taller than the page would
    // ask for new pages forever.
    const short foot = runFoot(static_cast<short>(pc - 1), true);
    if (foot != -1) return foot;
    // Reached only without a foot routine. If there is no head routine either, the window is
    // printed in this same call.
    const short head = StartNewPage(pc);
    if (head != -1) return head;
    printWindow(entries);
    bEndOfPage = false;
    return -1;
}

short ZepSkip(short pc) {
    // Nothing to do when the body is already past its last line. Otherwise the foot runs and the
    // interpreter continues behind the skip command, which is not run again.
    if (Printer.sLineInPage > definition().sEndLine) return -1;
    return runFoot(pc, false);
}

void PrintTitle(short window) {
    // Mode 1 supplies the values' columns, and the titles are set over them in a single line,
    // whatever line the fields are on.
    const std::vector<_DispField> entries = PrnSort(window, 1);
    const bool hebrew = task::Zepenviron.Language == task::kLanguageHebrew;
    if (toScreen()) {
        Printer.sRecPtr = 0;
        for (const _DispField& e : entries) {
            const task::_WindowFields& wf = task::pWindowFields[e.sField];
            std::string text = titleText(wf);
            if (hebrew) values::ReversStrings(text.data(), static_cast<short>(text.size()));
            _ScreenEsc item;
            item.sBGAttrib = static_cast<std::int16_t>(wf.sBGAttrib);
            item.sFGAttrib = static_cast<std::int16_t>(wf.sFGAttrib);
            // bTitle marks an item of a title line, while screenWindow uses bFldTitle for a title
            // beside its field.
            item.bTitle = 1;
            item.usLength = static_cast<std::uint16_t>(kTitleLength);
            item.fx = static_cast<float>(columnOf(e));
            item.fHight = e.cyDim;
            item.fDimension = e.cxDim;
            item.cDir = hebrew ? 'H' : 'E';
            // The line ends early once fewer than 50 bytes would remain free behind the item.
            if (!addScreenItem(item, text, 50)) break;
        }
        endScreenLine();
        return;
    }
    int cursor = 0;
    for (const _DispField& e : entries) {
        const task::_WindowFields& wf = task::pWindowFields[e.sField];
        const int width = widthOf(e);
        // The title is cut to the smaller of 15 and the field's width, so the subtraction that
        // pads the Hebrew case below cannot go negative.
        std::string text =
            titleText(wf).substr(0, std::min<std::size_t>(kTitleLength, static_cast<std::size_t>(width)));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (hebrew) {
            // Trailing blanks are removed before the reversal, or they would end up in front of
            // the title.
            values::ReversStrings(text.data(), static_cast<short>(text.size()));
            text = std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
        } else {
            text = Adjust2Right(wf, text, width);
        }
        printCell(e, cursor, wf.sPrintAttrib | 4, text);
    }
    endPrinterLine();
}

void PrnNewStatus(short status) {
    // Receives the status of a control frame that has returned. Only a foot's frame matters here;
    // a head's frame has status 0 and changes nothing.
    if (status == kStatusEndPage) endPage();
}

// Entry point for the print opcodes. A result of -1 lets the interpreter go on; another value is
// the head or foot routine it has to run first.
short rPrint(const task::_COMMANDSCTL& command, short pc, short taskNumber) {
    sTaskNumber = taskNumber;
    if (Printer.sPrinterNumber == -1 && !bReportFailed) CallOpenPrint(taskNumber);
    // Still no destination, because the task has no form or the user left the dialog: the command
    // prints nothing.
    if (Printer.sPrinterNumber == -1) return -1;
    if (bReportFailed) {
        interp::setCommandFlag(pc, -1);
        return -1;
    }
    // Cleared before the page test below, so the waiting command is no longer treated as part of
    // the head.
    if (bInHead && pc == sPageCommand) bInHead = false;
    // (A page end is never left due: the foot's return ends the page at once.)
    if (Printer.sStatus == kStatusNewPage) {
        // With a head routine this command is given up for now and runs again after it; without
        // one it goes on below on the new page.
        const short head = StartNewPage(pc);
        if (head != -1) return head;
    }
    sReportIsNotEmpty = true;
    switch (command.sCmdOpCode) {
        case interp::OP_PRINT:
            return ZepPrint(command.sParam1, pc);
        case interp::OP_SKIP:
            return ZepSkip(pc);
        case interp::OP_PRINT_TITLE:
            PrintTitle(command.sParam1);
            return -1;
        default:
            return -1;
    }
}

// Called at the end of a task. It returns -1 if the task has no open report, the foot routine if
// that has to run first, and -2 once the report is closed.
short ClosePrn(short pc, short taskNumber) {
    if (Printer.sPrinterNumber == -1 || taskNumber != sOpenTaskNumber) {
        // The failure flag is cleared at the end of the task that met it, so a later report can be
        // tried again.
        if (bReportFailed && taskNumber == sOpenTaskNumber) InitPrn();
        return -1;
    }
    if (bReportFailed) {
        InitPrn();
        return -1;
    }
    // The last page's foot, once: the end of the task is then reached again.
    if (IsNeedPrintEndOfLastPage() && Printer.sStatus == kStatusPrinting && !bInFoot &&
        Printer.sLineInPage <= definition().sEndLine) {
        // Set before the foot runs, so the second arrival here skips this block and closes the
        // report.
        SetEndOfLastPageIsPrinted(true);
        const short foot = ZepSkip(pc);
        if (foot >= 0) return foot;
    }
    SetEndOfLastPageIsPrinted(true);
    if (!toScreen()) {
        // A report with nothing in it goes to no printer.
        PrintBuf(nullptr, 0);
        // The flush above comes before the close, and the print program after it, so that it finds
        // a complete file.
        closeFiles(sReportIsNotEmpty ? 0 : 1);
        if (sReportIsNotEmpty) handToPrintProgram();
        postRunEnd();
    } else {
        // Adds one last blank line to the index before the count is written, so the count includes
        // it.
        PrintScrBuf(nullptr, -1);
        PrintScrBuf(nullptr, 0);
        const std::string index = Printer.AtrFileName;
        if (!sReportIsNotEmpty) {
            closeFiles(1);
            postRunEnd();
        } else {
            closeFiles(0);
            const auto& open = printServices().openReportViewer;
            // When there is no viewer or it does not open, the end of the run is posted from here,
            // as nothing else in this function would do it.
            if (!open || !open(index, definition().sFormSize)) postRunEnd();
        }
    }
    // Comes last because the steps above still read the file names, the printer number and the
    // task's definition.
    InitPrn();
    return -2;
}

}  // namespace print
