/*
 * Runs the zephon tool box: the first word picks a command, whose function reads its files,
 * converts or checks them through the task, runtime, print and toolbox code, and returns the exit
 * code. Failures travel as exceptions: dispatch turns a UsageError into exit 2 and a ToolError or
 * TextError that reaches it into exit 1. The asm commands share assembleToFile, which reports text
 * errors itself, and the dis commands send their text through emit. The streams come from the
 * caller, and runZephon flushes and tests the output once at the end, so commands do not check
 * their own writes.
 */
#include "zephon/commands.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "print/printer_detail_file.h"
#include "runtime/menu_file.h"
#include "runtime/users_file.h"
#include "task/environment_file.h"
#include "task/opcode_table.h"
#include "task/task_check.h"
#include "task/task_file_codec.h"
#include "toolbox/detail_text.h"
#include "toolbox/env_text.h"
#include "toolbox/file_io.h"
#include "toolbox/gateway_logins.h"
#include "toolbox/isam_command.h"
#include "toolbox/locks_command.h"
#include "toolbox/menu_text.h"
#include "toolbox/opcode_reference.h"
#include "toolbox/pgmlst_command.h"
#include "toolbox/report_command.h"
#include "toolbox/sql_command.h"
#include "toolbox/task_text.h"
#include "toolbox/text_syntax.h"
#include "toolbox/users_tool.h"
#include "toolbox/web_gateway.h"

namespace toolbox {

namespace {

// A type of its own so that dispatch can tell a wrongly typed command (exit 2, with help) from
// work that failed (exit 1).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments of one command: positional words and --name value / -o value options.
struct Args {
    // Counted after the command and any subcommand: "users remove pass.usr 3" gives "pass.usr" at
    // 0 and "3" at 1.
    std::vector<std::string> positional;
    // Keyed by the spelling with its dashes, such as "-o"; an option given twice keeps the later
    // value.
    std::map<std::string, std::string> options;
    std::vector<std::string> flags;  // options without a value that were given
    bool help = false;

