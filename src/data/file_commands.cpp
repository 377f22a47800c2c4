/*
 * Carries out a task's file commands on the record image in the variable pool. A command's first
 * parameter leads to a unit, either directly or through a key record, and the unit's organization
 * decides whether the work goes to the keyed store through ioisamV or to the direct file routines.
 * The work is done on a copy of the record buffer, which goes back to the pool only after success,
 * and the outcome is left in the command's flag. Opening and closing run over ranges of units and
 * are shared by the whole-task calls and by reopen, which closes, renames and opens one unit.
 * Registration at the end connects all of this to the interpreter's opcodes.
 */
#include "data/file_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/direct_files.h"
#include "data/isam_dispatch.h"
#include "data/keyed_layer.h"
#include "data/record_locks.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "pm/os/beep.h"
#include "task/environment.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "values/value_conversions.h"

namespace data {

namespace {

constexpr short kFileReference = 250;  // sParam1 above this names unit sParam1 - 250
// Limits only the part taken from sParam2; the point and the extension from sParam3 are added
// after the cut.
constexpr std::size_t kReopenNameArea = 50;

bool isKeyed(char organization) {
    return organization == 'I' || organization == 'R';
}
bool isDirect(char organization) {
    return organization == 'S' || organization == 'T' || organization == 'V';
}
// A blank or zero dictionary type marks an unused table entry, which opening and closing pass over
// and ExecFil refuses.
bool isBlankEntry(const task::_FilStruct& f) {
    return f.cDicType == ' ' || f.cDicType == 0;
}

// Gives 0 while the file table is absent, so a range check against it also guards the table
// pointer.
int fileCount() {
    return task::pFilStruct ? task::tableCount(task::SLOT_FILES) : 0;
}

// The record buffer of a unit, or nullptr when it does not lie inside the variable pool.
std::uint8_t* recordBuffer(const task::_FilStruct& f) {
    // A zero record length also gives nullptr, so ExecFil never builds an empty record image.
    if (!task::pVarPool || f.usRecordLength == 0) return nullptr;
    if (std::size_t{f.usBufferAddres} + f.usRecordLength > task::ulVarPoolSize) return nullptr;
    return task::pVarPool + f.usBufferAddres;
}

std::string trimmedName(const char* area, std::size_t length) {
    // The area need not hold a terminating zero: the scan ends at the first zero byte or at the
    // full length, then blanks are taken off the end. Blanks inside the name stay, so "AB C  "
    // gives "AB C".
    std::size_t n = 0;
    while (n < length && area[n] != 0) ++n;
    while (n > 0 && area[n - 1] == ' ') --n;
    return std::string(area, n);
}

// The text of a field as a file name part: a text field's bytes, a number's whole value.
std::string fieldText(short field) {
    // A field number outside the table gives an empty text, not an error, and so does a text field
    // whose value cannot be read.
    if (!task::pFldStruct || field < 0 || field >= task::tableCount(task::SLOT_FIELDS)) return "";
    const task::_FldStruct& f = task::pFldStruct[field];
    if (f.Format.cType != 'X') {
        const double v = values::TransInpToDouble(static_cast<std::uint16_t>(field));
        char text[32];
        // A whole value is printed without point or exponent, so 12.0 gives "12" and 1234567 stays
        // "1234567", where %g would give "1.23457e+06". The bound of 1e15 keeps the digits exact
        // for a double and well within the 32 bytes of text.
        if (v == std::floor(v) && std::fabs(v) < 1e15)
            std::snprintf(text, sizeof text, "%.0f", v);
        else
            std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    const std::uint8_t* value = nullptr;
    if (values::readFieldValue(field, 0, &value) != 0 || !value) return "";
    return trimmedName(reinterpret_cast<const char*>(value), f.sLength);
}

// After every open the record buffer is zero bytes and the file's text fields blank.
void clearRecordBuffer(const task::_FilStruct& file) {
    std::uint8_t* buffer = recordBuffer(file);
    if (!buffer) return;
    // The zero bytes must come first, since the loop then puts blanks over the text fields.
    // Numeric fields and vectors of the file keep the zeros.
    std::memset(buffer, 0, file.usRecordLength);
    const int count = task::tableCount(task::SLOT_FIELDS);
    for (int i = 0; i < count; ++i) {
        const task::_FldStruct& f = task::pFldStruct[i];
        // Fields belong to a file when their dictionary type equals the file's, so the loop goes
        // through the whole field table and not through a list kept per file.
        if (f.cDictType != file.cDicType || f.Format.cType != 'X' || task::isVector(f)) continue;
        const std::size_t at = task::fieldOffset(f);
        if (at + f.sLength <= task::ulVarPoolSize) std::memset(task::pVarPool + at, ' ', f.sLength);
    }
}

void failureBeep() {
    pm::DosBeep(300, 250);
}

// Opens one unit with the name in its table entry and returns 0 on success. The name is worked on
// as a local copy, so the extension, the path search and a work file's unique name never reach
// cFile, and a later reopen starts again from the stored name.
short openUnit(int unit, pm::HWND hwnd, bool messages) {
    task::_FilStruct& file = task::pFilStruct[unit];
    std::string name = trimmedName(file.cFile, sizeof file.cFile);
    if (file.cHandle == 'C') name += ".DCL";
    short r = 0;
    if (isKeyed(file.cOrganization)) {
        char area[kFileNameArea] = {};
        // Copies at most kFileNameArea - 1 bytes; the area starts as zeros, so the last byte
        // remains a terminator for strlen.
        std::memcpy(area, name.data(), name.size() < kFileNameArea - 1 ? name.size() : kFileNameArea - 1);
        short length = static_cast<short>(std::strlen(area));
        r = ioisamV(kIsamFindPath, static_cast<short>(unit), area, 0, length);
        if (r != 0) {
            if (messages) {
                failureBeep();
                interp::showBox(hwnd, "FPATH Error\n", "OpenFil(): case INDEXED", interp::kBoxOk);
            }
        } else {
            // The path search works in the same area and may have changed its text, so the length
            // is measured again before the open.
            length = static_cast<short>(std::strlen(area));
            r = ioisamV(kIsamOpen, static_cast<short>(unit), area, file.cHandle, length);
            if (r != 0) {
                failureBeep();
                char title[400];
                std::snprintf(title, sizeof title,
                              " OPEN Error\n szFileName=%s sFileSize=%d cFileHandle=%c FileUnit=%d", area,
                              static_cast<int>(length), file.cHandle ? file.cHandle : ' ', unit);
                interp::showBox(hwnd, "OPEN Error\n", title, interp::kBoxOk);
            }
        }
    } else {
        // Not a keyed unit: a failure on it is never classified as normal.
        dbf[unit].db_code = 0;
        // Only a name without a backslash and without a colon in second place is searched for:
        // "ORDERS" goes through FIndPath, while "C:ORDERS" and "DATA\ORDERS" are used as they
        // stand.
        if (name.find('\\') == std::string::npos && !(name.size() > 1 && name[1] == ':'))
            task::FIndPath(name, name.size());
        r = static_cast<short>(
            OpenDirect(file.cOrganization, unit, file.usNoOfRecords, name, file.usRecordLength));
        if (r != 0 && messages) {
            failureBeep();
            interp::showBox(hwnd, "Can Not Open " + name + " File", "", interp::kBoxOk);
        }
    }
    // Runs after a failed open too, so the fields never keep values from the file that was open
    // before.
    clearRecordBuffer(file);
    return r;
}

// Runs one command on a keyed unit and returns ioisamV's result, 0 for success. With byKey the
// read commands search relative to the key value in the image; without it they step from the
// unit's current position. The other commands make no use of byKey.
short runKeyed(const task::_COMMANDSCTL& command, short unit, short key, bool byKey,
               std::vector<std::uint8_t>& work) {
    const short length = static_cast<short>(work.size());
    std::uint8_t* w = work.data();
    const auto readThenUnlock = [&](short byKeyOp, short byFileOp) {
        const short r =
            byKey ? ioisamV(byKeyOp, unit, w, key, length) : ioisamV(byFileOp, unit, w, key, length);
        // Reading never leaves a record locked. The release keeps the read position: a search
        // for the record's key (operation 11) would go back to the first of its duplicates, and a
        // walk over duplicates would never get past the second.
        if (r == 0) releaseCurrentRec(unit);
        return r;
    };
    switch (command.sCmdOpCode) {
        case interp::OP_FIND:
            return ioisamV(kIsamFindEqual, unit, w, key, length);
        case interp::OP_READ_NEXT:
            return readThenUnlock(kIsamFindGreater, kIsamNext);
        case interp::OP_READ_PREV:
            return readThenUnlock(kIsamFindLess, kIsamPrevious);
        case interp::OP_ADD_RECORD:
            return ioisamV(kIsamAdd, unit, w, 0, length);
        case interp::OP_REWRITE:
        case interp::OP_DELETE_RECORD: {
            // The find reads the stored record into a copy; the change itself is made with the
            // record as the task holds it, which is also what the fields show afterwards.
            std::vector<std::uint8_t> found = work;
            // Looks the record up by the first key, whichever key the command named. When it is
            // not found, that result is returned and no change is tried.
            short r = ioisamV(kIsamFindEqual, unit, found.data(), 0, length);
            if (r != 0) return r;
            return ioisamV(command.sCmdOpCode == interp::OP_REWRITE ? kIsamRewrite : kIsamDelete, unit, w, 0,
                           length);
        }
        default:
            return -1;
    }
}

// A keyed read that met an error of the store (damage above all) is shown, so that a report
// stopped by it is not taken for one that ran to the end.
void reportReadError(pm::HWND hwnd, short unit, const task::_COMMANDSCTL& command) {
    const task::_FilStruct& file = task::pFilStruct[unit];
    const std::string name = trimmedName(file.cFile, sizeof file.cFile);
    std::string found = keyedLastError(unit);
    if (found.empty()) found = "the store gave no reason";
    const char* read = command.sCmdOpCode == interp::OP_READ_NEXT ? "read next" : "read previous";
    interp::traceLine(std::string(read) + " on " + name + " failed: " + found);
    failureBeep();
    interp::showBox(hwnd, "Can Not Read " + name + " File\n" + found, "READ Error", interp::kBoxOk);
}

// Writes record n - 1 ... down to the old count + 1 as deleted records, so that a direct file has
// no undefined records below its highest one. Done on a copy: the delete clears the fields.
void writeGapRecords(short unit, char organization, const std::vector<std::uint8_t>& work,
                     std::int32_t before, std::int32_t after) {
    // Example: with 3 records before and record 7 just added, after is 7 and records 4, 5 and 6
    // are written. Adding record 4 makes the difference 1, and overwriting within the file makes
    // it 0; neither leaves a gap.
    if (after - before <= 1) return;
    std::vector<std::uint8_t> gap = work;
    for (std::int32_t k = before + 1; k <= after - 1; ++k) {
        // Only the number in the last 4 bytes matters from round to round; it must be set again
        // each time because the same copy is passed to every delete.
        setRecordNumber(gap.data(), gap.size(), k);
        DelDRec(unit, organization, gap.data());
    }
}

short runDirect(const task::_COMMANDSCTL& command, short unit, char organization,
                std::vector<std::uint8_t>& work) {
    std::uint8_t* w = work.data();
    switch (command.sCmdOpCode) {
        case interp::OP_FIND:
            return static_cast<short>(FindDRec(unit, organization, w));
        case interp::OP_READ_NEXT:
            return static_cast<short>(ReadDRec(unit, organization, w));
        case interp::OP_READ_PREV:
            return static_cast<short>(PrevDRec(unit, organization, w));
        case interp::OP_REWRITE:
            return static_cast<short>(ReWriteDRec(unit, organization, w));
        case interp::OP_DELETE_RECORD:
            return static_cast<short>(DelDRec(unit, organization, w));
        case interp::OP_ADD_RECORD: {
            // The count has to be taken before the write, which may extend the file. For a memory
            // table sRecNo gives 0 both times, so no gap records are written there.
            const std::int32_t before = sRecNo(unit, organization);
            const short r = static_cast<short>(WriteDRec(unit, organization, w));
            if (r == 0) writeGapRecords(unit, organization, work, before, sRecNo(unit, organization));
            return r;
        }
        default:
            return -1;
    }
}

// Closes the unit, optionally gives it a new name, and opens it again. A failed close does not
// stop the open, but either failure sets the flag to 1.
short reopen(const task::_COMMANDSCTL& command, short unit, pm::HWND hwnd) {
    const bool closeFailed = CloseFils(unit, unit, hwnd) != 0;
    task::_FilStruct& file = task::pFilStruct[unit];
    // Without sParam2 the stored name stays. Otherwise a text field "ORDERS" and a numeric field
    // 12 give "ORDERS.12", which is padded with blanks to the width of cFile or cut to it. The
    // name changes only after the close, so the close still sees the old entry.
    if (command.sParam2 != -1) {
        std::string name = fieldText(command.sParam2).substr(0, kReopenNameArea);
        if (command.sParam3 != -1) name += "." + fieldText(command.sParam3);
        std::memset(file.cFile, ' ', sizeof file.cFile);
        std::memcpy(file.cFile, name.data(),
                    name.size() < sizeof file.cFile ? name.size() : sizeof file.cFile);
    }
    const bool openFailed = OpenFils(unit, unit, hwnd, false) != 0;
    const short result = closeFailed || openFailed ? 1 : 0;
    SetIOResFlag(command, result);
    return result;
}

}  // namespace

void SetIOResFlag(const task::_COMMANDSCTL& command, short result) {
    // A GotoMtg of -1 means the command has no flag to set.
    if (command.GotoMtg != -1) task::setFlag(command.GotoMtg, result);
}

// Runs one file command and gives the same value as result and flag: 0 done, 1 a failure classed
// as normal, -1 anything else, including a command that names no usable unit. Reopen is the
// exception, with 1 for each of its failures.
short ExecFil(const task::_COMMANDSCTL& command, pm::HWND hwnd) {
    short unit = -1;
    short key = 0;
    bool byKey = false;
    // Example: 253 names unit 3 by reference, with key 0 and byKey false, while 12 takes unit and
    // key number from key record 12. The value 250 itself is not a reference and is looked up as a
    // key.
    if (command.sParam1 > kFileReference) {
        unit = static_cast<short>(command.sParam1 - kFileReference);
    } else if (command.sParam1 >= 0 && task::pKeyStruct &&
               command.sParam1 < task::tableCount(task::SLOT_KEYS)) {
        const task::_KeyStruct& k = task::pKeyStruct[command.sParam1];
        unit = k.sUnitNum;
        key = k.sKeyNum;
        byKey = true;
    }
    if (unit < 0 || unit >= fileCount() || isBlankEntry(task::pFilStruct[unit])) {
        SetIOResFlag(command, -1);
        return -1;
    }
    // Must come before the buffer check: a reopen needs no record image, and it sets its own flag.
    if (command.sCmdOpCode == interp::OP_REOPEN) return reopen(command, unit, hwnd);

    const task::_FilStruct& file = task::pFilStruct[unit];
    std::uint8_t* buffer = recordBuffer(file);
    if (!buffer) {
        SetIOResFlag(command, -1);
        return -1;
    }
    // The file routines read and write this copy, so after a failed command the task's fields
    // still hold what they held before.
    std::vector<std::uint8_t> work;
    try {
        work.assign(file.usRecordLength, ' ');
    } catch (const std::bad_alloc&) {
        interp::showBox(hwnd, "ERROR\n", "Memory allocation error", interp::kBoxOk);
        SetIOResFlag(command, -1);
        return -1;
    }
    std::memcpy(work.data(), buffer, work.size());

    // Stays -1 for an organization that is neither keyed nor direct, which then takes the failure
    // path below.
    short r = -1;
    // A find by file reference on a keyed file searches its first key.
    if (isKeyed(file.cOrganization))
        r = runKeyed(command, unit, byKey ? key : 0, byKey, work);
    else if (isDirect(file.cOrganization))
        r = runDirect(command, unit, file.cOrganization, work);

    short result = 0;
    if (r == 0) {
        // A keyed delete leaves the buffer as the task had it. A direct delete copies back, so the
        // fields show the image as DelDRec left it.
        const bool copyBack = command.sCmdOpCode != interp::OP_DELETE_RECORD || !isKeyed(file.cOrganization);
        if (copyBack) std::memcpy(buffer, work.data(), work.size());
    } else {
        // The routine's own code, such as 3 for no record, does not reach the task; only the
        // failure class decides between 1 and -1.
        result = ioisamV(kIsamFailureClass, unit, nullptr, 0, 0) == kNormalFailure ? 1 : -1;
        const bool sequential =
            command.sCmdOpCode == interp::OP_READ_NEXT || command.sCmdOpCode == interp::OP_READ_PREV;
        // A normal failure has result 1 and so brings no message; only sequential reads on keyed
        // units are reported here.
        if (result == -1 && sequential && isKeyed(file.cOrganization)) reportReadError(hwnd, unit, command);
    }
    SetIOResFlag(command, result);
    return result;
}

// Opens the used entries from first to last, cutting last to the table size. An empty range gives
// 1 and opens nothing.
short OpenFils(int first, int last, pm::HWND hwnd, bool messages) {
    if (last < first) return 1;
    short r = 0;
    for (int unit = first; unit <= last && unit < fileCount(); ++unit) {
        if (unit < 0 || isBlankEntry(task::pFilStruct[unit])) continue;
        r = openUnit(unit, hwnd, messages);
    }
    return r;
}

short CloseFils(int first, int last, pm::HWND hwnd) {
    (void)hwnd;
    if (last < first) return 1;
    for (int unit = first; unit <= last && unit < fileCount(); ++unit) {
        if (unit < 0) continue;
        const task::_FilStruct& file = task::pFilStruct[unit];
        if (isBlankEntry(file)) continue;
        if (isKeyed(file.cOrganization)) {
            // Units are closed in ascending order, and the first failure ends the run with 1.
            if (ioisamV(kIsamClose, static_cast<short>(unit), nullptr, 0, 0) != 0) return 1;
        } else if (CloseDirect(unit, file.cOrganization) != 0) {
            return 1;
        }
    }
    return 0;
}

short openTaskFiles(pm::HWND hwnd) {
    // Unit 0 is left out here and in the closing call; a file reference cannot name it either,
    // since the lowest one, 251, is unit 1.
    return OpenFils(1, fileCount() - 1, hwnd, true);
}
short closeTaskFiles(pm::HWND hwnd) {
    return CloseFils(1, fileCount() - 1, hwnd);
}

void registerDataCommands() {
    const interp::CommandHandler file = [](const task::_COMMANDSCTL& command, short, pm::HWND hwnd) {
        // The returned value is dropped: the task learns the outcome from the flag alone, and the
        // program goes on to the next command even after an error.
        ExecFil(command, hwnd);
        return interp::kNext;
    };
    // OP_CLOSE_FILES is kept out because it needs a handler of its own, which ends with kStop
    // instead of kNext.
    for (int op : task::opcodesOf(task::OpFamily::File))
        if (op != interp::OP_CLOSE_FILES) interp::registerCommandHandler(op, file);
    interp::registerCommandHandler(interp::OP_CLOSE_FILES,
                                   [](const task::_COMMANDSCTL&, short, pm::HWND hwnd) {
                                       closeTaskFiles(hwnd);
                                       return interp::kStop;
                                   });
    const interp::CommandHandler lock = [](const task::_COMMANDSCTL& command, short, pm::HWND) {
        rLock1(command);
        return interp::kNext;
    };
    for (int op : task::opcodesOf(task::OpFamily::Lock)) interp::registerCommandHandler(op, lock);
    interp::runServices().rLockExit = rLockExit;
}

}  // namespace data
