// The string table. Texts the program quotes are kept exactly as it shows them, misspellings
// included; the others are plain English texts for what their callers report.
#include <algorithm>
#include <array>
#include <cstring>

#include "pm/resources/resources.h"

namespace pm {

namespace {

// Pairs an identifier with its text. The text points at a string literal, so an entry owns nothing
// and needs no release.
struct StringEntry {
    USHORT id;
    const char* text;
};

// The array's size is deduced from the entries, so a line can be added without changing a count.
// The lookup takes the first entry with a matching id: order is otherwise free, and a second entry
// with the same id would never be found. Gaps, such as 22 to 26, are unknown strings. Texts with
// %s or %d are formats: the loader copies them unfilled, so the caller must supply arguments that
// match.
constexpr std::array kStrings{
    StringEntry{2, "PROGRAMING ERROR"},
    StringEntry{3, "The Task Is Not Exist"},
    StringEntry{4, "Second Decleration of New-Scr Is Useless, It Ignored."},
    StringEntry{5, "'%s' Is Forbiden Before New-Scr Decleration, It Ignored."},
    StringEntry{6, "'%s' Is Forbiden Before Put-Lin/Edit Decleration, It Ignored."},
    StringEntry{7, "File of users is not exist."},
    StringEntry{8, "File of users is not open."},
    StringEntry{9, "Input error in the file of users."},
    StringEntry{10, "Check your environment !"},
    StringEntry{11, "Field number %d is mismatch type."},
    StringEntry{12, "The file cannot be opened."},
    StringEntry{13, "The file cannot be written."},
    StringEntry{14, "Password is not acceptable !"},
    StringEntry{15, "    Try to input again."},
    StringEntry{16, "The record is locked by another user."},
    StringEntry{17, "The printer cannot be found."},
    StringEntry{18, "The window cannot be created."},
    StringEntry{19, "Not enough memory."},
    StringEntry{20, "The SQL buffer is full, Exc_Sql command will fail"},
    StringEntry{21, "Can not allocate memory in order to execute command 'Dialog'."},
    StringEntry{27, "REPORT VIEWER"},
    StringEntry{301, "Error"},
    StringEntry{302, "Changes have been made !"},
    StringEntry{303, "Do you want to exit with out saving the file ?"},
    StringEntry{304, "The document cannot be saved."},
    StringEntry{305, "The document cannot be read."},
    StringEntry{306, "UNTITLED"},
    StringEntry{307, "Save the changes ?"},
    StringEntry{308, "The file is not a document of sections."},
    StringEntry{309, "The section is empty."},
    StringEntry{310, "The section store is full."},
    StringEntry{311, "The line is too long."},
    StringEntry{312, "No line is selected."},
    StringEntry{313, "The operation is not allowed here."},
    StringEntry{314, "The routine cannot be started."},
    StringEntry{315, "The window is busy."},
    StringEntry{316, "No record was found."},
    StringEntry{317, "No more records."},
    StringEntry{318, "The record already exists."},
    StringEntry{319, "The record cannot be changed."},
    StringEntry{320, "Line to Update is not in scope"},
    StringEntry{321, "Unable to perform Delete to an unselected line"},
    StringEntry{322, "Delete the selected line ?"},
    StringEntry{323, "The line cannot be deleted."},
    StringEntry{324, "Line to Insert/Append is not in scope"},
    StringEntry{325, "The line cannot be inserted."},
    StringEntry{326, "The line cannot be updated."},
    StringEntry{327, "The key is not valid."},
    StringEntry{328, "The value is not valid."},
    StringEntry{329, "The date is not valid."},
    StringEntry{330, "The time is not valid."},
    StringEntry{331, "The number is not valid."},
    StringEntry{332, "The field is required."},
    StringEntry{333, "The help is not available."},
    StringEntry{334, "Quorell MESSAGE"},
    StringEntry{335, "Line size more then edit window size!  You will see nothing!"},
    StringEntry{336, "Line to Locate is not in scope"},
    StringEntry{337, "Illegal calculation"},
    StringEntry{1001, "The Extension Must Be '.%s'"},
    StringEntry{1002, "The File '%s' Is Alredy Exist, Overwrite it ?"},
    StringEntry{1003, "The File Name '%s' Is Invalid"},
};

}  // namespace

// Finds the entry by a linear search and copies as much as fits. A null buffer or a size of zero
// or less returns 0 without touching memory.
LONG WinLoadString(HAB /*hab*/, ULONG hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    if (!pchBuffer || cchMax <= 0) return 0;
    // Terminating the buffer before the lookup is what leaves an empty string, not old contents,
    // on the failure returns below.
    pchBuffer[0] = '\0';
    if (hmod != 0) return 0;
    const auto it =
        std::find_if(kStrings.begin(), kStrings.end(), [&](const StringEntry& e) { return e.id == id; });
    if (it == kStrings.end()) return 0;
    // One byte is held back for the terminator. For id 301, "Error", a cchMax of 4 gives n = 3 and
    // the buffer holds "Err"; a cchMax of 1 gives n = 0 and an empty string.
    const std::size_t n = std::min<std::size_t>(std::strlen(it->text), static_cast<std::size_t>(cchMax - 1));
    std::memcpy(pchBuffer, it->text, n);
    pchBuffer[n] = '\0';
    // This is the number of bytes copied, not the full length of the text, so a result of cchMax −
    // 1 may mean that the text was cut.
    return static_cast<LONG>(n);
}

}  // namespace pm
