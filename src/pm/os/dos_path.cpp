/*
 * Translates between DOS names and Linux paths through one process-wide state: the drive map, the
 * current drive and a current directory per drive. A DOS name is first made absolute purely as
 * text, then its components are looked up on disk one at a time, so a wrong case still finds the
 * entry. The reverse direction picks the drive whose root holds the Linux path. Installing a map
 * resets the current drive and directories, so directories chosen before that are lost.
 */
#include "pm/os/dos_path.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace pm {

namespace fs = std::filesystem;

namespace {

// Changes only a to z, whatever the locale; other bytes, such as those of accented letters, must
// match exactly.
char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

// A drive without an entry in currentDirs is at its root. Keys in both maps are upper-case
// letters, so callers convert a letter before looking it up.
struct FileSystemState {
    DriveMap drives;
    char current = 'C';
    std::map<char, std::vector<std::string>> currentDirs;
};

// The drive whose directory holds `path` (the deepest, when several do) and the components below
// it; nullopt when no drive holds it.
std::optional<DosPath> dosPathIn(const DriveMap& drives, const fs::path& path) {
    std::optional<DosPath> best;
    std::size_t deepest = 0;
    for (const auto& [letter, configured] : drives) {
        // Linux paths given come without symbolic links; compare them with the root's real path.
        std::error_code ec;
        fs::path root = fs::weakly_canonical(configured, ec);
        if (ec) root = configured;
        // The relative path is empty or starts with ".." when the path lies outside the root. For
        // root /srv/app, the path /srv/app/data/x gives data/x, and the root itself gives ".",
        // which is dropped below to leave no components.
        const fs::path rel = path.lexically_relative(root);
        if (rel.empty() || *rel.begin() == "..") continue;
        // Depth counts path elements, the leading "/" included: "/" has 1 and /srv/app has 3, so
        // the latter wins for a path inside both. On a tie the earlier letter stays.
        const std::size_t depth = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
        if (best && depth <= deepest) continue;
        deepest = depth;
        best = DosPath{letter, {}};
        for (const fs::path& part : rel)
            if (part != ".") best->components.push_back(part.string());
    }
    return best;
}

// The first letter from C on that no drive uses, mapped to `dir`; 0 when every letter is taken.
char mapFreeDrive(FileSystemState& s, const fs::path& dir) {
    // try_emplace inserts only when the letter is absent, so a mapped drive is never redirected. A
    // and B are never handed out.
    for (char letter = 'C'; letter <= 'Z'; ++letter)
        if (s.drives.try_emplace(letter, dir).second) return letter;
    return 0;
}

// The current drive and directory from the working directory; false (drive C at its root current)
// when no drive holds it.
bool takeCurrentFromWorkingDirectory(FileSystemState& s) {
    // Reset before anything can fail, so that each false return leaves drive C at its root.
    s.current = 'C';
    s.currentDirs.clear();
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec).lexically_normal();
    if (ec) return false;
    std::optional<DosPath> at = dosPathIn(s.drives, cwd);
    if (!at) return false;
    s.current = at->drive;
    s.currentDirs[at->drive] = std::move(at->components);
    return true;
}

FileSystemState& state() {
    // Runs once, on first use, so the functions here work even before setDriveMap. The helper is
    // given the new state as an argument because calling state() from inside its own initialiser
    // would be undefined.
    static FileSystemState s = [] {
        FileSystemState initial;
        initial.drives['C'] = "/";
        takeCurrentFromWorkingDirectory(initial);
        return initial;
    }();
    return s;
}

// The entry of `dir` that `name` names: the exact name when it exists, else the first (in byte
// order, so the choice is stable) whose name equals it without regard to ASCII case.
std::optional<std::string> matchEntry(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing name.
    if (fs::exists(fs::symlink_status(dir / name, ec))) return name;
    std::optional<std::string> best;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_entry& entry : it) {
        std::string candidate = entry.path().filename().string();
        // Directory order is unspecified, hence the search for the smallest name. If Cust.Dat and
        // cust.dat both exist, CUST.DAT finds Cust.Dat, because 'C' sorts before 'c'.
        if (equalsIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
    }
    return best;
}

