/*
 * Turns a list of program groups into freedesktop.org desktop entries, directory entries and menu
 * files, and writes or removes such files. desktopGroupFiles only computes: it derives file names
 * from titles, builds the entries through programEntry and collects contents, problems and
 * warnings, reading the disk just to look up paths. earlierEntries takes that result and finds
 * entries of the same groups that the list no longer yields. writeDesktopFiles and
 * removeDesktopFiles make the changes on disk. The file names tie the steps together, so a change
 * to how they are built also changes which existing files are recognised.
 */
#include "runtime/desktop_group.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>

#include <unistd.h>

#include "pm/gpi/cp862.h"
#include "pm/os/dos_path.h"

namespace runtime {

namespace fs = std::filesystem;

namespace {

// Every file name starts with this, so our files are told apart from everyone else's.
constexpr const char* kVendor = "zephon";

// These helpers ignore the locale and change ASCII letters only, so bytes above 0x7F in code page
// 862 text pass through untouched.
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The 32-bit FNV-1a hash; the unsigned product is meant to wrap. The cast keeps a byte above 0x7F
// from being sign-extended. The result becomes part of file names, so another hash would give the
// same titles new files.
std::uint32_t fnv1a(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// A file-name word for a title: its ASCII letters and digits in lower case, other runs as one
// "-". A title that loses more than case and punctuation between words (Hebrew, an empty title)
// gets a hash of its bytes as well, so two such titles never share a name.
std::string slugOf(std::string_view title) {
    // "Sales  Tools" becomes "sales-tools". "Sales & Stock" becomes "sales-stock" plus a hash,
    // because "&" is not plain. A leading "-" is not added and runs collapse, so a slug never
    // contains "--", which desktopGroupFiles relies on as a separator.
    std::string slug;
    bool plain = true;
    for (const char c : title) {
        if (isAsciiAlnum(c)) {
            slug += asciiLower(c);
        } else {
            if (!slug.empty() && slug.back() != '-') slug += '-';
            plain = plain && (c == ' ' || c == '-' || c == '_' || c == '.');
        }
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    if (plain && !slug.empty()) return slug;
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(fnv1a(title)));
    return slug.empty() ? std::string("x") + hash : slug + "-" + hash;
}

// The same word a second time in one list gets "-2", "-3" …, in list order, so names stay stable
// from run to run.
std::string uniqueIn(std::set<std::string>& taken, const std::string& word) {
    std::string name = word;
    // The loop goes on until the insert succeeds, so a numbered name that is itself taken is
    // passed over: the words a, a, a-2 give a, a-2 and a-2-2.
    for (int n = 2; !taken.insert(name).second; ++n) name = word + "-" + std::to_string(n);
    return name;
}

// The text with each character that `escape` names replaced by its escape.
template <class Escape>
std::string escaped(std::string_view text, Escape escape) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A null result keeps the character as it is. The index is passed for rules that depend on
        // the position, such as the leading blank.
        const char* e = escape(text[i], i);
        out += e ? std::string(e) : std::string(1, text[i]);
    }
    return out;
}

// A desktop-entry string value: backslash and control characters escaped, a leading blank kept.
std::string entryString(std::string_view text) {
    return escaped(text, [](char c, std::size_t i) -> const char* {
        switch (c) {
            case '\\':
                return "\\\\";
            case '\n':
                return "\\n";
            case '\t':
                return "\\t";
            case '\r':
                return "\\r";
            case ' ':
                // Readers of a desktop entry skip blanks after the "=", so a leading one survives
                // only as an escape; blanks further in need none.
                return i == 0 ? "\\s" : nullptr;
            default:
                return nullptr;
        }
    });
}

// Enough for element text. Quotes are left alone, so the result does not suit an attribute value.
std::string xmlText(std::string_view text) {
    return escaped(text, [](char c, std::size_t) -> const char* {
        return c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
    });
}

bool isZephonRuntime(std::string_view dosName) {
    // A colon also ends the directory part, so "C:RZEPHON.EXE" is recognised as well as a full
    // path.
    const std::size_t cut = dosName.find_last_of("\\/:");
    std::string base(cut == std::string_view::npos ? dosName : dosName.substr(cut + 1));
    for (char& c : base) c = asciiUpper(c);
    return base == "RZEPHON.EXE" || base == "RZEPHON";
}

// A DOS path of the list as a Linux path: the existing file or directory it names (components
// matched without regard to case), else the path as written under its drive's directory (the
// application may be installed later). nullopt with the reason when its drive is not mapped.
std::optional<std::string> linuxPathOf(std::string_view dosName, std::string& problem, bool& exists) {
    exists = false;
    if (std::optional<fs::path> found = pm::resolveForReading(dosName)) {
        exists = true;
        return found->string();
    }
    // Nothing exists under that name. This still succeeds if the drive is mapped, with exists left
    // false so that the caller can warn.
    const std::optional<pm::DosPath> path = pm::absoluteDosPath(dosName);
    const auto drive = path ? pm::driveMap().find(path->drive) : pm::driveMap().end();
    if (drive == pm::driveMap().end()) {
        problem = std::string(dosName) + " is on a drive that is not in the drive map (ZEPHON_DRIVES)";
        return std::nullopt;
    }
    fs::path linux = drive->second;
    for (const std::string& c : path->components) linux /= pm::cp862ToUtf8(c);
    return linux.string();
}

// "C=/srv/app;D=/mnt/shared", or empty for the default map (drive C at the root alone).
std::string driveMapText() {
    const pm::DriveMap& drives = pm::driveMap();
    // The empty result tells programEntry to start the runtime directly, without env.
    if (drives.size() == 1 && drives.begin()->first == 'C' && drives.begin()->second == "/") return "";
    std::string text;
    for (const auto& [letter, dir] : drives)
        text += (text.empty() ? "" : ";") + std::string(1, letter) + "=" + dir.string();
    return text;
}

struct EntryText {
    std::string contents;
    std::string problem;
    std::vector<std::string> warnings;
};

// Builds the text of one desktop entry. Either problem is set and contents stays empty, or
// contents is complete; a path that does not exist is just a warning.
EntryText programEntry(const ProgramDetails& p, const fs::path& rzephon) {
    const std::string title = pm::cp862ToUtf8(p.pszTitle);
    EntryText e;
    const auto fail = [&](const std::string& why) {
        e.problem = "program \"" + title + "\": " + why;
        return e;
    };
    if (p.pszExecutable.empty()) return fail("no executable is named");
    std::vector<std::string> argv;
    if (isZephonRuntime(p.pszExecutable)) {
        if (rzephon.empty()) return fail("the runtime rzephon was found neither beside pelnar nor on PATH");
        // An Exec line has no syntax of its own for setting a variable, so a drive map other than
        // the default is handed over through env, ahead of the runtime's path.
        if (const std::string drives = driveMapText(); !drives.empty()) {
            argv.push_back("env");
            argv.push_back("ZEPHON_DRIVES=" + drives);
        }
        argv.push_back(rzephon.string());
    } else {
        std::string problem;
        bool exists = false;
        const std::optional<std::string> exe = linuxPathOf(p.pszExecutable, problem, exists);
        if (!exe) return fail(problem);
        if (!exists) e.warnings.push_back("program \"" + title + "\": " + *exe + " does not exist (yet)");
        argv.push_back(*exe);
    }
    // Parameters are split and converted to UTF-8 but not mapped to Linux paths, unlike the
    // executable and the startup directory.
    for (const std::string& word : splitParameters(p.pszParameters)) argv.push_back(pm::cp862ToUtf8(word));

    std::string directory;
    if (!p.pszStartupDir.empty()) {
        std::string problem;
        bool exists = false;
        const std::optional<std::string> dir = linuxPathOf(p.pszStartupDir, problem, exists);
        if (!dir) return fail(problem);
        if (!exists) e.warnings.push_back("program \"" + title + "\": " + *dir + " does not exist (yet)");
        directory = *dir;
    }
    // Names found on disk keep their bytes, which Linux does not require to be UTF-8, so the
    // finished words are checked rather than the DOS names.
    for (const std::string& text : argv)
        if (!isUtf8Text(text))
            return fail("the path " + text + " is not UTF-8 text, which a desktop entry must be");
    if (!isUtf8Text(directory))
        return fail("the path " + directory + " is not UTF-8 text, which a desktop entry must be");

    // desktopExecLine has already applied entryString to the Exec value; escaping it again here
    // would double its backslashes.
    e.contents = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + entryString(title) +
                 "\nExec=" + desktopExecLine(argv) + "\n" +
                 (directory.empty() ? "" : "Path=" + entryString(directory) + "\n") + "Terminal=false\n";
    return e;
}

}  // namespace

