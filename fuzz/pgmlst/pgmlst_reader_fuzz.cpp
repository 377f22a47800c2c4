// The program list reader and the desktop files on arbitrary bytes: every list reads, every file
// made from it is UTF-8 text whose lines are whole (no title or path breaks a line), and each
// record's text form reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include <unistd.h>

#include "pm/os/dos_path.h"
#include "runtime/desktop_group.h"
#include "runtime/program_list.h"
#include "toolbox/pgmlst_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One list file for the whole run, removed when the run ends. It lies in the current directory
    // and is named without one, as a list is named to pelnar: an absolute Linux name would be read
    // as a path on the current drive, which depends on where the run stands.
    static const struct ListFile {
        std::string path = "pgmlst-fuzz-" + std::to_string(::getpid());
        ~ListFile() { std::filesystem::remove(path); }
    } listFile;
    const std::string& path = listFile.path;
    static const bool mapped = (pm::setDriveMap({{'C', "/"}, {'D', "/tmp"}}), true);
    (void)mapped;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    runtime::ProgramList list;
    if (runtime::readProgramList(path, size > 0 ? static_cast<char>(data[0]) : 'N', list) != 0) std::abort();
    const runtime::DesktopGroupFiles files =
        runtime::desktopGroupFiles(list, {"/nonexistent/data", "/nonexistent/config"}, "/usr/bin/rzephon");
    for (const runtime::DesktopFile& f : files.files) {
        if (!runtime::isUtf8Text(f.contents) || !runtime::isUtf8Text(f.path.string())) std::abort();
        if (f.path.extension() == ".menu") continue;
        // An entry is its group line and then one key=value per line: a title or path never breaks one.
        std::size_t at = f.contents.find('\n');
        if (f.contents.substr(0, at) != "[Desktop Entry]") std::abort();
        while (++at < f.contents.size()) {
            const std::size_t end = f.contents.find('\n', at);
            const std::string line = f.contents.substr(at, end - at);
            if (line.empty() || line[0] < 'A' || line[0] > 'Z' || line.find('=') == std::string::npos)
                std::abort();
            at = end;
        }
    }

    std::vector<runtime::_PgmLst> records;
    for (std::size_t at = 0; at + runtime::kPgmLstRecordLength <= size; at += runtime::kPgmLstRecordLength)
        records.push_back(runtime::decodePgmLst(std::span<const std::uint8_t, runtime::kPgmLstRecordLength>(
            data + at, runtime::kPgmLstRecordLength)));
    const std::vector<runtime::_PgmLst> again = toolbox::assemblePgmLst(toolbox::disassemblePgmLst(records));
    if (again.size() != records.size()) std::abort();
    for (std::size_t i = 0; i < records.size(); ++i) {
        runtime::PgmLstRecord a{}, b{};
        runtime::encodePgmLst(records[i], a);
        runtime::encodePgmLst(again[i], b);
        if (a != b || !std::equal(a.begin(), a.end(), data + i * runtime::kPgmLstRecordLength)) std::abort();
    }
    return 0;
}
