#include "sql/sql_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "interp/command_support.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "pm/os/beep.h"
#include "pm/resources/resources.h"
#include "sql/sql_cursors.h"
#include "sql/sql_io.h"
#include "sql/sql_words.h"
#include "task/field_storage.h"
#include "task/opcode_table.h"
#include "values/value_conversions.h"

namespace sql {

namespace {

constexpr short kMsgMismatchType = 11;

// The statement and result buffers, kept from the first SQL command to the end of the run.
struct SqlRunState {
    bool started = false;
    std::vector<char> SQLQuery;
    std::vector<unsigned char> ResBuff;
    SqlStatement statement;
    FetchTargets targets;
    int targetsOffset = -1;  // the statement `targets` was scanned from
    char name[kCursorNameSize];
    std::size_t nameUsed = kCursorNameSize;  // name is blank from here on
    std::vector<char> nameValue;             // the name field's value, read into a reused area
};

SqlRunState& state() {
    static SqlRunState s;
    return s;
}

void fiveTones() {
    for (unsigned f = 100; f <= 500; f += 100) pm::DosBeep(f, f);
}

// The cursor name: the field's value in a 256-byte blank-padded area. Every fetch reads it, so a
// name field that fits is read straight into the area, and only what the last name covered beyond
// this one is blanked again.
const char* cursorName(SqlRunState& s, short field) {
    char* name = s.name;
    std::size_t length = 0;
    if (const task::_FldStruct* fld = interp::fieldRecord(field)) {
        if (fld->sLength <= kCursorNameSize) {
            if (task::VsHighGet(field, name) == 0) length = fld->sLength;
        } else {
            s.nameValue.resize(fld->sLength);
            if (task::VsHighGet(field, s.nameValue.data()) == 0) {
                std::memcpy(name, s.nameValue.data(), kCursorNameSize);
                length = kCursorNameSize;
            }
        }
    }
    if (length < s.nameUsed) std::memset(name + length, ' ', s.nameUsed - length);
    s.nameUsed = length;
    return name;
}

void mismatchMessage(int position, pm::HWND hwnd) {
    char format[128];
    pm::WinLoadString(0, 0, kMsgMismatchType, sizeof format, format);
    char text[160];
    std::snprintf(text, sizeof text, format, position);
    interp::showBox(hwnd, text, "ZEPHON MESSAGE", interp::kBoxOk | interp::kBoxIconHand);
}

}  // namespace

short ExecSQL(short offset, short nameField, short* returnValue) {
    SqlRunState& s = state();
    SqlStatement& st = s.statement;
    short slot = 1;
    const bool translated =
        offset >= 0 && SQLTranslate(static_cast<std::size_t>(offset), st, s.SQLQuery.data()) == 0;
    if (translated && st.opcode == kWordSelect) {
        const char* name = cursorName(s, nameField);
        slot = CursorExists(name) == kCursorFailure ? AddNewCursor(name) : kCursorFailure;
    } else if (translated && st.opcode == kWordClose) {
        slot = CursorExists(cursorName(s, nameField));
    }
    if (!translated || slot == kCursorFailure) {
        fiveTones();
        return interp::kSqlEngineError;
    }
    const short r = iosql(slot, st.cSrvrCode, st.opcode, &st, nullptr, nullptr, returnValue);
    if ((st.opcode == kWordSelect && r != 0 && r != 1) || (st.opcode == kWordClose && (r == 0 || r == 1)))
        RemoveCursor(slot);
    return r;
}

short FetchSQL(short offset, short nameField, short* returnValue, pm::HWND hwnd) {
    SqlRunState& s = state();
    FetchTargets& t = s.targets;
    // The receiving fields of a statement never change during a run: a fetch loop scans once.
    if (offset != s.targetsOffset) {
        s.targetsOffset = -1;
        if (offset >= 0 && SQLFetchTranslate(static_cast<std::size_t>(offset), t) == 0)
            s.targetsOffset = offset;
    }
    const short slot = s.targetsOffset >= 0 ? CursorExists(cursorName(s, nameField)) : kCursorFailure;
    if (slot == kCursorFailure) {
        fiveTones();
        return interp::kSqlEngineError;
    }
    unsigned char* row = s.ResBuff.data();
    short r = iosql(slot, t.cSrvrCode, kSqlFetch, nullptr, row, &t.types, returnValue);
    if (r != 0) return r;
    // The lists are read through locals: the row's bytes could alias them for the compiler.
    const std::span<const FieldType> types = t.types;
    const std::span<const std::int16_t> fields = t.fields;
    std::size_t at = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        at += types[i].sLength;
        if (types[i].cType != 'X' && row[at] != '@') {
            mismatchMessage(static_cast<int>(i + 1), hwnd);
            r = -1;
        }
        ++at;
    }
    at = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        task::VsHighPut(fields[i], row + at);
        at += types[i].sLength + 1u;
    }
    return r;
}

short RunSQL(const task::_COMMANDSCTL& command, short pc, pm::HWND hwnd) {
    SqlRunState& s = state();
    if (!s.started) {
        ResetCursors();
        s.SQLQuery.assign(kSqlBufferSize, ' ');
        s.ResBuff.assign(kSqlBufferSize, 0);
        s.started = true;
    }
    short value = -1;
    short r = -1;
    if (command.sCmdOpCode == interp::OP_EXEC_SQL) {
        r = ExecSQL(command.sParam1, command.sParam2, &value);
    } else if (command.sCmdOpCode == interp::OP_FETCH) {
        r = FetchSQL(command.sParam1, command.sParam2, &value, hwnd);
    } else {
        for (unsigned f : {200u, 300u, 400u}) pm::DosBeep(f, f);
    }
    interp::setCommandFlag(pc, r == 0 ? 0 : (r == 1 ? 1 : -1));
    if (command.sParam3 != -1 && interp::fieldRecord(command.sParam3))
        task::VsHighPut(command.sParam3,
                        values::TransDoubleToOut(static_cast<std::uint16_t>(command.sParam3), value));
    return r;
}

void endSqlRun() {
    closeSqlEngines();
    SqlRunState& s = state();
    s.started = false;
    s.targetsOffset = -1;
    s.SQLQuery = {};
    s.ResBuff = {};
}

void registerSqlCommands() {
    for (int op : task::opcodesOf(task::OpFamily::Sql)) interp::registerCommandHandler(op, RunSQL);
}

}  // namespace sql
