/*
 * Runs one operation on a keyed file: the words become Options, the options may name a layout, and
 * a single call into the store does the work. The layout comes from a file unit of a task or from
 * the lock file's definition, and some subcommands can do without one. The helpers throw Usage for
 * a bad command line and ToolError for a failed operation, and the entry point alone turns these
 * into exit codes and messages.
 */
#include "toolbox/isam_command.h"

#include <charconv>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>

#include "data/keyed_layer.h"
#include "data/record_locks.h"
#include "isam/file_tools.h"
#include "task/task_loader.h"
#include "toolbox/file_io.h"

namespace toolbox {

namespace {

constexpr const char* kIsamHelp =
    "usage: zephon isam create FILE --task TASK.TSK --unit N\n"
    "       zephon isam create-lockfile [FILE]\n"
    "       zephon isam verify FILE [--task TASK.TSK --unit N | --lock-file]\n"
    "       zephon isam dump FILE [--task TASK.TSK --unit N | --lock-file]\n"
    "       zephon isam load FILE (--task TASK.TSK --unit N | --lock-file) < RECORDS\n"
    "       zephon isam stat FILE\n"
    "Keyed files in the store's on-disk layout. create makes an empty file laid out for file unit N\n"
    "of a task (its fields and keys); create-lockfile makes the lock file (default ./CI2SHRLN).\n"
    "verify checks the file's structure and, with a layout, every key against every record; it\n"
    "exits with 1 and lists the problems when there are any. Without a layout the order of compound\n"
    "keys and the records' fields cannot be checked, and verify says so. dump writes the header,\n"
    "nodes and entries (inner nodes' entries as routes to their children), records by field when a\n"
    "layout is given. load adds records read as fixed-size images in the store's record image: the\n"
    "layout's data fields one after another, a text field in its length plus one zero byte, numbers\n"
    "little-endian. It stops at the first record refused (a duplicate unique key, a short image);\n"
    "the records before it stay, and it prints how many were added. stat prints counts.\n";

// Separate from ToolError, though both derive from std::runtime_error, so that the entry point can
// answer it with the help text and exit code 2.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// task and unit are optional and not plain strings, so that an option that was not given differs
// from one given an empty value.
struct Options {
    std::vector<std::string> positional;
    std::optional<std::string> task;
    std::optional<std::string> unit;
    bool lockFile = false;
    bool help = false;
};

// Starts at 2, after "isam" and the subcommand. Options and file names may come in any order, and
// which of them a subcommand accepts is decided later.
Options parse(const std::vector<std::string>& words) {
    Options o;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--help" || w == "-h") {
            o.help = true;
        } else if (w == "--lock-file") {
            o.lockFile = true;
        } else if (w == "--task" || w == "--unit") {
            // The next word is taken as the value whatever it looks like: "--unit -1" stores "-1",
            // which taskLayout then refuses. A repeated option keeps its last value.
            if (i + 1 >= words.size()) throw Usage(w + " needs a value");
            (w == "--task" ? o.task : o.unit) = words[++i];
        } else if (w.size() > 1 && w[0] == '-') {
            // A lone "-" does not get here; it counts as a positional argument.
            throw Usage("unknown option " + w);
        } else {
            o.positional.push_back(w);
        }
    }
    return o;
}

// The result refers into o, so o must outlive it. With most at 1, positional[1] is the first
// argument too many and the one named in the error.
const std::string& fileArgument(const Options& o, std::size_t most = 1) {
    if (o.positional.empty()) throw Usage("missing the keyed file");
    if (o.positional.size() > most) throw Usage("unexpected argument '" + o.positional[most] + "'");
    return o.positional[0];
}

