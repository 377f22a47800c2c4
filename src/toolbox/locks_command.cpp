/*
 * Lists the locks held in a lock file or removes them. One pass over the words settles the options
 * and the file name, and only then is the lock file touched, by a single call into the data layer.
 * That call reports failure by its return value and a message, which become exit code 1.
 */
#include "toolbox/locks_command.h"

#include <iomanip>
#include <iostream>
#include <string>

#include "data/record_locks.h"

namespace toolbox {

namespace {

constexpr const char* kLocksHelp =
    "usage: zephon locks list [LOCKFILE]\n"
    "       zephon locks clear [--stale] [LOCKFILE]\n"
    "The record locks held in a lock file (default ./CI2SHRLN): system, resource, key, owner\n"
    "process, L exclusive or S shared, and \"stale\" for an owner no live process answers for.\n"
    "clear removes every lock, or with --stale only the stale ones.\n";

// Returns the exit code, so that a caller can report and leave in one statement.
int usage(std::ostream& err, const std::string& what) {
    err << "zephon locks: " << what << "\n" << kLocksHelp;
    return 2;
}

}  // namespace

int runLocksCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    if (words.size() < 2) return usage(err, "list or clear?");
    if (words[1] == "--help" || words[1] == "-h") return out << kLocksHelp, 0;
    const std::string& sub = words[1];
    bool stale = false;
    std::string path;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--help" || w == "-h") return out << kLocksHelp, 0;
        // With any subcommand but clear, --stale falls through to the next branch and is refused
        // as an unknown option.
        if (w == "--stale" && sub == "clear")
            stale = true;
        else if (!w.empty() && w[0] == '-')
            return usage(err, "unknown option " + w);
        else if (path.empty())
            path = w;
        else
            return usage(err, "unexpected argument '" + w + "'");
    }
    // Set after the loop, because an empty path is how the loop knows that no file has been named
    // yet.
    if (path.empty()) path = data::kLockFileName;
    std::string error;
    if (sub == "list") {
        std::vector<data::LockEntry> locks;
        if (data::listLocks(path, locks, error) != 0) {
            err << "zephon locks: " << error << "\n";
            return 1;
        }
        // setw applies only to the next item, so just the owner is padded, to ten columns.
        for (const data::LockEntry& e : locks)
            out << e.sysnam << " " << e.majnam << " " << e.minnam << " " << std::setw(10) << e.owner << " "
                << e.type << (e.stale ? " stale" : "") << "\n";
        out << locks.size() << (locks.size() == 1 ? " lock\n" : " locks\n");
        return 0;
    }
    if (sub == "clear") {
        std::size_t removed = 0;
        const int r = data::clearLocks(path, stale, removed, error);
        // Printed whether or not the call succeeded, so that locks removed before a failure are
        // still reported.
        out << removed << (removed == 1 ? " lock removed\n" : " locks removed\n");
        if (r != 0) {
            err << "zephon locks: " << error << "\n";
            return 1;
        }
        return 0;
    }
    // Reached only when the words after the subcommand parsed, so a bad option is reported first.
    return usage(err, "locks takes list or clear, not " + sub);
}

}  // namespace toolbox
