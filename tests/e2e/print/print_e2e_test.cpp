// The invoice list (invoices.txt beside this file: a keyed file of six invoices, branches and
// customers as two break levels, a page head and a page foot) printed by rzephon headless: to a
// printer file compared byte for byte with the report worked out by hand, through print programs
// that fail or are missing, to PDF, and to the screen's viewer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/golden_image.h"
#include "support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::runProgram;
using e2e::writeFile;

const std::string kSource = PRINT_CASES_DIR;

// The printer's escapes (laser.txt): group 1 is bold (off ESC F, on ESC E), group 3 underline.
const std::string BON =
                      "\x1b"
                      "E",
                  BOFF =
                      "\x1b"
                      "F",
                  UON = "\x1b-\x01", UOFF = std::string("\x1b-\0", 3);

// Pages of 12 lines: a blank top line, the body to line 9, the foot on lines 10-11 and one blank.
std::string head(int page) {
    return "\n" + BON + "INVOICE LIST        " + BOFF + "Page   " + std::to_string(page) + "\n" + UON +
           "BRAN  CUST    INVNO     AMOUNT\n" + UOFF;
}
std::string foot(int page) {
    return std::string(30, '-') + "\n" + std::string(15, ' ') + UON + "PAGEN" + UOFF + "    " +
           std::to_string(page) + "\n\n";
}

// Worked out by hand from the task and the six invoices. The attributes go off after every line
// feed, so an "off" stands at the start of the line after the one it ends. The customer's total
// line has its name's column (14) inside the label's (6 + 9): the name follows the label at 15.
const std::string kExpectedReport =
    // Page 1: all attributes go off once after the first top margin.
    "\n" + BOFF + UOFF + BON + "INVOICE LIST        " + BOFF + "Page   1\n" + UON +
    "BRAN  CUST    INVNO     AMOUNT\n" + UOFF +
    "N1    ACME      101     100.00\n"
    "N1    ACME      102      50.50\n"
    "      Customer ACME      150.50\n"
    "N1    BOLT      103      20.00\n"
    "      Customer BOLT       20.00\n"
    // The branch total (two lines) does not fit on lines 9-10: the body is filled, the foot runs.
    "\n" +
    foot(1) +
    // Page 2: the branch total, then the next branch.
    head(2) + "\nBranch    N1         " + BON + "   170.50\n" + BOFF +
    "S2    CARL      104       7.25\n"
    "S2    CARL      105    1234.50\n"
    "      Customer CARL     1241.75\n"
    "S2    DELT      106      10.00\n" +
    foot(2) +
    // Page 3: the final breaks, the grand total and the last page's foot.
    head(3) + "      Customer DELT       10.00\n\nBranch    S2         " + BON + "  1251.75\n" + BOFF +
    "Total               " + BON + "   1422.25\n" + BOFF + "\n\n" + foot(3);