// The layout of a task's file unit, read from the task file.
isam::FileLayout taskLayout(const std::string& taskPath, const std::string& unitText) {
    int unit = -1;
    const auto [end, ec] = std::from_chars(unitText.data(), unitText.data() + unitText.size(), unit);
    // The whole text must be one number that is not negative: "12x" stops before the end, an empty
    // or overflowing text sets ec, and "-1" parses but falls to the last test.
    if (ec != std::errc{} || end != unitText.data() + unitText.size() || unit < 0)
        throw Usage("--unit takes a file unit number, not '" + unitText + "'");
    const std::vector<std::uint8_t> bytes = readBinaryFile(taskPath);
    // The loader returns only a status and BuildFileLists is given no image, so the loaded task is
    // state shared inside the task module. The order load, build, wipe must therefore hold.
    if (task::sVirLoadImage(bytes.data(), bytes.size(), taskPath.c_str()) != task::kLoadOk)
        throw ToolError(task::sVirLoadMessage());
    data::KeyedFileDescription d;
    std::string error;
    const bool ok = data::BuildFileLists(unit, d, error);
    // Wiped before ok is looked at, so that a unit that cannot be built leaves no task loaded
    // either.
    task::sVirWipe();
    if (!ok) throw ToolError(taskPath + ": " + error);
    return d.layout;
}

// The layout the options name, if any; `required` makes its absence a usage error.
std::optional<isam::FileLayout> layoutOf(const Options& o, bool required) {
    // Comes first, so that a contradictory choice is refused and --lock-file does not silently win
    // over a task.
    if (o.lockFile && (o.task || o.unit)) throw Usage("--lock-file and --task/--unit exclude each other");
    if (o.lockFile) return data::BuildShrLn().layout;
    // True when exactly one of the two was given. Past this line, task being set means unit is set
    // too, which makes reading both below valid.
    if (o.task.has_value() != o.unit.has_value()) throw Usage("--task and --unit go together");
    if (o.task) return taskLayout(*o.task, *o.unit);
    if (required) throw Usage("a layout is needed: --task TASK.TSK --unit N, or --lock-file");
    return std::nullopt;
}

int create(const Options& o, std::ostream& out) {
    const std::string& path = fileArgument(o);
    // Does not go through layoutOf, since that would also accept --lock-file; the lock file has
    // its own subcommand. The test also covers the two dereferences below.
    if (!o.task || !o.unit || o.lockFile) throw Usage("create needs --task TASK.TSK --unit N");
    const isam::FileLayout layout = taskLayout(*o.task, *o.unit);
    std::string error;
    // The store's functions return nonzero on failure and put the reason in error; the same
    // pattern recurs in the other subcommands.
    if (isam::createFile(path, layout, error) != 0) throw ToolError(error);
    out << path << ": created with " << layout.keys.size()
        << (layout.keys.size() == 1 ? " key\n" : " keys\n");
    return 0;
}

int createLockFile(const Options& o, std::ostream& out) {
    if (o.positional.size() > 1) throw Usage("unexpected argument '" + o.positional[1] + "'");
    // Unlike the other subcommands this one may go without a file name, so it checks the argument
    // count itself and does not call fileArgument.
    const std::string path = o.positional.empty() ? data::kLockFileName : o.positional[0];
    std::string error;
    if (isam::createFile(path, data::BuildShrLn().layout, error) != 0) throw ToolError(error);
    out << path << ": lock file created\n";
    return 0;
}

int verify(const Options& o, std::ostream& out, std::ostream& err) {
    const std::string& path = fileArgument(o);
    // No layout is allowed here. It reaches verifyFile as a null pointer, and the checks that
    // depend on one are then left out, as the help text says.
    const std::optional<isam::FileLayout> layout = layoutOf(o, false);
    const isam::VerifyReport r = isam::verifyFile(path, layout ? &*layout : nullptr);
    // Notes go to standard output and problems to the error stream. The exit code follows the
    // report's ok() alone.
    for (const std::string& n : r.notes) out << path << ": note: " << n << "\n";
    for (const std::string& p : r.problems) err << path << ": " << p << "\n";
    if (!r.ok()) {
        err << path << ": " << r.problems.size() << (r.problems.size() == 1 ? " problem\n" : " problems\n");
        return 1;
    }
    out << path << ": no problems (" << r.records << " records, " << r.treeNodes << " nodes)\n";
    return 0;
}

