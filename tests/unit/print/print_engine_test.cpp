// The print engine on a small program, to the screen: the index and display-line records it
// writes, page by page, for a task without page-head and page-foot routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/record_file.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "print/print_commands.h"
#include "print/print_engine.h"
#include "task/interp_state.h"
#include "task/task_file_codec.h"
#include "task/task_loader.h"
#include "unit/pm/os/os_test_support.h"

namespace {

// Installs a minimal task (two fields, one window of two lines, one printer) into the
// interpreter's global state and replaces the viewer and the message box with functions, so no
// test waits for a user. Report files land in the scratch drive.
class PrintEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        task::TaskProgram p;
        auto field = [&](const char* description, char sub, std::uint16_t length, const char* value) {
            task::_FldStruct f;
            // Descriptions are filled up with blanks, not ended by a NUL; the padded titles
            // expected further down come from this.
            std::memset(f.cDescription, ' ', sizeof f.cDescription);
            std::memcpy(f.cDescription, description, std::strlen(description));
            f.Format.cType = 'X';
            f.Format.cSubType = sub;
            f.Format.sLength = length;
            f.sLength = length;
            // The offset is taken before the value is appended, so NAME lies at 0 and CODE right
            // after its six bytes, at 6.
            f.lBufPtr = static_cast<std::int32_t>(p.varPool.size());
            p.varPool.insert(p.varPool.end(), value, value + length);
            p.fields.push_back(f);
        };
        field("NAME", 'E', 6, "ALPHA ");
        field("CODE", 'H', 4, "\x80\x81\x82 ");
        task::_WindowStruct w;
        w.Dimensions = {20, 2};
        p.windows.push_back(w);
        task::_WindowFields name;  // title to the left on cells 4-7, the value on 8-13, line 1
        name.sOutFieldPtr = 0;
        name.Pos = {4, 1};
        name.Dimensions = {10, 1};
        name.cTitPlace = 9;
        name.fSplitLinePos = 4;
        task::_WindowFields code;  // no title, line 2
        code.sOutFieldPtr = 1;
        code.Pos = {2, 0};
        code.Dimensions = {4, 1};
        code.cTitPlace = '#';
        p.windowFields = {name, code};
        task::_PrinterStruct printer;
        printer.sFormSize = 5;
        printer.sStartLine = 1;
        printer.sEndLine = 4;
        p.printers.push_back(printer);
        p.general.resize(1);
        // The prints below run as command 3, so the table must reach at least that far.
        for (int i = 0; i < 10; ++i) p.commands.push_back(task::_COMMANDSCTL{});
        task::installProgram(std::move(p));
        task::clearControlStack();
        print::InitPrn();
        // The function holds a pointer to this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        print::printServices().openReportViewer = [this](const std::string& index, int pageLength) {
            viewerIndex = index;
            viewerPageLength = pageLength;
            return true;
        };
        interp::runServices().messageBox = [](pm::HWND, const std::string&, const std::string&, pm::ULONG) {
            return pm::ULONG{1};
        };
    }
    void TearDown() override {
        print::InitPrn();
        print::printServices().openReportViewer = nullptr;
        // Also drops the message box of the last test, which refers to a local variable that no
        // longer exists by now.
        interp::resetRunServices();
        task::sVirWipe();
    }

    short print(int opcode, short window = 0) {
        task::_COMMANDSCTL c;
        c.sCmdOpCode = static_cast<std::int16_t>(opcode);
        c.sParam1 = window;
        return print::rPrint(c, 3, 0);
    }

    std::vector<std::uint8_t> file(const std::string& name) { return readBytes(drive.root() / name); }
    // A file that cannot be opened reads as empty. The character is kept in an int so that a 0xFF
    // byte is not taken for the end of the file.
    static std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<std::uint8_t> bytes;
        if (!f) return bytes;
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
        return bytes;
    }

    // As a member it is mapped before SetUp and removed after TearDown, so the report files have a
    // place throughout the test.
    pm::testing::ScratchDrive drive;
    std::string viewerIndex;
    int viewerPageLength = 0;
};