struct TaskRun {
    e2e::ProcessResult result;
    std::string trace;
};

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(zephon({"env", "asm", kSource + "/env.txt", "-o", "ZEPENV.DAT"}), 0);
        ASSERT_EQ(zephon({"detail", "asm", kSource + "/laser.txt", "-o", "LASER.DET"}), 0);
        ASSERT_EQ(zephon({"asm", kSource + "/invoices.txt", "-o", "INV.TSK"}), 0);
        ASSERT_EQ(zephon({"asm", kSource + "/empty.txt", "-o", "EMPTY.TSK"}), 0);
        ASSERT_EQ(zephon({"isam", "create", "INV.DAT", "--task", "INV.TSK", "--unit", "1"}), 0);
        // Record images: branch and customer zero-terminated, the number, the amount.
        struct Invoice {
            const char* branch;
            const char* customer;
            int number;
            double amount;
        };
        const Invoice invoices[] = {{"N1", "ACME", 101, 100.0},  {"N1", "ACME", 102, 50.5},
                                    {"N1", "BOLT", 103, 20.0},   {"S2", "CARL", 104, 7.25},
                                    {"S2", "CARL", 105, 1234.5}, {"S2", "DELT", 106, 10.0}};
        std::string images;
        // Loaded out of order: the report follows the key.
        for (int i : {5, 0, 3, 1, 4, 2}) {
            const Invoice& v = invoices[i];
            std::string r = std::string(v.branch) + std::string(4 - std::strlen(v.branch), ' ') + '\0' +
                            v.customer + std::string(6 - std::strlen(v.customer), ' ') + '\0';
            for (int b = 0; b < 4; ++b) r += static_cast<char>((v.number >> (8 * b)) & 0xFF);
            char amount[8];
            std::memcpy(amount, &v.amount, 8);
            r.append(amount, 8);
            images += r;
        }
        writeFile(dir.path() / "invoices.bin", images);
        const auto loaded = runProgram(
            "/bin/sh",
            {"-c", std::string(ZEPHON_PROGRAM) + " isam load INV.DAT --task INV.TSK --unit 1 < invoices.bin"},
            dir.path());
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err << loaded.out;
        writeFile(dir.path() / "quorell.cfg", "print e2e\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n");
        writeFile(dir.path() / "rzepe.hlp", "");  // help is installed: no "Help Not Available" box
        writeFile(dir.path() / "KEEP.SH", "#!/bin/sh\ncp \"$1\" printed.out\n");
        writeFile(dir.path() / "FAIL.SH", "#!/bin/sh\necho \"paper jam in tray 2\"\nexit 3\n");
        fs::permissions(dir.path() / "KEEP.SH", fs::perms::owner_all);
        fs::permissions(dir.path() / "FAIL.SH", fs::perms::owner_all);
    }

    int zephon(const std::vector<std::string>& args) {
        const auto r = runProgram(ZEPHON_PROGRAM, args, dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.exitCode;
    }

    // Runs a task headless; the printer dialog is answered by choosing list item `printer`
    // (0 the screen) and OK, then the rest of the script runs.
    TaskRun rzephon(const std::string& task, int printer, const std::string& rest = "") {
        std::string script;
        for (int i = 0; i <= printer; ++i) script += "key Down\n";
        script += "answer OK\n" + rest;
        writeFile(dir.path() / "script.txt", script);
        TaskRun run;
        run.result = runProgram(
            RZEPHON_PROGRAM, {"--display=headless", "--script", "script.txt", "--trace", "trace.txt", task},
            dir.path(), {"CUPS_SERVER=127.0.0.1:1"});
        run.trace = readFile(dir.path() / "trace.txt");
        return run;
    }

    // The files of the current directory whose names end in `extension`.
    std::vector<fs::path> filesEnding(const std::string& extension) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name.size() >= extension.size() &&
                name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
                out.push_back(e.path());
        }
        return out;
    }

    std::string pdfText(const fs::path& pdf) {
        const auto r = runProgram("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << "pdftotext (poppler-utils) is needed: " << r.err;
        return r.out;
    }

    int pdfPages(const fs::path& pdf) {
        const auto r = runProgram("/usr/bin/pdfinfo", {pdf.string()}, dir.path());
        const std::size_t at = r.out.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
    }

    e2e::TempDir dir;
};

TEST_F(PrintTest, TheReportGoesToThePrintProgramAsThePrinterFileWorkedOutByHand) {
    const TaskRun run = rzephon("INV.TSK", 1);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.trace;
    const std::string printed = readFile(dir.path() / "printed.out");
    EXPECT_EQ(printed, kExpectedReport);
    // The program got the file's name as its argument; the file stays, and a printer report has no index.
    const auto kept = filesEnding(".PRN");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), kExpectedReport);
    EXPECT_TRUE(filesEnding(".ATR").empty());
    EXPECT_EQ(run.trace.find("has no handler registered"), std::string::npos) << run.trace;

    // The kept file converts to PDF with the tool box, a page per twelve lines.
    const auto converted = runProgram(ZEPHON_PROGRAM,
                                      {"report", kept[0].filename().string(), "--pdf", "KEPT.pdf", "--detail",
                                       "LASER.DET", "--lines", "12"},
                                      dir.path());
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(converted.out, "KEPT.pdf: 3 pages\n");
    EXPECT_EQ(pdfPages(dir.path() / "KEPT.pdf"), 3);
    EXPECT_NE(pdfText(dir.path() / "KEPT.pdf").find("Customer BOLT"), std::string::npos);
    EXPECT_EQ(runProgram(ZEPHON_PROGRAM, {"report", "NONE.PRN", "--pdf", "X.pdf"}, dir.path()).exitCode, 1);
    EXPECT_EQ(runProgram(ZEPHON_PROGRAM, {"report", "NONE.PRN"}, dir.path()).exitCode, 2);
}

