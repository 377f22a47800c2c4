/*
 * Turns pelnar's argument words into a CommandLine in one pass and holds the help text. Whole-word
 * options are tested before the letter options, and a word that fits neither is collected for the
 * caller to report, so parsing has no failure result.
 */
#include "pelnar/options.h"

namespace pelnar {

namespace {

// Plain ASCII ranges, so neither the locale nor a negative char value plays a part.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& words) {
    CommandLine line;
    for (const std::string& word : words) {
        if (word == "--uninstall") {
            line.uninstall = true;
        } else if (word == "--dry-run") {
            line.dryRun = true;
        } else if (word == "--help" || word == "-h") {
            line.help = true;
        } else if (word == "--version") {
            line.version = true;
        } else if (word.size() >= 3 && (word[1] == 'D' || word[1] == 'd') && isAsciiLetter(word[2])) {
            // Just the third character counts, with its case kept: "-Dc" and "-Dcab" both give
            // 'c'. "-D" alone and "-D5" do not get here and end among the ignored words.
            line.driveLetter = word[2];
        } else if (word.size() >= 2 && (word[1] == 'F' || word[1] == 'f')) {
            // The name replaces the default whole, and is used as given (no extension added).
            line.listFile = word.substr(2);
        } else {
            line.ignored.push_back(word);
        }
    }
    return line;
}

const char* usageText() {
    return "usage: pelnar [-FLIST] [-DLETTER] [--dry-run] [--uninstall]\n"
           "  Installs the program groups of a program list (default: pgmlst in the current\n"
           "  directory) as menu folders of the desktop, one entry per program.\n"
           "  -FLIST       the program list file\n"
           "  -DLETTER     write LETTER as the drive of every program path and working directory\n"
           "               (N, the default, writes none)\n"
           "  --dry-run    print the files that would be written or removed, change nothing\n"
           "  --uninstall  remove the files this list installed\n"
           "  Menus go under $XDG_DATA_HOME (~/.local/share) and $XDG_CONFIG_HOME (~/.config);\n"
           "  DOS paths are translated through ZEPHON_DRIVES (default C=/).\n"
           "  Exit codes: 0 done, 1 the list cannot be opened, 2 something could not be installed.\n";
}

}  // namespace pelnar