struct Resolved {
    fs::path path;
    std::vector<std::string> names;  // the components as they are on disk
};

// Walks down from the drive's root, searching each component in the directory found so far; one
// missing component fails the whole name. No components at all gives the root itself. The last one
// may be a file, so callers that need a directory check for it.
std::optional<Resolved> resolveComponents(char drive, const std::vector<std::string>& components) {
    const DriveMap& drives = state().drives;
    const auto root = drives.find(drive);
    if (root == drives.end()) return std::nullopt;
    std::error_code ec;
    if (!fs::is_directory(root->second, ec)) return std::nullopt;
    Resolved r{root->second, {}};
    for (const std::string& component : components) {
        std::optional<std::string> name = matchEntry(r.path, component);
        if (!name) return std::nullopt;
        r.path /= *name;
        r.names.push_back(std::move(*name));
    }
    return r;
}

// Keeps one point to go back to: starP is the latest '*' and starN is where the text after its run
// is tried. For "*AB" against "AAB", the star first takes nothing and B fails against the second
// A; the star then takes one character and "AB" matches the rest.
bool globMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || asciiUpper(pattern[p]) == asciiUpper(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Whatever pattern is left after the trailing stars still needs characters, so "A?" does not
    // match "A".
    return p == pattern.size();
}

}  // namespace

std::optional<DriveMap> parseDriveMap(std::string_view text, std::string& error) {
    DriveMap drives;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further semicolon, find gives npos and the minimum cuts it to the text's end.
        // The next start then lies past the end and stops the loop.
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.find_first_not_of(' ') == std::string_view::npos) continue;
        // The shortest valid entry is three characters, such as "C=/"; testing the size first
        // keeps the index accesses in range.
        if (entry.size() < 3 || !isLetter(entry[0]) || entry[1] != '=' || entry[2] != '/') {
            error = "bad drive entry \"" + std::string(entry) +
                    "\" (expected a letter, '=' and an absolute directory)";
            return std::nullopt;
        }
        drives[asciiUpper(entry[0])] = fs::path(std::string(entry.substr(2))).lexically_normal();
    }
    // The root "/" has no relative part and is left as it is, while "/srv/app/" becomes
    // "/srv/app".
    for (auto& [letter, root] : drives) {
        // "/srv/app/" normalises to "/srv/app/"; keep roots without the trailing separator.
        if (root.has_relative_path() && !root.has_filename()) root = root.parent_path();
    }
    return drives;
}

void setDriveMap(DriveMap drives) {
    FileSystemState& s = state();
    // Adds C only when the map has no entry for it.
    drives.try_emplace('C', "/");
    s.drives = std::move(drives);
    // Needs the new map in place, since it searches s.drives for the working directory.
    takeCurrentFromWorkingDirectory(s);
}

char mapWorkingDirectory() {
    FileSystemState& s = state();
    if (takeCurrentFromWorkingDirectory(s)) return 0;
    std::error_code ec;
    const char letter = mapFreeDrive(s, fs::current_path(ec).lexically_normal());
    if (ec || !letter) return 0;
    // The second attempt finds the drive just added and makes it current with no components.
    takeCurrentFromWorkingDirectory(s);
    return letter;
}

std::optional<std::string> dosNameOfLinuxPath(const std::filesystem::path& path, char* mappedDrive) {
    if (mappedDrive) *mappedDrive = 0;
    std::error_code ec;
    // Without symbolic links, as the drive roots are compared.
    fs::path absolute = fs::absolute(path, ec);
    // The weak form accepts a path whose last parts do not exist yet, so a file still to be
    // created can be named too.
    if (!ec) absolute = fs::weakly_canonical(absolute, ec);
    // The Linux root has no last name and therefore gets no DOS name.
    if (ec || !absolute.has_filename()) return std::nullopt;
    FileSystemState& s = state();
    std::optional<DosPath> at = dosPathIn(s.drives, absolute);
    if (!at) {
        // Maps the parent directory rather than the file: if no drive holds /data/in/a.txt and D
        // is free, D becomes /data/in and the result is D:\a.txt.
        const char letter = mapFreeDrive(s, absolute.parent_path());
        if (!letter) return std::nullopt;
        if (mappedDrive) *mappedDrive = letter;
        at = DosPath{letter, {absolute.filename().string()}};
    }
    return at->text();
}

