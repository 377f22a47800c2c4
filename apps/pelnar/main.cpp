// pelnar: installs an application's program groups as desktop menus. Options and wiring; the list
// and the desktop files are in src/runtime.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelnar/options.h"
#include "pm/os/dos_path.h"
#include "runtime/desktop_group.h"
#include "runtime/program_list.h"
#include "runtime/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitDone = 0;
constexpr int kExitListNotOpened = 1;
constexpr int kExitNotInstalled = 2;

// The diagnostic box "HELP WINDOW" of the installer. pelnar starts no window system, so the box's
// text goes to standard error; this is the one call to turn into a real box where a display is
// wanted.
void Help(const char* format, long number, const std::string& text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, number, text.c_str());
    std::fprintf(stderr, "HELP WINDOW: %s\n", buffer);
}

bool isExecutableFile(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    return !ec && fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// The installed runtime: beside pelnar itself, else the first on the search path.
fs::path findRuntime(std::string_view searchPath) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && isExecutableFile(self.parent_path() / "rzephon")) return self.parent_path() / "rzephon";
    while (!searchPath.empty()) {
        const std::size_t cut = searchPath.find(':');
        const fs::path dir(searchPath.substr(0, cut));
        searchPath = cut == std::string_view::npos ? std::string_view() : searchPath.substr(cut + 1);
        if (dir.empty()) continue;
        const fs::path candidate = fs::absolute(dir / "rzephon", ec);
        if (!ec && isExecutableFile(candidate)) return candidate;
    }
    return {};
}

// Removes the files that exist, naming each one; false (with the reason told) on a failure.
bool removeAndTell(const std::vector<fs::path>& paths, const char* why, std::size_t& count) {
    std::vector<fs::path> removed;
    std::string error;
    const bool ok = runtime::removeDesktopFiles(paths, removed, error);
    for (const fs::path& p : removed) std::printf("removed %s%s\n", p.c_str(), why);
    count = removed.size();
    if (!ok) std::fprintf(stderr, "pelnar: %s\n", error.c_str());
    return ok;
}

int run(const pelnar::CommandLine& line, const runtime::Settings& settings) {
    pm::setDriveMap(settings.drives);
    if (settings.xdgDataHome.empty() || settings.xdgConfigHome.empty()) {
        std::fprintf(stderr,
                     "pelnar: HOME is not set and XDG_DATA_HOME or XDG_CONFIG_HOME names no directory\n");
        return kExitNotInstalled;
    }

    // A list named by a Linux path that exists is read there, as rzephon takes a task path: through
    // the drive that holds it, or a free letter mapped to its directory.
    std::string listName = line.listFile;
    std::error_code ec;
    if (listName.find('/') != std::string::npos && fs::is_regular_file(listName, ec)) {
        char mapped = 0;
        if (const std::optional<std::string> dos = pm::dosNameOfLinuxPath(listName, &mapped)) listName = *dos;
    }
    runtime::ProgramList list;
    if (const int r = runtime::readProgramList(listName, line.driveLetter, list); r != 0) {
        Help("%ld can not open file %s", r, line.listFile);
        return kExitListNotOpened;
    }
    for (const std::string& note : list.notes)
        std::fprintf(stderr, "pelnar: %s: %s\n", line.listFile.c_str(), note.c_str());

    const runtime::DesktopGroupFiles group = runtime::desktopGroupFiles(
        list, {settings.xdgDataHome, settings.xdgConfigHome}, findRuntime(settings.executableSearchPath));
    const std::vector<fs::path> earlier =
        runtime::earlierEntries(group, {settings.xdgDataHome, settings.xdgConfigHome});
    std::string error;

    if (line.uninstall) {
        std::vector<fs::path> all = group.owned;
        all.insert(all.end(), earlier.begin(), earlier.end());
        if (line.dryRun) {
            for (const fs::path& p : all)
                if (fs::exists(p)) std::printf("would remove %s\n", p.c_str());
            return kExitDone;
        }
        std::size_t count = 0;
        if (!removeAndTell(all, "", count)) return kExitNotInstalled;
        if (count == 0) std::printf("nothing of %s is installed\n", line.listFile.c_str());
        return kExitDone;
    }

    int status = kExitDone;
    for (const std::string& problem : group.problems) {
        std::fprintf(stderr, "pelnar: %s; not installed\n", problem.c_str());
        status = kExitNotInstalled;
    }
    for (const std::string& warning : group.warnings)
        std::fprintf(stderr, "pelnar: warning: %s\n", warning.c_str());
    if (line.dryRun) {
        for (const runtime::DesktopFile& f : group.files)
            std::cout << "would write " << f.path.string() << ":\n" << f.contents << "\n";
        for (const fs::path& p : earlier) std::printf("would remove %s (no longer in the list)\n", p.c_str());
        return status;
    }
    if (!runtime::writeDesktopFiles(group.files, error)) {
        std::fprintf(stderr, "pelnar: %s\n", error.c_str());
        return kExitNotInstalled;
    }
    for (const runtime::DesktopFile& f : group.files) std::printf("wrote %s\n", f.path.c_str());
    std::size_t count = 0;
    return removeAndTell(earlier, " (no longer in the list)", count) ? status : kExitNotInstalled;
}

}  // namespace

int main(int argc, char** argv) {
    const pelnar::CommandLine line =
        pelnar::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help) {
        std::fputs(pelnar::usageText(), stdout);
        return kExitDone;
    }
    if (line.version) {
        std::printf("pelnar %s\n", ZEPHON_VERSION);
        return kExitDone;
    }
    for (const std::string& word : line.ignored)
        std::fprintf(stderr, "pelnar: argument ignored: %s\n", word.c_str());
    std::string error;
    const std::optional<runtime::Settings> settings = runtime::readSettings(error);
    if (!settings) {
        std::fprintf(stderr, "pelnar: %s\n", error.c_str());
        return kExitNotInstalled;
    }
    return run(line, *settings);
}