// One piece of a display line: its header's marks, the first cell (fx), the width in cells and the
// text that follows the header.
struct Item {
    bool title, fieldTitle;
    int length;
    float fx, width;
    char dir;
    std::string text;
};

TEST_F(PrintEngineTest, AScreenReportWritesDisplayLinesAndTheirIndexPageByPage) {
    ASSERT_TRUE(print::choosePrinter(print::kScreenDestination));
    ASSERT_TRUE(print::openReport(0));
    EXPECT_EQ(print(interp::OP_PRINT), -1);        // page 1: top line, the window's two lines
    EXPECT_EQ(print(interp::OP_PRINT_TITLE), -1);  // line 4, the last of the body
    // The window needs two lines and the body has none left, so the engine closes page 1 and opens
    // page 2 with its blank top line before printing.
    EXPECT_EQ(print(interp::OP_PRINT), -1);        // does not fit: page end, page 2 without routines
    EXPECT_EQ(print::ClosePrn(8, 0), -2);          // the last page filled to its end
    ASSERT_FALSE(viewerIndex.empty());
    EXPECT_EQ(viewerPageLength, 5);

    const std::vector<std::uint8_t> index = file(viewerIndex);
    // Both files share the first eight characters of the name; only the extension differs.
    const std::vector<std::uint8_t> text = file(viewerIndex.substr(0, 8) + ".PRN");
    ASSERT_EQ(index.size() % 6, 0u);
    std::vector<print::_PrnAtrFile> records;
    for (std::size_t at = 0; at < index.size(); at += 6) records.push_back(print::decodePrnAtr(&index[at]));
    // Record 0 counts the line records: two pages of five and the closing blank line.
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(records[0].sLen, 11);
    const std::vector<int> lengths = {-1, 69, 28, 78, -1, -1, 69, 28, -1, -1, -1};
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(records[i + 1].sLen, lengths[i]) << "record " << i + 1;
        EXPECT_EQ(records[i + 1].ulFileAddress, offset) << "record " << i + 1;
        // Blank lines take no bytes in the text file, so they carry the address of the next text:
        // records 5, 6 and 7 all say 69+28+78 = 175. The file ends at 175+69+28 = 272.
        if (lengths[i] > 0) offset += static_cast<std::uint32_t>(lengths[i]);
    }
    ASSERT_EQ(text.size(), offset);

    // Splits one line record into its pieces. Call it only for records with a positive length,
    // since a blank line's -1 gives no usable end.
    auto items = [&](std::size_t record) {
        std::vector<Item> out;
        std::size_t at = records[record].ulFileAddress;
        const std::size_t end = at + static_cast<std::size_t>(records[record].sLen);
        print::_ScreenEsc e;
        while (at < end && print::decodeScreenEsc(&text[at], end - at, e)) {
            at += print::_ScreenEsc::kSize;
            out.push_back({e.bTitle != 0, e.bFldTitle != 0, e.usLength, e.fx, e.fDimension, e.cDir,
                           std::string(reinterpret_cast<const char*>(&text[at]), e.usLength)});
            at += e.usLength;
        }
        return out;
    };
    const auto check = [](const std::vector<Item>& got, const std::vector<Item>& want, const char* what) {
        // In a lambda this leaves only the lambda, so the other lines are still compared; it also
        // keeps the loop from reading past the shorter list.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].title, want[i].title) << what << " item " << i;
            EXPECT_EQ(got[i].fieldTitle, want[i].fieldTitle) << what << " item " << i;
            EXPECT_EQ(got[i].length, want[i].length) << what << " item " << i;
            EXPECT_EQ(got[i].fx, want[i].fx) << what << " item " << i;
            EXPECT_EQ(got[i].width, want[i].width) << what << " item " << i;
            EXPECT_EQ(got[i].dir, want[i].dir) << what << " item " << i;
            EXPECT_EQ(got[i].text, want[i].text) << what << " item " << i;
        }
    };
    // The field's title before its value; the '#' field has none; a Hebrew field is marked 'H'.
    check(items(2), {{false, true, 15, 4, 4, 'E', "NAME           "}, {false, false, 6, 8, 6, 'E', "ALPHA "}},
          "line 1");
    // The value as the display conversion gives it (a Hebrew text in display order).
    check(items(3), {{false, false, 4, 2, 4, 'H', " \x82\x81\x80"}}, "line 2");
    // In a title line the titles stand over the values: NAME starts at cell 8, where its value is
    // printed, not at cell 4, where its own title goes.
    check(items(4),
          {{true, false, 15, 8, 6, 'E', "NAME           "}, {true, false, 15, 2, 4, 'E', "CODE           "}},
          "title line");
    // Page 2 lies at another address but must repeat the same pieces, so nothing of page 1's state
    // may leak into it.
    check(items(7), items(2), "page 2, line 1");
}

