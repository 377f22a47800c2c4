// The installer's program list: a file of 400-byte records, each a program group ('G'), a program
// of the group made last ('P') or the end of the list ('E'), read through the record-file service.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

inline constexpr std::uint16_t kPgmLstRecordLength = 400;
inline constexpr char kPgmLstGroup = 'G';
inline constexpr char kPgmLstProgram = 'P';
inline constexpr char kPgmLstEnd = 'E';
// The drive letter that means "write no drive letter".
inline constexpr char kNoDriveSubstitution = 'N';

// One record as it lies in the file; text fields are blank- or zero-padded, with no terminator.
struct _PgmLst {
    std::array<char, 50> Title{};
    std::array<char, 100> Name{};   // the executable, from a drive letter and a colon
    std::array<char, 100> Param{};  // its command-line parameters
    std::array<char, 100> WoDir{};  // its working directory, from a drive letter
    std::int16_t PgmNum = 0;        // not used by the installer
    char Id = 0;                    // the record kind
    std::array<std::uint8_t, 47> unused{};
};

using PgmLstRecord = std::array<std::uint8_t, kPgmLstRecordLength>;
_PgmLst decodePgmLst(std::span<const std::uint8_t, kPgmLstRecordLength> bytes);
void encodePgmLst(const _PgmLst& record, std::span<std::uint8_t, kPgmLstRecordLength> bytes);

// A field as the shell was handed it: the trimmed text, its first character replaced by a drive
// letter other than N, up to its first zero byte (the text was terminated in place, so an inner
// zero ended it).
std::string pgmLstText(std::span<const char> field, char driveLetter = kNoDriveSubstitution);

// What a program record gives the shell: trimmed texts, the drive letter substituted.
struct ProgramDetails {
    std::string pszTitle, pszExecutable, pszParameters, pszStartupDir;
};

struct ProgramGroup {
    std::string title;
    bool ungrouped = false;  // the programs that came before any group record
    std::vector<ProgramDetails> programs;
};

struct ProgramList {
    std::vector<ProgramGroup> groups;  // in list order; an ungrouped one only if such programs came
    std::vector<std::string> notes;    // what was odd about the file (a partial last record)
};

// Reads the list named `fileName` (a DOS name; relative names from the current directory) record
// by record until an 'E' record or the end of the file. `driveLetter` other than N replaces the
// first character of every non-empty program path and working directory. Returns FileOpen's code
// for the read-only open: 0, else 5 (cannot open) or 2 (no free entry in the open-file table).
int readProgramList(std::string_view fileName, char driveLetter, ProgramList& list);

}  // namespace runtime
