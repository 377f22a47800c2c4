// A program list's groups as the Linux desktop's menus (the XDG desktop-entry and menu
// conventions that GNOME, KDE, Xfce and the others read): each group a menu folder — a
// ".directory" file and a menu file in applications-merged that puts the group's entries in it —
// and each program a ".desktop" entry. File names come from the titles, so installing a list
// again replaces its files instead of adding to them.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/program_list.h"

namespace runtime {

struct DesktopPlaces {
    std::filesystem::path dataHome;    // XDG_DATA_HOME: applications/, desktop-directories/
    std::filesystem::path configHome;  // XDG_CONFIG_HOME: menus/applications-merged/
};

struct DesktopFile {
    std::filesystem::path path;
    std::string contents;
};

struct DesktopGroupFiles {
    std::vector<DesktopFile> files;            // what installing writes
    std::vector<std::filesystem::path> owned;  // every file the list names, written or not (for removal)
    std::vector<std::string> problems;         // programs that cannot be installed, and why
    std::vector<std::string> warnings;         // installed programs whose file or directory is missing
    std::vector<std::string> entryPrefixes;    // the file names of each group's entries begin so
};

// The files of a list. DOS paths go through the installed drive map (pm::setDriveMap); an
// executable named RZEPHON.EXE (in any directory, any case) runs `rzephon`, the installed
// runtime, with the drive map handed on when it is not the default one.
DesktopGroupFiles desktopGroupFiles(const ProgramList& list, const DesktopPlaces& places,
                                    const std::filesystem::path& rzephon);

// Entries an earlier install of the same groups left that the list no longer names (programs
// taken out of the list since), found under `applications`; installing and removing take them too.
std::vector<std::filesystem::path> earlierEntries(const DesktopGroupFiles& files,
                                                  const DesktopPlaces& places);

// Writes each file whole (a reader never sees half a file), making the directories it needs.
// False with the reason in error on the first failure.
bool writeDesktopFiles(const std::vector<DesktopFile>& files, std::string& error);

// Removes the files that exist; the names of those removed go to `removed`.
bool removeDesktopFiles(const std::vector<std::filesystem::path>& paths,
                        std::vector<std::filesystem::path>& removed, std::string& error);

// Exec's quoting: each argument quoted when it holds a reserved character, then the whole line
// escaped as a desktop-entry string. Exposed for tests.
std::string desktopExecLine(const std::vector<std::string>& arguments);

// Whether the bytes are well-formed UTF-8, which every desktop file must be.
bool isUtf8Text(std::string_view text);

// The blank-separated words of a parameter text, double quotes grouping blanks into a word.
std::vector<std::string> splitParameters(std::string_view parameters);

}  // namespace runtime