TEST_F(PrintEngineTest, AScreenReportWithNothingPrintedRemovesItsFilesAndOpensNoViewer) {
    ASSERT_TRUE(print::choosePrinter(print::kScreenDestination));
    ASSERT_TRUE(print::openReport(0));
    // Closing gives the same result as for a printed report, so only the missing files and the
    // silent viewer tell the two cases apart.
    EXPECT_EQ(print::ClosePrn(8, 0), -2);
    EXPECT_TRUE(viewerIndex.empty());
    EXPECT_EQ(data::openFileCount(), 0u);
    for (const auto& e : std::filesystem::directory_iterator(drive.root()))
        ADD_FAILURE() << "left behind: " << e.path();
}

TEST_F(PrintEngineTest, ValuesKeepTheirRightmostCharactersAndTextsTheirLeftmost) {
    task::_WindowFields wf;
    wf.sOutFieldPtr = 0;  // subtype E: left-to-right text
    EXPECT_EQ(print::Adjust2Right(wf, "ABCDEFGH", 5), "ABCDE");
    EXPECT_EQ(print::Adjust2Right(wf, "AB", 5), "AB   ");
    // The window field points into the fields made by SetUp: 1 is CODE, whose subtype H selects
    // the other alignment.
    wf.sOutFieldPtr = 1;  // subtype H: aligned right
    EXPECT_EQ(print::Adjust2Right(wf, "  1234567", 5), "34567");
    // Blanks at the end are dropped before aligning; otherwise the last five characters would keep
    // them and the number would not reach the right edge.
    EXPECT_EQ(print::Adjust2Right(wf, "12  ", 5), "   12");
}

TEST_F(PrintEngineTest, ReportFilesThatCannotBeCreatedAreNamedAndThePrintsFailVisibly) {
    std::string shown;
    interp::runServices().messageBox = [&](pm::HWND, const std::string& text, const std::string&, pm::ULONG) {
        shown = text;
        return pm::ULONG{1};
    };
    // Every unit of the open-file table taken: the files cannot be made.
    std::vector<data::FileHandle> taken;
    // Counting starts at the units already in use, so the table ends up exactly full.
    for (std::size_t i = data::openFileCount(); i < data::kFileUnits; ++i) {
        data::FileHandle h = 0;
        ASSERT_EQ(data::FileOpen(h, "FILL" + std::to_string(i) + ".DAT", 1, 0), data::kFileOk);
        taken.push_back(h);
    }
    ASSERT_TRUE(print::choosePrinter(print::kScreenDestination));
    const bool opened = print::openReport(0);
    // The units are given back before the checks, so the failures that follow come from the report
    // that never opened and not from a full table.
    for (data::FileHandle h : taken) data::FileClose(h, 1);
    EXPECT_FALSE(opened);
    EXPECT_NE(shown.find("cannot be created"), std::string::npos) << shown;
    EXPECT_EQ(print::CallOpenPrint(0), 0) << "no second dialog";
    task::setFlag(0, 0);
    // Gives command 3 flag 0 as the place to record its failure. The print returns -1 here just as
    // a successful one does, so the flag is what shows that it failed.
    task::pCommandsCtl[3].GotoMtg = 0;
    EXPECT_EQ(print(interp::OP_PRINT), -1);
    EXPECT_EQ(task::Metagim[0], -1) << "the print command failed visibly";
    // With no report open the result is -1, where the closes above gave -2.
    EXPECT_EQ(print::ClosePrn(8, 0), -1);
}

}  // namespace