const DriveMap& driveMap() {
    return state().drives;
}

std::string DosPath::text() const {
    std::string out{drive, ':', '\\'};
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) out += '\\';
        out += components[i];
    }
    return out;
}

// Works on text alone: the drive need not be mapped nor the directories exist, and ".." simply
// removes the component before it. With C:\A\B current, "..\X" starts from A and B, drops B and
// gives C:\A\X.
std::optional<DosPath> absoluteDosPath(std::string_view name) {
    // Names come from C strings and NUL-padded fields: a NUL ends the name, and must never reach
    // the Linux open() as a hidden terminator after a component we matched.
    name = name.substr(0, name.find('\0'));
    FileSystemState& s = state();
    DosPath path;
    path.drive = s.current;
    if (name.size() >= 2 && name[1] == ':') {
        if (!isLetter(name[0])) return std::nullopt;
        path.drive = asciiUpper(name[0]);
        name.remove_prefix(2);
    }
    // A name without a leading separator starts from the current directory of its own drive, so
    // "D:X" depends on D's directory even while C is current.
    if (name.empty() || !isSeparator(name[0])) {
        const auto dir = s.currentDirs.find(path.drive);
        if (dir != s.currentDirs.end()) path.components = dir->second;
    }
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        const std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!path.components.empty()) path.components.pop_back();
            continue;
        }
        path.components.emplace_back(part);
    }
    return path;
}

std::optional<fs::path> resolveForReading(std::string_view name) {
    const std::optional<DosPath> dos = absoluteDosPath(name);
    if (!dos) return std::nullopt;
    std::optional<Resolved> r = resolveComponents(dos->drive, dos->components);
    if (!r) return std::nullopt;
    return std::move(r->path);
}

namespace {

// The name's own last component, as written: empty for "", "C:" or a name ending in a separator.
std::string_view lastWrittenComponent(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    // Searches from the end. Without a separator the result is rend, the offset is 0 and the whole
    // name is returned; for "\A\B" the offset is 3, which leaves "B".
    const auto sep = std::find_if(name.rbegin(), name.rend(), isSeparator);
    return name.substr(static_cast<std::size_t>(name.rend() - sep));
}

}  // namespace

std::optional<fs::path> resolveForCreating(std::string_view name) {
    // Only a name that ends in a file name creates a file; an empty last component, "." or ".."
    // would otherwise name an existing directory.
    const std::string_view own = lastWrittenComponent(name);
    if (own.empty() || own == "." || own == "..") return std::nullopt;
    std::optional<DosPath> dos = absoluteDosPath(name);
    if (!dos || dos->components.empty()) return std::nullopt;
    // The last component is split off because it may not exist yet, whereas everything before it
    // must resolve to a directory.
    const std::string last = std::move(dos->components.back());
    dos->components.pop_back();
    const std::optional<Resolved> parent = resolveComponents(dos->drive, dos->components);
    std::error_code ec;
    if (!parent || !fs::is_directory(parent->path, ec)) return std::nullopt;
    const std::optional<std::string> existing = matchEntry(parent->path, last);
    return parent->path / (existing ? *existing : last);
}

bool fileExists(std::string_view name) {
    return resolveForReading(name).has_value();
}

bool directoryExists(std::string_view name) {
    const std::optional<fs::path> path = resolveForReading(name);
    std::error_code ec;
    return path && fs::is_directory(*path, ec);
}

bool removeFile(std::string_view name) {
    const std::optional<fs::path> path = resolveForReading(name);
    std::error_code ec;
    // Directories are excluded first because fs::remove would also delete an empty one.
    return path && !fs::is_directory(*path, ec) && fs::remove(*path, ec);
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    // Handled apart because as a plain pattern it would demand a dot and miss names without an
    // extension.
    if (pattern == "*.*") return true;
    if (globMatch(pattern, name)) return true;
    // "NAME.*" also takes NAME without an extension, as DOS did.
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos && globMatch(pattern.substr(0, pattern.size() - 2), name);
}

