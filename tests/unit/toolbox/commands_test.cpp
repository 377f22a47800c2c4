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
        dir_ = fs::temp_directory_path() / ("zephon_commands_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }

    int run(std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        out_.str("");
        err_.str("");
        return runZephon(args, in, out_, err_);
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

TEST_F(Commands, TaskAsmDisCheck) {
    write("t.txt", "task name=\"T\" main=MAIN\nfield N type=I display=3 value=7\nMAIN: OP_END\n");
    ASSERT_EQ(run({"asm", path("t.txt"), "-o", path("T.TSK")}), 0) << err_.str();
    ASSERT_EQ(run({"dis", path("T.TSK")}), 0) << err_.str();
    EXPECT_NE(out_.str().find("value=7"), std::string::npos);
    ASSERT_EQ(run({"dis", path("T.TSK"), "-o", path("again.txt")}), 0);
    ASSERT_EQ(run({"asm", path("again.txt"), "-o", path("T2.TSK")}), 0);
    EXPECT_EQ(readBinaryFile(path("T.TSK")), readBinaryFile(path("T2.TSK")));
    EXPECT_EQ(run({"asm", "-", "-o", path("T3.TSK")}, readTextFile(path("again.txt"))), 0) << err_.str();
    EXPECT_EQ(readBinaryFile(path("T.TSK")), readBinaryFile(path("T3.TSK")));
    EXPECT_EQ(run({"check", path("T.TSK")}), 0);
    EXPECT_NE(out_.str().find("no problems"), std::string::npos);
}

TEST_F(Commands, CheckListsEveryProblemAndFails) {
    write("bad.txt", "task name=\"T\" main=5 init=7\nOP_ADD $3 $4 $5\n");
    ASSERT_EQ(run({"asm", path("bad.txt"), "-o", path("BAD.TSK")}), 0) << err_.str();
    EXPECT_EQ(run({"check", path("BAD.TSK")}), 1);
    const std::string report = err_.str();
    EXPECT_NE(report.find("BAD.TSK: "), std::string::npos);
    EXPECT_NE(report.find(" problems"), std::string::npos) << report;
    EXPECT_NE(report.find("[OP_ADD]"), std::string::npos) << report;
    std::size_t lines = 0;
    for (const char c : report) lines += c == '\n';
    EXPECT_GE(lines, 4u) << report;  // the labels, the three operands, the summary
}

TEST_F(Commands, CheckRefusesFieldsTheBuffersCannotHold) {
    write("wide.txt",
          "task name=\"T\" main=MAIN\nfield WIDE type=X display=600 length=20\n"
          "field NUM type=I display=524\nfield SUM type=F display=10 length=127\nMAIN: OP_END\n");
    ASSERT_EQ(run({"asm", path("wide.txt"), "-o", path("W.TSK")}), 0) << err_.str();
    EXPECT_EQ(run({"check", path("W.TSK")}), 1);
    const std::string report = err_.str();
    for (const char* problem : {"field WIDE: display length 600", "field NUM: display length 524",
                                "field SUM: stored length 127 does not fit a type F value"})
        EXPECT_NE(report.find(problem), std::string::npos) << report;
}

TEST_F(Commands, AssemblerErrorLeavesNoFileAndNamesTheLine) {
    write("t.txt", "field N type=I display=3\n\nOP_ADD N M N\n");
    EXPECT_EQ(run({"asm", path("t.txt"), "-o", path("T.TSK")}), 1);
    EXPECT_NE(err_.str().find("t.txt:3: "), std::string::npos) << err_.str();
    EXPECT_FALSE(fileExists(path("T.TSK")));
}

TEST_F(Commands, UsageErrorsAndHelp) {
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out_.str().find("asm TASK.txt -o TASK.TSK"), std::string::npos);
    EXPECT_EQ(run({"frobnicate"}), 2);
    EXPECT_EQ(run({"asm", path("t.txt")}), 2);  // no -o
    EXPECT_NE(err_.str().find("missing -o"), std::string::npos);
    EXPECT_EQ(run({"menu", "fly"}), 2);
    for (const char* command : {"asm", "dis", "check", "menu", "users", "env", "detail", "isam", "locks"}) {
        EXPECT_EQ(run({"help", command}), 0) << command;
        EXPECT_NE(out_.str().find("usage: zephon"), std::string::npos) << command;
        EXPECT_EQ(run({command, "--help"}), 0) << command;
    }
    EXPECT_EQ(run({"dis", path("missing.TSK")}), 1);
    EXPECT_NE(err_.str().find("cannot open"), std::string::npos);
}

TEST_F(Commands, UsersAddListRemove) {
    const std::string file = path("pass.usr");
    ASSERT_EQ(run({"users", "add", file, "--work", "5", "--remark", "clerk"}, "TOPSECRT\nGENERAL\n"), 0)
        << err_.str();
    ASSERT_EQ(run({"users", "add", file, "--work", "12"}, "OTHER\nGENERAL\n"), 0) << err_.str();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readBinaryFile(file).size(), 160u);
    ASSERT_EQ(run({"users", "list", file}), 0);
    EXPECT_EQ(out_.str().find("TOPSECRT"), std::string::npos);
    EXPECT_EQ(out_.str().find("GENERAL"), std::string::npos);
    EXPECT_NE(out_.str().find("clerk"), std::string::npos);
    EXPECT_EQ(run({"users", "add", file, "--work", "5"}, "ONLYONE\n"), 1);  // the general password is missing
    EXPECT_EQ(readBinaryFile(file).size(), 160u);
    EXPECT_EQ(run({"users", "add", file, "--work", "abc"}, "A\nB\n"), 2);
    ASSERT_EQ(run({"users", "remove", file, "0"}), 0);
    EXPECT_EQ(readBinaryFile(file).size(), 80u);
}

TEST_F(Commands, MenuEnvAndDetailFiles) {
    write("m.txt", "M: menu text=\"Main\"\ntask param=\"A\" text=\"Run A\"\nend-menu\n");
    ASSERT_EQ(run({"menu", "asm", path("m.txt"), "-o", path("APP.MNU")}), 0) << err_.str();
    EXPECT_EQ(readBinaryFile(path("APP.MNU")).size(), 4u + 3 * 82);
    ASSERT_EQ(run({"menu", "dis", path("APP.MNU")}), 0);
    EXPECT_NE(out_.str().find("param=\"A\""), std::string::npos);
    EXPECT_EQ(run({"menu", "check", path("APP.MNU")}), 0) << err_.str();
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
    std::ofstream(path("BAD.USR"), std::ios::binary) << std::string(81, ' ');
    EXPECT_EQ(run({"users", "list", path("BAD.USR")}), 1);
    EXPECT_NE(err_.str().find("not a whole number of 80-byte records"), std::string::npos) << err_.str();

    write("d.txt", "record \"\"\nrecord \"\"\nrecord \"\"\nesc 0 hex=1B45\n");
    ASSERT_EQ(run({"detail", "asm", path("d.txt"), "-o", path("L.DET")}), 0) << err_.str();
    ASSERT_EQ(run({"detail", "dis", path("L.DET")}), 0);
    EXPECT_NE(out_.str().find("hex=1B45"), std::string::npos);
    ASSERT_EQ(run({"env", "detail", "dis", path("L.DET")}), 0);
    EXPECT_NE(out_.str().find("hex=1B45"), std::string::npos);
    std::ofstream(path("BAD.DET"), std::ios::binary) << std::string(75, ' ');
    EXPECT_EQ(run({"detail", "dis", path("BAD.DET")}), 1);
    EXPECT_NE(err_.str().find("not a whole number of 74-byte records"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace toolbox
