// The interpreter's command families run as a user runs them: each case is a small task whose text
// lies in cases/<family>/<case>.txt, assembled by `zephon asm`, run headless by rzephon (with a
// script where a message box or a screen needs an answer) and judged by the lines of the field dump
// that matter. Every expected value is worked out by hand from the commands of the task.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "support/process_runner.h"

namespace {

using e2e::readFile;
using e2e::runProgram;
using e2e::writeFile;

// Each row of the tables below becomes one test: INSTANTIATE_TEST_SUITE_P passes the rows to a
// fixture, and its TEST_P body hands the row to runCase with the name of the family's folder.
// runCase assembles the task, runs it and gives every entry of expect to mismatch, which searches
// the lines of the field dump. The environment file is the one result the tests share within a
// process. A new case needs its task text in the family's folder and a row in that family's table.
struct Case {
    // Also serves as the last part of the test's name through caseName, so it must keep to
    // letters, digits and underscores and be unique within its table; GoogleTest rejects other
    // names.
    const char* name;  // the task text is cases/<family>/<name>.txt
    // Dump lines that must be there as they stand ("field 3 SUM I \"  16\""), or the state of one
    // flag: "F12+" (1), "F12=" (0), "F12-" (any other value).
    std::vector<std::string> expect;
    // Null means that the run gets no --script option at all.
    const char* script = nullptr;  // script steps, one per line
    // Compared with the exit code of rzephon; a failure of the assembler is caught before that and
    // does not count here.
    int exitCode = 0;
};

// Test names and failure messages show the case by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The environment file is the same for every case: assembled once.
const std::string& environmentFile() {
    // A function-local static, so the lambda runs at the first call and its result stays for the
    // process. A failed assembly is kept as well: the string stays empty and each later case stops
    // at runCase's first check.
    static const std::string bytes = [] {
        e2e::TempDir dir;
        const auto r =
            runProgram(ZEPHON_PROGRAM, {"env", "asm", INTERP_ENV_TEXT, "-o", "ZEPENV.DAT"}, dir.path());
        // Written as std::string() and not {} because the lambda's return type is deduced and both
        // returns must agree.
        if (r.exitCode != 0) return std::string();
        // The contents are kept rather than the path, since dir ends with the lambda while the
        // bytes are needed by every later case.
        return readFile(dir.path() / "ZEPENV.DAT");
    }();
    return bytes;
}

// Splits at '\n' and drops the newlines. A newline at the end adds no empty last line, but empty
// lines inside are kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        // Without a further newline the rest of the text is the last line; the test of end keeps
        // npos out of the length calculation.
        out.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        // Must come before the step to end + 1, because npos + 1 wraps to 0 and the loop would
        // start again at the beginning.
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return out;
}

// The check of one expectation against the dump; an empty result means it holds.
std::string mismatch(const std::string& expected, const std::vector<std::string>& dump) {
    // A capital F followed by a digit marks a flag expectation. Lines such as "field 3 ..." begin
    // with a small f and go to the whole-line comparison below.
    if (expected.size() >= 3 && expected[0] == 'F' && std::isdigit(static_cast<unsigned char>(expected[1]))) {
        // Takes what lies between the F and the state sign: "F12+" has 4 characters, so substr(1,
        // 2) gives "12" and the flag is 12.
        const std::size_t flag = std::stoul(expected.substr(1, expected.size() - 2));
        const char state = expected.back();
        for (const std::string& l : dump) {
            // Only the first line that starts with "flags " is judged, as every path after this
            // test returns.
            if (l.rfind("flags ", 0) != 0) continue;
            // Skips the 6 characters of "flags ". What follows is read as one character per flag,
            // counted from 0, so F12 looks at the thirteenth.
            const std::string states = l.substr(6);
            // Keeps the index below inside the string and reports a number too large for the dump
            // as a mismatch.
            if (flag >= states.size()) return "the dump has no flag " + std::to_string(flag);
            if (states[flag] == state) return {};
            return "flag " + std::to_string(flag) + " is " + states[flag] + ", expected " + state;
        }
        return "the dump has no flags line";
    }
    // The whole line has to be equal, including the blanks that pad a value inside the quotes: an
    // expected " 1" does not match a dumped "   1". The position of the line in the dump does not
    // matter.
    for (const std::string& l : dump)
        if (l == expected) return {};
    return "missing from the dump: " + expected;
}

