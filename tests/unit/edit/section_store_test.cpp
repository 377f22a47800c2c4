// The section line store over a scratch drive: a document of sections kept in the node table and
// the scratch file, walked, changed, saved in the section-file layout and loaded back; damaged
// section files refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "edit/edit_document.h"
#include "edit/edit_services.h"
#include "edit/section_store.h"
#include "interp/interp_services.h"
#include "pm/dialogs/message_box.h"
#include "pm/os/beep.h"
#include "task/task_file_codec.h"
#include "task/task_loader.h"
#include "task/task_tables.h"
#include "unit/pm/os/os_test_support.h"

namespace {

using namespace edit;

// A line holds its section character and at most 7 characters of text.
constexpr int kLen = 8;  // the record length of every file, so of every line

// Installs a task with four files, whose characters '0' to '3' are the sections a document may
// use, and runs the store inside the scratch drive. Diagnostics and beeps are recorded instead of
// being shown or sounded.
class SectionStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        task::TaskProgram p;
        for (int i = 0; i < 4; ++i) {
            task::_FilStruct f;
            f.cDicType = static_cast<char>('0' + i);
            f.usRecordLength = kLen;
            // The buffers lie back to back at 0, 8, 16 and 24, which is why the pool below has 4 *
            // 8 = 32 bytes.
            f.usBufferAddres = static_cast<std::uint16_t>(i * kLen);
            p.files.push_back(f);
        }
        p.varPool.assign(4 * kLen, 0);
        task::installProgram(std::move(p));
        // The store opens its documents and its scratch file by bare names, so the current
        // directory decides where they land.
        std::filesystem::current_path(c_.root());
        editScreenServices().help = [this](long, const char* text) { diagnostics_.push_back(text); };
        pm::clearRecordedBeeps();
    }
    void TearDown() override {
        // The store is closed first, while the current directory is still the one where its
        // scratch file can be found by name. The help hook holds a pointer to this fixture and
        // must not outlive it.
        closeSectionStore();
        editScreenServices().help = nullptr;
        task::sVirWipe();
        std::filesystem::current_path(saved_);
    }
    // A line of section s: its character, then the text padded to the line length.
    static std::vector<std::uint8_t> lineOf(int s, const std::string& text) {
        std::vector<std::uint8_t> l(kLen, ' ');
        l[0] = static_cast<std::uint8_t>(sectionChar(s));
        // The text must be no longer than 7 characters, as the copy does not check the length of
        // the line.
        std::copy(text.begin(), text.end(), l.begin() + 1);
        return l;
    }
    // Opcode 2 puts the line after the chosen one and opcode 1 before it.
    short insert(int s, const std::string& text, int opcode = 2) {
        std::vector<std::uint8_t> l = lineOf(s, text);
        // The store gets a bare pointer with no length, so the line is grown to a full line buffer
        // of blanks.
        l.resize(kLineBuffer, ' ');
        return kltSectionInsert(s, l.data(), opcode);
    }
    // The texts of section s from its top.
    std::vector<std::string> texts(int s) {
        std::vector<std::string> out;
        if (kltSectionFirst(s) != 0) return out;
        std::uint8_t b[kLineBuffer];
        short c = 0, l = 0;
        // kltSectionNext moves before it reads, so the top line has to be fetched with Find first;
        // starting with Next would lose it. That is also why the loop tests at its end.
        kltSectionFind(s, 2, b, &c, &l);
        do {
            out.emplace_back(reinterpret_cast<char*>(b) + 1, kLen - 1);
            while (!out.back().empty() && out.back().back() == ' ') out.back().pop_back();
        } while (kltSectionNext(s, 2, b, &c, &l) == 0);
        return out;
    }
    std::vector<std::uint8_t> fileBytes(const std::string& name) {
        std::ifstream in(c_.root() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Taken when the fixture is constructed, before SetUp changes the current directory.
    std::filesystem::path saved_ = std::filesystem::current_path();
    pm::testing::ScratchDrive c_;
    std::vector<std::string> diagnostics_;
};

TEST_F(SectionStoreTest, ASavedDocumentHasItsSectionsInOrderAndLoadsBackTheSame) {
    ASSERT_EQ(kltSectionInit("UNTITLED"), 0);
    const std::string scratch = scratchFileName();
    // The name is T, seven more characters and .TMP, so 1 + 7 + 4 = 12.
    EXPECT_EQ(scratch.size(), 12u);
    EXPECT_EQ(scratch.substr(0, 1), "T");
    EXPECT_EQ(scratch.substr(8), ".TMP");
    EXPECT_TRUE(std::filesystem::exists(c_.root() / scratch));
    // 1 means that no unsaved changes exist. The inserts below turn it to 0 and a successful save
    // brings it back to 1.
    EXPECT_EQ(IsItOkTOExit(), 1);
    ASSERT_EQ(insert(3, "three1"), 0);
    ASSERT_EQ(insert(3, "three2"), 0);
    ASSERT_EQ(insert(1, "one1"), 0);
    ASSERT_EQ(insert(1, "one0", 1), 0);  // before the chosen line, the top: it becomes the top
    EXPECT_EQ(sectionRecord(1)->sTopPtr, sectionRecord(1)->sChosenPtr);
    EXPECT_EQ(sectionRecord(1)->sCurTopPtr, sectionRecord(1)->sChosenPtr);
    EXPECT_EQ(IsItOkTOExit(), 0);

    ASSERT_EQ(kltSectionSave("DOC.SEC"), 0);
    EXPECT_EQ(IsItOkTOExit(), 1);
    std::vector<std::uint8_t> expected;
    // Section 1 comes first in the file although section 3 was entered first. The records follow
    // one another without separators, and a blank record of section 0 closes the document, which
    // makes 5 * 8 = 40 bytes.
    for (const auto& l : {lineOf(1, "one0"), lineOf(1, "one1"), lineOf(3, "three1"), lineOf(3, "three2")})
        expected.insert(expected.end(), l.begin(), l.end());
    const std::vector<std::uint8_t> end = {'0', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(fileBytes("DOC.SEC"), expected);

    // Opening another document replaces the whole store: the old scratch file is deleted and a new
    // one takes over.
    ASSERT_EQ(kltSectionInit("DOC.SEC"), 0);
    EXPECT_FALSE(std::filesystem::exists(c_.root() / scratch)) << "the old scratch file stays";
    EXPECT_EQ(texts(1), (std::vector<std::string>{"one0", "one1"}));
    EXPECT_EQ(texts(3), (std::vector<std::string>{"three1", "three2"}));
    EXPECT_EQ(kltSectionQueryNoOfLines(3), 2);
    EXPECT_TRUE(texts(2).empty());
    const std::string second = scratchFileName();
    closeSectionStore();
    EXPECT_FALSE(std::filesystem::exists(c_.root() / second));
}

TEST_F(SectionStoreTest, WalksStopAtTheEdgesOfTheirSection) {
    ASSERT_EQ(kltSectionInit("UNTITLED"), 0);
    std::uint8_t b[kLineBuffer];
    short c = 0, l = 0;
    EXPECT_EQ(kltSectionNext(2, 2, b, &c, &l), 1);  // an empty section: two beeps and a diagnostic
    ASSERT_EQ(pm::recordedBeeps().size(), 2u);
    EXPECT_EQ(diagnostics_, (std::vector<std::string>{"Trying to do next without first"}));
    // The two directions answer an empty section differently, Next with 1 and Prev with 2.
    EXPECT_EQ(kltSectionPrev(2, 2, b, &c, &l), 2);
    ASSERT_EQ(insert(1, "a"), 0);
    ASSERT_EQ(insert(2, "b"), 0);  // after every line of the list: section 1 stays whole
    ASSERT_EQ(kltSectionFirst(1), 0);
    const std::int16_t at = sectionRecord(1)->sCurrentPtr;
    // Lines of both sections share one list, so a next node does exist here. The walk has to
    // notice that it belongs to section 2, and the failed step must leave the current line where
    // it was.
    EXPECT_EQ(kltSectionNext(1, 2, b, &c, &l), 1);  // the next line belongs to section 2
    EXPECT_EQ(sectionRecord(1)->sCurrentPtr, at);
    EXPECT_EQ(kltSectionNext(1, 7, b, &c, &l), 2);
    EXPECT_EQ(diagnostics_.back(), "Bad Option in kltSectionNext");
}

TEST_F(SectionStoreTest, DeletingTheOnlyLineEmptiesTheSectionAndTheNodeTableHas4000Lines) {
    ASSERT_EQ(kltSectionInit("UNTITLED"), 0);
    ASSERT_EQ(insert(1, "only"), 0);
    ASSERT_EQ(kltSectionDelete(1), 0);
    // -1 stands for no node. Both pointers have to be reset, or a later insert would link to the
    // deleted line.
    EXPECT_EQ(sectionRecord(1)->sTopPtr, -1);
    EXPECT_EQ(sectionRecord(1)->sChosenPtr, -1);
    EXPECT_EQ(sectionRecord(1)->sLines, 0);
    EXPECT_EQ(kltSectionDelete(1), 1);  // nothing chosen
    // The table can be filled completely after the delete above, which proves that the deleted
    // node was given back. A lost node would make the last of these inserts fail.
    for (int i = 0; i < kNodes; ++i) ASSERT_EQ(insert(1, std::to_string(i)), 0) << i;
    EXPECT_EQ(insert(1, "full"), 1);
    EXPECT_EQ(kltSectionQueryNoOfLines(1), kNodes);
    // A middle line deleted: the next line becomes chosen.
    ASSERT_EQ(kltSectionFirst(1), 0);
    std::uint8_t b[kLineBuffer];
    short c = 0, l = 0;
    // Option 3 moves the chosen line, where option 2 moves the current one. First chose "0", this
    // step chooses "1", the delete removes it, and the line chosen next is "2".
    ASSERT_EQ(kltSectionNext(1, 3, b, &c, &l), 0);
    ASSERT_EQ(kltSectionDelete(1), 0);
    ASSERT_EQ(kltSectionFind(1, 3, b, &c, &l), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b) + 1, 1), "2");
}