int dump(const Options& o, std::ostream& out) {
    const std::string& path = fileArgument(o);
    const std::optional<isam::FileLayout> layout = layoutOf(o, false);
    std::string error;
    // dumpFile writes to out directly, so whatever it has already written stays there if it then
    // fails.
    if (isam::dumpFile(path, layout ? &*layout : nullptr, out, error) != 0) throw ToolError(error);
    return 0;
}

int load(const Options& o, std::istream& in, std::ostream& out) {
    const std::string& path = fileArgument(o);
    // With required set, layoutOf throws when no layout was named, so the dereference in the call
    // below always has a value.
    const std::optional<isam::FileLayout> layout = layoutOf(o, true);
    std::size_t count = 0;
    std::string error;
    const int r = isam::loadRecords(path, *layout, in, count, error);
    // Printed before the failure is thrown, because records added earlier stay in the file. If the
    // fourth record is refused, the output says "3 records added before the load stopped", and the
    // reason and exit code 1 follow.
    out << path << ": " << count << (count == 1 ? " record added" : " records added")
        << (r != 0 ? " before the load stopped\n" : "\n");
    if (r != 0) throw ToolError(error);
    return 0;
}

int stat(const Options& o, std::ostream& out) {
    const std::string& path = fileArgument(o);
    isam::FileStats s;
    std::string error;
    if (isam::statFile(path, s, error) != 0) throw ToolError(error);
    // The fill is a fraction, shown as a whole percentage rounded to the nearest: 0.736 becomes
    // 74.1 after adding the half and prints as 74%.
    out << "records        " << s.records << "\n"
        << "levels         " << s.levels << "\n"
        << "nodes          " << s.nodes << " (" << s.leafNodes << " leaves, " << s.freeNodes << " free)\n"
        << "leaf fill      " << static_cast<int>(s.leafFill * 100 + 0.5) << "%\n"
        << "freed numbers  " << s.freedNumbers << "\n"
        << "record locks   " << s.locks << "\n"
        << "update counter " << s.updateCount << "\n";
    // Keys are numbered from 1, so element 0 is passed over. Keys without entries and keys
    // numbered above 50 are not printed.
    for (std::size_t k = 1; k < s.entriesPerKey.size(); ++k)
        if (s.entriesPerKey[k] != 0 && k <= 50)
            out << "key " << k << " entries  " << s.entriesPerKey[k] << "\n";
    return 0;
}

}  // namespace

int runIsamCommand(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    try {
        // Help that was asked for goes to standard output with code 0; a missing subcommand prints
        // the same text to the error stream with code 2. The size is tested first because words[1]
        // may not exist.
        if (words.size() < 2 || words[1] == "--help" || words[1] == "-h") {
            (words.size() < 2 ? err : out) << kIsamHelp;
            return words.size() < 2 ? 2 : 0;
        }
        const std::string& sub = words[1];
        // Parsed before the subcommand is recognised, so an unknown option is reported ahead of an
        // unknown subcommand.
        const Options o = parse(words);
        // Help wins over a missing file name or an unknown subcommand, since neither has been
        // checked yet.
        if (o.help) return out << kIsamHelp, 0;
        if (sub == "create") return create(o, out);
        if (sub == "create-lockfile") return createLockFile(o, out);
        if (sub == "verify") return verify(o, out, err);
        if (sub == "dump") return dump(o, out);
        if (sub == "load") return load(o, in, out);
        if (sub == "stat") return stat(o, out);
        throw Usage("isam takes create, create-lockfile, verify, dump, load or stat, not " + sub);
    } catch (const Usage& e) {
        err << "zephon isam: " << e.what() << "\n" << kIsamHelp;
        return 2;
    } catch (const ToolError& e) {
        // Only Usage and ToolError are handled here; an exception of another type passes on to the
        // caller.
        err << "zephon isam: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace toolbox