// Has to return void, because the ASSERT macros leave the function with a plain return. They end
// only runCase and not its caller, so a test body that did more after the call would go on after a
// failure.
void runCase(const std::string& family, const Case& c) {
    ASSERT_FALSE(environmentFile().empty()) << "the environment file did not assemble";
    e2e::TempDir dir;
    writeFile(dir.path() / "ZEPENV.DAT", environmentFile());
    // The settings come after one line of text and three empty lines; ZEPENV names the file
    // written just above, relative to the directory the programs run in.
    writeFile(dir.path() / "quorell.cfg", "interpreter e2e\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n");
    writeFile(dir.path() / "rzepe.hlp", "");  // help is installed: no "Help Not Available" at the start
    // The assembler runs in dir, so INTERP_CASES_DIR must be a path that also resolves from there.
    const std::string source = std::string(INTERP_CASES_DIR) + "/" + family + "/" + c.name + ".txt";
    const auto assembled = runProgram(ZEPHON_PROGRAM, {"asm", source, "-o", "CASE.TSK"}, dir.path());
    // Fatal, since without CASE.TSK there is nothing to run; the assembler's own messages become
    // the failure text.
    ASSERT_EQ(assembled.exitCode, 0) << assembled.err;

    std::vector<std::string> args = {"--display=headless", "--dump-fields", "dump.txt"};
    if (c.script) {
        writeFile(dir.path() / "script.txt", c.script);
        args.insert(args.end(), {"--script", "script.txt"});
    }
    // Added after the optional script arguments so that the task file stays last on the command
    // line.
    args.push_back("CASE.TSK");
    const auto r = runProgram(RZEPHON_PROGRAM, args, dir.path());
    const std::string dumpText = readFile(dir.path() / "dump.txt");
    // Not fatal: after a wrong exit code the dump is still compared, so that one run shows both
    // problems.
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const std::vector<std::string> dump = lines(dumpText);
    // Collects every mismatch before failing, so the report lists them together and prints the
    // dump once.
    std::string problems;
    for (const std::string& e : c.expect) {
        const std::string problem = mismatch(e, dump);
        if (!problem.empty()) problems += problem + "\n";
    }
    EXPECT_TRUE(problems.empty()) << problems << "--- " << source << ", the dump:\n" << dumpText;
}

