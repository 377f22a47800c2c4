// Task programs with SQL statements for the SQL layer's tests: fields, tables and statements
// (written in the notation of support/sql_statement_text.h) built with the task codec and loaded
// with the loader, over a scratch directory mapped as drive C that is also the working directory
// (VARN) where SQLite databases are made.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "pm/os/beep.h"
#include "sql/sql_commands.h"
#include "sql/sql_io.h"
#include "support/sql_statement_text.h"
#include "task/environment.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_file_codec.h"
#include "task/task_loader.h"
#include "task/task_tables.h"
#include "unit/pm/os/os_test_support.h"
#include "values/message_request.h"
#include "values/value_conversions.h"

namespace sql_test {

inline constexpr std::int16_t kFlag = 7;  // the result flag every test command writes

class SqlTask {
  public:
    SqlTask() {
        task::_GnrlStruct g;
        std::memcpy(g.cTskName, "MAIN", 4);
        g.sMainLabel = 0;
        p_.general.push_back(g);
        p_.files.emplace_back();  // unit 0 is left empty
        p_.files.back().cDicType = ' ';
    }
    // A loose field: display width `display` (0: the stored length), subtype `sub`.
    short field(const char* name, char type, std::uint16_t length = 0, std::uint16_t display = 0,
                char sub = '0') {
        if (length == 0) length = static_cast<std::uint16_t>(values::storedWidth(type));
        task::_FldStruct f;
        f.cDictType = '#';
        std::memset(f.cDescription, ' ', sizeof f.cDescription);
        std::memcpy(f.cDescription, name, std::strlen(name));
        f.Format.cType = type;
        f.Format.cSubType = sub;
        f.Format.sLength = display ? display : length;
        f.lBufPtr = static_cast<std::int32_t>(p_.varPool.size());
        f.sLength = length;
        p_.varPool.resize(p_.varPool.size() + length, type == 'X' ? ' ' : 0);
        p_.fields.push_back(f);
        return static_cast<short>(p_.fields.size() - 1);
    }
    short date(const char* name) { return field(name, 'D', 4, 10, 'D'); }
    short time(const char* name) { return field(name, 'T', 3, 8); }
    // A table: file unit 1, 2 ... (T1, T2 ... in statements) of database `db`.
    void table(const std::string& name, const std::string& db) {
        task::_FilStruct f;
        f.cDicType = static_cast<char>('A' + p_.files.size());
        std::memset(f.cFile, ' ', sizeof f.cFile);
        std::memcpy(f.cFile, name.data(), name.size());
        std::memset(f.cDBaseName, ' ', sizeof f.cDBaseName);
        std::memcpy(f.cDBaseName, db.data(), db.size());
        f.cOrganization = 'S';
        p_.files.push_back(f);
    }
    // The statements; returns their offsets in the SQL text.
    std::vector<int> statements(const std::vector<std::string>& notation) {
        const sqltest::SqlText text(notation);
        p_.sqlText = text.bytes;
        return text.offsets;
    }
    // An execute or fetch command with the result flag kFlag; returns its index.
    short command(short op, int offset, short nameField = -1, short returnField = -1) {
        task::_COMMANDSCTL c;
        c.sCmdOpCode = op;
        c.sParam1 = static_cast<std::int16_t>(offset);
        c.sParam2 = nameField;
        c.sParam3 = returnField;
        c.GotoMtg = kFlag;
        p_.commands.push_back(c);
        return static_cast<short>(p_.commands.size() - 1);
    }
    bool load() {
        p_.varPool.resize(p_.varPool.size() + 16, 0);
        task::_COMMANDSCTL end;
        end.sCmdOpCode = interp::OP_END;
        p_.commands.push_back(end);
        task::TaskFileImage image;
        std::vector<task::TaskFileProblem> problems;
        if (!task::layoutTaskFileImage(p_, image, problems)) return false;
        const std::vector<std::uint8_t> bytes = task::encodeTaskFileImage(image);
        const short r = task::sVirLoadImage(bytes.data(), bytes.size(), "sql test");
        EXPECT_EQ(r, 0) << task::sVirLoadMessage();
        return r == 0;
    }

  private:
    task::TaskProgram p_;
};

inline void setText(short field, const std::string& text) {
    const task::_FldStruct& f = task::pFldStruct[field];
    std::uint8_t* at = task::pVarPool + task::fieldOffset(f);
    std::memset(at, ' ', f.sLength);
    std::memcpy(at, text.data(), text.size() < f.sLength ? text.size() : f.sLength);
}
inline std::string text(short field) {
    const task::_FldStruct& f = task::pFldStruct[field];
    return std::string(reinterpret_cast<const char*>(task::pVarPool + task::fieldOffset(f)), f.sLength);
}
inline void setNumber(short field, double v) {
    task::VsHighPut(field, values::TransDoubleToOut(static_cast<std::uint16_t>(field), v));
}
inline double number(short field) {
    return values::TransInpToDouble(static_cast<std::uint16_t>(field));
}
inline void setDate(short field, int y, int m, int d) {
    const std::uint8_t date[4] = {static_cast<std::uint8_t>(y / 100), static_cast<std::uint8_t>(y % 100),
                                  static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    task::VsHighPut(field, date);
}
inline void setTime(short field, int h, int m, int s) {
    const std::uint8_t t[3] = {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m),
                               static_cast<std::uint8_t>(s)};
    task::VsHighPut(field, t);
}
inline std::vector<std::uint8_t> bytes(short field) {
    const task::_FldStruct& f = task::pFldStruct[field];
    const std::uint8_t* at = task::pVarPool + task::fieldOffset(f);
    return {at, at + f.sLength};
}

struct Box {
    std::string text, caption;
};

// Scratch drive C, VARN C:\, empty search path, boxes, tones and trace lines recorded; the engines
// closed after each test.
class SqlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = task::Zepenviron;
        task::Zepenviron.fPath.clear();
        task::Zepenviron.Varn = "C:\\";
        pm::clearRecordedBeeps();
        values::clearRecordedMessages();
        interp::resetRunServices();
        interp::runServices().messageBox = [this](pm::HWND, const std::string& t, const std::string& c,
                                                  pm::ULONG) {
            boxes_.push_back({t, c});
            return pm::ULONG{1};
        };
        interp::runServices().trace = [this](std::string_view line) { trace_.emplace_back(line); };
        sql::setSqlSettings({});
    }
    void TearDown() override {
        sql::endSqlRun();
        task::sVirWipe();
        interp::resetRunServices();
        task::Zepenviron = saved_;
    }
    // Runs command `pc` as the interpreter does; returns the flag it left.
    std::int16_t run(short pc) {
        task::Metagim[kFlag] = 99;
        lastResult_ = sql::RunSQL(task::pCommandsCtl[pc], pc, pm::HWND{});
        return task::Metagim[kFlag];
    }

    pm::testing::ScratchDrive c_;
    task::_ZepEnviron saved_;
    std::vector<Box> boxes_;
    std::vector<std::string> trace_;
    short lastResult_ = 0;
};

}  // namespace sql_test
