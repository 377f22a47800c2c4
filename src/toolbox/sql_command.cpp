/*
 * Loads a task file into the global task tables, collects the SQL statements its commands point to
 * and prints each one in three dialects. The helpers read the tables and the SQL buffer directly,
 * so they may run only between a successful load and the wipe at the end. Bad words end with code
 * 2 before the file is read, a file that cannot be read or loaded with 1.
 */
#include "toolbox/sql_command.h"

#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "sql/sql_translate.h"
#include "task/opcode_table.h"
#include "task/task_loader.h"
#include "task/task_tables.h"
#include "toolbox/file_io.h"

namespace toolbox {

namespace {

constexpr const char* kSqlHelp =
    "usage: zephon sql dis TASK.TSK\n"
    "Every compiled SQL statement of the task (operand 1 of OP_EXEC_SQL and OP_FETCH), written in\n"
    "the dialect of each server (I, O, Q) with the host variables' initial values written in, and\n"
    "the fields a fetch fills. The statement's own server is marked with *.\n";

int usage(std::ostream& err, const std::string& what) {
    err << "zephon sql: " << what << "\n" << kSqlHelp;
    return 2;
}

// The description is a fixed-width array, so its length is passed along and trailing blanks and
// nulls are cut. When it holds nothing else, find_last_not_of gives npos, adding 1 wraps to 0, and
// the empty name is replaced by the number: field 12 becomes "$12". The number must be a valid
// index of the loaded field table.
std::string fieldName(short field) {
    const task::_FldStruct& f = task::pFldStruct[field];
    std::string name(f.cDescription, sizeof f.cDescription);
    name.resize(name.find_last_not_of(std::string(" \0", 2)) + 1);
    return name.empty() ? "$" + std::to_string(field) : name;
}

void listStatement(std::size_t offset, const std::vector<int>& commands, std::ostream& out) {
    out << "statement at " << offset << " (command";
    out << (commands.size() > 1 ? "s" : "");
    for (int c : commands) out << " " << c;
    out << ")\n";
    // The second byte of a statement is the letter of its own server. Past the end of the buffer 0
    // is used, which matches none of the three letters, so no star is printed.
    const char own = offset + 1 < task::ulSQLBuffSize ? task::pBinarySQLBuff[offset + 1] : 0;
    // One buffer serves every translation, so each text is printed before the next one is made.
    static char buffer[sql::kSqlBufferSize];
    for (char server : {'I', 'O', 'Q'}) {
        sql::SqlStatement st;
        out << "  " << server << (server == own ? "*" : " ") << " ";
        if (sql::SQLTranslate(offset, st, buffer, server) != 0)
            out << "(does not translate)\n";
        else
            out << st.shown << "\n";
    }
    sql::FetchTargets targets;
    if (sql::SQLFetchTranslate(offset, targets) == 0 && !targets.fields.empty()) {
        out << "  into";
        for (short f : targets.fields) out << " " << fieldName(f);
        out << "\n";
    }
}

}  // namespace

int runSqlCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    if (words.size() < 2) return usage(err, "dis?");
    if (words[1] == "--help" || words[1] == "-h") return out << kSqlHelp, 0;
    if (words[1] != "dis") return usage(err, "no command " + words[1]);
    if (words.size() != 3) return usage(err, "one task file, please");
    const std::string& path = words[2];
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readBinaryFile(path);
    } catch (const ToolError& e) {
        err << "zephon sql: " << e.what() << "\n";
        return 1;
    }
    if (task::sVirLoadImage(bytes.data(), bytes.size(), path.c_str()) != task::kLoadOk) {
        err << "zephon sql: " << task::sVirLoadMessage() << "\n";
        return 1;
    }
    // Keyed by offset, so commands that share a statement are listed together and the output runs
    // in buffer order: commands 4 and 9 with operand 120 give "statement at 120 (commands 4 9)".
    std::map<std::size_t, std::vector<int>> statements;
    for (int pc = 0; pc < task::tableCount(task::SLOT_COMMANDS); ++pc) {
        const task::_COMMANDSCTL& c = task::pCommandsCtl[pc];
        // A negative operand points to no statement, and the cast to size_t would turn it into a
        // huge offset.
        if ((c.sCmdOpCode == task::OP_EXEC_SQL || c.sCmdOpCode == task::OP_FETCH) && c.sParam1 >= 0)
            statements[static_cast<std::size_t>(c.sParam1)].push_back(pc);
    }
    for (const auto& [offset, commands] : statements) listStatement(offset, commands, out);
    if (statements.empty()) out << "no SQL statements\n";
    // This has to come after the listing, which still reads the global tables.
    task::sVirWipe();
    return 0;
}

}  // namespace toolbox