TEST_F(PrintTest, APrintProgramThatFailsOrIsMissingIsNamedInABoxAndTheReportIsKept) {
    struct Case {
        int printer;
        std::vector<const char*> box;  // in the box's text, as the trace writes it
    } cases[] = {
        {2, {"FAIL.SH\\\" failed (exit 3):\\npaper jam in tray 2"}},
        {3, {"NOSUCHPROG\\\" was not found", "beep 200 200\nbeep 200 200\nbeep 200 200\nbeep 200 200"}}};
    for (const Case& c : cases) {
        for (const auto& f : filesEnding(".PRN")) fs::remove(f);
        const TaskRun run = rzephon("INV.TSK", c.printer, "expect-box \"The print program\"\nanswer OK\n");
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
        for (const char* want : c.box)
            EXPECT_NE(run.trace.find(want), std::string::npos) << want << "\n" << run.trace;
        EXPECT_NE(run.trace.find("The report is kept in "), std::string::npos);
        const auto kept = filesEnding(".PRN");
        ASSERT_EQ(kept.size(), 1u) << c.box[0];
        EXPECT_EQ(readFile(kept[0]), kExpectedReport);
    }
}

TEST_F(PrintTest, APrintProgramNamedPdfWritesTheReportAsPdfBesideIt) {
    const TaskRun run = rzephon("INV.TSK", 4, "expect-box \"written as PDF to\"\nanswer OK\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.trace;
    const auto pdfs = filesEnding(".PDF");
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(pdfPages(pdfs[0]), 3);
    const std::string text = pdfText(pdfs[0]);
    for (const char* want : {"INVOICE LIST", "Page 3", "Customer ACME 150.50", "Branch S2 1251.75",
                             "Total 1422.25", "S2 CARL 105 1234.50"}) {
        // pdftotext -layout keeps the columns; compare with the blanks squeezed.
        std::string squeezed;
        for (char ch : text)
            if (ch != ' ' || (squeezed.size() && squeezed.back() != ' ')) squeezed += ch;
        EXPECT_NE(squeezed.find(want), std::string::npos) << want << "\n" << text;
    }
    const auto rendered = runProgram(
        "/usr/bin/pdftoppm",
        {"-r", "40", "-f", "1", "-l", "1", "-png", "-singlefile", pdfs[0].string(), "page1"}, dir.path());
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    golden::expectPngMatches(fs::path(GOLDEN_DIR) / "invoices_pdf_page1.png",
                             (dir.path() / "page1.png").string(), TEST_ARTIFACTS);
}

TEST_F(PrintTest, AScreenReportOpensTheViewerWhichSavesPdfAndRemovesTheReportFilesOnExit) {
    const TaskRun run = rzephon("INV.TSK", 0,
                                "screenshot viewer.png\n"
                                "key PageDown\nkey PageDown\n"
                                "key Alt+F\nkey S\nexpect-box \"saved as\"\nanswer OK\n"
                                "key Alt+F\nkey E\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err << run.trace;
    golden::expectPngMatches(fs::path(GOLDEN_DIR) / "invoices_viewer.png",
                             (dir.path() / "viewer.png").string(), TEST_ARTIFACTS);
    EXPECT_TRUE(filesEnding(".ATR").empty());
    EXPECT_TRUE(filesEnding(".PRN").empty());
    const auto pdfs = filesEnding(".PDF");
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(pdfPages(pdfs[0]), 3);
    const std::string text = pdfText(pdfs[0]);
    EXPECT_NE(text.find("INVOICE LIST"), std::string::npos) << text;
    EXPECT_NE(text.find("1422.25"), std::string::npos) << text;
    // Exit offers CUPS's queues; with no server to ask it ends the task without printing.
    EXPECT_NE(run.trace.find("report viewer: no printer queue"), std::string::npos) << run.trace;
}

TEST_F(PrintTest, APrinterWithoutItsDetailFileKeepsTheDialogOpenAndExitEndsTheTaskUnprinted) {
    const TaskRun run = rzephon("INV.TSK", 5, "expect-box \"Print to\"\nanswer EXIT\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err << run.trace;
    EXPECT_NE(run.trace.find("beep 100 100\nbeep 100 100\nbeep 100 100\n"), std::string::npos) << run.trace;
    EXPECT_NE(run.trace.find("dialog end 290 \"PRINTERS MENU\""), std::string::npos) << run.trace;
    EXPECT_TRUE(filesEnding(".PRN").empty());
    EXPECT_FALSE(fs::exists(dir.path() / "printed.out"));
}

TEST_F(PrintTest, AScreenReportWithNothingPrintedOpensNoViewer) {
    const TaskRun run = rzephon("EMPTY.TSK", 0);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err << run.trace;
    EXPECT_TRUE(filesEnding(".ATR").empty());
    EXPECT_TRUE(filesEnding(".PRN").empty());
}

}  // namespace