bool isUtf8Text(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4. Anything else, such as a stray continuation byte, gives 0 and is refused.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The mask strips the length bits: for two bytes 0x7f >> 2 is 0x1f. C3 A9 thus gives 3,
        // then 3 << 6 | 0x29 = 0xE9.
        char32_t code = n == 1 ? c : c & (0x7f >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next >> 6) != 2) return false;
            code = (code << 6) | (next & 0x3f);
        }
        // The shortest form only, and no surrogate or value past the last code point.
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the least value 0x80 for two bytes, and is refused as an
        // overlong form.
        if (code < kLeast[n] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return false;
        i += n;
    }
    return true;
}

// Splits at blanks and tabs outside double quotes. The quotes are removed and may stand inside a
// word: a"b c"d gives the single word "ab cd". An unclosed quote runs to the end of the text.
std::vector<std::string> splitParameters(std::string_view parameters) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone starts a word, so that "" yields an empty parameter instead of none.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

// Two layers of escaping are applied, quoting for the command line and then the string escapes of
// the entry, because a reader undoes them in the reverse order. The argument $HOME becomes
// "\$HOME" and finally "\\$HOME".
std::string desktopExecLine(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string line;
    for (const std::string& arg : arguments) {
        if (!line.empty()) line += ' ';
        std::string quoted;
        // An empty argument must be quoted, or it would vanish between two blanks.
        const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
        for (const char c : arg) {
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
            // A single "%" would start a field code such as %f, so it is doubled, inside quotes
            // and out.
            quoted += c == '%' ? std::string("%%") : std::string(1, c);
        }
        line += quote ? "\"" + quoted + "\"" : quoted;
    }
    return entryString(line);
}