// Gives names such as Interp/Flow.RunsAsWorkedOut/conditions in place of row numbers, so a name
// stays the same when rows are added or moved.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The lines of a vector's elements in use, from the dump.
std::vector<std::string> elementLines(const std::string& field, const std::string& type,
                                      const std::vector<std::string>& texts) {
    // For "field 5 A1", "X" and {"A", "B"} the result is: field 5 A1[0/2] X "A" and field 5
    // A1[1/2] X "B". No texts give no lines and so check nothing; an empty vector needs its own
    // line, as "field 7 D3[] X" in update_delete.
    std::vector<std::string> out;
    // The count is part of every line, so a vector with one element too many or too few fails on
    // all its lines, not just on the last.
    const std::string count = std::to_string(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        out.push_back(field + "[" + std::to_string(i) + "/" + count + "] " + type + " \"" + texts[i] + "\"");
    return out;
}

// Flattens element lines and single expectations into the one list that Case::expect takes. The
// order of the parts affects only the order of the messages, since mismatch searches the whole
// dump each time.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- Conditions, jumps, sections and routines ------------------------------------------------------

const Case kFlowCases[] = {
    {"conditions",
     {"field 2 FIRSTONLY I \" 1\"",
      "field 3 BOOL2SEC I \" 1\"",
      "field 4 BOOL2FST I \" 0\"",
      "field 5 BOOL5 I \" 0\"",
      "field 6 BLANKNEG I \" 1\"",
      "field 7 BLANKZERO I \" 0\"",
      "field 8 EITHER I \" 1\"",
      "field 9 BOTH I \" 0\"",
      "field 10 ZEROOFNEG I \" 0\"",
      "field 11 SKIPPED I \" 0\"",
      "field 12 AFTERSKIP I \" 1\"",
      "field 13 WRONGJUMP I \" 0\"",
      "field 14 COMPJUMP I \" 1\"",
      "field 15 OVERJUMP I \" 0\"",
      "field 16 SETJUMP I \" 1\"",
      "field 17 OVERSET I \" 0\"",
      "field 18 RESETJUMP I \" 1\"",
      "field 19 OVERRESET I \" 0\"",
      "field 20 BLANKJUMP I \" 1\"",
      "field 21 OVERBLANK I \" 0\"",
      "F1=",
      "F3-",
      "F4=",
      "F6-",
      "F7+"}},
    {"sections", {"field 0 TRACE X \"IMPRNT  \""}},
    {"message_answers",
     {"field 5 OVER I \" 0\"", "field 6 CANCELD I \" 1\"", "F1=", "F2-", "F3+"},
     "expect-box \"Keep it?\"\nanswer Yes\nexpect-box \"Keep it?\"\nanswer No\n"
     "expect-box \"Keep it?\"\nanswer Cancel\n"},
    {"full_stack", {"field 2 N I \" 250\"", "field 3 BACKS I \" 200\"", "field 4 DONE I \"   1\""}},
    {"screen_declarations",
     {"field 3 DONE I \" 1\""},
     "expect-box \"'Put-Win' Is Forbiden Before New-Scr Decleration, It Ignored.\"\nanswer OK\n"
     "expect-box \"Second Decleration of New-Scr Is Useless, It Ignored.\"\nanswer OK\n"
     "expect-box \"'Accept' Is Forbiden Before Put-Lin/Edit Decleration, It Ignored.\"\nanswer OK\n"},
};

// Empty on purpose: a fixture of its own gives the family its own suite, which can be selected
// with a filter such as Interp/Flow.*
class Flow : public ::testing::TestWithParam<Case> {};
TEST_P(Flow, RunsAsWorkedOut) {
    runCase("flow", GetParam());
}
// ValuesIn makes one test of each row, and caseName replaces the default numbering.
INSTANTIATE_TEST_SUITE_P(Interp, Flow, ::testing::ValuesIn(kFlowCases), caseName);

// ---- Task calls and restarts -------------------------------------------------------------------------

const Case kCallCases[] = {
    {"call",
     {"field 2 SAW10 I \" 0\"", "field 3 SAW250 I \" 1\"", "field 4 KEPT10 I \" 1\"",
      "field 5 KEPT5 I \" 1\"", "field 6 LEAKED11 I \" 0\"", "field 7 AFTERBOX I \" 1\"",
      "field 8 TRACE X \"ABC \"", "F5-", "F10+", "F11=", "F20-", "F21+", "F22=", "F250+", "F255+"},
     "expect-box \"External task was not linked !!\"\nanswer OK\n"},
    {"restart_in_callee",
     {"field 1 CALLS I \" 1\"", "field 2 RUNS I \" 2\"", "field 3 SAWF5 I \" 1\"", "field 4 BACK I \" 1\"",
      "F5=", "F10+", "F20+"}},
    {"restart_in_main_task",
     {"field 1 RUNS I \" 2\"", "field 2 DONE I \" 1\"", "field 3 TERMS I \" 1\"", "F5+"}},
};

class TaskCalls : public ::testing::TestWithParam<Case> {};
TEST_P(TaskCalls, RunsAsWorkedOut) {
    // The folder is "calls" although the suite is TaskCalls; the string must match the folder
    // under INTERP_CASES_DIR, not the class.
    runCase("calls", GetParam());
}
INSTANTIATE_TEST_SUITE_P(Interp, TaskCalls, ::testing::ValuesIn(kCallCases), caseName);

// ---- Blocks ------------------------------------------------------------------------------------------

const Case kBlockCases[] = {
    {"loops",
     {"field 4 I I \"   9\"", "field 5 SUM I \"  16\"", "field 6 AFTER I \"   9\"", "field 7 J I \"   4\"",
      "field 8 JRUNS I \"   3\"", "field 10 K I \"   4\"", "field 11 KRUNS I \"   3\"",
      "field 12 X F \" 4.0\"", "field 13 XRUNS I \"   2\"", "field 14 OUTER I \"   4\"",
      "field 15 INNER I \"   3\"", "field 16 PAIRS I \"   6\""}},
    {"heads",
     {"field 4 IN131 I \" 1\"", "field 5 OUT131 I \" 0\"", "field 6 IN132 I \" 1\"",
      "field 7 OUT132 I \" 0\"", "field 8 IN133 I \" 0\"", "field 9 IN144 I \" 1\"",
      "field 10 JUMPEDTO I \" 1\"", "field 11 OVER I \" 0\"", "field 12 SKIPHEAD I \" 1\""}},
};

class Blocks : public ::testing::TestWithParam<Case> {};
TEST_P(Blocks, RunsAsWorkedOut) {
    runCase("blocks", GetParam());
}
INSTANTIATE_TEST_SUITE_P(Interp, Blocks, ::testing::ValuesIn(kBlockCases), caseName);

// ---- Switches ----------------------------------------------------------------------------------------

const Case kSwitchCases[] = {
    {"cases",
     {"field 10 CASE1 I \" 0\"", "field 11 CASE2 I \" 1\"", "field 12 CASE3 I \" 1\"",
      "field 13 NUMEQ I \" 1\"", "field 14 TEXTEQ I \" 1\"", "field 15 BLANKEQ I \" 1\"",
      "field 16 LEADEQ I \" 0\"", "field 17 NOTARGET I \" 1\""}},
    {"nesting",
     {"field 4 INNER I \" 0\"", "field 5 OUTER I \" 1\"", "field 6 BACK I \" 1\"", "field 7 REENTER I \" 1\"",
      "field 8 STRAYBACK I \" 1\"", "field 9 STRAYNEXT I \" 0\""}},
};

class Switches : public ::testing::TestWithParam<Case> {};
TEST_P(Switches, RunsAsWorkedOut) {
    runCase("switches", GetParam());
}
INSTANTIATE_TEST_SUITE_P(Interp, Switches, ::testing::ValuesIn(kSwitchCases), caseName);

// ---- Dialogs -----------------------------------------------------------------------------------------

const Case kDialogCases[] = {
    {"nothing_qualifies", {"field 2 OVER I \" 0\"", "field 3 AFTER I \" 1\""}},
    {"selector", {"field 6 WHICH I \" 2\""}, "key Enter\n"},
    {"window_missing",
     {"field 5 WHICH I \" 1\""},
     "expect-box \"'Accept' Is Forbiden Before Put-Lin/Edit Decleration, It Ignored.\"\n"
     "answer OK\n"
     "key Enter\n"},
    {"selector_kept", {"field 6 HITS1 I \" 0\"", "field 7 HITS2 I \" 2\""}, "key Enter\nkey Enter\n"},
    {"selector_none", {"field 5 WHICH I \" 2\""}, "click-field 4\nkey Enter\n"},
};

// The row nothing_qualifies has no script and so runs without --script; the other rows press Enter
// to get through their dialogs.
class Dialogs : public ::testing::TestWithParam<Case> {};
TEST_P(Dialogs, RunsAsWorkedOut) {
    runCase("dialogs", GetParam());
}
INSTANTIATE_TEST_SUITE_P(Interp, Dialogs, ::testing::ValuesIn(kDialogCases), caseName);

// ---- Field operations --------------------------------------------------------------------------------

const Case kFieldCases[] = {
    {"arithmetic",
     {"field 3 SUM I \"   9\"", "field 4 DIFF I \"  -5\"", "field 5 PROD I \"   0\"",
      "field 6 QUOT F \"    3.50\"", "field 7 IQUOT I \"   3\"", "field 8 BYZERO F \"    0.00\"",
      "field 9 AFTER I \"   7\"", "field 11 HUGE I \" 32767\"", "F1+", "F2-", "F3=", "F4+", "F5=", "F6+"},
     "expect-box \"Illegal calculation\"\nanswer OK\nexpect-box \"Illegal calculation\"\nanswer OK\n"},
    {"moves_compares",
     {"field 2 INT I \"   2\"", "field 3 INT2 I \"   0\"", "field 6 JOINED X \"ABCD  \"",
      "field 7 CUT X \"ABC\"", "field 10 WIPED X \"    \"", "F1+", "F2-", "F3+", "F10=", "F11-", "F12+",
      "F13-", "F14=", "F15+"}},
    {"search",
     {"field 6 POS1 I \" 3\"", "field 7 POS2 I \" 3\"", "field 8 POS3 I \" 0\"", "field 9 POS4 I \" 0\"",
      "F1=", "F2=", "F3+", "F4+"}},
    {"substr_overlay",
     {"field 8 S1 X \"BCD     \"", "field 9 S2 X \"FGH     \"", "field 10 S3 X \"ABCDEFGH\"",
      "field 11 S4 X \"ABCDEFGH\"", "field 14 O1 X \"ABXYEF\"", "field 15 O2 X \"ABCDEX\"",
      "field 16 O3 X \"ABCDEF\"", "field 17 O4 X \"ABCDEF\"", "field 18 O5 X \"AXY EF\"", "F1=", "F2+", "F3-",
      "F4-", "F5=", "F6+", "F7-", "F8-", "F9="}},
    {"encode_decode",
     {"field 8 E1 X \"    42\"",
      "field 9 E2 X \" 42\"",
      "field 10 E3 X \"   \"",
      "field 11 E4 X \"1234\"",
      "field 12 E5 X \"   \"",
      "field 13 E6 X \"  NONE\"",
      "field 14 E7 X \"     \"",
      "field 15 E8 X \"     0\"",
      "field 16 E9 X \"      3.14\"",
      "field 21 R1 F \"   12.50\"",
      "field 22 R2 I \"  12\"",
      "field 24 R4 I \"  -3\"",
      "F1=",
      "F2=",
      "F3-",
      "F4=",
      "F5-",
      "F6=",
      "F7-",
      "F10=",
      "F11+",
      "F12-",
      "F13="}},
    {"length_env",
     {"field 3 L1 I \" 2\"", "field 4 L2 I \" 0\"", "field 5 L3 I \" 2\"", "field 6 CODE X \"E2E     \"",
      "field 7 USER X \"        \"", "F1=", "F2=", "F3+"}},
    {"ranges", {"F1=", "F2+", "F3+", "F4=", "F5=", "F6+", "F7=", "F8=", "F9+", "F10=", "F11+", "F12="}},
};

// In the arithmetic row the script answers "Illegal calculation" twice, and HUGE is expected to
// hold 32767, the upper limit that value_conversions.h gives for type I.
class FieldOperations : public ::testing::TestWithParam<Case> {};
TEST_P(FieldOperations, RunsAsWorkedOut) {
    runCase("fields", GetParam());
}
INSTANTIATE_TEST_SUITE_P(Interp, FieldOperations, ::testing::ValuesIn(kFieldCases), caseName);

// ---- Vectors -----------------------------------------------------------------------------------------

std::vector<std::string> oneToThirty() {
    std::vector<std::string> texts;
    // Pads to two characters as the dump shows these values: 7 becomes " 7" and 12 stays "12".
    for (int i = 1; i <= 30; ++i) texts.push_back((i < 10 ? " " : "") + std::to_string(i));
    return texts;
}

// Rows with whole vectors build their lists with elementLines and joined. In find_sort, for
// example, oneToThirty yields 30 lines for W, from [0/30] with " 1" to [29/30] with "30".
const Case kVectorCases[] = {
    {"set_index",
     {"field 9 CUR1 I \" 2\"", "field 10 CUR2 I \" 0\"", "field 11 CUR3 I \" 0\"", "field 12 CUR4 I \" 1\"",
      "field 13 CUR5 I \" 1\"", "F1+", "F2-", "F3+", "F4=", "F5="}},
    {"add", joined({elementLines("field 5 A1", "X", {"A", "B", "X", "X", "C"}),
                    elementLines("field 6 A2", "X", {"A", "X", "X", "B", "C"}),
                    elementLines("field 7 A3", "X", {"X", "X"}),
                    elementLines("field 8 A4", "X", {"A", "B"}),
                    elementLines("field 9 A5", "X", {"A", "B", "C", "X", "X"}),
                    elementLines("field 12 A6", "X", {"A", "Q"}),
                    elementLines("field 13 A7", "X", {"A"}),
                    {"field 14 CUR1 I \" 3\"", "field 15 CUR2 I \" 1\"", "field 16 CUR3 I \" 0\"",
                     "field 17 CUR4 I \" 0\"", "field 18 CUR5 I \" 4\"", "F1=", "F2=", "F3=", "F4+", "F5+",
                     "F6=", "F7-"}})},
    {"update_delete",
     joined({elementLines("field 4 U", "X", {"A", "B", "X", "X"}),
             elementLines("field 5 D1", "X", {"A", "D"}),
             elementLines("field 6 D2", "X", {"A"}),
             {"field 7 D3[] X", "field 8 CURU I \" 3\"", "field 9 CUR1 I \" 1\"", "field 10 CUR2 I \" 0\"",
              "field 11 CUR3 I \" 0\"", "F1+", "F2+", "F3-", "F4="}})},
    {"find_sort",
     joined({elementLines("field 7 N", "I", {" 3", " 2", " 1"}),
             elementLines("field 8 T", "X", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"}),
             elementLines("field 9 W", "I", oneToThirty()),
             {"field 13 CUR1 I \" 2\"", "field 14 CUR2 I \" 0\"", "field 15 CUR3 I \" 0\"",
              "field 16 CURN I \" 0\"", "field 17 CURT I \" 0\"", "field 18 CUR4 I \" 1\"", "F1=", "F2+",
              "F3+", "F4=", "F5=", "F6-", "F7="}})},
    {"current_element", joined({elementLines("field 2 V", "I", {"10", "20", " 5"}),
                                {"field 3 SUM I \" 7\"", "field 6 JOINED X \"XYZ \""}})},
};

class Vectors : public ::testing::TestWithParam<Case> {};
TEST_P(Vectors, RunsAsWorkedOut) {
    runCase("vectors", GetParam());
}
INSTANTIATE_TEST_SUITE_P(Interp, Vectors, ::testing::ValuesIn(kVectorCases), caseName);

// ---- Dates -------------------------------------------------------------------------------------------

const Case kDateCases[] = {
    {"add_months_years",
     {"field 15 M1 D \"29/02/2024\"", "field 16 M2 D \"28/02/2023\"", "field 17 M3 D \"30/04/2023\"",
      "field 18 M4 D \"31/01/2000\"", "field 19 M5 D \"15/12/2023\"", "field 20 M6 D \"15/12/2022\"",
      "field 21 M7 D \"29/02/2024\"", "field 22 M8 D \"10/12/2023\"", "field 23 Y1 D \"28/02/2001\"",
      "field 24 Y2 D \"28/02/2100\"", "field 25 Y3 D \"29/02/2000\"", "F1+", "F2+"}},
    {"differences",
     {"field 6 MONTHS I \"  3\"", "field 7 BACK I \" -3\"", "field 8 SAME I \"  0\"",
      "field 9 YEARS I \"  1\"", "field 13 NEXT1 D \"29/02/2000\"", "field 14 NEXT2 D \"01/03/1900\"",
      "field 15 NEXT3 D \"01/01/2000\"", "field 18 DAYS I \" 29\"", "F1+", "F2-", "F3=", "F4+"}},
    {"weekdays",
     {"field 3 NAME1 X \"Sunday   \"", "field 4 NUM1 I \" 1\"", "field 5 NAME2 X \"Tuesday  \"",
      "field 6 NUM2 I \" 3\"", "field 7 NAME3 X \"Fri\"", "field 8 NUM3 I \" 6\"", "F1+"}},
};

// Several expected dates rest on the leap year rule: 2024 is divisible by 4, so M1 can be
// 29/02/2024; 2100 is divisible by 100 but not by 400, so Y2 is 28/02/2100; 2000 is divisible by
// 400, so Y3 can be 29/02/2000. The weekday numbers fit a count that starts with Sunday as 1:
// Tuesday is 3 and Friday 6.
class Dates : public ::testing::TestWithParam<Case> {};
TEST_P(Dates, RunsAsWorkedOut) {
    runCase("dates", GetParam());
}
INSTANTIATE_TEST_SUITE_P(Interp, Dates, ::testing::ValuesIn(kDateCases), caseName);

}  // namespace
