// Menu applications run as a user runs them: a directory with quorell.cfg, an environment file,
// tasks, a menu file made from its text and a users file made by the tool box, rzephon on the menu
// file with the headless display, and what it leaves behind (exit code, trace, field dump, files).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/golden_image.h"
#include "support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::runProgram;
using e2e::writeFile;

const std::string kCases = E2E_CASES_DIR;

class Menus : public ::testing::Test {
  protected:
    e2e::TempDir dir;

    void SetUp() override {
        std::string dos = "C:" + dir.path().string() + "/";
        for (char& c : dos)
            if (c == '/') c = '\\';
        writeFile(dir.path() / "quorell.cfg", "ZEPHON configuration\n\n\n\n FPATH=" + dos +
                                                  " \n VARN=" + dos + " \n ZEPENV=ZEPENV.DAT \n");
        writeFile(dir.path() / "env.txt",
                  "general code=\"ZEPHON\" users=\"1\" language=ENGLISH description=\"m\"\n");
        zephon({"env", "asm", "env.txt", "-o", "ZEPENV.DAT"});
        zephon({"asm", kCases + "/exit7.txt", "-o", "EXIT7.TSK"});
        zephon({"asm", kCases + "/plain.txt", "-o", "PLAIN.TSK"});
    }

    void zephon(const std::vector<std::string>& args) {
        const auto r = runProgram(ZEPHON_PROGRAM, args, dir.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    // A user through the tool box, the passwords typed on its standard input.
    void addUser(const std::string& user, const std::string& general, int work, const std::string& remark) {
        const auto r = runProgram("/bin/sh",
                                  {"-c",
                                   "printf '%s\\n%s\\n' \"$1\" \"$2\" | \"$0\" users add pass.usr --work " +
                                       std::to_string(work) + " --remark \"$3\"",
                                   ZEPHON_PROGRAM, user, general, remark},
                                  dir.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    void menu(const std::string& text) {
        writeFile(dir.path() / "main.txt", text);
        zephon({"menu", "asm", "main.txt", "-o", "MAIN.MNU"});
    }

    e2e::ProcessResult run(const std::string& script, const std::string& argument = "main.mnu",
                           const std::vector<std::string>& environment = {}) {
        writeFile(dir.path() / "script.txt", script);
        std::vector<std::string> args = {"--display=headless", "--script",      "script.txt", "--trace",
                                         "trace.txt",          "--dump-fields", "dump.txt"};
        if (!argument.empty()) args.push_back(argument);
        return runProgram(RZEPHON_PROGRAM, args, dir.path(), environment);
    }

    std::string trace() { return readFile(dir.path() / "trace.txt"); }
    std::string dump() { return readFile(dir.path() / "dump.txt"); }
};

const char* const kSignOn = "type \"ann\"\nkey Tab\ntype \"general\"\nkey Enter\n";

const char* const kMainMenu =
    "        password  result=V3\n"
    "        menu      text=\"Main\"\n"
    "        task      param=\"EXIT7\" text=\"Seven\" result=V2\n"
    "        task      param=\"PLAIN\" text=\"Plain\" check=-1\n"
    "        task      param=\"PLAIN\" text=\"After seven\" if=V2:7..7\n"
    "        task      param=\"PLAIN\" text=\"Work five\" if=V3:5..5\n"
    "        task      param=\"PLAIN\" text=\"Work six\" if=V3:6..6\n"
    "        task      param=\"NOSUCH\" text=\"Missing\"\n"
    "        end-menu\n";

// The password sets variable 3 to the work code, a task's exit value goes into variable 2, and the
// rebuilt menu shows what the variables now allow; tasks run one after another in one process,
// the dump holds the last one's fields, the user name is the signed-on user's.
TEST_F(Menus, PasswordAndTaskResultsDecideTheItems) {
    addUser("ann", "general", 5, "Ann");
    menu(kMainMenu);
    const auto r = run(std::string(kSignOn) +
                       "expect-menu \"Plain\"\n"
                       "expect-menu \"Work five\"\n"
                       "choose \"Plain\"\n"
                       "choose \"Seven\"\n"
                       "expect-menu \"After seven\"\n"
                       "choose \"Seven\"\n"
                       "quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string t = trace();
    EXPECT_NE(t.find("menu line 0: password"), std::string::npos) << t;
    EXPECT_NE(t.find("menu line 3: task PLAIN \"Plain\""), std::string::npos) << t;
    const auto first = t.find("menu line 2: task EXIT7");
    ASSERT_NE(first, std::string::npos) << t;
    EXPECT_NE(t.find("menu line 2: task EXIT7", first + 1), std::string::npos) << "the task ran twice\n" << t;
    EXPECT_EQ(t.find("ann"), std::string::npos) << "a password is in the trace";
    EXPECT_EQ(t.find("general"), std::string::npos) << "a password is in the trace";
    const std::string d = dump();
    EXPECT_NE(d.find("field 0 CODE I \"   7\""), std::string::npos) << d;
    EXPECT_NE(d.find("field 1 USER X \"Ann     \""), std::string::npos) << d;
}

TEST_F(Menus, ItemsWhoseConditionFailsAreNotShown) {
    addUser("ann", "general", 5, "Ann");
    menu(kMainMenu);
    for (const char* hidden : {"After seven", "Work six"}) {
        const auto r = run(std::string(kSignOn) + "expect-menu \"" + hidden + "\"\n");
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find("has no item \"" + std::string(hidden) + "\""), std::string::npos) << r.err;
    }
}

TEST_F(Menus, AMissingTaskSaysSoAndTheMenuGoesOn) {
    addUser("ann", "general", 5, "Ann");
    menu(kMainMenu);
    const auto r = run(std::string(kSignOn) +
                       "choose \"Missing\"\nexpect-box \"The Task Is Not Exist\"\nanswer OK\n"
                       "expect-menu \"Seven\"\nquit\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

enum class Users { Made, Missing, Damaged };

struct PasswordCase {
    const char* name;
    Users users;
    std::string script;
    int exitCode;
    const char* traceHas;
};

// A wrong pair asks again, CANCEL ends the program, a missing or damaged users file refuses (exit 1).
TEST_F(Menus, PasswordRefusedCancelledOrWithoutUsersFile) {
    const PasswordCase cases[] = {
        {"wrong then cancel", Users::Made,
         "type \"ann\"\nkey Tab\ntype \"wrong\"\nkey Enter\nexpect-box \"Try to input again.\"\nanswer OK\n"
         "answer CANCEL\n",
         0, "password: not given"},
        {"cancel", Users::Made, "answer CANCEL\n", 0, "dialog end 4120"},
        {"damaged users file", Users::Damaged,
         std::string(kSignOn) + "expect-box \"Input error in the file of users.\"\nanswer OK\n", 1,
         "dialog end 4120"},
        {"no users file", Users::Missing,
         std::string(kSignOn) + "expect-box \"File of users is not exist.\"\nanswer OK\n", 1,
         "dialog end 4120"},
    };
    menu(kMainMenu);
    for (const PasswordCase& c : cases) {
        fs::remove(dir.path() / "pass.usr");
        if (c.users != Users::Missing) addUser("ann", "general", 5, "Ann");
        if (c.users == Users::Damaged)  // the last record broken off before its end mark
            writeFile(dir.path() / "pass.usr", readFile(dir.path() / "pass.usr").substr(0, 60));
        const auto r = run(c.script);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        const std::string t = trace();
        EXPECT_NE(t.find(c.traceHas), std::string::npos) << c.name << "\n" << t;
        EXPECT_EQ(t.find("menu line 2"), std::string::npos) << c.name << ": no menu line after the password";
    }
}

// A batch runs its lines, a go-to inside it continues inside, one out of it continues at its target;
// a command line's session runs through the command processor.
TEST_F(Menus, BatchesGoTosAndCommands) {
    menu(
        "        menu      text=\"Main\"\n"
        "        batch     text=\"Batch\" goto=B\n"
        "        batch     text=\"Leave\" goto=L\n"
        "        goto      text=\"Jump\" goto=J\n"
        "        end-menu\n"
        "B:      command   param=\"touch b1\" result=V24\n"
        "        goto      goto=C\n"
        "        command   param=\"touch no\"\n"
        "C:      task      param=\"EXIT7\" result=V4\n"
        "        end-batch\n"
        "L:      goto      goto=J\n"
        "        command   param=\"touch no\"\n"
        "        end-batch\n"
        "J:      task      param=\"PLAIN\"\n");
    const auto r = run("choose \"Batch\"\nchoose \"Leave\"\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string t = trace();
    EXPECT_NE(t.find("menu line 5: command touch b1"), std::string::npos) << t;
    EXPECT_NE(t.find("menu line 8: task EXIT7"), std::string::npos) << t;
    EXPECT_EQ(t.find("touch no"), std::string::npos) << t;
    const auto leave = t.find("menu line 2: batch \"Leave\"");
    ASSERT_NE(leave, std::string::npos) << t;
    EXPECT_NE(t.find("menu line 13: task PLAIN", leave), std::string::npos) << t;
    EXPECT_NE(dump().find("field 0 RAN"), std::string::npos) << "the last task was PLAIN";
    // The session runs beside the runtime: wait for its file a little.
    for (int i = 0; i < 100 && !fs::exists(dir.path() / "b1"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(dir.path() / "b1"));
}

// A go-to that leads only to itself is stopped and said, so is an open line naming no menu header,
// and the menu goes on.
TEST_F(Menus, GoToLoopsAndOpenLinesWithoutAHeaderAreStopped) {
    menu(
        "        menu      text=\"Main\"\n"
        "        goto      text=\"Loop\" goto=LOOP\n"
        "        task      param=\"PLAIN\" text=\"Plain\"\n"
        "        open      text=\"Open\" goto=LOOP\n"
        "        end-menu\n"
        "LOOP:   goto      goto=LOOP\n");
    const auto r = run(
        "choose \"Open\"\nexpect-box \"open names line 5, which is no menu header\"\nanswer OK\n"
        "choose \"Loop\"\nexpect-box \"the go-to lines form a loop\"\nanswer OK\nchoose \"Plain\"\nquit\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Six menus in the welcome window: each opened from the one before, the last in a second column,
// every one of them offering its items, the keyboard going from one to the next; a run whose script
// is through says which menu waits.
TEST_F(Menus, SixMenuWindowsOpenOneAfterAnother) {
    std::string text = "        menu text=\"M0\"\n        open text=\"to 1\" goto=M1\n        end-menu\n";
    for (int i = 1; i < 6; ++i) {
        text += "M" + std::to_string(i) + ": menu text=\"M" + std::to_string(i) + "\"\n";
        if (i < 5)
            text += "        open text=\"to " + std::to_string(i + 1) + "\" goto=M" + std::to_string(i + 1) +
                    "\n";
        text += "        task param=\"PLAIN\" text=\"plain " + std::to_string(i) + "\"\n        end-menu\n";
    }
    menu(text);
    std::string script;
    for (int i = 1; i < 6; ++i) script += "choose \"to " + std::to_string(i) + "\"\n";
    script +=
        "expect-menu \"plain 5\"\nchoose \"plain 5\"\nexpect-menu \"plain 5\"\nscreenshot six.png\nquit\n";
    const auto r = run(script);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.path() / "six.png"));
}

// What the user sees: the welcome window with the password line's picture behind the menu windows,
// the first brought back to the front by Shift+F6 with its title lit and its items' 34 x 34 pictures.
TEST_F(Menus, MenuWindowsDrawTheirItemsWithPictures) {
    for (const char* picture : {"PARCEL.BMP", "SENT.BMP", "ENTRY.BMP"})
        fs::copy_file(kCases + "/pictures/" + picture, dir.path() / picture);
    addUser("ann", "general", 5, "Ann");
    menu(
        "        password  result=V3 icon=\"ENTRY\"\n"
        "        menu      text=\"Orders\"\n"
        "        task      param=\"PLAIN\" text=\"Enter orders\" icon=\"PARCEL\"\n"
        "        open      text=\"More\" goto=MORE icon=\"SENT\"\n"
        "        end-menu\n"
        "MORE:   menu      text=\"More\"\n"
        "        task      param=\"PLAIN\" text=\"Sent orders\" icon=\"SENT\"\n"
        "        end-menu\n");
    // Drive D: is the test's directory, so that the title (it names the file) is the same every run.
    const auto r = run(std::string(kSignOn) + "choose \"More\"\nkey Shift+F6\nscreenshot menus.png\nquit\n",
                       "main.mnu", {"ZEPHON_DRIVES=C=/;D=" + dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    golden::expectPngMatches(fs::path(GOLDEN_DIR) / "menu_windows.png", (dir.path() / "menus.png").string(),
                             TEST_ARTIFACTS);
}

// Variable numbers outside their variables are refused when the file is loaded, naming the line;
// `zephon menu check` says the same and accepts results 22-25 on command lines.
TEST_F(Menus, OutOfRangeVariablesAreRefused) {
    menu(
        "        menu      text=\"Main\"\n"
        "        command   param=\"true\" text=\"ok\" result=V25\n"
        "        task      param=\"PLAIN\" text=\"bad\" if=V30:1..2\n"
        "        task      param=\"PLAIN\" text=\"bad result\" result=V22\n"
        "        end-menu\n");
    const auto r = run("quit\n");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("line 2: condition variable 30"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 3: result variable 22"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("line 1:"), std::string::npos) << r.err;
    const auto check = runProgram(ZEPHON_PROGRAM, {"menu", "check", "MAIN.MNU"}, dir.path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.err.find("line 2: condition variable 30"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("line 3: result variable 22"), std::string::npos) << check.err;
    EXPECT_EQ(check.err.find("line 1:"), std::string::npos) << check.err;
}

// A file shorter than its count is ignored: the welcome window stays, with no menu.
TEST_F(Menus, AMenuFileShorterThanItsCountIsIgnored) {
    menu("        menu text=\"Main\"\n        task param=\"PLAIN\" text=\"Plain\"\n        end-menu\n");
    const std::string whole = readFile(dir.path() / "MAIN.MNU");
    writeFile(dir.path() / "MAIN.MNU", whole.substr(0, whole.size() - 10));
    const auto r = run("expect-menu \"Plain\"\n");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("no menu window is shown"), std::string::npos) << r.err;
    EXPECT_NE(trace().find("ignored"), std::string::npos) << trace();
}

// Without an argument the welcome window opens: File -> Open loads the file chosen in the open dialog
// and is disabled after (a second Open shows no dialog: the menu window keeps the input). An argument
// that names no file ends a headless run.
TEST_F(Menus, WelcomeWindowWithoutArgumentOpensTheChosenFile) {
    addUser("ann", "general", 5, "Ann");
    menu(kMainMenu);
    const auto r = run(std::string("key Alt+F\nkey o\ntype \"MAIN.MNU\"\nkey Enter\n") + kSignOn +
                           "expect-menu \"Plain\"\nkey Alt+F\nkey o\nexpect-menu \"Plain\"\nquit\n",
                       "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string t = trace();
    const auto open = t.find("dialog open 71");
    ASSERT_NE(open, std::string::npos) << t;
    EXPECT_EQ(t.find("dialog open 71", open + 1), std::string::npos) << t;
    EXPECT_NE(r.err.find("no task ran from the menu"), std::string::npos) << r.err;

    const auto missing = run("quit\n", "nosuch.tsk");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("nosuch.tsk is no task file found on the search path"), std::string::npos)
        << missing.err;
}

}  // namespace