DesktopGroupFiles desktopGroupFiles(const ProgramList& list, const DesktopPlaces& places,
                                    const fs::path& rzephon) {
    DesktopGroupFiles out;
    const fs::path applications = places.dataHome / "applications";
    const fs::path directories = places.dataHome / "desktop-directories";
    const fs::path menus = places.configHome / "menus" / "applications-merged";
    std::set<std::string> groupNames;
    for (const ProgramGroup& group : list.groups) {
        // Programs before any group have no folder of their own; the desktop files them itself.
        // Titles become words without "--", so "--" between group and program keeps names apart.
        const std::string id = group.ungrouped
                                   ? std::string(kVendor)
                                   : std::string(kVendor) + "-" + uniqueIn(groupNames, slugOf(group.title));
        // A new set for each group: two groups may hold programs of the same title, as the group's
        // word already keeps their files apart.
        std::set<std::string> programNames;
        std::string includes;
        for (const ProgramDetails& program : group.programs) {
            const std::string file =
                id + "--" + uniqueIn(programNames, slugOf(program.pszTitle)) + ".desktop";
            // Listed as owned before the entry is built, so that when a program fails, its file
            // from an earlier run is not reported by earlierEntries. Its name also stays taken,
            // which keeps the numbering of later duplicates steady.
            out.owned.push_back(applications / file);
            EntryText e = programEntry(program, rzephon);
            if (!e.problem.empty()) {
                out.problems.push_back(std::move(e.problem));
                continue;
            }
            out.files.push_back({applications / file, std::move(e.contents)});
            out.warnings.insert(out.warnings.end(), e.warnings.begin(), e.warnings.end());
            includes += "      <Filename>" + xmlText(file) + "</Filename>\n";
        }
        // Programs of no group share one name space with other lists: only a group's own are its.
        if (group.ungrouped) continue;
        // The "--" closes the group's word: the prefix "zephon-sales--" does not match the files
        // of "zephon-sales-tools".
        out.entryPrefixes.push_back(id + "--");

        const fs::path directory = directories / (id + ".directory");
        out.owned.push_back(directory);
        out.files.push_back({directory, "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" +
                                            entryString(pm::cp862ToUtf8(group.title)) + "\n"});
        const fs::path menu = menus / (id + ".menu");
        out.owned.push_back(menu);
        // The outer menu carries the name of the desktop's own menu, so the inner one is merged
        // into it. The inner menu gets its title from the .directory file and its programs from
        // the file names gathered in includes, which must match the entries written above.
        out.files.push_back({menu,
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                             "<Menu>\n"
                             "  <Name>Applications</Name>\n"
                             "  <Menu>\n"
                             "    <Name>" +
                                 xmlText(id) + "</Name>\n    <Directory>" + xmlText(id) +
                                 ".directory</Directory>\n" +
                                 (includes.empty() ? "" : "    <Include>\n" + includes + "    </Include>\n") +
                                 "  </Menu>\n</Menu>\n"});
    }
    return out;
}

