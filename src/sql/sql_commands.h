// The interpreter's SQL commands: execute (opcode 34) and fetch (opcode 35).
//
// Operands: p1 the statement's offset in the task's SQL text, p2 the field holding the cursor name
// (SELECT, CLOSE and fetch), p3 the field that receives the engine's return value, or -1. The
// result goes to the command's flag: 0 done, 1 no row or a duplicate, -1 otherwise; -10 (a
// statement that does not translate, a cursor name in use at SELECT or unknown at CLOSE or fetch,
// all 30 cursors taken) sounds five tones and the interpreter shows "ZEPHON ERROR !!.".
#pragma once

#include "pm/core/types.h"
#include "task/task_tables.h"

namespace sql {

short RunSQL(const task::_COMMANDSCTL& command, short pc, pm::HWND hwnd);
short ExecSQL(short offset, short nameField, short* returnValue);
short FetchSQL(short offset, short nameField, short* returnValue, pm::HWND hwnd);

// Closes the engines and frees every cursor and the buffers: the next SQL command starts a new run.
void endSqlRun();

// Registers opcodes 34 and 35 with the interpreter. The engines' settings come from
// setSqlSettings (sql/sql_io.h).
void registerSqlCommands();

}  // namespace sql
