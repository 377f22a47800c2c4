/*
 * Runs the zephon command line inside the test process through runZephon and checks its exit
 * status, its captured streams and the files it leaves on disk. A typical test writes a small text
 * source, has an asm command turn it into a binary file and hands that file to later dis or check
 * commands, so the steps within a test build on each other. The fixture owns the directory and
 * both output streams, and the streams hold only the latest run, so they must be read before the
 * next one. The expected statuses are 0 for success, 1 for work that failed and 2 for a wrong
 * command line.
 */
#include "zephon/commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolbox/file_io.h"

namespace toolbox {
namespace {

namespace fs = std::filesystem;

class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus test name keeps tests apart both within one process and when several
        // test processes run at once.
        dir_ = fs::temp_directory_path() / ("zephon_commands_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left this directory behind, and process ids
        // recur. create_directories accepts an existing directory with its old files, so it is
        // removed first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next command reads it. An existing file is overwritten, and a failed open goes
    // unnoticed here.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }

    // Takes the arguments without a program name, offers input as standard input and returns the
    // exit status.
    int run(std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        // Drops the text of the previous run, so that a find() in a test can match only what this
        // run printed.
        out_.str("");
        err_.str("");
        return runZephon(args, in, out_, err_);
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

// Goes from text to T.TSK, back to again.txt and on to T2.TSK. The two binaries are compared
// instead of the two texts, because dis need not repeat the layout of the source.
TEST_F(Commands, TaskAsmDisCheck) {
    write("t.txt", "task name=\"T\" main=MAIN\nfield N type=I display=3 value=7\nMAIN: OP_END\n");
    ASSERT_EQ(run({"asm", path("t.txt"), "-o", path("T.TSK")}), 0) << err_.str();
    // Without -o the listing goes to standard output, which is why the next line finds it in out_.
    ASSERT_EQ(run({"dis", path("T.TSK")}), 0) << err_.str();
    EXPECT_NE(out_.str().find("value=7"), std::string::npos);
    ASSERT_EQ(run({"dis", path("T.TSK"), "-o", path("again.txt")}), 0);
    ASSERT_EQ(run({"asm", path("again.txt"), "-o", path("T2.TSK")}), 0);
    EXPECT_EQ(readBinaryFile(path("T.TSK")), readBinaryFile(path("T2.TSK")));
    // A source named "-" makes asm read standard input, and the result must match the one built
    // from the file byte for byte.
    EXPECT_EQ(run({"asm", "-", "-o", path("T3.TSK")}, readTextFile(path("again.txt"))), 0) << err_.str();
    EXPECT_EQ(readBinaryFile(path("T.TSK")), readBinaryFile(path("T3.TSK")));
    EXPECT_EQ(run({"check", path("T.TSK")}), 0);
    EXPECT_NE(out_.str().find("no problems"), std::string::npos);
}

TEST_F(Commands, CheckListsEveryProblemAndFails) {
    // The source declares no field and holds a single instruction, yet names 5 and 7 as its labels
    // and $3, $4 and $5 as operands. asm accepts this with status 0; reporting it is left to
    // check.
    write("bad.txt", "task name=\"T\" main=5 init=7\nOP_ADD $3 $4 $5\n");
    ASSERT_EQ(run({"asm", path("bad.txt"), "-o", path("BAD.TSK")}), 0) << err_.str();
    EXPECT_EQ(run({"check", path("BAD.TSK")}), 1);
    const std::string report = err_.str();
    EXPECT_NE(report.find("BAD.TSK: "), std::string::npos);
    EXPECT_NE(report.find(" problems"), std::string::npos) << report;
    EXPECT_NE(report.find("[OP_ADD]"), std::string::npos) << report;
    std::size_t lines = 0;
    // The comparison yields 1 for a newline and 0 otherwise, so the sum is the number of report
    // lines.
    for (const char c : report) lines += c == '\n';
    EXPECT_GE(lines, 4u) << report;  // the labels, the three operands, the summary
}

// Lengths that are too large still assemble with status 0 and are turned down only by check. SUM
// is placed in no window and must be reported all the same, so the test covers declared fields as
// well as displayed ones.
TEST_F(Commands, CheckRefusesFieldsTheBuffersCannotHold) {
    write("wide.txt",
          "task name=\"T\" main=MAIN\nfield WIDE type=X display=600 length=20\n"
          "field NUM type=I display=524\nfield SUM type=F display=10 length=127\n"
          "window pos=1,1 size=40,10\nwinfield window=0 out=WIDE pos=2,5 size=30,1 style=99 sub=1\n"
          "winfield window=0 out=NUM pos=2,3 size=30,1 style=99 sub=1\nMAIN: OP_END\n");
    ASSERT_EQ(run({"asm", path("wide.txt"), "-o", path("W.TSK")}), 0) << err_.str();
    EXPECT_EQ(run({"check", path("W.TSK")}), 1);
    const std::string report = err_.str();
    // All three problems are looked up in a single report, so check may not stop at the first one.
    for (const char* problem : {"field WIDE: display length 600", "field NUM: display length 524",
                                "field SUM: stored length 127 does not fit a type F value"})
        EXPECT_NE(report.find(problem), std::string::npos) << report;
}

TEST_F(Commands, AssemblerErrorLeavesNoFileAndNamesTheLine) {
    write("t.txt", "field N type=I display=3\n\nOP_ADD N M N\n");
    EXPECT_EQ(run({"asm", path("t.txt"), "-o", path("T.TSK")}), 1);
    EXPECT_NE(err_.str().find("t.txt:3: "), std::string::npos) << err_.str();
    // No earlier step created T.TSK, so if it exists now the failed asm must have written it.
    EXPECT_FALSE(fileExists(path("T.TSK")));
}

TEST_F(Commands, UsageErrorsAndHelp) {
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out_.str().find("asm TASK.txt -o TASK.TSK"), std::string::npos);
    EXPECT_EQ(run({"frobnicate"}), 2);
    // t.txt is not written in this test. Status 2 with the text about -o shows that the missing
    // option is what gets reported, not the missing input, which would give 1 as for dis below.
    EXPECT_EQ(run({"asm", path("t.txt")}), 2);  // no -o
    EXPECT_NE(err_.str().find("missing -o"), std::string::npos);
    EXPECT_EQ(run({"menu", "fly"}), 2);
    // Help must be reachable in both spellings, "help asm" and "asm --help". The usage text is
    // checked for the first spelling, the status for both.
    for (const char* command : {"asm", "dis", "check", "menu", "users", "env", "detail", "isam", "locks"}) {
        EXPECT_EQ(run({"help", command}), 0) << command;
        EXPECT_NE(out_.str().find("usage: zephon"), std::string::npos) << command;
        EXPECT_EQ(run({command, "--help"}), 0) << command;
    }
    // The command line is well formed here and only the work fails, hence 1 and not 2.
    EXPECT_EQ(run({"dis", path("missing.TSK")}), 1);
    EXPECT_NE(err_.str().find("cannot open"), std::string::npos);
}

TEST_F(Commands, UsersAddListRemove) {
    const std::string file = path("pass.usr");
    // The passwords arrive on standard input, one a line: the user's own first, then the general
    // one.
    ASSERT_EQ(run({"users", "add", file, "--work", "5", "--remark", "clerk"}, "TOPSECRT\nGENERAL\n"), 0)
        << err_.str();
    ASSERT_EQ(run({"users", "add", file, "--work", "12"}, "OTHER\nGENERAL\n"), 0) << err_.str();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask strips the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Two users at 80 bytes a record make 160.
    EXPECT_EQ(readBinaryFile(file).size(), 160u);
    ASSERT_EQ(run({"users", "list", file}), 0);
    // The listing must show the remark but neither password, so npos is the wanted result in these
    // two lines.
    EXPECT_EQ(out_.str().find("TOPSECRT"), std::string::npos);
    EXPECT_EQ(out_.str().find("GENERAL"), std::string::npos);
    EXPECT_NE(out_.str().find("clerk"), std::string::npos);
    EXPECT_EQ(run({"users", "add", file, "--work", "5"}, "ONLYONE\n"), 1);  // the general password is missing
    // The size is unchanged after the failed add, so no partial record was appended.
    EXPECT_EQ(readBinaryFile(file).size(), 160u);
    // A work number that is not numeric counts as a usage error, unlike the missing password
    // above, which gives 1.
    EXPECT_EQ(run({"users", "add", file, "--work", "abc"}, "A\nB\n"), 2);
    // Removing one of the two records takes the file from 160 bytes to 80.
    ASSERT_EQ(run({"users", "remove", file, "0"}), 0);
    EXPECT_EQ(readBinaryFile(file).size(), 80u);
}

// What lies at the target decides how it is written: a planted link is written through (never
// replaced, never a temporary of a guessable name), a device is written in place, the input itself
// is refused, and nothing is left beside the target.
TEST_F(Commands, OutputsCannotBeRedirectedByWhatLiesBesideThem) {
    write("t.txt", "task name=\"T\" main=MAIN\nMAIN: OP_END\n");
    write("victim", "keep me");
    // If asm wrote its output through a temporary of this name, opening it would follow the link
    // and overwrite victim. The text "keep me" must survive.
    fs::create_symlink(path("victim"), path("T.TSK.zephon-tmp"));
    ASSERT_EQ(run({"asm", path("t.txt"), "-o", path("T.TSK")}), 0) << err_.str();
    EXPECT_EQ(readTextFile(path("victim")), "keep me");
    // symlink_status looks at the entry itself. Plain status would follow a link and call its
    // target a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path("T.TSK"))));

    // A link as the target: the file it names gets the output, the link stays a link.
    const std::vector<std::uint8_t> task = readBinaryFile(path("T.TSK"));
    fs::create_symlink(path("linked.TSK"), path("link.TSK"));
    write("linked.TSK", "old");
    ASSERT_EQ(run({"asm", path("t.txt"), "-o", path("link.TSK")}), 0) << err_.str();
    EXPECT_TRUE(fs::is_symlink(path("link.TSK")));
    EXPECT_EQ(readBinaryFile(path("linked.TSK")), task);

    // Writing a temporary and renaming it over the target would replace the device node with a
    // regular file, given the rights to do so. The next line checks that it is still a device.
    ASSERT_EQ(run({"dis", path("T.TSK"), "-o", "/dev/null"}), 0) << err_.str();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // Opening the target for writing would empty the input, so besides the status and message the
    // bytes are compared with the copy taken earlier.
    EXPECT_EQ(run({"dis", path("T.TSK"), "-o", path("T.TSK")}), 1);
    EXPECT_NE(err_.str().find("is the input file"), std::string::npos) << err_.str();
    EXPECT_EQ(readBinaryFile(path("T.TSK")), task);
    EXPECT_EQ(run({"asm", path("t.txt"), "-o", path("t.txt")}), 1);
    EXPECT_NE(readTextFile(path("t.txt")).find("OP_END"), std::string::npos);

    std::size_t entries = 0;
    // Counts names that begin with a dot. The link planted above begins with T, so it does not
    // disturb the expected 0.
    for (const auto& e : fs::directory_iterator(dir_)) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0u) << "no temporary file is left behind";
}

TEST_F(Commands, UsersFileIsAlwaysTheOwnersAlone) {
    const std::string file = path("pass.usr");
    ASSERT_EQ(run({"users", "add", file, "--work", "5"}, "ONE\nGENERAL\n"), 0) << err_.str();
    ::chmod(file.c_str(), 0644);
    // A mode that is too open brings a warning on the error stream, but the listing still
    // succeeds.
    ASSERT_EQ(run({"users", "list", file}), 0);
    EXPECT_NE(err_.str().find("mode 0644: others can read the passwords"), std::string::npos) << err_.str();
    ASSERT_EQ(run({"users", "add", file, "--work", "6"}, "TWO\nGENERAL\n"), 0) << err_.str();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file had been loosened to 0644, so 0600 here means that add tightens an existing file
    // too, not only one it creates.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(run({"users", "list", file}), 0);
    // With the mode restored the warning must be gone, and nothing else may be printed in its
    // place.
    EXPECT_EQ(err_.str(), "");
}

// Passwords typed in UTF-8 are kept as the runtime compares them: code page 862, one byte a letter.
TEST_F(Commands, UsersAddTakesUtf8AsCodePage862) {
    const std::string file = path("pass.usr");
    ASSERT_EQ(run({"users", "add", file, "--work", "7", "--remark", "מנהל"}, "שלוםשלום\nGENERAL\n"), 0)
        << err_.str();
    const std::vector<std::uint8_t> bytes = readBinaryFile(file);
    ASSERT_EQ(bytes.size(), 80u);
    // The eight letters take 16 bytes in UTF-8 but one each in code page 862: shin is 99, lamed
    // 8C, vav 85 and final mem 8D. The four-letter word is typed twice and fills the first eight
    // bytes of the record.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "\x99\x8C\x85\x8D\x99\x8C\x85\x8D");
    struct Case {
        const char* input;
        std::vector<std::string> extra;
        const char* message;
    };
    // Each case breaks one rule: nine letters where eight fit, a euro sign, a blank first line,
    // one line where two are needed, and a remark with a symbol outside the code page. The
    // passwords in the last case are fine, so the remark alone must cause the refusal.
    const Case refused[] = {
        {"שלוםשלוםש\nG\n", {}, "the user password is longer than 8 characters"},
        {"pass€\nG\n", {}, "the user password has a character that code page 862 lacks"},
        {"\nG\n", {}, "the user password is empty (give --empty-password to allow one)"},
        {"A\n", {}, "no general password given on standard input"},
        {"A\nB\n", {"--remark", "☺"}, "the remark has a character that code page 862 lacks"},
    };
    for (const Case& c : refused) {
        std::vector<std::string> args{"users", "add", file, "--work", "8"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_NE(run(args, c.input), 0) << c.input;
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        // The 80 bytes are the record added at the start of the test.
        EXPECT_EQ(readBinaryFile(file).size(), 80u) << "nothing is added";
    }
    // The same blank first line that was refused above is accepted once the option is given, and a
    // second record brings the file to 160 bytes.
    ASSERT_EQ(run({"users", "add", file, "--work", "9", "--empty-password"}, "\nGENERAL\n"), 0) << err_.str();
    EXPECT_EQ(readBinaryFile(file).size(), 160u);
}

// Records the runtime reads otherwise than they look: asm warns and still writes, check fails.
TEST_F(Commands, EnvironmentCheckNamesRecordsTheRuntimeReadsOtherwise) {
    write("ok.txt", "general code=Z language=ENGLISH\nprinter number=\"1\" type=LASER\n");
    ASSERT_EQ(run({"env", "asm", path("ok.txt"), "-o", path("OK.DAT")}), 0);
    // A sound file must assemble without a warning, otherwise the warnings expected below would
    // prove little.
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(run({"env", "check", path("OK.DAT")}), 0);
    EXPECT_NE(out_.str().find("no problems"), std::string::npos);

    // Records count from 0, so FIRST is record 0, LASER 1, the raw record 2 and LOST 3. Record 0
    // is flagged for being a printer record, and record 3 because record 2 has already ended the
    // list.
    write("bad.txt",
          "printer number=\"1\" type=FIRST\nprinter number=\"2\" type=LASER\nrecord \"9\"\n"
          "printer number=\"3\" type=LOST\n");
    ASSERT_EQ(run({"env", "asm", path("bad.txt"), "-o", path("BAD.DAT")}), 0) << err_.str();
    EXPECT_NE(err_.str().find("warning: record 0 is a printer record"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("warning: record 3 is a printer record after record 2"), std::string::npos)
        << err_.str();
    EXPECT_EQ(run({"env", "check", path("BAD.DAT")}), 1);
    EXPECT_NE(
        err_.str().find("BAD.DAT: record 3 is a printer record after record 2, which ends the printer list"),
        std::string::npos)
        << err_.str();
}

TEST_F(Commands, DetailEscapeLimitIsCountedInBytesAndVersionsAreShown) {
    // 52 hexadecimal digits make 26 bytes, one more than the 25 allowed.
    write("d.txt", "record \"\"\nrecord \"\"\nrecord \"\"\nesc 0 hex=" + std::string(52, 'A') + "\n");
    EXPECT_EQ(run({"detail", "asm", path("d.txt"), "-o", path("L.DET")}), 1);
    EXPECT_NE(err_.str().find("at most 25 bytes (50 hexadecimal digits), not 26"), std::string::npos)
        << err_.str();
    EXPECT_EQ(run({"--version"}), 0);
    // rfind with position 0 can match only at the very start, so this tests a prefix without
    // searching the rest.
    EXPECT_EQ(out_.str().rfind("zephon ", 0), 0u) << out_.str();
}

TEST_F(Commands, UnreadableInputsAndRefusedOutputsFail) {
    // On Linux a directory can be opened for reading and fails only when read, so it needs a check
    // apart from the one for a missing file.
    fs::create_directories(path("dir.TSK"));
    // The first list spells out its type because the element type cannot be deduced from nested
    // braces alone; the other lists then convert to it.
    for (std::vector<std::string> args : {std::vector<std::string>{"dis", path("dir.TSK")},
                                          {"check", path("dir.TSK")},
                                          {"users", "list", path("dir.TSK")},
                                          {"asm", path("dir.TSK"), "-o", path("X.TSK")}}) {
        EXPECT_EQ(run(args), 1) << args[0];
        EXPECT_NE(err_.str().find("is a directory"), std::string::npos) << err_.str();
    }
    write("t.txt", "task name=\"T\" main=MAIN\nMAIN: OP_END\n");
    ASSERT_EQ(run({"asm", path("t.txt"), "-o", path("T.TSK")}), 0);
    // run() would pass the fixture's working out_, so runZephon is called directly with a stream
    // that refuses text.
    std::istringstream in;
    std::ostringstream err;
    std::ostringstream refused;
    refused.setstate(std::ios::badbit);  // as a full disk leaves standard output
    EXPECT_EQ(runZephon({"dis", path("T.TSK")}, in, refused, err), 1);
    EXPECT_NE(err.str().find("cannot write the output"), std::string::npos) << err.str();
}

TEST_F(Commands, MenuEnvAndDetailFiles) {
    write("m.txt", "M: menu text=\"Main\"\ntask param=\"A\" text=\"Run A\"\nend-menu\n");
    ASSERT_EQ(run({"menu", "asm", path("m.txt"), "-o", path("APP.MNU")}), 0) << err_.str();
    // A 4-byte line count and three lines of 82 bytes each, 250 in all.
    EXPECT_EQ(readBinaryFile(path("APP.MNU")).size(), 4u + 3 * 82);
    ASSERT_EQ(run({"menu", "dis", path("APP.MNU")}), 0);
    EXPECT_NE(out_.str().find("param=\"A\""), std::string::npos);
    EXPECT_EQ(run({"menu", "check", path("APP.MNU")}), 0) << err_.str();
    // The count is 5 with the low byte first, and no line follows it. The explicit length 4 is
    // needed because the text would otherwise end at the first zero byte.
    std::ofstream(path("BAD.MNU"), std::ios::binary) << std::string("\x05\x00\x00\x00", 4);
    EXPECT_EQ(run({"menu", "dis", path("BAD.MNU")}), 1);
    EXPECT_NE(err_.str().find("promises 5 lines"), std::string::npos) << err_.str();

    write("e.txt",
          "general code=Z language=ENGLISH\nprinter number=\"1\" type=LASER detail=L.DET program=LPR\n");
    ASSERT_EQ(run({"env", "asm", path("e.txt"), "-o", path("ENV.DAT")}), 0) << err_.str();
    ASSERT_EQ(run({"env", "dis", path("ENV.DAT")}), 0);
    EXPECT_NE(out_.str().find("type=LASER"), std::string::npos);
    std::ofstream(path("BAD.DAT"), std::ios::binary) << std::string(77, ' ');
    EXPECT_EQ(run({"env", "dis", path("BAD.DAT")}), 1);
    EXPECT_NE(err_.str().find("BAD.DAT: "), std::string::npos) << err_.str();
    // 81 bytes are one full record and one byte over.
    std::ofstream(path("BAD.USR"), std::ios::binary) << std::string(81, ' ');
    EXPECT_EQ(run({"users", "list", path("BAD.USR")}), 1);
    EXPECT_NE(err_.str().find("not a whole number of 80-byte records"), std::string::npos) << err_.str();

    write("d.txt", "record \"\"\nrecord \"\"\nrecord \"\"\nesc 0 hex=1B45\n");
    ASSERT_EQ(run({"detail", "asm", path("d.txt"), "-o", path("L.DET")}), 0) << err_.str();
    ASSERT_EQ(run({"detail", "dis", path("L.DET")}), 0);
    EXPECT_NE(out_.str().find("hex=1B45"), std::string::npos);
    // The detail commands can also be reached through env, with the same result.
    ASSERT_EQ(run({"env", "detail", "dis", path("L.DET")}), 0);
    EXPECT_NE(out_.str().find("hex=1B45"), std::string::npos);
    // One byte more than a single 74-byte record.
    std::ofstream(path("BAD.DET"), std::ios::binary) << std::string(75, ' ');
    EXPECT_EQ(run({"detail", "dis", path("BAD.DET")}), 1);
    EXPECT_NE(err_.str().find("not a whole number of 74-byte records"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace toolbox
