// How the task text form names things: fields by their names, commands by labels, and the pad byte
// of character fields. The assembler fills a Context from the text, the disassembler from the file.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/text_syntax.h"

namespace toolbox {

struct Context {
    char pad = ' ';                         // pad byte of character fields
    std::vector<std::string> fieldName;     // per field: the name references use, "" for $N
    std::map<std::string, int> fieldIndex;  // usable names
    std::set<std::string> ambiguousFields;  // names declared more than once
    std::map<int, std::string> labelAt;     // command index -> label
    std::map<std::string, int> labelIndex;
};

// Words of the command syntax ("if", "and", "or", "flag", "goto") that a bare field name must not be.
bool isReservedWord(const std::string& word);

// A word that starts like a number ("12", "-3").
bool isIntegerText(const std::string& s);

// A character bare when it is a letter or digit, else quoted ("+", "\x00").
std::string renderChar(char c);

// A field reference: "-" none, the field's name, $N for a field without a usable name, or a raw
// number for one outside the table; parsing takes the same forms.
std::string renderFieldRef(long long v, const Context& ctx);
long long parseFieldRef(const Token& t, const Context& ctx, int line, std::string_view what);

// A command reference: "-" none, its label, or its index.
std::string renderLabelRef(long long v, const Context& ctx);
long long parseLabelRef(const Token& t, const Context& ctx, int line, std::string_view what);

}  // namespace toolbox