TEST_F(SectionStoreTest, DamagedSectionFilesAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;  // nullptr: accepted
        std::size_t lines;
    };
    // A record of section 0 ends the document, so the line behind it in the first case is not
    // read. An error discards everything: the '#' case reports 0 lines although its first record
    // is good. 'A' is a valid section character, but the task has no file for it.
    const std::vector<Case> cases = {
        {"a first record of section 0", std::string("0       1abcdefg"), nullptr, 0},
        {"a short last record ends the document", std::string("1abcdefg2abc"), nullptr, 1},
        {"no terminating record", std::string("1abcdefg3abcdefg"), nullptr, 2},
        {"a character outside 0-9, A-Z", std::string("1abcdefg#abcdefg"),
         "Section Number Out Of Range 0-9, A-Z!", 0},
        {"a section with no file", std::string("Aabcdefg"), "Section A of line 1 has no file in this task",
         0},
    };
    for (const Case& c : cases) {
        const auto out = decodeSectionFile(
            std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()), kLen, 4);
        EXPECT_EQ(out.error, c.error ? c.error : "") << c.what;
        EXPECT_EQ(out.lines.size(), c.lines) << c.what;
    }
    std::string many;
    // The loop runs to kNodes inclusive and so makes 4001 records, one more than the node table
    // can hold.
    for (int i = 0; i <= kNodes; ++i) many += "1abcdefg";
    EXPECT_EQ(
        decodeSectionFile(std::span(reinterpret_cast<const std::uint8_t*>(many.data()), many.size()), kLen, 4)
            .error,
        "The section file holds more than 4000 lines");

    // Loading a damaged file shows the message and leaves an empty document, changed flag as it was.
    std::ofstream(c_.root() / "BAD.SEC", std::ios::binary) << "1abcdefg#abcdefg";
    EXPECT_EQ(kltSectionInit("BAD.SEC"), 1);
    EXPECT_EQ(diagnostics_.back(), "Section Number Out Of Range 0-9, A-Z!");
    EXPECT_EQ(kltSectionQueryNoOfLines(1), 0);
    // The refused load still leaves a working store with its own scratch file, so the user can go
    // on with an empty document.
    EXPECT_FALSE(scratchFileName().empty());
    EXPECT_EQ(kltSectionInit("MISSING.SEC"), 1);
}