    bool flag(const std::string& name) const {
        return std::find(flags.begin(), flags.end(), name) != flags.end();
    }
    // `what` completes the message "missing ...". The returned reference points into `positional`,
    // so it must not outlive the Args.
    const std::string& at(std::size_t i, const char* what) const {
        if (i >= positional.size()) throw UsageError(std::string("missing ") + what);
        return positional[i];
    }
    std::optional<std::string> option(const std::string& name) const {
        const auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
    // Guards the upper bound only; too few words are caught by at(). With more than n words,
    // positional[n] is the first surplus one.
    void expectCount(std::size_t n) const {
        if (positional.size() > n) throw UsageError("unexpected argument '" + positional[n] + "'");
    }
};

// Reads the words from index `from`: 1 for a plain command, 2 where a subcommand stands at 1. When
// there are no words that far the loop does not run and the result is empty, which lets callers
// parse first and test words.size() afterwards.
Args parseArgs(const std::vector<std::string>& words, std::size_t from,
               const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flagOptions = {}) {
    Args a;
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Help is noted and the scan goes on, so an unknown option elsewhere on the line still
        // throws.
        if (w == "--help" || w == "-h") {
            a.help = true;
        } else if (std::find(flagOptions.begin(), flagOptions.end(), w) != flagOptions.end()) {
            a.flags.push_back(w);
        } else if (w.size() > 1 && w[0] == '-') {
            // A lone "-" is too short for this branch and stays positional, as the name of
            // standard input.
            bool known = false;
            for (const std::string& o : valueOptions) known = known || o == w;
            if (!known) throw UsageError("unknown option " + w);
            if (i + 1 >= words.size()) throw UsageError(w + " needs a value");
            // The value is taken without a look at it, so "--remark -x" stores "-x" and does not
            // report an unknown option.
            a.options[w] = words[++i];
        } else {
            a.positional.push_back(w);
        }
    }
    return a;
}

// Puts the line beside the file name, as in "MENU.txt:12: ...", and leaves the number out when the
// error has no line above 0. The message comes from bare() because the position is added here.
std::string textErrorMessage(const std::string& path, const TextError& e) {
    return (path == "-" ? "standard input" : path) + (e.line() > 0 ? ":" + std::to_string(e.line()) : "") +
           ": " + e.bare();
}

// A text source: a file, or standard input for "-".
std::string readSource(const std::string& path, std::istream& in) {
    if (path != "-") return readTextFile(path);
    // istreambuf_iterator skips no white space, so blanks and line ends reach the assembler
    // unchanged.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text made from `input`: to -o OUTPUT, or to standard output.
void emit(const Args& a, const std::string& input, const std::string& text, std::ostream& out) {
    if (const auto o = a.option("-o")) {
        // Comes before the write, so an output that is also the input is turned down while that
        // file is still whole.
        refuseSameFile(input, *o);
        writeFileAtomically(*o, text);
    } else {
        out << text;
    }
}

// For commands that have no standard output form: unlike emit, a missing -o is wrong usage here.
// The reference points into a.options.
const std::string& outputOf(const Args& a) {
    const auto it = a.options.find("-o");
    if (it == a.options.end()) throw UsageError("missing -o OUTPUT");
    return it->second;
}

// `asm`: the text file named first (- for standard input) assembled into the -o file; a text
// error is reported with its line and leaves no file.
template <class Assemble>
int assembleToFile(const Args& a, std::istream& in, std::ostream& err, Assemble assemble) {
    // The argument checks all come before the source is read, so wrong usage is reported without
    // first waiting for standard input.
    const std::string& source = a.at(0, "the text file");
    a.expectCount(1);
    const std::string& target = outputOf(a);
    refuseSameFile(source, target);
    try {
        // The text is read and assembled before writeFileAtomically is entered, so an error in it
        // leaves an existing target as it was.
        writeFileAtomically(target, assemble(readSource(source, in)));
    } catch (const TextError& e) {
        // Handled here because the source name is known here; dispatch could only put the command
        // name before the message.
        err << textErrorMessage(source, e) << "\n";
        return 1;
    }
    return 0;
}

// ---- Task files ------------------------------------------------------------------------------------

int cmdAsm(const Args& a, std::istream& in, std::ostream&, std::ostream& err) {
    return assembleToFile(a, in, err, [](const std::string& text) { return assembleTask(text); });
}

int cmdDis(const Args& a, std::istream&, std::ostream& out, std::ostream&) {
    const std::string& path = a.at(0, "the task file");
    a.expectCount(1);
    emit(a, path, disassembleTask(readBinaryFile(path)), out);
    return 0;
}

// " [OP_ADD]" after a problem of a command, " [field \"PRICE\"]" after one of a field.
std::string recordNote(const task::TaskFileProblem& p, const task::TaskProgram& program) {
    // A negative record number marks a problem that belongs to no single record.
    if (p.record < 0) return "";
    const auto index = static_cast<std::size_t>(p.record);
    // The index is tested against the decoded table because `program` stays empty when the file
    // could not be decoded, while the problem may still name a record.
    if (p.table == "pCommandsCtl" && index < program.commands.size()) {
        const std::int16_t op = program.commands[index].sCmdOpCode;
        const char* name = task::opcodeName(op);
        // Opcodes of 0 and below are shown as EXT with the sign turned: -3 gives " [EXT:3]". A
        // positive one shows its name, or its number when opcodeName knows none, so an unnamed 412
        // would give " [OP_412]".
        return " [" +
               (op <= 0 ? "EXT:" + std::to_string(-op)
                : name  ? std::string(name)
                        : "OP_" + std::to_string(op)) +
               "]";
    }
    if (p.table == "pFldStruct" && index < program.fields.size())
        return " [field " + quoteBytes(trimPadded(program.fields[index].cDescription, ' ')) + "]";
    // Problems in other tables, or past the end of these two, keep their plain text.
    return "";
}

int cmdCheck(const Args& a, std::istream&, std::ostream& out, std::ostream& err) {
    const std::string& path = a.at(0, "the task file");
    a.expectCount(1);
    const std::vector<std::uint8_t> bytes = readBinaryFile(path);
    // This list alone decides the exit code; the decoding that follows only serves the notes added
    // to each problem.
    const std::vector<task::TaskFileProblem> problems = task::checkTaskFile(bytes.data(), bytes.size());
    // The records the problems name, as the text form shows them, when the tables can be read.
    task::TaskFileImage image;
    // Filled by the second decoding and not printed. If that decoding fails, `program` stays empty
    // and recordNote adds nothing.
    std::vector<task::TaskFileProblem> unreadable;
    task::TaskProgram program;
    if (task::decodeTaskFileImage(bytes.data(), bytes.size(), image, unreadable))
        task::decodeTaskProgram(image, program);
    for (const task::TaskFileProblem& p : problems)
        err << path << ": " << task::formatProblem(p) << recordNote(p, program) << "\n";
    // Problems and their count go to the error stream, the all-clear to standard output.
    if (!problems.empty()) {
        err << path << ": " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
        return 1;
    }
    out << path << ": no problems\n";
    return 0;
}

// ---- Menu files ------------------------------------------------------------------------------------

runtime::MenuFile readMenu(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBinaryFile(path);
    std::string error;
    auto menu = runtime::decodeMenuFile(bytes, error);
    // Turned into an exception that carries the path, so callers hold a decoded menu or do not
    // continue. For "menu check" this means a damaged file ends here, before checkMenu sees it.
    if (!menu) throw ToolError(path + ": " + error);
    return *menu;
}

// ---- Users file ------------------------------------------------------------------------------------

std::vector<runtime::_Record> readUsers(const std::string& path, bool mayBeMissing) {
    // Lets "users add" start a new file from an empty list; list and remove pass false and go on
    // to the read. A file that exists but does not decode still throws, so add does not replace it
    // with a fresh one.
    if (mayBeMissing && !fileExists(path)) return {};
    const std::vector<std::uint8_t> bytes = readBinaryFile(path);
    std::string error;
    auto records = runtime::decodeUsersFile(bytes, error);
    if (!records) throw ToolError(path + ": " + error);
    return *records;
}

// A password from the terminal without echo, or one line of standard input.
std::string readSecret(std::istream& in, std::ostream& err, const char* prompt) {
    // Both tests are needed: a caller may pass another stream while the process has a terminal,
    // and std::cin may be a pipe. In either case the line is read without a prompt and the
    // terminal is left alone.
    const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // Flushed by hand because the prompt has no line end and must show before the read blocks.
        err << prompt << ": " << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        // Changes a copy and keeps `saved` for the way back. Only echo is switched off; line input
        // stays on, so the read still ends at Enter.
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    // The result is kept and not acted on yet, so that echo comes back even when the read failed.
    const bool got = static_cast<bool>(std::getline(in, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter was not echoed, so the line break after the prompt is written here.
        err << "\n";
    }
    // Only the end of input without a line throws. An empty line is a valid answer, and the caller
    // decides whether it will do.
    if (!got) throw ToolError(std::string("no ") + prompt + " given on standard input");
    // Piped text with CR LF line ends would otherwise leave the CR as the last character of the
    // password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// ---- Help ------------------------------------------------------------------------------------------

struct CommandHelp {
    // The word printHelp compares with, equal to the command as typed.
    const char* name;
    const char* text;
};

// Help for the commands implemented in this source. isam, locks, pgmlst, sql and report are
// missing on purpose of lookup: dispatch asks their own functions for help. Each text is printed
// as it stands, so it has to bring its final line end.
const CommandHelp kHelp[] = {
    {"asm",
     "usage: zephon asm TASK.txt -o TASK.TSK\n"
     "  Assembles a task file from its text form (docs/task-format.md). Errors name the line.\n"},
    {"dis",
     "usage: zephon dis TASK.TSK [-o TASK.txt]\n"
     "  Writes the text form of a task file; `zephon asm` turns it back into the same bytes.\n"},
    {"check",
     "usage: zephon check TASK.TSK\n"
     "  Checks a task file as the runtime's loader does and lists every problem; exit 1 if any.\n"},
    {"menu",
     "usage: zephon menu asm MENU.txt -o MENU.MNU\n"
     "       zephon menu dis MENU.MNU [-o MENU.txt]\n"
     "       zephon menu check MENU.MNU\n"
     "  Menu files: one text line per menu line, e.g.\n"
     "    L2:    menu      text=\"Main menu\"\n"
     "           task      param=\"CUST\" text=\"Customers\" if=V3:1..5 result=V0\n"
     "           end-menu\n"
     "  Kinds: command menu end-menu task batch password open end-batch goto.\n"
     "  check lists unknown kinds, condition variables past 21, result variables past 21 (past 25\n"
     "  on command lines), bad targets and menus without an end; rzephon refuses a file whose\n"
     "  variable numbers are out of range.\n"},
    {"users",
     "usage: zephon users list pass.usr\n"
     "       zephon users add pass.usr --work N [--remark TEXT] [--empty-password]\n"
     "       zephon users remove pass.usr RECORD\n"
     "  add reads the user password and then the general password from standard input (one per\n"
     "  line; typed without echo on a terminal), so they never appear in a process list. The file\n"
     "  is always written with mode 0600. Passwords and the remark are typed in UTF-8 and kept in\n"
     "  code page 862 (Hebrew letters included), at most 8 and 32 characters; an empty user\n"
     "  password needs --empty-password. A listing never shows passwords.\n"},
    {"env",
     "usage: zephon env asm ENV.txt -o ENVFILE\n"
     "       zephon env dis ENVFILE [-o ENV.txt]\n"
     "       zephon env check ENVFILE\n"
     "       zephon env detail asm|dis ...   (the same as zephon detail)\n"
     "  Environment files: the general record and the printer records, e.g.\n"
     "    general  code=\"ZEPHON\" users=\"5\" language=HEBREW description=\"Sales\"\n"
     "    printer  number=\"1\" type=\"LASER\" detail=\"LASER.DET\" program=\"LPR.CMD\"\n"
     "  Record 0 is the general record; the printer list ends at the first record of another\n"
     "  type than 1-7. check (and asm, as warnings) names what the runtime would read otherwise.\n"},
    {"serve",
     "usage: zephon serve APP.MNU|TASK.TSK --listen ADDRESS:PORT --logins FILE\n"
     "                    [--cert FILE --key FILE | --behind-proxy ADDRESS]\n"
     "                    [--sessions N] [--idle SECONDS] [--runtime PROGRAM]\n"
     "  Serves the application to browsers: a user signs in (the logins of FILE), and each browser\n"
     "  session gets a runtime process of its own (PROGRAM, default rzephon on PATH, run in the\n"
     "  current directory) on the web display. A session ends when its page closes, after SECONDS\n"
     "  without input (default 900), or when the application ends; at most N run at once (default\n"
     "  20). A loopback address serves plain HTTP; any other needs TLS (--cert, --key: PEM files)\n"
     "  or --behind-proxy, which lets only that address (a proxy that terminates TLS) connect.\n"},
    {"serve-login",
     "usage: zephon serve-login add FILE NAME\n"
     "       zephon serve-login remove FILE NAME\n"
     "       zephon serve-login list FILE\n"
     "  The gateway's logins: add reads the password from standard input (typed without echo on a\n"
     "  terminal) and keeps only its argon2id hash; the file is written with mode 0600.\n"},
    {"detail",
     "usage: zephon detail asm DETAIL.txt -o PRINTER.DET\n"
     "       zephon detail dis PRINTER.DET [-o DETAIL.txt]\n"
     "  Printer detail files: records 3-22 hold escape sequences 0-19 in hexadecimal, e.g.\n"
     "    esc 7  hex=1B45 label=\"BOLD ON\"\n"},
};

// The caller picks the stream: standard output when the overview was asked for, the error stream
// when no command was given.
void printOverview(std::ostream& out) {
    out << "zephon - the ZEPHON tool box\n\n"
           "usage: zephon <command> [arguments]\n\n"
           "Task files\n"
           "  asm TASK.txt -o TASK.TSK      assemble a task file from its text form\n"
           "  dis TASK.TSK [-o TASK.txt]    write the text form of a task file\n"
           "  check TASK.TSK                list every problem that stops the runtime loading it\n"
           "  help opcodes                  every command of the command list: operands, what it does\n"
           "Menus, users, printers\n"
           "  menu asm|dis|check ...        menu files (.MNU)\n"
           "  users list|add|remove ...     the users file pass.usr\n"
           "  env asm|dis|check ...         environment files (general and printer records)\n"
           "  detail asm|dis ...            printer detail files (escape sequences)\n"
           "  pgmlst asm|dis ...            the program list pelnar installs\n"
           "  report FILE.PRN --pdf OUT.pdf a kept printer report as PDF\n"
           "Keyed files and locks\n"
           "  isam create|verify|dump|load|stat ...   keyed data files and the lock file\n"
           "  locks list|clear ...          record locks held in the lock file\n"
           "  sql dis TASK.TSK              the task's SQL statements in each dialect\n"
           "Browsers\n"
           "  serve APP --listen ADDR:PORT  serve the application to browsers, a runtime per session\n"
           "  serve-login add|remove|list   the gateway's logins\n\n"
           "A text source given as - is read from standard input.\n"
           "zephon help COMMAND, or zephon COMMAND --help, tells more.\n"
           "Exit codes: 0 done, 1 failed or problems found, 2 wrong usage.\n";
}

// Needed beside Args::help for commands with a subcommand: their parsing starts at index 2 and
// does not see the second word of "zephon menu --help".
bool isHelp(const std::string& word) {
    return word == "--help" || word == "-h";
}

// False, with nothing printed, when the table has no such name; the callers use that to report an
// unknown command or to print a general hint.
bool printHelp(const std::string& name, std::ostream& out) {
    for (const CommandHelp& h : kHelp)
        if (name == h.name) {
            out << h.text;
            return true;
        }
    return false;
}

// `dis` of a binary file that `decode` reads whole (nullopt and a message when it is damaged).
template <class Decode, class Disassemble>
int disassembleFile(const Args& a, std::ostream& out, const char* what, Decode decode,
                    Disassemble disassemble) {
    const std::string& path = a.at(0, what);
    a.expectCount(1);
    std::string error;
    const auto file = decode(readBinaryFile(path), error);
    if (!file) throw ToolError(path + ": " + error);
    // Output comes last, so a file that fails to decode leaves an existing -o file untouched.
    emit(a, path, disassemble(*file), out);
    return 0;
}

int cmdMenu(const std::vector<std::string>& words, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(words, 2, {"-o"});
    // The comma operator prints the help and then yields the exit code. A bare "zephon menu" is
    // wrong usage, so its help goes to the error stream with 2; the next line answers a request
    // for help on standard output with 0.
    if (words.size() < 2) return printHelp("menu", err), 2;
    if (a.help || isHelp(words[1])) return printHelp("menu", out), 0;
    const std::string& sub = words[1];
    if (sub == "asm")
        return assembleToFile(
            a, in, err, [](const std::string& text) { return runtime::encodeMenuFile(assembleMenu(text)); });
    if (sub == "dis") {
        const std::string& path = a.at(0, "the menu file");
        a.expectCount(1);
        emit(a, path, disassembleMenu(readMenu(path)), out);
        return 0;
    }
    if (sub == "check") {
        const std::string& path = a.at(0, "the menu file");
        a.expectCount(1);
        // Works on a menu that has already decoded. Each problem is printed with the path, and one
        // is enough for exit 1.
        const std::vector<std::string> problems = runtime::checkMenu(readMenu(path));
        for (const std::string& p : problems) err << path << ": " << p << "\n";
        if (!problems.empty()) return 1;
        out << path << ": no problems\n";
        return 0;
    }
    throw UsageError("menu takes asm, dis or check, not " + sub);
}

int cmdUsers(const std::vector<std::string>& words, std::istream& in, std::ostream& out, std::ostream& err) {
    // One option set serves all three subcommands, so "users list" also accepts --work without
    // looking at it.
    const Args a = parseArgs(words, 2, {"--work", "--remark"}, {"--empty-password"});
    if (words.size() < 2) return printHelp("users", err), 2;
    if (a.help || isHelp(words[1])) return printHelp("users", out), 0;
    const std::string& sub = words[1];
    // Fetched before the subcommand is compared, so a bare "users remove" is told about the
    // missing file, not the missing record.
    const std::string& path = a.at(0, "the users file");
    if (sub == "list") {
        a.expectCount(1);
        out << listUsers(readUsers(path, false));
        // A warning only: it goes to the error stream, so the listing stays unmixed and the exit
        // code stays 0.
        if (const std::string warning = usersFileExposure(path); !warning.empty())
            err << "zephon users: " << warning << "\n";
        return 0;
    }
    if (sub == "add") {
        a.expectCount(1);
        const auto work = a.option("--work");
        if (!work) throw UsageError("missing --work N");
        int code;
        // A TextError left to dispatch would end as exit 1. The number was typed on the command
        // line, so it is passed on as wrong usage, exit 2.
        try {
            code = static_cast<int>(parseInteger(*work, 0, 999, 0, "--work"));
        } catch (const TextError& e) {
            throw UsageError(e.bare());
        }
        // Read before the passwords are asked for, so a damaged file stops the command before
        // anything is typed.
        std::vector<runtime::_Record> records = readUsers(path, true);
        // Typed as UTF-8; kept as the runtime compares them, in code page 862.
        const std::string user = typedText(readSecret(in, err, "user password"), "the user password");
        // Tested before the general password is read, so the refusal comes after the first line of
        // input. The general password has no such test here.
        if (user.empty() && !a.flag("--empty-password"))
            throw UsageError("the user password is empty (give --empty-password to allow one)");
        const std::string general =
            typedText(readSecret(in, err, "general password"), "the general password");
        const std::string remark = typedText(a.option("--remark").value_or(""), "the remark");
        records = addUser(std::move(records), user, general, code, remark);
        // Add and remove both pass the mode on every write, as the help text promises 0600 for
        // this file.
        writeFileAtomically(path, runtime::encodeUsersFile(records), 0600, FileMode::Always);
        return 0;
    }
    if (sub == "remove") {
        a.expectCount(2);
        // Kept signed and wide for parsing; the lower limit of 0 is what makes the later cast to
        // size_t sound, as a negative number would wrap to a huge index.
        long long index;
        try {
            index = parseInteger(a.at(1, "the record number"), 0, 1 << 30, 0, "record");
        } catch (const TextError& e) {
            throw UsageError(e.bare());
        }
        const auto records = removeUser(readUsers(path, false), static_cast<std::size_t>(index));
        writeFileAtomically(path, runtime::encodeUsersFile(records), 0600, FileMode::Always);
        return 0;
    }
    throw UsageError("users takes list, add or remove, not " + sub);
}

int cmdServe(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    // There is no subcommand, so parsing starts right after "serve", and a bare "zephon serve"
    // fails below on the missing application.
    const Args a = parseArgs(
        words, 1,
        {"--listen", "--logins", "--cert", "--key", "--behind-proxy", "--sessions", "--idle", "--runtime"});
    if (a.help) return printHelp("serve", out), 0;
    GatewaySettings s;
    s.application = a.at(0, "the application (APP.MNU or TASK.TSK)");
    a.expectCount(1);
    std::string why;
    const auto listen = a.option("--listen");
    if (!listen) throw UsageError("missing --listen ADDRESS:PORT");
    // Writes the address into `s` on success and the reason into `why` on failure.
    if (!parseListenAddress(*listen, &s, &why)) throw UsageError(why);
    const auto logins = a.option("--logins");
    if (!logins) throw UsageError("missing --logins FILE");
    s.loginsPath = *logins;
    // These three are optional: one that was not given reaches the gateway as an empty string.
    s.certificatePath = a.option("--cert").value_or("");
    s.keyPath = a.option("--key").value_or("");
    s.proxyAddress = a.option("--behind-proxy").value_or("");
    // Falls back to the value GatewaySettings already holds, so the default program is kept in one
    // place.
    s.runtime = a.option("--runtime").value_or(s.runtime);
    // The limits are 1 to 10000 sessions and 1 to 604800 seconds (86400 * 7, one week). An option
    // not given leaves the default of GatewaySettings, and a bad number becomes wrong usage as in
    // "users add".
    try {
        if (const auto n = a.option("--sessions"))
            s.maxSessions = static_cast<int>(parseInteger(*n, 1, 10000, 0, "--sessions"));
        if (const auto n = a.option("--idle"))
            s.idleTimeout = std::chrono::seconds(parseInteger(*n, 1, 86400 * 7, 0, "--idle"));
    } catch (const TextError& e) {
        throw UsageError(e.bare());
    }
    return runGateway(s, out, err);
}

int cmdServeLogin(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    const Args a = parseArgs(words, 2, {});
    if (words.size() < 2) return printHelp("serve-login", err), 2;
    if (a.help || isHelp(words[1])) return printHelp("serve-login", out), 0;
    const std::string& sub = words[1];
    const std::string& path = a.at(0, "the logins file");
    // Read for every subcommand, add included, before the subcommand is compared.
    GatewayLogins logins = GatewayLogins::read(path);
    // Returns before the write at the end, so listing leaves the file alone. Only names are
    // printed, not the stored hashes.
    if (sub == "list") {
        a.expectCount(1);
        for (const auto& [name, hash] : logins.users()) out << name << "\n";
        return 0;
    }
    const std::string& name = a.at(1, "the user name");
    a.expectCount(2);
    if (sub == "add") {
        logins.set(name, readSecret(in, err, "password"));
    } else if (sub == "remove") {
        // Throws before the write below, so removing an unknown name does not rewrite the file.
        if (!logins.remove(name)) throw ToolError("no user " + name + " in " + path);
    } else {
        throw UsageError("serve-login takes add, remove or list, not " + sub);
    }
    // Shared by add and remove; a wrong subcommand or a failed read of the password has already
    // left by exception.
    logins.write(path);
    return 0;
}

// Also called by cmdEnv for "env detail", so it must rely on nothing but the words it is given,
// with the subcommand at index 1.
int cmdDetail(const std::vector<std::string>& words, std::istream& in, std::ostream& out, std::ostream& err) {
    const Args a = parseArgs(words, 2, {"-o"});
    if (words.size() < 2) return printHelp("detail", err), 2;
    if (a.help || isHelp(words[1])) return printHelp("detail", out), 0;
    const std::string& sub = words[1];
    if (sub == "asm")
        return assembleToFile(a, in, err, [](const std::string& text) {
            return print::encodePrinterDetailFile(assembleDetail(text));
        });
    if (sub == "dis")
        return disassembleFile(a, out, "the printer detail file", print::decodePrinterDetailFile,
                               [](const auto& file) { return disassembleDetail(file); });
    throw UsageError("detail takes asm or dis, not " + sub);
}

int cmdEnv(const std::vector<std::string>& words, std::istream& in, std::ostream& out, std::ostream& err) {
    // "env detail" words pass through here before cmdDetail parses them again, so an option added
    // to cmdDetail has to be accepted here too. For the same reason "env detail --help" prints the
    // env help.
    const Args a = parseArgs(words, 2, {"-o"});
    if (words.size() < 2) return printHelp("env", err), 2;
    if (a.help || isHelp(words[1])) return printHelp("env", out), 0;
    const std::string& sub = words[1];
    if (sub == "asm")
        return assembleToFile(a, in, err, [&](const std::string& text) {
            const task::EnvironmentFile file = assembleEnvironment(text);
            // Warnings do not stop the work: the file is still encoded and written, and the exit
            // code stays 0. Text that fails to assemble throws before this point and gives no
            // warnings.
            for (const std::string& p : checkEnvironment(file))
                err << "zephon env asm: warning: " << p << "\n";
            return task::encodeEnvironmentFile(file);
        });
    if (sub == "dis")
        return disassembleFile(a, out, "the environment file", task::decodeEnvironmentFile,
                               [](const auto& file) { return disassembleEnvironment(file); });
    if (sub == "check") {
        const std::string& path = a.at(0, "the environment file");
        a.expectCount(1);
        std::string error;
        const auto file = task::decodeEnvironmentFile(readBinaryFile(path), error);
        // A file that cannot be decoded ends as a ToolError, which gives the same exit code 1 as
        // the problems listed below.
        if (!file) throw ToolError(path + ": " + error);
        const std::vector<std::string> problems = checkEnvironment(*file);
        for (const std::string& p : problems) err << path << ": " << p << "\n";
        if (!problems.empty()) return 1;
        out << path << ": no problems\n";
        return 0;
    }
    if (sub == "detail") {
        // Dropping the first word turns {"env", "detail", "dis", "P.DET"} into {"detail", "dis",
        // "P.DET"}, the shape cmdDetail expects.
        std::vector<std::string> rest(words.begin() + 1, words.end());
        rest[0] = "detail";
        return cmdDetail(rest, in, out, err);
    }
    throw UsageError("env takes asm, dis, check or detail, not " + sub);
}

int dispatch(const std::vector<std::string>& words, std::istream& in, std::ostream& out, std::ostream& err) {
    // Recognised as the first word only; after a command it is an option like others and is
    // refused where not listed.
    if (!words.empty() && words[0] == "--version") return out << "zephon " << ZEPHON_VERSION << "\n", 0;
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        // Without words the overview is an answer to wrong usage: error stream and exit 2. Asked
        // for, it goes to standard output with 0.
        printOverview(words.empty() ? err : out);
        return words.empty() ? 2 : 0;
    }
    const std::string& command = words[0];
    try {
        if (command == "help") {
            if (words.size() < 2) return printOverview(out), 0;
            // Commands that keep their own help are run with a made-up --help line, so the text
            // exists once.
            if (words[1] == "isam") return runIsamCommand({"isam", "--help"}, in, out, err);
            if (words[1] == "locks") return runLocksCommand({"locks", "--help"}, out, err);
            if (words[1] == "pgmlst") return runPgmlstCommand({"pgmlst", "--help"}, in, out, err);
            // A topic and not a command: the reference is generated, and "zephon opcodes" is
            // refused as unknown.
            if (words[1] == "opcodes") return out << opcodeReference(), 0;
            if (words[1] == "sql") return runSqlCommand({"sql", "--help"}, out, err);
            if (words[1] == "report") return runReportCommand({"report", "--help"}, out, err);
            // Ends in the UsageError handler below with `command` being "help". That name has no
            // entry in the table, so the general hint follows the message.
            if (!printHelp(words[1], out)) throw UsageError("no command " + words[1]);
            return 0;
        }
        // These commands get the raw words because each parses its own subcommand and options.
        if (command == "menu") return cmdMenu(words, in, out, err);
        if (command == "users") return cmdUsers(words, in, out, err);
        if (command == "serve") return cmdServe(words, out, err);
        if (command == "serve-login") return cmdServeLogin(words, in, out, err);
        if (command == "detail") return cmdDetail(words, in, out, err);
        if (command == "env") return cmdEnv(words, in, out, err);
        if (command == "isam") return runIsamCommand(words, in, out, err);
        if (command == "locks") return runLocksCommand(words, out, err);
        if (command == "pgmlst") return runPgmlstCommand(words, in, out, err);
        if (command == "sql") return runSqlCommand(words, out, err);
        if (command == "report") return runReportCommand(words, out, err);
        // The commands that take a file and -o without a subcommand share one parse and one help
        // check, so their functions receive finished Args.
        const std::map<std::string,
                       std::function<int(const Args&, std::istream&, std::ostream&, std::ostream&)>>
            simple = {{"asm", cmdAsm}, {"dis", cmdDis}, {"check", cmdCheck}};
        const auto it = simple.find(command);
        if (it == simple.end()) throw UsageError("unknown command '" + command + "'");
        const Args a = parseArgs(words, 1, {"-o"});
        if (a.help) return printHelp(command, out), 0;
        return it->second(a, in, out, err);
    } catch (const UsageError& e) {
        err << "zephon " << command << ": " << e.what() << "\n";
        // Repeats the command's own help after the message; for a name outside the table, such as
        // isam or a mistyped command, only the hint is printed.
        if (!printHelp(command, err)) err << "zephon --help lists the commands.\n";
        return 2;
    } catch (const ToolError& e) {
        err << "zephon " << command << ": " << e.what() << "\n";
        return 1;
    } catch (const TextError& e) {
        // For a TextError the command did not report itself; assembleToFile has already dealt with
        // those from a source text. Exceptions of unrelated types pass on to the caller of
        // runZephon.
        err << "zephon " << command << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int runZephon(const std::vector<std::string>& words, std::istream& in, std::ostream& out, std::ostream& err) {
    const int status = dispatch(words, in, out, err);
    // What was printed must have arrived: a full disk or a closed pipe is a failure, not a success.
    out.flush();
    // A failed write leaves the stream in its error state, so this one test after the flush also
    // covers the writes made earlier by the command.
    if (!out) {
        err << "zephon " << (words.empty() ? std::string() : words[0] + ": ")
            << "cannot write the output (standard output refused it)\n";
        // A failure the command already reported keeps its code: 2 stays 2, and only a 0 becomes
        // 1.
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace toolbox
