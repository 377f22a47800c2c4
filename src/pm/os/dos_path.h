#pragma once
// DOS file names on a Linux file system. Applications name files like C:\ZEPHON\DATA\CUST.DAT;
// a drive map turns the drive letter into a Linux directory, and each component is matched
// against the directory without regard to ASCII case (the original file system ignored case),
// an exact match preferred. Backslash and slash both separate. The process keeps a current
// drive and a current directory per drive, as the original did; it never changes the Linux
// working directory, so nothing else in the process is disturbed.
//
// Every file the runtime opens by a name that came from a task, menu, configuration or data
// file goes through resolveForReading or resolveForCreating.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// Drive letter (upper case) -> Linux directory. Drive C is "/" unless the map names it.
using DriveMap = std::map<char, std::filesystem::path>;

// Parses "C=/srv/app;D=/mnt/shared" (letters in either case, empty entries ignored, later
// entries replace earlier ones). Each directory must be an absolute Linux path. nullopt and a
// message naming the bad entry otherwise.
std::optional<DriveMap> parseDriveMap(std::string_view text, std::string& error);

// Installs the map and takes the current drive and directory from the Linux working directory:
// the drive whose directory holds it (the deepest, when several do) and the rest of the path;
// when no drive holds it, drive C at its root. Called once at start-up with the configured map.
void setDriveMap(DriveMap drives);
// When no drive holds the working directory: maps the first free letter from C on to it for the run
// and makes it the current drive, at its root. The letter, or 0 when a drive held it already (or no
// letter was free).
char mapWorkingDirectory();
const DriveMap& driveMap();

// The DOS name of a Linux file or directory path (relative to the working directory, or absolute):
// on the drive that holds it, or, when none does, on the first free letter, mapped to its
// directory for the run and reported in *mappedDrive (0 otherwise). nullopt when no letter is free.
std::optional<std::string> dosNameOfLinuxPath(const std::filesystem::path& path, char* mappedDrive);

// A DOS name made absolute: drive letter and components, "." and ".." taken out (".." at the
// root stays at the root, as on the original). Empty components (doubled separators) vanish.
struct DosPath {
    char drive = 'C';
    std::vector<std::string> components;

    // "C:\DIR\NAME", or "C:\" for a root.
    std::string text() const;
};

// nullopt when the name gives a drive letter that is not a letter ("1:X").
std::optional<DosPath> absoluteDosPath(std::string_view name);

// The Linux path of an existing file or directory, each component matched as above; nullopt when
// the drive is not mapped or a component is missing.
std::optional<std::filesystem::path> resolveForReading(std::string_view name);

// The Linux path to create a file under: the directories must exist (matched as above); an entry
// that already exists under the last component's name in any case is reused (so creating CUST.DAT
// over Cust.Dat replaces it rather than making a second file), otherwise the name keeps the case
// given. nullopt when the drive is not mapped, a directory is missing, or the name has no last
// component (a bare drive or root).
std::optional<std::filesystem::path> resolveForCreating(std::string_view name);

// The platform's existence check: true when a file or directory of that name exists.
bool fileExists(std::string_view name);
bool directoryExists(std::string_view name);

// Removes an existing file; false when there is none or it cannot be removed.
bool removeFile(std::string_view name);

// Names in a directory (a DOS name; empty means the current directory) that match a DOS
// wild-card pattern ("*.MNU", "T??.SEQ", "*.*"), compared without regard to ASCII case, sorted.
enum class EntryKind { Files, Directories };
std::vector<std::string> listDirectory(std::string_view directory, std::string_view pattern, EntryKind kind);

// DOS wild-card match of one name: '*' any run, '?' one character, "*.*" every name (with or
// without an extension), ASCII case ignored.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// Current drive and directory.
char currentDrive();
// The current directory of a drive (0: the current drive) without drive and leading backslash,
// components separated by backslashes; empty at the root.
std::string currentDirectory(char drive = 0);
// "C:\DIR\SUB" (or "C:\") of the current drive.
std::string currentDosDirectory();
// The Linux directory that the current DOS directory maps to (for starting child processes).
std::optional<std::filesystem::path> currentLinuxDirectory();

// Result codes of the platform calls below.
inline constexpr int NO_ERROR = 0;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_INVALID_DRIVE = 15;

// Drive number 1 = A, 2 = B, 3 = C … An unmapped drive gives ERROR_INVALID_DRIVE.
int DosSelectDisk(unsigned driveNumber);
// Makes a directory current on its drive (the current drive unless the name gives one; the
// current drive itself does not change). A directory that does not exist gives ERROR_PATH_NOT_FOUND.
int DosChDir(std::string_view name);
// The current drive number and the bit map of mapped drives (bit 0 = A).
void DosQCurDisk(unsigned& driveNumber, unsigned long& logicalDrives);

}  // namespace pm