std::vector<std::string> listDirectory(std::string_view directory, std::string_view pattern, EntryKind kind) {
    std::vector<std::string> names;
    const std::optional<DosPath> dos = absoluteDosPath(directory);
    if (!dos) return names;
    const std::optional<Resolved> dir = resolveComponents(dos->drive, dos->components);
    if (!dir) return names;
    std::error_code ec;
    fs::directory_iterator it(dir->path, ec);
    if (ec) return names;
    for (const fs::directory_entry& entry : it) {
        // Each entry has its own error code, so one that cannot be examined is skipped without
        // ending the listing.
        std::error_code typeError;
        const bool isDir = entry.is_directory(typeError);
        // Files here means everything that is not a directory.
        if (typeError || isDir != (kind == EntryKind::Directories)) continue;
        std::string name = entry.path().filename().string();
        if (matchesWildcard(pattern, name)) names.push_back(std::move(name));
    }
    // DOS lists the parent entry in every directory but the root.
    if (kind == EntryKind::Directories && !dos->components.empty() && matchesWildcard(pattern, "..")) {
        names.emplace_back("..");
    }
    // Sorted by bytes after ".." is added, so upper-case names come before lower-case ones.
    std::sort(names.begin(), names.end());
    return names;
}

char currentDrive() {
    return state().current;
}

std::string currentDirectory(char drive) {
    FileSystemState& s = state();
    // An unmapped drive and a drive at its root both yield an empty string.
    const auto dir = s.currentDirs.find(drive == 0 ? s.current : asciiUpper(drive));
    std::string out;
    if (dir == s.currentDirs.end()) return out;
    for (const std::string& component : dir->second) {
        if (!out.empty()) out += '\\';
        out += component;
    }
    return out;
}

std::string currentDosDirectory() {
    return std::string{currentDrive(), ':', '\\'} + currentDirectory();
}

std::optional<fs::path> currentLinuxDirectory() {
    // Looks the directory up on disk afresh, so one removed since it became current gives nullopt.
    return resolveForReading(currentDosDirectory());
}

int DosSelectDisk(unsigned driveNumber) {
    FileSystemState& s = state();
    // The range check comes before the arithmetic, which turns 4 into 'D'. Switching drives leaves
    // every drive's current directory as it was.
    if (driveNumber < 1 || driveNumber > 26) return ERROR_INVALID_DRIVE;
    const char letter = static_cast<char>('A' + driveNumber - 1);
    if (!s.drives.contains(letter)) return ERROR_INVALID_DRIVE;
    s.current = letter;
    return NO_ERROR;
}

int DosChDir(std::string_view name) {
    const std::optional<DosPath> dos = absoluteDosPath(name);
    if (!dos) return ERROR_INVALID_DRIVE;
    FileSystemState& s = state();
    // Tested separately because resolveComponents gives nullopt for an unmapped drive and for a
    // missing directory alike, and the two have different result codes.
    if (!s.drives.contains(dos->drive)) return ERROR_INVALID_DRIVE;
    std::optional<Resolved> r = resolveComponents(dos->drive, dos->components);
    std::error_code ec;
    if (!r || !fs::is_directory(r->path, ec)) return ERROR_PATH_NOT_FOUND;
    // Stores the names as spelled on disk, so changing to \data where the entry is Data makes
    // currentDirectory report Data.
    s.currentDirs[dos->drive] = std::move(r->names);
    return NO_ERROR;
}

void DosQCurDisk(unsigned& driveNumber, unsigned long& logicalDrives) {
    FileSystemState& s = state();
    driveNumber = static_cast<unsigned>(s.current - 'A' + 1);
    logicalDrives = 0;
    // With C and D mapped, bits 2 and 3 are set, giving 12.
    for (const auto& entry : s.drives) logicalDrives |= 1UL << (entry.first - 'A');
}

}  // namespace pm