// Finds desktop entries that carry a prefix of one of the list's groups but are not owned by the
// present result. It only lists them; ungrouped entries have no prefix and so never appear.
std::vector<fs::path> earlierEntries(const DesktopGroupFiles& files, const DesktopPlaces& places) {
    std::vector<fs::path> earlier;
    const std::set<fs::path> owned(files.owned.begin(), files.owned.end());
    std::error_code ec;
    // When the directory does not exist, the error code form gives an empty range instead of
    // throwing. Its paths start with the same dataHome / "applications" as the owned ones, so the
    // two compare equal.
    for (const fs::directory_entry& e : fs::directory_iterator(places.dataHome / "applications", ec)) {
        const std::string name = e.path().filename().string();
        if (!name.ends_with(".desktop") || owned.count(e.path())) continue;
        for (const std::string& prefix : files.entryPrefixes)
            if (name.starts_with(prefix)) earlier.push_back(e.path());
    }
    // A directory is read in no fixed order; sorting makes the result repeatable.
    std::sort(earlier.begin(), earlier.end());
    return earlier;
}

// Writes the files in order and stops at the first failure; those already written stay in place.
bool writeDesktopFiles(const std::vector<DesktopFile>& files, std::string& error) {
    for (const DesktopFile& f : files) {
        std::error_code ec;
        fs::create_directories(f.path.parent_path(), ec);
        if (ec) {
            error = "cannot make the directory " + f.path.parent_path().string() + ": " + ec.message();
            return false;
        }
        // The temporary file stands in the target's own directory, so the rename stays within one
        // file system and a reader sees either the old file or the whole new one. The process
        // number keeps two running instances from sharing it.
        const fs::path temporary = f.path.string() + ".new-" + std::to_string(::getpid());
        {
            std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
            stream << f.contents;
            // Closing flushes the buffer, so a full disk may show only here; the stream is tested
            // afterwards for that reason.
            stream.close();
            if (!stream) {
                fs::remove(temporary, ec);
                error = "cannot write " + f.path.string();
                return false;
            }
        }
        fs::rename(temporary, f.path, ec);
        if (ec) {
            fs::remove(temporary, ec);
            error = "cannot write " + f.path.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool removeDesktopFiles(const std::vector<fs::path>& paths, std::vector<fs::path>& removed,
                        std::string& error) {
    for (const fs::path& p : paths) {
        std::error_code ec;
        // A path that is already gone returns false without an error, so it is neither listed as
        // removed nor treated as a failure. After a real failure, removed still names what was
        // deleted before it.
        if (fs::remove(p, ec)) removed.push_back(p);
        if (ec) {
            error = "cannot remove " + p.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace runtime