TEST_F(SectionStoreTest, DocumentCommandsAskBeforeDroppingChangesAndSaveThroughTheDialog) {
    std::vector<std::string> boxes;
    pm::ULONG answer = pm::MBID_NO;
    // The stub reads answer by reference, so assigning to it later changes the reply of the boxes
    // that follow.
    interp::runServices().messageBox = [&](pm::HWND, const std::string& text, const std::string&, pm::ULONG) {
        boxes.push_back(text);
        return answer;
    };
    editScreenServices().getString = [](short id) { return "string " + std::to_string(id); };
    std::string name = "UNTITLED";
    ASSERT_EQ(kltSectionInit(name), 0);
    ASSERT_EQ(insert(2, "kept"), 0);
    // Dropping unsaved changes brings up the question with string 303 first, and the answer No
    // must leave the line in place.
    DocumentCommand(pm::HWND{}, IDM_DOC_NEW, name);  // No: the document stays
    EXPECT_EQ(boxes, (std::vector<std::string>{"string 303"}));
    EXPECT_EQ(kltSectionQueryNoOfLines(2), 1);
    // An untitled document needs a name from the file dialog. As none is installed yet, the save
    // ends in a message and the document still counts as changed.
    DocumentCommand(pm::HWND{}, IDM_DOC_SAVE, name);  // no file yet and no dialog: said so
    EXPECT_NE(boxes.back().find("not available"), std::string::npos);
    EXPECT_EQ(IsItOkTOExit(), 0);
    editScreenServices().fileDialog = [](pm::HWND, bool save, const std::string& suggested) {
        EXPECT_TRUE(save);
        EXPECT_EQ(suggested, "UNTITLED");
        return std::string("KEPT.SEC");
    };
    // The name is passed by reference and takes over what the dialog returned. The file has 16
    // bytes, the one line and the closing record.
    DocumentCommand(pm::HWND{}, IDM_DOC_SAVE, name);
    EXPECT_EQ(name, "KEPT.SEC");
    EXPECT_EQ(IsItOkTOExit(), 1);
    EXPECT_EQ(fileBytes("KEPT.SEC").size(), 2u * kLen);
    answer = pm::MBID_YES;
    ASSERT_EQ(insert(2, "more"), 0);
    DocumentCommand(pm::HWND{}, IDM_DOC_CLOSE, name);  // Yes: a new, empty document
    EXPECT_EQ(name, "UNTITLED");
    EXPECT_EQ(kltSectionQueryNoOfLines(2), 0);
    // The stubs refer to local variables of this test, so both service tables are reset before
    // those go out of scope.
    editScreenServices() = EditScreenServices{};
    interp::resetRunServices();
}

}  // namespace
