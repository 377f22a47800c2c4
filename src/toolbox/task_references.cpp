/*
 * Turns field and command numbers into words of the text form and back, using the name tables of a
 * Context that the caller has filled beforehand. In both directions -1 stands for no reference and
 * is written as a dash. Rendering falls back to a number when the Context has no name; parsing
 * throws TextError for a name it does not hold.
 */
#include "toolbox/task_references.h"

#include <cctype>

namespace toolbox {

bool isReservedWord(const std::string& word) {
    static const std::set<std::string> words = {"if", "and", "or", "flag", "goto"};
    return words.count(word) != 0;
}

bool isIntegerText(const std::string& s) {
    // One sign is skipped, so "-3" passes while "-" alone and an empty string do not. Later
    // characters are not looked at.
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

std::string renderChar(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return std::string(1, c);
    return formatChar(c);
}

std::string renderFieldRef(long long v, const Context& ctx) {
    if (v == -1) return "-";
    if (v >= 0 && v < static_cast<long long>(ctx.fieldName.size())) {
        const std::string& name = ctx.fieldName[static_cast<std::size_t>(v)];
        return name.empty() ? "$" + std::to_string(v) : name;
    }
    return std::to_string(v);
}

long long parseFieldRef(const Token& t, const Context& ctx, int line, std::string_view what) {
    const std::string& s = t.text;
    // Only bare words take the special forms; a quoted "-" or "$1" is looked up as a field name.
    if (t.kind == Token::Word && s == "-") return -1;
    if (t.kind == Token::Word && s.size() > 1 && s[0] == '$')
        return parseInteger(s.substr(1), 0, 65535, line, what);
    if (t.kind == Token::Word && isIntegerText(s)) return parseInteger(s, -32768, 65535, line, what);
    // Must come before the index lookup, because fieldIndex still holds one of the fields for a
    // repeated name.
    if (ctx.ambiguousFields.count(s))
        throw TextError(line,
                        "field name " + s + " is declared more than once; refer to the field as $<number>");
    const auto it = ctx.fieldIndex.find(s);
    if (it == ctx.fieldIndex.end())
        throw TextError(line, std::string(what) + ": no field named " + quoteBytes(s));
    return it->second;
}

std::string renderLabelRef(long long v, const Context& ctx) {
    if (v == -1) return "-";
    const auto it = ctx.labelAt.find(static_cast<int>(v));
    return it != ctx.labelAt.end() ? it->second : std::to_string(v);
}

long long parseLabelRef(const Token& t, const Context& ctx, int line, std::string_view what) {
    const std::string& s = t.text;
    if (s == "-") return -1;
    if (isIntegerText(s)) return parseInteger(s, -32768, 32767, line, what);
    const auto it = ctx.labelIndex.find(s);
    if (it == ctx.labelIndex.end())
        throw TextError(line, std::string(what) + ": no command is labelled " + s);
    return it->second;
}

}  // namespace toolbox
