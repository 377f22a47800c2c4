// The field dump: every field of the loaded task with its display text, then the 260 flags, one line
// each, in a form that tests and tools parse:
//
//   field 0 CUSTNO I "    42"      number, name (trailing blanks cut), type letter, display text
//   field 5 ITEMS[2/3] X "ABC"     a vector element: 0-based index / count, one line per element in use
//   field 5 ITEMS[] X              a vector with no element in use
//   flags ==+-=...                 the flags: 0 "=", 1 "+", other "-"
//
// A dump to "-" or "/dev/stdout" goes to standard output.
//
// Display texts are TransField's; a byte outside printable ASCII is written \xHH, a `"` or `\` as
// \" or \\. Names are written the same way without quotes, an inner blank as \x20, so that a line
// always splits into its words.
//
// The script commands of the runtime are registered here: `dump-fields FILE` and
// `expect-field FIELD "display text"` (FIELD a number or a name; the current element of a vector).
#pragma once

#include <ostream>
#include <string>

namespace runtime {

// The number of fields of the loaded task (0 when none is loaded) and a field's display text (the
// current element of a vector), code page 862.
int fieldCount();
std::string fieldDisplayText(short field);

void writeFieldDump(std::ostream& out);
std::string fieldDumpText();

// Writes the dump to a file; false with the reason in *error when it cannot be written.
bool writeFieldDumpFile(const std::string& path, std::string* error);
// The same with a dump made before (the menu road keeps the last task's until it ends).
bool writeFieldDumpText(const std::string& path, const std::string& text, std::string* error);

// Registers dump-fields and expect-field with the script driver.
void registerRuntimeScriptCommands();

}  // namespace runtime
