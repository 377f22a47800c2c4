/*
 * Converts a binary task file to editable text and back. Assembling tokenizes the text and goes
 * over it twice: the first pass gathers the padding byte, field names and labels into a Context,
 * the second fills the tables of a TaskProgram, after which the variable pool is built and the
 * image encoded. Disassembling decodes the image, derives the same kind of Context from the
 * records and writes one line per record, followed by raw bytes for whatever the typed text does
 * not explain. Both directions share one schema per record type, so an attribute's name, writer
 * and reader stand in one place. Before a disassembly is handed out it is assembled again and must
 * give the same bytes.
 */
#include "zephon/task_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

#include "interp/opcodes.h"
#include "task/little_endian.h"
#include "task/task_file_codec.h"
#include "task/task_tables.h"
#include "zephon/file_io.h"
#include "zephon/text_syntax.h"

namespace toolbox {

namespace {

using task::_BREAKSTRUCT;
using task::_COMMANDSCTL;
using task::_EditOp;
using task::_EditWindow;
using task::_ExternalCommand;
using task::_FilStruct;
using task::_FldStruct;
using task::_GnrlStruct;
using task::_KeyStruct;
using task::_PrinterStruct;
using task::_RANGES_STRUCTURE;
using task::_WindowFields;
using task::_WindowStruct;
using task::_ZepPoint;

// ---- Names shared by the writer and the reader -------------------------------------------------------

struct Context {
    // Writing strips this byte from the end of a name and reading fills it in again, so it has to
    // be known before the first name is handled: pass 1 of assemble or choosePad sets it.
    char pad = ' ';                         // pad byte of character fields
    // Filled by nameFields for the disassembler. While assembling it stays empty, so
    // renderFieldRef then falls back to the bare number, for instance in the error messages that
    // buildPool asks for.
    std::vector<std::string> fieldName;     // per field: the name references use, "" for $N
    std::map<std::string, int> fieldIndex;  // usable names
    // Used while assembling. A repeated name also stays in fieldIndex with its last position, so
    // this set must be asked first.
    std::set<std::string> ambiguousFields;  // names declared more than once
    // Filled by nameLabels and holds one label per command. The assembler uses labelIndex instead,
    // where several labels may lead to the same command.
    std::map<int, std::string> labelAt;     // command index -> label
    std::map<std::string, int> labelIndex;
};

// Words of the command syntax that a bare field name must not be.
const std::set<std::string> kReservedWords = {"if", "and", "or", "flag", "goto"};

// Looks at an optional sign and the first character after it. A lone - or + is no number, while
// 12x goes down the number path and is left to parseInteger.
bool isIntegerText(const std::string& s) {
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

// Letters and digits stand bare, so a type code reads type=X; other bytes take the form formatChar
// gives them. parseChar has to accept both.
std::string renderChar(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return std::string(1, c);
    return formatChar(c);
}

// A field reference: "-" none, a name, $N for a field without a usable name, or a raw number.
std::string renderFieldRef(long long v, const Context& ctx) {
    if (v == -1) return "-";
    // A number past the end of the table is kept as a bare number, so a reference to no field
    // still survives the round trip. With five fields, an unnamed field 3 gives $3 and a reference
    // to 7 gives 7.
    if (v >= 0 && v < static_cast<long long>(ctx.fieldName.size())) {
        const std::string& name = ctx.fieldName[static_cast<std::size_t>(v)];
        return name.empty() ? "$" + std::to_string(v) : name;
    }
    return std::to_string(v);
}

// The tests for -, $N and numbers apply to bare words. A quoted token skips them and is looked up
// as a name, which keeps a field whose name looks like a number within reach.
long long parseFieldRef(const Token& t, const Context& ctx, int line, std::string_view what) {
    const std::string& s = t.text;
    if (t.kind == Token::Word && s == "-") return -1;
    // The number is held to 0..65535 but not compared with the count of fields. Callers that store
    // it in a narrower member check the range themselves.
    if (t.kind == Token::Word && s.size() > 1 && s[0] == '$')
        return parseInteger(s.substr(1), 0, 65535, line, what);
    if (t.kind == Token::Word && isIntegerText(s)) return parseInteger(s, -32768, 65535, line, what);
    // Must come before the lookup: fieldIndex holds the last declaration of a repeated name and
    // would quietly pick that one.
    if (ctx.ambiguousFields.count(s))
        throw TextError(line,
                        "field name " + s + " is declared more than once; refer to the field as $<number>");
    const auto it = ctx.fieldIndex.find(s);
    if (it == ctx.fieldIndex.end())
        throw TextError(line, std::string(what) + ": no field named " + quoteBytes(s));
    return it->second;
}

// A target without a label, such as one beyond the command list, is written as its number, and
// parseLabelRef takes that number back.
std::string renderLabelRef(long long v, const Context& ctx) {
    if (v == -1) return "-";
    const auto it = ctx.labelAt.find(static_cast<int>(v));
    return it != ctx.labelAt.end() ? it->second : std::to_string(v);
}

// A number is taken as a command index before any label is looked up, and it is not compared with
// the number of commands.
long long parseLabelRef(const Token& t, const Context& ctx, int line, std::string_view what) {
    const std::string& s = t.text;
    if (s == "-") return -1;
    if (isIntegerText(s)) return parseInteger(s, -32768, 32767, line, what);
    const auto it = ctx.labelIndex.find(s);
    if (it == ctx.labelIndex.end())
        throw TextError(line, std::string(what) + ": no command is labelled " + s);
    return it->second;
}

// ---- Record schemas: one attribute per member, written when it differs from the default record -----

template <class R>
struct Attr {
    // The word before the equals sign. It is part of the text format: readAttributes matches it
    // exactly, so renaming it makes existing texts unreadable.
    std::string name;
    // Has to be the inverse of read. The text is also what decides whether a member is left out,
    // so two values with the same text could not be told apart afterwards.
    std::function<std::string(const R&, const Context&)> write;
    // The int is the number of the source line, used for error messages.
    std::function<void(R&, const Token&, const Context&, int)> read;
    // Set for members that are written even when they equal the default, so that a line shows its
    // main values in full.
    bool always = false;
};

// The order of the entries is the order in the written line. When reading, the attributes may
// stand in any order, because they are looked up by name.
template <class R>
using Schema = std::vector<Attr<R>>;

// The limits come from T itself, so the cast cannot lose anything: for std::uint16_t the range
// given to parseInteger is 0 to 65535.
template <class T>
T checkedInteger(const Token& t, int line, const std::string& name) {
    return static_cast<T>(
        parseInteger(t.text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), line, name));
}

// Writer and reader share one pointer to member, so a schema row names the member once. The
// lambdas hold m and name by value because they live on in the static schemas after this call has
// returned.
template <class R, class T>
Attr<R> num(std::string name, T R::*m, bool always = false) {
    return {name, [m](const R& r, const Context&) { return std::to_string(static_cast<long long>(r.*m)); },
            [m, name](R& r, const Token& t, const Context&, int line) {
                r.*m = checkedInteger<T>(t, line, name);
            },
            always};
}

// Serves signed and unsigned members. "No field" is -1 in a signed member and the highest value in
// an unsigned one, and both are written as "-".
template <class R, class T>
Attr<R> fieldRef(std::string name, T R::*m, bool always = false) {
    return {name,
            [m](const R& r, const Context& ctx) {
                // For a std::uint16_t member 65535 becomes -1 here, and renderFieldRef turns that
                // into "-".
                const long long v =
                    std::is_unsigned_v<T> && r.*m == std::numeric_limits<T>::max() ? -1 : r.*m;
                return renderFieldRef(v, ctx);
            },
            [m, name](R& r, const Token& t, const Context& ctx, int line) {
                const long long v = parseFieldRef(t, ctx, line, name);
                // Lets -1 pass for an unsigned member, where the cast below turns it into the
                // highest value, the mark for no field. Other negative numbers are refused there.
                if (v < static_cast<long long>(std::numeric_limits<T>::min()) && v != -1)
                    throw TextError(line, name + " cannot hold " + std::to_string(v));
                // parseFieldRef allows up to 65535, which is too much for a signed 16-bit member:
                // 40000 ends here.
                if (v > static_cast<long long>(std::numeric_limits<T>::max()))
                    throw TextError(line, name + " cannot hold " + std::to_string(v));
                r.*m = static_cast<T>(v);
            },
            always};
}

// Leaves out the last member of Attr, so always stays false and a label equal to that of the
// default record is not written.
template <class R>
Attr<R> labelRef(std::string name, std::int16_t R::*m) {
    return {name, [m](const R& r, const Context& ctx) { return renderLabelRef(r.*m, ctx); },
            [m, name](R& r, const Token& t, const Context& ctx, int line) {
                r.*m = static_cast<std::int16_t>(parseLabelRef(t, ctx, line, name));
            }};
}

template <class R>
Attr<R> chr(std::string name, char R::*m, bool always = false) {
    return {name, [m](const R& r, const Context&) { return renderChar(r.*m); },
            [m, name](R& r, const Token& t, const Context&, int line) { r.*m = parseChar(t, line, name); },
            always};
}

// A byte that holds a small number (a placement code): its value, or a quoted character for a
// printable one that is no digit ("#").
template <class R>
Attr<R> code(std::string name, char R::*m) {
    return {name,
            [m](const R& r, const Context&) {
                // A digit character is written by its code, so that a bare number in the text has
                // one meaning: byte value 5 gives 5, while the character '5' gives 53.
                const char c = r.*m;
                return std::isgraph(static_cast<unsigned char>(c)) &&
                               !std::isdigit(static_cast<unsigned char>(c))
                           ? formatChar(c)
                           : std::to_string(static_cast<unsigned char>(c));
            },
            [m, name](R& r, const Token& t, const Context&, int line) {
                // The kind of the token selects the reading: a quoted one is a character, a bare
                // one the byte value from 0 to 255.
                r.*m = t.kind == Token::String ? parseChar(t, line, name)
                                               : static_cast<char>(parseInteger(t.text, 0, 255, line, name));
            }};
}

// N is deduced from the member's array type, so the length limit follows the record declaration
// without being repeated in the schema.
template <class R, std::size_t N>
Attr<R> str(std::string name, char (R::*m)[N], bool always = false) {
    return {name,
            [m](const R& r, const Context& ctx) {
                // Strips with the same ctx.pad that the reader fills with. If the two sides used
                // different bytes, the tail of the array would change in the round trip.
                return quoteBytes(trimPadded(std::span<const char>(r.*m, N), ctx.pad));
            },
            [m, name](R& r, const Token& t, const Context& ctx, int line) {
                fillPadded(std::span<char>(r.*m, N), t.text, ctx.pad, line, name);
            },
            always};
}

// No blank after the comma, because parsePoint expects both numbers in a single token, as in
// 10,2.5.
std::string renderPoint(const _ZepPoint& p) {
    return formatFloat(p.cx) + "," + formatFloat(p.cy);
}

_ZepPoint parsePoint(const Token& t, int line, const std::string& name) {
    // Splits at the first comma. Everything after it goes to parseFloat as the second number,
    // further commas included.
    const std::size_t comma = t.text.find(',');
    if (comma == std::string::npos) throw TextError(line, name + " is written X,Y, e.g. 10,2.5");
    return {parseFloat(t.text.substr(0, comma), line, name),
            parseFloat(t.text.substr(comma + 1), line, name)};
}

template <class R>
Attr<R> point(std::string name, _ZepPoint R::*m, bool always = false) {
    return {name, [m](const R& r, const Context&) { return renderPoint(r.*m); },
            [m, name](R& r, const Token& t, const Context&, int line) { r.*m = parsePoint(t, line, name); },
            always};
}

template <class R>
Attr<R> flt(std::string name, float R::*m) {
    return {
        name, [m](const R& r, const Context&) { return formatFloat(r.*m); },
        [m, name](R& r, const Token& t, const Context&, int line) { r.*m = parseFloat(t.text, line, name); }};
}

const Schema<_GnrlStruct>& generalSchema() {
    using R = _GnrlStruct;
    // Built on the first call and then handed out by reference, as in the schema functions below.
    // To add a member, one row here is enough for both the writer and the reader.
    static const Schema<R> s = {str("name", &R::cTskName, true),    labelRef("init", &R::sInitLabel),
                                labelRef("main", &R::sMainLabel),   labelRef("term", &R::sTermLabel),
                                chr("cycle", &R::cCycleVal),        chr("dictype", &R::cFileDicType),
                                num("maintable", &R::sMainTblName), num("mainkey", &R::sMainKeyName),
                                num("interval", &R::sIntervLabel),  chr("access", &R::cAccessVal),
                                num("pad33", &R::ucPad33)};
    return s;
}

const Schema<_PrinterStruct>& printerSchema() {
    using R = _PrinterStruct;
    // head and foot are label references, so nameLabels also visits the printers to give these two
    // targets names.
    static const Schema<R> s = {str("name", &R::cName, true),      num("paper", &R::sPaperType),
                                num("form", &R::sFormSize),        num("start", &R::sStartLine),
                                num("end", &R::sEndLine),          labelRef("head", &R::sOpenRoutine),
                                labelRef("foot", &R::sEndRoutine), num("width", &R::sScreenWidth)};
    return s;
}

const Schema<_FilStruct>& fileSchema() {
    using R = _FilStruct;
    // The ucPad members have rows too. They appear in the text when they differ from the default
    // record, and without them a file with other bytes there could not be reproduced.
    static const Schema<R> s = {
        chr("dict", &R::cDicType, true), str("name", &R::cFile, true),      chr("handle", &R::cHandle),
        num("pad31", &R::ucPad31),       num("reclen", &R::usRecordLength), num("records", &R::usNoOfRecords),
        chr("org", &R::cOrganization),   chr("access", &R::cAccess),        chr("sharing", &R::cSharing),
        num("pad39", &R::ucPad39),       num("buffer", &R::usBufferAddres), str("db", &R::cDBaseName)};
    return s;
}

const Schema<_FldStruct>& fieldSchema() {
    using R = _FldStruct;
    // type, sub and display are written out by hand because they lie inside the nested Format,
    // which a pointer to a member of R cannot reach. The name, count, current and value are
    // absent: assemble takes them from the line before readAttributes sees the rest. length and at
    // are written in each line, but a text may omit them and assemble then works them out.
    static const Schema<R> s = {
        chr("dict", &R::cDictType),
        {"type", [](const R& r, const Context&) { return renderChar(r.Format.cType); },
         [](R& r, const Token& t, const Context&, int line) { r.Format.cType = parseChar(t, line, "type"); },
         true},
        {"sub", [](const R& r, const Context&) { return renderChar(r.Format.cSubType); },
         [](R& r, const Token& t, const Context&, int line) {
             r.Format.cSubType = parseChar(t, line, "sub");
         }},
        {"display", [](const R& r, const Context&) { return std::to_string(r.Format.sLength); },
         [](R& r, const Token& t, const Context&, int line) {
             r.Format.sLength = checkedInteger<std::uint16_t>(t, line, "display");
         },
         true},
        num("at", &R::lBufPtr, true),
        num("rep", &R::sRepFactor),
        num("length", &R::sLength, true)};
    return s;
}

const Schema<_KeyStruct>& keySchema() {
    using R = _KeyStruct;
    static const Schema<R> s = {
        num("file", &R::sUnitNum, true),
        num("num", &R::sKeyNum, true),
        {"segments",
         [](const R& r, const Context& ctx) {
             // Drops the unused segments at the end but keeps one in the middle as "-". With
             // unnamed fields, the segments 4, -1, 2 followed by -1 give $4,-,$2.
             int last = R::kSegments - 1;
             while (last >= 0 && r.sKeySegments[last] == -1) --last;
             // A key without segments still needs a value. Read back, the single "-" puts -1 into
             // the first segment, and the reset has already put it into the others.
             if (last < 0) return std::string("-");
             std::string out;
             for (int i = 0; i <= last; ++i) out += (i ? "," : "") + renderFieldRef(r.sKeySegments[i], ctx);
             return out;
         },
         [](R& r, const Token& t, const Context& ctx, int line) {
             std::vector<std::string> parts;
             std::size_t start = 0;
             // Each comma closes a part and the text after the last comma is a part as well, so
             // two commas give three parts, empty ones included.
             while (true) {
                 const std::size_t comma = t.text.find(',', start);
                 parts.push_back(
                     t.text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                 if (comma == std::string::npos) break;
                 start = comma + 1;
             }
             // Checked before the storing loop, which writes into an array of kSegments entries by
             // part number.
             if (parts.size() > static_cast<std::size_t>(R::kSegments))
                 throw TextError(line, "a key has at most 8 segments");
             // A shorter list has to leave the remaining segments at -1, since the writer drops
             // them at the end.
             for (int i = 0; i < R::kSegments; ++i) r.sKeySegments[i] = -1;
             for (std::size_t i = 0; i < parts.size(); ++i) {
                 // Each part gets a token of its own, so that names, $N and "-" follow the same
                 // rules as in any other field reference.
                 Token part;
                 part.text = parts[i];
                 const long long v = parseFieldRef(part, ctx, line, "segments");
                 // A segment is a signed 16-bit number, while parseFieldRef lets values up to
                 // 65535 through.
                 if (v > 32767) throw TextError(line, "segments: " + parts[i] + " is out of range");
                 r.sKeySegments[i] = static_cast<std::int16_t>(v);
             }
         },
         true}};
    return s;
}

const Schema<_WindowStruct>& windowSchema() {
    using R = _WindowStruct;
    // A window's number is the position of its line, because each statement appends one record. A
    // line inserted before others therefore renumbers those after it.
    static const Schema<R> s = {point("pos", &R::Pos, true),
                                point("size", &R::Dimensions, true),
                                num("style", &R::cStyle),
                                num("bg", &R::sBGAttrib),
                                fieldRef("title-field", &R::sTitleFieldPtr),
                                str("title", &R::cTitle),
                                str("icon", &R::usIcon),
                                point("icon-pos", &R::IconPos),
                                point("icon-size", &R::IconDim)};
    return s;
}

const Schema<_WindowFields>& windowFieldSchema() {
    using R = _WindowFields;
    // out, in and help-field are field references and follow a field by name when lines move.
    // window, sub and help-panel are plain numbers and have to be changed by hand.
    static const Schema<R> s = {num("window", &R::sWindowID, true),
                                fieldRef("out", &R::sOutFieldPtr, true),
                                fieldRef("in", &R::sInFieldPtr, true),
                                point("pos", &R::Pos, true),
                                point("size", &R::Dimensions, true),
                                num("style", &R::cStyle),
                                num("bg", &R::sBGAttrib),
                                num("fg", &R::sFGAttrib),
                                num("sub", &R::sSubScreen, true),
                                fieldRef("help-field", &R::sHelpFieldPtr),
                                num("help-panel", &R::sHelpPanel),
                                num("flag", &R::Mtg),
                                chr("state", &R::MtgVal),
                                code("title-place", &R::cTitPlace),
                                flt("split", &R::fSplitLinePos),
                                num("print", &R::sPrintAttrib)};
    return s;
}

const Schema<_EditWindow>& editWindowSchema() {
    using R = _EditWindow;
    static const Schema<R> s = {num("window", &R::sWindowID, true),
                                point("pos", &R::Pos, true),
                                point("size", &R::Dimensions, true),
                                num("style", &R::cStyle),
                                num("bg", &R::sBGAttrib),
                                num("bgcolor", &R::sBGColor),
                                num("title-bar", &R::sTitleBarPtr),
                                num("user-title", &R::sUserTilePtr)};
    return s;
}

const Schema<_EditOp>& editOpSchema() {
    using R = _EditOp;
    // routine is a label reference, which is why nameLabels walks through the edit operations as
    // well. key, action and keycode stay plain numbers.
    static const Schema<R> s = {num("id", &R::sID, true),
                                num("key", &R::sKey),
                                num("action", &R::sActionCode),
                                num("keycode", &R::sKeyCode),
                                labelRef("routine", &R::sRoutinePC),
                                num("flag", &R::Mtg),
                                str("text", &R::cKeyText)};
    return s;
}

const Schema<_RANGES_STRUCTURE>& rangeSchema() {
    using R = _RANGES_STRUCTURE;
    // label is a plain number here, unlike the label references of other schemas, so a label name
    // is not accepted for it.
    static const Schema<R> s = {num("label", &R::sLabel), fieldRef("field", &R::sFieldName, true),
                                fieldRef("min", &R::sMinimName, true), fieldRef("max", &R::sMaximName, true),
                                num("op", &R::sOperator)};
    return s;
}

const Schema<_BREAKSTRUCT>& breakSchema() {
    using R = _BREAKSTRUCT;
    // init, end and add are the three label references that nameLabels collects from a break. A
    // further labelRef row needs a matching line there, or its targets show as numbers.
    static const Schema<R> s = {num("number", &R::sBreakNumber, true),
                                fieldRef("field", &R::sBreakField, true),
                                fieldRef("old", &R::sOldField),
                                labelRef("init", &R::sInitLabel),
                                labelRef("end", &R::sEndLabel),
                                num("line", &R::sLineId),
                                num("skip", &R::sSkipPage),
                                num("status", &R::sStatus),
                                labelRef("add", &R::sAddLab),
                                num("task", &R::sTaskNum)};
    return s;
}

const Schema<_ExternalCommand>& externSchema() {
    using R = _ExternalCommand;
    // The server bytes are written as a string in all entries, although callNote reads the first
    // two as a number when a task call refers to the entry.
    static const Schema<R> s = {chr("type", &R::cIDType, true), str("name", &R::acName, true),
                                str("server", &R::acServer)};
    return s;
}

// Members of a command that its condition, flag and goto clauses do not show in the usual way.
const Schema<_COMMANDSCTL>& commandSchema() {
    using R = _COMMANDSCTL;
    // The opcode and the three operands have no rows, since the front of the command line carries
    // them. renderCommand compares these rows with what the clauses give, not with a default
    // record.
    static const Schema<R> s = {
        num("Mtg1", &R::Mtg1),           chr("Mtg1Val", &R::Mtg1Val),  num("pad3", &R::ucPad3),
        num("Mtg2", &R::Mtg2),           chr("Mtg2Val", &R::Mtg2Val),  num("pad7", &R::ucPad7),
        num("sBoolCode", &R::sBoolCode), num("GotoMtg", &R::GotoMtg),  chr("GotoMtgVal", &R::GotoMtgVal),
        num("pad21", &R::ucPad21),       num("sGotoCmd", &R::sGotoCmd)};
    return s;
}

template <class R>
std::string writeAttributes(const R& r, const Schema<R>& schema, const Context& ctx) {
    // The reader starts from such a record as well, so what is left out here comes back with the
    // same value.
    const R def{};
    std::string out;
    for (const Attr<R>& a : schema) {
        const std::string v = a.write(r, ctx);
        // Compares the written forms, not the members, so one test serves numbers, strings, points
        // and hand-written rows alike.
        if (a.always || v != a.write(def, ctx)) out += " " + a.name + "=" + v;
    }
    return out;
}

// Members that are not mentioned keep what r already holds, which for the callers here is the
// default. If an attribute is given twice, the later one wins.
template <class R>
void readAttributes(R& r, const std::vector<Attribute>& attrs, const Schema<R>& schema, const Context& ctx,
                    int line, const std::string& keyword) {
    for (const Attribute& given : attrs) {
        const auto it = std::find_if(schema.begin(), schema.end(),
                                     [&](const Attr<R>& a) { return a.name == given.name; });
        if (it == schema.end()) {
            // Lists the names of the whole schema in the message, so the text can be corrected
            // without looking into the code.
            std::string known;
            for (const Attr<R>& a : schema) known += (known.empty() ? "" : ", ") + a.name;
            throw TextError(line,
                            "unknown attribute '" + given.name + "' of " + keyword + " (" + known + ")");
        }
        it->read(r, given.value, ctx, line);
    }
}

// ---- Commands --------------------------------------------------------------------------------------

enum class Operand { Number, Field };

// Which operands of a command are field numbers (the rest are shown as plain numbers): the same
// reading of the command families as the loader's check.
std::array<Operand, 3> operandKinds(int op) {
    // Each list below gives the kinds of operands 1, 2 and 3 in order. Writer and reader both use
    // it: turning an F into an N shows the operand as a number and makes texts that use a field
    // name there unreadable.
    constexpr Operand N = Operand::Number, F = Operand::Field;
    // Zero belongs here too: it is external command 0.
    if (op <= 0) return {F, F, F};  // external routines: their parameters, the result into p3
    switch (op) {
        case 6:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 29:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 84:
        case 85:
        case 86:
        case 110:
        case 111:
        case 112:
        case 114:
            return {F, F, F};
        case 27:
        case 28:
        case 68:
        case 141:
            return {F, F, N};
        case 7:
        case 67:
        case 69:
            return {N, N, F};
        case 19:
        case 34:
        case 35:
        case 113:
        case 115:
        case 130:
            return {N, F, F};
        case 51:
        case 52:
        case 53:
        case 83:
        case 87:
            return {F, N, F};
        case 73:
            return {N, F, N};
        case 95:
        case 120:
            return {F, N, N};
        // An opcode without an entry gets plain numbers, which keep their values in the round
        // trip.
        default:
            return {N, N, N};
    }
}

std::string renderOpcode(std::int16_t op) {
    // External commands are stored as zero or negative opcodes, so -3 is written EXT:3. The
    // negation is done in int, where the positive counterpart of -32768 still fits.
    if (op <= 0) return "EXT:" + std::to_string(-static_cast<int>(op));
    // An opcode without a name is written by number, as in OP_<number>. parseOpcode tells the two
    // forms apart by the first character after the prefix.
    if (const char* name = interp::opcodeName(op)) return name;
    return "OP_" + std::to_string(op);
}

// The prefix alone decides. A misspelt opcode is thus still taken for a command and gets its own
// message from parseOpcode, not the one for an unknown statement.
bool isCommandStart(const Token& t) {
    return t.kind == Token::Word && (t.text.rfind("OP_", 0) == 0 || t.text.rfind("EXT:", 0) == 0);
}

std::int16_t parseOpcode(const Token& t, int line) {
    // Up to 32768 is allowed because the number is negated before it is stored: EXT:32768 becomes
    // -32768, the lowest 16-bit value.
    if (t.text.rfind("EXT:", 0) == 0)
        return static_cast<std::int16_t>(
            -parseInteger(t.text.substr(4), 0, 32768, line, "external command number"));
    // Expects a word that isCommandStart has accepted. Since it is not an EXT: word, the three
    // characters dropped are OP_.
    const std::string rest = t.text.substr(3);
    if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])))
        return static_cast<std::int16_t>(parseInteger(rest, 1, 32767, line, "opcode"));
    const auto op = interp::opcodeFromName(t.text);
    if (!op) throw TextError(line, "unknown opcode " + t.text);
    return *op;
}

// Another state byte, say 'x', gives no text and is read back as a blank. renderCommand notices
// the difference and adds it as an attribute such as Mtg2Val=x.
std::string renderState(char c) {
    if (c == '=' || c == '+' || c == '-') return std::string(1, c);
    return "";  // blank: the flag is set (not 0); other bytes are written as attributes
}

// Flag 12 in state + gives F12+, and in the blank state F12.
std::string renderFlag(std::int16_t flag, char state) {
    return "F" + std::to_string(flag) + renderState(state);
}

// Takes the token apart into F, an optional minus, digits and state. It sets flag and state
// together, and a blank state stands for no character after the digits.
void parseFlag(const Token& t, int line, std::int16_t& flag, char& state) {
    const std::string& s = t.text;
    if (t.kind != Token::Word || s.size() < 2 || s[0] != 'F')
        throw TextError(line,
                        "a flag is written F<number> with =, + or - after it (or nothing: set), e.g. F12+");
    std::size_t i = 1;
    // A minus directly after the F belongs to the number and one after the digits is the state, so
    // F-3- is flag -3 in state -.
    if (s[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // No digit was found, as in F- or Fx. Without this test an empty number would go on to
    // parseInteger.
    if (i == digits) throw TextError(line, "a flag is written F<number>, e.g. F12+; not " + s);
    // Starts at character 1 and not at digits, so that the minus is included. For F-3+ the loop
    // stops at 3, and substr(1, 2) yields -3.
    flag = static_cast<std::int16_t>(parseInteger(s.substr(1, i - 1), -32768, 32767, line, "flag"));
    const std::string rest = s.substr(i);
    if (rest.empty())
        state = ' ';
    else if (rest == "=" || rest == "+" || rest == "-")
        state = rest[0];
    else
        throw TextError(line, "the state of a flag is =, + or -, not " + rest);
}

// Reads opcode, operands, clauses and attributes in this fixed order. The attributes come last so
// that they can override what a clause has set, which renderCommand relies on.
_COMMANDSCTL parseCommand(const SourceLine& l, std::size_t from, const Context& ctx) {
    _COMMANDSCTL c;
    const int line = l.number;
    c.sCmdOpCode = parseOpcode(l.tokens[from], line);
    const auto kinds = operandKinds(c.sCmdOpCode);
    std::size_t i = from + 1;
    // Lets the loop fill the operands by position. Those not given keep the value of the default
    // record.
    std::int16_t* params[3] = {&c.sParam1, &c.sParam2, &c.sParam3};
    int n = 0;
    const auto isKeyword = [](const Token& t) {
        return t.kind == Token::Word && (t.text == "if" || t.text == "flag" || t.text == "goto");
    };
    // Operands end at the first clause word or at the first bare word with an equals sign. This is
    // why nameFields does not let a field go by the bare name if, flag or goto; a quoted token is
    // not taken for a clause.
    while (i < l.tokens.size() && !isKeyword(l.tokens[i]) &&
           !(l.tokens[i].kind == Token::Word && l.tokens[i].text.find('=') != std::string::npos)) {
        if (n == 3) throw TextError(line, "a command has at most three operands");
        const Token& t = l.tokens[i++];
        const std::string what = "operand " + std::to_string(n + 1);
        long long v;
        if (kinds[static_cast<std::size_t>(n)] == Operand::Field) {
            v = parseFieldRef(t, ctx, line, what);
            // Operands are signed 16-bit, so the upper half of what parseFieldRef allows has to be
            // refused before the cast.
            if (v > 32767) throw TextError(line, what + " is out of range");
        } else {
            // "-" stands for -1 in a plain operand too, matching renderCommand.
            v = t.text == "-" ? -1 : parseInteger(t.text, -32768, 32767, line, what);
        }
        *params[n++] = static_cast<std::int16_t>(v);
    }
    // The clauses may come in any order. A repeated clause replaces the members it sets.
    while (i < l.tokens.size() && isKeyword(l.tokens[i])) {
        const std::string kw = l.tokens[i++].text;
        if (i >= l.tokens.size()) throw TextError(line, "'" + kw + "' needs what follows it");
        if (kw == "if") {
            std::int16_t f;
            char s;
            parseFlag(l.tokens[i++], line, f, s);
            // A single condition is held in Mtg2, and a second one moves the first into Mtg1. `if
            // F1+ and F2` gives Mtg1 = 1 in state +, Mtg2 = 2 in the blank state and sBoolCode 0;
            // with `or` sBoolCode is 1.
            if (i < l.tokens.size() && (l.tokens[i].text == "and" || l.tokens[i].text == "or")) {
                c.Mtg1 = f;
                c.Mtg1Val = s;
                c.sBoolCode = l.tokens[i++].text == "and" ? 0 : 1;
                // The word and/or was the last token, so there is nothing left for the next call
                // to read.
                if (i >= l.tokens.size()) throw TextError(line, "a second condition must follow and/or");
                parseFlag(l.tokens[i++], line, f, s);
            }
            c.Mtg2 = f;
            c.Mtg2Val = s;
        } else if (kw == "flag") {
            parseFlag(l.tokens[i++], line, c.GotoMtg, c.GotoMtgVal);
        } else {
            c.sGotoCmd = static_cast<std::int16_t>(parseLabelRef(l.tokens[i++], ctx, line, "goto"));
        }
    }
    // Starts where the clause loop stopped, so anything other than a clause found after the
    // operands is handled as an attribute.
    readAttributes(c, parseAttributes(l, i), commandSchema(), ctx, line, "a command");
    return c;
}

// Writes the readable clauses first, then reads its own text back and adds what is still
// different. Odd combinations of members thus need no cases of their own.
std::string renderCommand(const _COMMANDSCTL& c, const Context& ctx) {
    std::string out = renderOpcode(c.sCmdOpCode);
    const auto kinds = operandKinds(c.sCmdOpCode);
    const std::int16_t params[3] = {c.sParam1, c.sParam2, c.sParam3};
    // Unused operands at the end are dropped, while one in the middle is shown as "-": 5, -1, 7
    // gives three operands and 5, -1, -1 gives one. The reader then depends on default operands of
    // -1.
    int last = 2;
    while (last >= 0 && params[last] == -1) --last;
    for (int i = 0; i <= last; ++i)
        out += " " + (kinds[static_cast<std::size_t>(i)] == Operand::Field
                          ? renderFieldRef(params[i], ctx)
                          : (params[i] == -1 ? std::string("-") : std::to_string(params[i])));
    // Mtg2 decides whether there is an if clause at all. A command with just Mtg1 set gets no
    // clause, and Mtg1 appears as an attribute.
    if (c.Mtg2 != -1) {
        out += "  if ";
        // Any sBoolCode other than 1 is written as "and", which reads back as 0. A value such as 2
        // therefore also shows up as sBoolCode=2.
        if (c.Mtg1 != -1) out += renderFlag(c.Mtg1, c.Mtg1Val) + (c.sBoolCode == 1 ? " or " : " and ");
        out += renderFlag(c.Mtg2, c.Mtg2Val);
    }
    if (c.GotoMtg != -1) out += "  flag " + renderFlag(c.GotoMtg, c.GotoMtgVal);
    if (c.sGotoCmd != -1) out += "  goto " + renderLabelRef(c.sGotoCmd, ctx);
    // Whatever these clauses do not reproduce is written member by member.
    SourceLine pretty = tokenize(out).front();
    // Parsing resolves names through ctx, so nameFields and nameLabels must have run before a
    // command is rendered. Operand texts that cannot be read back would throw here.
    const _COMMANDSCTL shown = parseCommand(pretty, 0, ctx);
    for (const Attr<_COMMANDSCTL>& a : commandSchema()) {
        const std::string v = a.write(c, ctx);
        // Compared with the record the clauses produce, so a member they already reproduce is not
        // written a second time.
        if (v != a.write(shown, ctx)) out += " " + a.name + "=" + v;
    }
    return out;
}

// ---- Typed values of the variable pool -------------------------------------------------------------

std::size_t naturalSize(char type) {
    switch (type) {
        case 'B':
            return 1;
        case 'I':
            return 2;
        case 'L':
            return 4;
        case 'R':
            return 4;
        case 'F':
        case 'M':
            return 8;
        case 'D':
            return 4;
        case 'T':
            return 3;
        default:
            return 0;
    }
}

// Looks for the shortest text that strtod turns back into exactly the same bits.
std::string formatDouble(double value) {
    if (std::isnan(value)) {
        char buf[32];
        // There are many NaN bit patterns and a plain "nan" would lose which one it was, so all 64
        // bits are written as 16 hex digits. storeValue reads this form back.
        std::snprintf(buf, sizeof buf, "nan:%016llX",
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
        return buf;
    }
    char buf[64];
    const auto same = [&] {
        // Compares bit patterns and not values, because 0.0 and -0.0 are equal as values.
        return std::bit_cast<std::uint64_t>(std::strtod(buf, nullptr)) == std::bit_cast<std::uint64_t>(value);
    };
    // Prefers plain decimals for moderate sizes: 0.1 fails with no decimals and succeeds with one.
    // The limit also bounds the text: 16 digits, a point, 17 decimals and a sign stay well within
    // the 64 characters of buf.
    if (std::fabs(value) < 1e15)
        for (int decimals = 0; decimals <= 17; ++decimals) {
            std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
            if (same()) return buf;
        }
    // Reached by large values and by small ones that 17 decimals do not reproduce: 1e20 gives
    // 1e+20. Seventeen significant digits are enough for any finite double, and infinity is
    // written as inf, which strtod accepts.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (same()) break;
    }
    return buf;
}

// The value of one stored element as a token, or nullopt when its bytes are no value of the type
// (the pool's bytes are then written out as they are).
std::optional<Token> renderValue(char type, const std::uint8_t* p, std::size_t length) {
    Token t;
    // Text may have any length. It is trimmed with blanks, whatever ctx.pad says, and storeValue
    // fills with blanks too.
    if (type == 'X') {
        t.kind = Token::String;
        t.text = trimPadded(std::span<const char>(reinterpret_cast<const char*>(p), length), ' ');
        return t;
    }
    // A field whose stored length does not fit its type has no typed value; disassemble then
    // writes its bytes as pokes.
    if (length != naturalSize(type)) return std::nullopt;
    char buf[64];
    switch (type) {
        case 'B':
            // The byte is stored with 128 added: 0 stands for -128, 128 for 0 and 130 for 2.
            t.text = std::to_string(static_cast<int>(p[0]) - 128);
            break;
        case 'I':
            t.text = std::to_string(task::getI16(p));
            break;
        case 'L':
            t.text = std::to_string(task::getI32(p));
            break;
        case 'R':
            t.text = formatFloat(task::getF32(p));
            break;
        case 'F':
        case 'M': {
            std::uint64_t bits = 0;
            // The lowest byte comes first in the pool, so the loop starts at the last one and
            // shifts it up.
            for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
            t.text = formatDouble(std::bit_cast<double>(bits));
            break;
        }
        case 'D':
            // The four bytes are century, year within it, month and day: 20, 24, 3, 1 gives
            // 2024-03-01. Bytes outside these ranges, four zeros among them, are no date; the day
            // is checked against 31 for every month.
            if (p[0] > 99 || p[1] > 99 || p[2] < 1 || p[2] > 12 || p[3] < 1 || p[3] > 31) return std::nullopt;
            std::snprintf(buf, sizeof buf, "%02u%02u-%02u-%02u", p[0], p[1], p[2], p[3]);
            t.text = buf;
            break;
        case 'T':
            // Hour, minute and second, one byte each. Other values are left to the pokes.
            if (p[0] > 23 || p[1] > 59 || p[2] > 59) return std::nullopt;
            std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", p[0], p[1], p[2]);
            t.text = buf;
            break;
        default:
            return std::nullopt;
    }
    return t;
}

// The inverse of renderValue. The caller must have made sure that p has room for length bytes.
void storeValue(char type, const Token& t, std::uint8_t* p, std::size_t length, int line) {
    if (type == 'X') {
        fillPadded(std::span<char>(reinterpret_cast<char*>(p), length), t.text, ' ', line, "value");
        return;
    }
    const std::size_t natural = naturalSize(type);
    // Checked before the length, so that an unknown type gets the hint at poke and not a demand
    // for length 0.
    if (natural == 0)
        throw TextError(
            line, std::string("values of type ") + renderChar(type) + " cannot be written typed; use poke");
    // The cases below write the full size of the type, so a shorter element would have its
    // neighbour overwritten.
    if (natural != length)
        throw TextError(
            line, "a value of type " + std::string(1, type) + " needs length=" + std::to_string(natural));
    const std::string& s = t.text;
    switch (type) {
        case 'B':
            // Shifts -128..127 to 0..255, so -128 is stored as 0 and 2 as 130.
            p[0] = static_cast<std::uint8_t>(parseInteger(s, -128, 127, line, "value") + 128);
            break;
        case 'I':
            task::putI16(p, static_cast<std::int16_t>(parseInteger(s, -32768, 32767, line, "value")));
            break;
        case 'L':
            task::putI32(p, static_cast<std::int32_t>(parseInteger(s, INT32_MIN, INT32_MAX, line, "value")));
            break;
        case 'R':
            task::putF32(p, parseFloat(s, line, "value"));
            break;
        case 'F':
        case 'M': {
            double v;
            // Goes around strtod to keep the exact bits. A plain "nan" is refused further down,
            // since its bits would be left open.
            if (s.rfind("nan:", 0) == 0) {
                v = std::bit_cast<double>(
                    static_cast<std::uint64_t>(std::strtoull(s.c_str() + 4, nullptr, 16)));
            } else {
                char* end = nullptr;
                v = std::strtod(s.c_str(), &end);
                // end has to stand at the end of the text, which rejects a number followed by
                // anything else, such as 12abc.
                if (s.empty() || *end != '\0' || std::isnan(v))
                    throw TextError(line, "value: '" + s + "' is not a number");
            }
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
            // Writes the lowest byte first, as renderValue reads it. 1.0 has the bits
            // 3FF0000000000000, so p[6] is F0, p[7] is 3F and the others are 0.
            for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
            break;
        }
        case 'D': {
            unsigned y = 0, m = 0, d = 0;
            char extra = 0;
            // The trailing %c catches surplus characters: a fourth converted item means that text
            // follows the day, so the count has to be exactly 3.
            if (std::sscanf(s.c_str(), "%4u-%2u-%2u%c", &y, &m, &d, &extra) != 3 || y > 9999 || m < 1 ||
                m > 12 || d < 1 || d > 31)
                throw TextError(line, "a date is written YYYY-MM-DD, e.g. 2024-03-01; not " + s);
            // Splits the year into century and rest: 2024 is stored as 20 and 24.
            p[0] = static_cast<std::uint8_t>(y / 100);
            p[1] = static_cast<std::uint8_t>(y % 100);
            p[2] = static_cast<std::uint8_t>(m);
            p[3] = static_cast<std::uint8_t>(d);
            break;
        }
        case 'T': {
            unsigned h = 0, m = 0, sec = 0;
            char extra = 0;
            if (std::sscanf(s.c_str(), "%2u:%2u:%2u%c", &h, &m, &sec, &extra) != 3 || h > 23 || m > 59 ||
                sec > 59)
                throw TextError(line, "a time is written HH:MM:SS, e.g. 08:30:00; not " + s);
            p[0] = static_cast<std::uint8_t>(h);
            p[1] = static_cast<std::uint8_t>(m);
            p[2] = static_cast<std::uint8_t>(sec);
            break;
        }
        // Not reached: each type with a size in naturalSize has a case above, and the others have
        // already thrown.
        default:
            break;
    }
}

// Just the low 16 bits of lBufPtr count, so 0x10004 means offset 4 and the result lies between 0
// and 65535.
std::size_t storageOffset(const _FldStruct& f) {
    return static_cast<std::uint16_t>(f.lBufPtr);
}
// A repeat factor of 0 or 1 means a scalar, stored without a header.
bool isVector(const _FldStruct& f) {
    return f.sRepFactor >= 2;
}
// A vector begins with a header of four bytes, two 16-bit numbers, followed by its elements. Ten
// elements of length 2 take 4 + 20 = 24 bytes.
std::size_t storageSize(const _FldStruct& f) {
    return isVector(f) ? 4 + static_cast<std::size_t>(f.sRepFactor) * f.sLength : f.sLength;
}

// The initial values a field statement gives: the vector header and element (or scalar) values.
struct FieldValues {
    // The two 16-bit numbers of the vector header, count at byte 0 and current at byte 2. An empty
    // optional leaves the bytes in the pool as they are.
    std::optional<std::uint16_t> count, current;
    std::vector<std::pair<long long, Token>> values;  // element index (-1 for a scalar) and value
    // Line of the field statement, for messages. It stays 0 for values that come from valuesOf.
    int line = 0;
};

void applyValues(const _FldStruct& f, const FieldValues& v, std::vector<std::uint8_t>& pool,
                 const std::string& name) {
    const std::size_t at = storageOffset(f);
    const std::size_t size = storageSize(f);
    // Has to come before the bounds check: a field without initial values may lie outside the
    // pool.
    if (!v.count && !v.current && v.values.empty()) return;
    // Tests the whole storage of the field, not just the elements that are given.
    if (at + size > pool.size())
        throw TextError(v.line, "field " + name + ": its storage " + std::to_string(at) + ".." +
                                    std::to_string(at + size) + " lies outside the variable pool of " +
                                    std::to_string(pool.size()) + " bytes");
    if (v.count) task::putU16(&pool[at], *v.count);
    if (v.current) task::putU16(&pool[at + 2], *v.current);
    for (const auto& [index, token] : v.values) {
        // A scalar value carries index -1, so an index on a scalar and a missing index on a vector
        // are both caught here.
        if (isVector(f) != (index >= 0))
            throw TextError(v.line, "field " + name +
                                        (isVector(f) ? " is a vector: give value[<index>]="
                                                     : " is no vector: give value="));
        // Indexes start at 0: a vector of ten takes 0 to 9.
        if (index >= f.sRepFactor)
            throw TextError(v.line, "field " + name + " has " + std::to_string(f.sRepFactor) +
                                        " elements, not " + std::to_string(index + 1));
        // Elements follow the header. In a vector at 100 with length 2, element 3 lies at 100 + 4
        // + 6 = 110.
        const std::size_t off = isVector(f) ? at + 4 + static_cast<std::size_t>(index) * f.sLength : at;
        storeValue(f.Format.cType, token, &pool[off], f.sLength, v.line);
    }
}

// The counterpart of applyValues. It may leave out what it cannot express, because disassemble
// compares the resulting pool with the real one and adds pokes for the rest.
FieldValues valuesOf(const _FldStruct& f, const std::vector<std::uint8_t>& pool) {
    FieldValues v;
    const std::size_t at = storageOffset(f);
    // Storage that reaches past the pool gives no values, and applyValues accepts such a field
    // because nothing is given for it.
    if (at + storageSize(f) > pool.size() || f.sLength == 0) return v;
    // buildPool starts from zeros, so an element whose bytes are all zero needs no mention in the
    // text.
    const auto nonzero = [&](std::size_t off, std::size_t n) {
        return std::any_of(pool.begin() + static_cast<std::ptrdiff_t>(off),
                           pool.begin() + static_cast<std::ptrdiff_t>(off + n),
                           [](std::uint8_t b) { return b != 0; });
    };
    if (isVector(f)) {
        // A header number of 0 is left out for the same reason as a zero element.
        if (const std::uint16_t n = task::getU16(&pool[at])) v.count = n;
        if (const std::uint16_t c = task::getU16(&pool[at + 2])) v.current = c;
        for (long long i = 0; i < f.sRepFactor; ++i) {
            const std::size_t off = at + 4 + static_cast<std::size_t>(i) * f.sLength;
            if (!nonzero(off, f.sLength)) continue;
            if (auto t = renderValue(f.Format.cType, &pool[off], f.sLength)) v.values.emplace_back(i, *t);
        }
    } else if (nonzero(at, f.sLength) || f.Format.cType == 'B') {  // zero bytes of a B field are -128
        if (auto t = renderValue(f.Format.cType, &pool[at], f.sLength)) v.values.emplace_back(-1, *t);
    }
    return v;
}

std::string renderToken(const Token& t) {
    return t.kind == Token::String ? quoteBytes(t.text) : t.text;
}

// ---- The whole program -----------------------------------------------------------------------------

struct Poke {
    // Offset in the pool, counted from 0. The bytes replace what the typed values have put there.
    std::size_t at = 0;
    std::vector<std::uint8_t> bytes;
    int line = 0;
};

// What the text says beside the tables: pool size, pokes, explicit layout.
struct Extras {
    // Without a value, buildPool takes the furthest end of any field.
    std::optional<std::size_t> poolSize;
    std::vector<Poke> pokes;
    // Set by the first slot statement. From then on the directory of the text is used and no
    // layout is computed.
    bool explicitLayout = false;
    // Taken over by encodeImage when explicitLayout is set, that is, when the text has at least
    // one slot line.
    std::vector<task::TaskFileGap> gaps;
};

// values must run parallel to program.fields, one entry per field in the same order.
std::vector<std::uint8_t> buildPool(const task::TaskProgram& program, const std::vector<FieldValues>& values,
                                    const Extras& extras, const Context& ctx) {
    std::size_t size = 0;
    for (const _FldStruct& f : program.fields) size = std::max(size, storageOffset(f) + storageSize(f));
    // A given size wins even if fields reach beyond it. Such a field is then an error in
    // applyValues if it has initial values.
    if (extras.poolSize)
        size = *extras.poolSize;
    else if (size > 0xFFFF)
        throw TextError(0, "the fields' storage reaches " + std::to_string(size) +
                               " bytes; the variable pool holds at most 65535 (give pool size= for fields "
                               "that lie outside it)");
    std::vector<std::uint8_t> pool(size, 0);
    // Done in field order, so where the storage of two fields overlaps, the later one prevails.
    for (std::size_t i = 0; i < program.fields.size(); ++i)
        applyValues(program.fields[i], values[i], pool, renderFieldRef(static_cast<long long>(i), ctx));
    // Pokes come after all typed values and so have the last word. disassemble calls this function
    // without pokes to see what the values alone produce.
    for (const Poke& p : extras.pokes) {
        if (p.at + p.bytes.size() > pool.size())
            throw TextError(p.line, "poke at " + std::to_string(p.at) + " runs past the pool of " +
                                        std::to_string(pool.size()) + " bytes");
        std::copy(p.bytes.begin(), p.bytes.end(), pool.begin() + static_cast<std::ptrdiff_t>(p.at));
    }
    return pool;
}

// With an explicit layout the directory comes from the text and the result is checked for
// overlaps; otherwise layoutTaskFileImage arranges the file.
std::vector<std::uint8_t> encodeImage(const task::TaskProgram& program, const Extras& extras) {
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    bool ok;
    if (extras.explicitLayout) {
        image.version = program.version;
        std::copy(std::begin(program.directory), std::end(program.directory), std::begin(image.directory));
        ok = task::encodeTaskProgram(program, image, problems);
        // An empty byte block of length 0 may count any number of blocks; the text keeps that count.
        for (int slot = 0; slot < task::kDirectoryEntries; ++slot) {
            // slotInfo may return null, so info is tested before its kind is read.
            const task::SlotInfo* info = task::slotInfo(slot);
            if (info && info->kind == task::SlotKind::Bytes && image.slotBytes[slot].empty())
                image.directory[slot].usTimes = program.directory[slot].usTimes;
        }
        image.gaps = extras.gaps;
    } else {
        ok = task::layoutTaskFileImage(program, image, problems);
    }
    if (!ok || !problems.empty()) throw TextError(0, task::formatProblem(problems.front()));
    std::vector<std::uint8_t> file = task::encodeTaskFileImage(image);
    if (extras.explicitLayout) {
        // Tables and gaps are written at their own offsets. Where they overlap (a damaged file may do
        // that) they must agree, or one would silently overwrite the other.
        const auto holds = [&file](std::size_t at, const std::vector<std::uint8_t>& bytes) {
            // The length is tested first, so that the comparison does not run past the end of the
            // file.
            return at + bytes.size() <= file.size() &&
                   std::equal(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        };
        // Builds the version and directory entries a second time and compares them with the start
        // of the file. A slot base that lies within the header would have left other bytes there.
        std::vector<std::uint8_t> header(task::kHeaderSize);
        task::encodeRecord(image.version, header.data());
        for (int slot = 0; slot < task::kDirectoryEntries; ++slot)
            task::encodeRecord(image.directory[slot],
                               header.data() + task::kVersionSize + slot * task::kDirectoryEntrySize);
        if (!holds(0, header)) throw TextError(0, "the slot layout puts a table over the file's header");
        // Reads each table that has bytes back at its base. Overlaps with equal bytes pass,
        // because nothing is lost by them.
        for (int slot = 0; slot < task::kDirectoryEntries; ++slot)
            if (!image.slotBytes[slot].empty() &&
                !holds(static_cast<std::size_t>(image.directory[slot].usBase), image.slotBytes[slot]))
                throw TextError(
                    0,
                    "the table of slot " + std::to_string(slot) +
                        " overlaps another table or a gap with different bytes; fix the slot bases or gaps");
        // The same test for the gaps: whichever was written first, a table and a gap that disagree
        // cannot both be found in the file.
        for (const task::TaskFileGap& g : image.gaps)
            if (!holds(g.offset, g.bytes))
                throw TextError(
                    0, "the gap at " + std::to_string(g.offset) + " overlaps a table with different bytes");
    }
    return file;
}

// Pass 1 refuses a line that starts with anything but these words, an opcode or a label. Pass 2
// relies on that and has no final else, so a new statement needs an entry here and a branch there;
// with the entry alone its lines would be skipped silently.
const std::set<std::string> kStatements = {
    "version",  "padding", "task",   "printer", "file",  "field",  "pool", "poke", "key", "window",
    "winfield", "editwin", "editop", "range",   "break", "extern", "sql",  "slot", "gap"};

// Two passes are needed because references may point forward: a goto can name a label further
// down, and a task line can name a label of the commands that follow it.
std::vector<std::uint8_t> assemble(std::string_view text) {
    const std::vector<SourceLine> lines = tokenize(text);
    Context ctx;
    // Pass 1: padding, field names and labels.
    int commandCount = 0, fieldCount = 0;
    // Labels wait here for the next command, so several of them may stand on lines of their own
    // and name the same command.
    std::vector<std::string> pendingLabels;
    for (const SourceLine& l : lines) {
        std::size_t first = 0;
        // Reads tokens[0] without a test, which relies on tokenize returning no line without
        // tokens.
        const std::string label = labelDefinition(l.tokens[0]);
        if (!label.empty()) {
            // Looks at the labels already bound to a command and at those still waiting; either
            // check alone would miss some repeats.
            if (ctx.labelIndex.count(label) || std::count(pendingLabels.begin(), pendingLabels.end(), label))
                throw TextError(l.number, "label " + label + " is defined twice");
            pendingLabels.push_back(label);
            first = 1;
        }
        // A line with just a label. It stays pending for the next command.
        if (first >= l.tokens.size()) continue;
        const Token& head = l.tokens[first];
        if (isCommandStart(head)) {
            // The count before the increment is the index of this command: labels before the third
            // command get 2.
            for (const std::string& p : pendingLabels) ctx.labelIndex[p] = commandCount;
            pendingLabels.clear();
            ++commandCount;
            continue;
        }
        if (!pendingLabels.empty()) throw TextError(l.number, "a label must stand before a command");
        if (head.text == "padding") {
            if (l.tokens.size() != first + 2 ||
                (l.tokens[first + 1].text != "blank" && l.tokens[first + 1].text != "zero"))
                throw TextError(l.number, "padding is blank or zero");
            // Applies to the whole text wherever the line stands, because names are filled in pass
            // 2. With several such lines the last one counts.
            ctx.pad = l.tokens[first + 1].text == "blank" ? ' ' : '\0';
        } else if (head.text == "field") {
            if (first + 1 >= l.tokens.size()) throw TextError(l.number, "a field needs its name");
            const Token& name = l.tokens[first + 1];
            // The limit is for bare words; a quoted name may hold other characters.
            if (name.kind == Token::Word && !isIdentifier(name.text))
                throw TextError(l.number,
                                "a field name is a word of letters, digits, _ and . or a quoted string");
            // The test has to precede the assignment below, which makes the name known. fieldCount
            // goes up for repeated names too, so it stays equal to the index in program.fields.
            if (ctx.fieldIndex.count(name.text)) ctx.ambiguousFields.insert(name.text);
            ctx.fieldIndex[name.text] = fieldCount;
            ++fieldCount;
        } else if (!kStatements.count(head.text)) {
            throw TextError(l.number, "unknown statement '" + head.text + "'");
        }
    }
    // Labels after the last command would otherwise vanish without a word.
    if (!pendingLabels.empty())
        throw TextError(lines.back().number, "label " + pendingLabels.front() + " names no command");

    // Pass 2: the tables.
    task::TaskProgram program;
    // Grows together with program.fields, since buildPool uses one index for both.
    std::vector<FieldValues> values;
    Extras extras;
    for (const SourceLine& l : lines) {
        // Steps over the label, which pass 1 has already checked and recorded.
        std::size_t first = labelDefinition(l.tokens[0]).empty() ? 0 : 1;
        if (first >= l.tokens.size()) continue;
        const Token& head = l.tokens[first];
        const int n = l.number;
        if (isCommandStart(head)) {
            program.commands.push_back(parseCommand(l, first, ctx));
            continue;
        }
        const std::string& kw = head.text;
        if (kw == "padding") continue;
        if (kw == "version") {
            if (l.tokens.size() != first + 4)
                throw TextError(n, "version is three byte values, e.g. version 1 0 0");
            program.version.cVer1 =
                static_cast<char>(parseInteger(l.tokens[first + 1].text, 0, 255, n, "version"));
            program.version.cVer2 =
                static_cast<char>(parseInteger(l.tokens[first + 2].text, 0, 255, n, "version"));
            program.version.cVer3 =
                static_cast<char>(parseInteger(l.tokens[first + 3].text, 0, 255, n, "version"));
            continue;
        }
        if (kw == "sql") {
            for (std::size_t i = first + 1; i < l.tokens.size(); ++i) {
                if (l.tokens[i].kind != Token::String) throw TextError(n, "sql takes quoted strings");
                // The strings are joined without a separator and across lines, so offsets into the
                // SQL text run on from one sql line to the next. A terminating zero byte has to be
                // written in the string itself.
                program.sqlText.insert(program.sqlText.end(), l.tokens[i].text.begin(),
                                       l.tokens[i].text.end());
            }
            continue;
        }
        if (kw == "field") {
            // Needs no test for the token's presence, as pass 1 has refused a field line without a
            // name.
            const Token& name = l.tokens[first + 1];
            _FldStruct f;
            fillPadded(f.cDescription, name.text, ctx.pad, n, "field name");
            FieldValues v;
            v.line = n;
            std::vector<Attribute> attrs = parseAttributes(l, first + 2);
            std::vector<Attribute> rest;
            bool hasLength = false, hasAt = false;
            // Separates the initial values, which go into the pool, from the attributes of the
            // record itself.
            for (Attribute& a : attrs) {
                // For value[12], nine characters long, substr(6, 2) takes out the 12. A plain
                // value gets index -1, the mark of a scalar; whether that fits the field is
                // checked later by applyValues, when its repeat factor is known.
                if (a.name == "count")
                    v.count = checkedInteger<std::uint16_t>(a.value, n, "count");
                else if (a.name == "current")
                    v.current = checkedInteger<std::uint16_t>(a.value, n, "current");
                else if (a.name == "value")
                    v.values.emplace_back(-1, a.value);
                else if (a.name.rfind("value[", 0) == 0 && a.name.back() == ']')
                    v.values.emplace_back(
                        parseInteger(a.name.substr(6, a.name.size() - 7), 0, 65535, n, "element index"),
                        a.value);
                else {
                    // Remembered here because the record alone cannot tell a given 0 from a member
                    // that was not mentioned.
                    hasLength = hasLength || a.name == "length";
                    hasAt = hasAt || a.name == "at";
                    rest.push_back(std::move(a));
                }
            }
            // Has to come before the two defaults below, which depend on the type, the display
            // length and the repeat factor.
            readAttributes(f, rest, fieldSchema(), ctx, n, "a field");
            if (!hasLength) {
                const std::size_t natural = naturalSize(f.Format.cType);
                f.sLength = static_cast<std::uint16_t>(natural ? natural : f.Format.sLength);
            }
            if (!hasAt) {
                // Places the field behind the furthest end so far, not behind the previous line,
                // so an earlier field with an explicit at= is not overlapped. storageSize(f) needs
                // the length, which is why that is settled first.
                std::size_t end = 0;
                for (const _FldStruct& g : program.fields)
                    end = std::max(end, storageOffset(g) + storageSize(g));
                if (end + storageSize(f) > 0xFFFF) throw TextError(n, "the variable pool would pass 64 KB");
                f.lBufPtr = static_cast<std::int32_t>(end);
            }
            program.fields.push_back(f);
            values.push_back(std::move(v));
            continue;
        }
        if (kw == "slot") {
            if (first + 1 >= l.tokens.size()) throw TextError(n, "slot needs its number");
            const int slot = static_cast<int>(
                parseInteger(l.tokens[first + 1].text, 0, task::kDirectoryEntries - 1, n, "slot"));
            // A single slot line switches the whole file to the explicit layout. Slots without a
            // line keep the default entry.
            extras.explicitLayout = true;
            // Works on the entry in place, so a second line for the same slot changes just the
            // members it names.
            task::_DIRECTORY& e = program.directory[slot];
            for (const Attribute& a : parseAttributes(l, first + 2)) {
                if (a.name == "base")
                    e.usBase = static_cast<std::int32_t>(
                        parseInteger(a.value.text, INT32_MIN, INT32_MAX, n, "base"));
                else if (a.name == "len")
                    e.usLen = static_cast<std::uint16_t>(parseInteger(a.value.text, 0, 0xFFFF, n, "len"));
                else if (a.name == "times")
                    e.usTimes = static_cast<std::uint16_t>(parseInteger(a.value.text, 0, 0xFFFF, n, "times"));
                else
                    throw TextError(n, "slot has base=, len= and times=");
            }
            continue;
        }
        const std::vector<Attribute> attrs = parseAttributes(l, first + 1);
        // Returns a pointer into attrs, valid for the current line, or null if the attribute is
        // missing. The first of several equal names is found.
        const auto one = [&](const char* name) -> const Attribute* {
            for (const Attribute& a : attrs)
                if (a.name == name) return &a;
            return nullptr;
        };
        if (kw == "pool") {
            for (const Attribute& a : attrs)
                if (a.name != "size") throw TextError(n, "pool has only size=");
            if (const Attribute* a = one("size"))
                extras.poolSize =
                    static_cast<std::size_t>(parseInteger(a->value.text, 0, 0xFFFF, n, "pool size"));
        } else if (kw == "poke") {
            const Attribute* at = one("at");
            const Attribute* hex = one("hex");
            // Both found and exactly two in all means that there is neither a repeat nor an
            // unknown name.
            if (!at || !hex || attrs.size() != 2)
                throw TextError(n, "poke is written poke at=<offset> hex=<bytes>");
            extras.pokes.push_back(
                {static_cast<std::size_t>(parseInteger(at->value.text, 0, 0xFFFF, n, "at")),
                 fromHex(hex->value.text, n, "hex"), n});
        } else if (kw == "gap") {
            const Attribute* at = one("at");
            const Attribute* hex = one("hex");
            if (!at || !hex || attrs.size() != 2)
                throw TextError(n, "gap is written gap at=<offset> hex=<bytes>");
            extras.gaps.push_back(
                {static_cast<std::size_t>(parseInteger(at->value.text, 0, INT32_MAX, n, "at")),
                 fromHex(hex->value.text, n, "hex")});
        } else if (kw == "task") {
            // The new record starts with its defaults, the same ones writeAttributes compares
            // with, so omitted attributes come back unchanged. The branches below work the same
            // way.
            readAttributes(program.general.emplace_back(), attrs, generalSchema(), ctx, n, "a task");
        } else if (kw == "printer") {
            readAttributes(program.printers.emplace_back(), attrs, printerSchema(), ctx, n, "a printer");
        } else if (kw == "file") {
            readAttributes(program.files.emplace_back(), attrs, fileSchema(), ctx, n, "a file");
        } else if (kw == "key") {
            readAttributes(program.keys.emplace_back(), attrs, keySchema(), ctx, n, "a key");
        } else if (kw == "window") {
            readAttributes(program.windows.emplace_back(), attrs, windowSchema(), ctx, n, "a window");
        } else if (kw == "winfield") {
            readAttributes(program.windowFields.emplace_back(), attrs, windowFieldSchema(), ctx, n,
                           "a window field");
        } else if (kw == "editwin") {
            readAttributes(program.editWindows.emplace_back(), attrs, editWindowSchema(), ctx, n,
                           "an edit window");
        } else if (kw == "editop") {
            readAttributes(program.editOps.emplace_back(), attrs, editOpSchema(), ctx, n,
                           "an edit operation");
        } else if (kw == "range") {
            readAttributes(program.ranges.emplace_back(), attrs, rangeSchema(), ctx, n, "a range");
        } else if (kw == "break") {
            readAttributes(program.breaks.emplace_back(), attrs, breakSchema(), ctx, n, "a break");
        } else if (kw == "extern") {
            readAttributes(program.extCommands.emplace_back(), attrs, externSchema(), ctx, n,
                           "an external command");
        }
    }
    // Waits until all lines are read, because fields, pokes and the pool size may stand in any
    // order.
    program.varPool = buildPool(program, values, extras, ctx);
    return encodeImage(program, extras);
}

// ---- Disassembly -----------------------------------------------------------------------------------

char choosePad(const task::TaskProgram& p) {
    // Lets the last bytes of the names vote, since one padding byte has to serve the whole text. A
    // name that fills its array to the end with another character does not vote.
    int blanks = 0, zeros = 0;
    const auto count = [&](const char* s, std::size_t n) {
        if (n == 0) return;
        if (s[n - 1] == ' ') ++blanks;
        if (s[n - 1] == '\0') ++zeros;
    };
    for (const auto& f : p.fields) count(f.cDescription, sizeof f.cDescription);
    for (const auto& f : p.files) count(f.cFile, sizeof f.cFile);
    for (const auto& g : p.general) count(g.cTskName, sizeof g.cTskName);
    for (const auto& w : p.windows) count(w.cTitle, sizeof w.cTitle);
    // A tie, including a program without such records, gives zero.
    return blanks > zeros ? ' ' : '\0';
}

// Goes from the telling names to the plain ones. Whatever is named first keeps its name, so a goto
// to the main routine shows MAIN and not a number.
void nameLabels(const task::TaskProgram& p, Context& ctx) {
    const int n = static_cast<int>(p.commands.size());
    const auto name = [&](long long target, const std::string& label) {
        // Passes over -1 and targets outside the command list, which stay numbers, as well as
        // commands that already have a label and labels already in use.
        if (target < 0 || target >= n || ctx.labelAt.count(static_cast<int>(target)) ||
            ctx.labelIndex.count(label))
            return;
        ctx.labelAt[static_cast<int>(target)] = label;
        ctx.labelIndex[label] = static_cast<int>(target);
    };
    for (std::size_t t = 0; t < p.general.size(); ++t) {
        // Task 0 gets the bare names; the prefix keeps those of the others apart, as in T1_INIT.
        // Printers do the same with P1_.
        const std::string prefix = t == 0 ? "" : "T" + std::to_string(t) + "_";
        name(p.general[t].sInitLabel, prefix + "INIT");
        name(p.general[t].sMainLabel, prefix + "MAIN");
        name(p.general[t].sTermLabel, prefix + "TERM");
    }
    for (std::size_t i = 0; i < p.printers.size(); ++i) {
        const std::string prefix = i == 0 ? "" : "P" + std::to_string(i) + "_";
        name(p.printers[i].sOpenRoutine, prefix + "PAGE_HEAD");
        name(p.printers[i].sEndRoutine, prefix + "PAGE_FOOT");
    }
    // Command 17 gets L17. The number is its place at the time of writing; once the text is
    // edited, L17 is just a name.
    const auto plain = [&](long long target) { name(target, "L" + std::to_string(target)); };
    for (const auto& op : p.editOps) plain(op.sRoutinePC);
    for (const auto& b : p.breaks) {
        plain(b.sInitLabel);
        plain(b.sEndLabel);
        plain(b.sAddLab);
    }
    for (const auto& c : p.commands) plain(c.sGotoCmd);
}

void nameFields(const task::TaskProgram& p, Context& ctx) {
    // All names are counted before any is judged, so that a repeated name is refused for its first
    // field as well.
    std::map<std::string, int> uses;
    std::vector<std::string> names;
    for (const auto& f : p.fields) {
        names.push_back(trimPadded(f.cDescription, ctx.pad));
        ++uses[names.back()];
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A bare name must not be mistaken for something else: it has to be an identifier, occur
        // once, be no word of the command syntax and not look like an opcode. Other fields are
        // referred to as $N.
        const bool usable = isIdentifier(names[i]) && uses[names[i]] == 1 &&
                            !kReservedWords.count(names[i]) && names[i].rfind("OP_", 0) != 0;
        // Adds an entry for each field, an empty one if need be, so that the position stays the
        // field number.
        ctx.fieldName.push_back(usable ? names[i] : "");
        if (usable) ctx.fieldIndex[names[i]] = static_cast<int>(i);
    }
}

// A record's line with its number (the one the loader's check and the runtime's messages give) as a
// comment in a column of its own.
std::string numbered(std::string row, std::size_t index, const std::string& note = "") {
    // Short rows are filled to 64 columns so that the notes line up. Longer rows are left whole
    // and get the note right behind them.
    if (row.size() < 64) row.resize(64, ' ');
    return row + "  # " + std::to_string(index) + note + "\n";
}

template <class R>
void writeTable(std::string& out, const char* keyword, const std::vector<R>& records, const Schema<R>& schema,
                const Context& ctx, const char* comment) {
    // An empty table leaves no trace, not even its heading.
    if (records.empty()) return;
    out += std::string("\n# ") + comment + "\n";
    for (std::size_t i = 0; i < records.size(); ++i)
        out += numbered(keyword + writeAttributes(records[i], schema, ctx), i);
}

// What a command calls, for the reader: the task of a task call, the routine of an external command.
std::string callNote(const _COMMANDSCTL& c, const task::TaskProgram& p) {
    // The index comes from the file and may point anywhere, so it is checked, and a null result
    // means there is no note.
    const auto ext = [&p](long long index) -> const _ExternalCommand* {
        return index >= 0 && index < static_cast<long long>(p.extCommands.size())
                   ? &p.extCommands[static_cast<std::size_t>(index)]
                   : nullptr;
    };
    if (c.sCmdOpCode == interp::OP_CALL_TASK) {
        if (const _ExternalCommand* e = ext(c.sParam1)) {
            // For a task call the first two bytes of acServer hold the number of the task, lowest
            // byte first.
            const auto* server = reinterpret_cast<const std::uint8_t*>(e->acServer);
            return ": calls task " + std::to_string(task::getI16(server));
        }
    } else if (c.sCmdOpCode <= 0) {
        // Opcode -3 refers to entry 3 of the external commands.
        if (const _ExternalCommand* e = ext(-static_cast<long long>(c.sCmdOpCode)))
            return ": " + quoteBytes(trimPadded(e->acName, ' '));
    }
    return "";
}

std::string disassemble(std::span<const std::uint8_t> bytes) {
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    // A problem stops the work even if the decoder returned true, since a text made from a
    // doubtful image could not be relied on to give the file back.
    if (!task::decodeTaskFileImage(bytes.data(), bytes.size(), image, problems) || !problems.empty()) {
        std::string message = "the task file cannot be disassembled:";
        for (const auto& p : problems) message += "\n  " + task::formatProblem(p);
        throw ToolError(message);
    }
    task::TaskProgram p;
    task::decodeTaskProgram(image, p);

    Context ctx;
    // Comes first because nameFields trims the names with this byte. Both naming steps must be
    // complete before the first table is written, as task and printer lines already refer to
    // labels.
    ctx.pad = choosePad(p);
    nameFields(p, ctx);
    nameLabels(p, ctx);

    std::string out = "# ZEPHON task file in text form; \"zephon asm\" turns it back into the file.\n";
    // Goes through unsigned char so that a version byte of 200 is written as 200 even where char
    // is signed, in line with the 0 to 255 the assembler accepts.
    out += "version " + std::to_string(static_cast<unsigned char>(p.version.cVer1)) + " " +
           std::to_string(static_cast<unsigned char>(p.version.cVer2)) + " " +
           std::to_string(static_cast<unsigned char>(p.version.cVer3)) + "\n";
    // Has to be in the text, as the assembler cannot otherwise know which byte was stripped from
    // the names.
    out += std::string("padding ") + (ctx.pad == ' ' ? "blank" : "zero") + "\n";

    writeTable(out, "task", p.general, generalSchema(), ctx,
               "Tasks of the file (task 0 is the one a run starts)");
    writeTable(out, "printer", p.printers, printerSchema(), ctx, "Printers, one per task");
    writeTable(out, "file", p.files, fileSchema(), ctx, "Data files");

    // Fields with their initial values; whatever of the pool they do not explain follows as pokes.
    std::vector<FieldValues> values;
    if (!p.fields.empty()) out += "\n# Fields (storage offset, stored length) and their initial values\n";
    for (std::size_t i = 0; i < p.fields.size(); ++i) {
        const _FldStruct& f = p.fields[i];
        // The name itself is kept in quotes even if references cannot use it, since it is part of
        // the record. The note at the end of the row then tells the reader to write $N.
        const std::string name =
            ctx.fieldName[i].empty() ? quoteBytes(trimPadded(f.cDescription, ctx.pad)) : ctx.fieldName[i];
        std::string row = "field " + name;
        if (row.size() < 23) row.resize(23, ' ');
        row += writeAttributes(f, fieldSchema(), ctx);
        FieldValues v = valuesOf(f, p.varPool);
        if (v.count) row += " count=" + std::to_string(*v.count);
        if (v.current) row += " current=" + std::to_string(*v.current);
        for (const auto& [index, token] : v.values)
            row += (index < 0 ? " value=" : " value[" + std::to_string(index) + "]=") + renderToken(token);
        out += numbered(row, i, ctx.fieldName[i].empty() ? ", written $" + std::to_string(i) : "");
        // The same values are kept for buildPool below, so that the pool compared with the real
        // one is the one the text describes.
        values.push_back(std::move(v));
    }
    Extras extras;
    // Fixes the size to that of the file, so that both pools have the same length and can be
    // compared by index.
    extras.poolSize = p.varPool.size();
    const std::vector<std::uint8_t> shown = buildPool(p, values, extras, ctx);
    out += "pool size=" + std::to_string(p.varPool.size()) + "\n";
    for (std::size_t i = 0; i < shown.size();) {
        if (shown[i] == p.varPool[i]) {
            ++i;
            continue;
        }
        // Gathers differences that lie close together into one poke; four equal bytes in a row end
        // it. With differences at 10 and 12, j stops at 17 with same = 4, so end is 13 and one
        // poke of three bytes at 10 results.
        std::size_t j = i, same = 0;
        while (j < shown.size() && same < 4) {
            same = shown[j] == p.varPool[j] ? same + 1 : 0;
            ++j;
        }
        const std::size_t end = j - same;
        out += "poke at=" + std::to_string(i) +
               " hex=" + toHex(std::span<const std::uint8_t>(p.varPool).subspan(i, end - i)) + "\n";
        // Byte i differs, so end lies beyond it and the loop moves forward.
        i = end;
    }

    writeTable(out, "key", p.keys, keySchema(), ctx,
               "Keys: file number, key number and the fields that form it");
    writeTable(out, "window", p.windows, windowSchema(), ctx, "Screen windows (0, 1, ...)");
    writeTable(out, "winfield", p.windowFields, windowFieldSchema(), ctx, "Fields placed on windows");
    writeTable(out, "editwin", p.editWindows, editWindowSchema(), ctx, "Edit windows");
    writeTable(out, "editop", p.editOps, editOpSchema(), ctx, "Key operations of edit windows");
    writeTable(out, "range", p.ranges, rangeSchema(), ctx, "Ranges");
    writeTable(out, "break", p.breaks, breakSchema(), ctx, "Report breaks");
    writeTable(out, "extern", p.extCommands, externSchema(), ctx,
               "External commands (EXT:<n> in the command list)");

    if (!p.sqlText.empty()) {
        out += "\n# Compiled SQL text (operand 1 of OP_EXEC_SQL and OP_FETCH is an offset into it)\n";
        std::size_t start = 0;
        for (std::size_t i = 0; i < p.sqlText.size(); ++i) {
            // Starts a new line after a zero byte, after 64 bytes or at the end. The cuts do not
            // change the result, because the assembler joins the strings again, and the offset in
            // the note helps to find what an operand points to.
            if (p.sqlText[i] == 0 || i + 1 - start == 64 || i + 1 == p.sqlText.size()) {
                out += "sql " +
                       quoteBytes(std::span<const std::uint8_t>(p.sqlText).subspan(start, i + 1 - start)) +
                       "   # at " + std::to_string(start) + "\n";
                start = i + 1;
            }
        }
    }

    if (!p.commands.empty()) out += "\n# Commands\n";
    for (std::size_t i = 0; i < p.commands.size(); ++i) {
        const auto it = ctx.labelAt.find(static_cast<int>(i));
        std::string row = it != ctx.labelAt.end() ? it->second + ":" : "";
        // Added before the filling, so that a label of twelve or more characters is still
        // separated from its command.
        row += " ";
        if (row.size() < 12) row.resize(12, ' ');
        out += numbered(row + renderCommand(p.commands[i], ctx), i, callNote(p.commands[i], p));
    }

    // The directory and stray bytes, when the file is not laid out the way the assembler lays it out.
    task::TaskProgram fresh = p;
    // A text without slot lines assembles with an empty directory, so the trial run below has to
    // start from one too.
    std::fill(std::begin(fresh.directory), std::end(fresh.directory), task::_DIRECTORY{});
    std::vector<std::uint8_t> plain;
    try {
        plain = encodeImage(fresh, Extras{});
    } catch (const TextError&) {
        // A program that cannot be laid out in the usual way leaves plain empty. It then differs
        // from the file, and the directory is written out.
        plain.clear();
    }
    if (!std::equal(plain.begin(), plain.end(), bytes.begin(), bytes.end())) {
        out += "\n# The file's own directory and the bytes outside its tables\n";
        // Writes all slots, unused ones included, because a slot without a line would come back
        // with the default entry.
        for (int slot = 0; slot < task::kDirectoryEntries; ++slot) {
            const task::_DIRECTORY& e = image.directory[slot];
            out += "slot " + std::to_string(slot) + " base=" + std::to_string(e.usBase) +
                   " len=" + std::to_string(e.usLen);
            const task::SlotInfo* info = task::slotInfo(slot);
            // The count is written where the slot has no known table, or an empty block of bytes
            // whose count encodeImage copies from the text.
            if (!info || (info->kind == task::SlotKind::Bytes && image.slotBytes[slot].empty()))
                out += " times=" + std::to_string(e.usTimes);
            out += "\n";
        }
        for (const task::TaskFileGap& g : image.gaps)
            out += "gap at=" + std::to_string(g.offset) + " hex=" + toHex(g.bytes) + "\n";
    }
    return out;
}

}  // namespace

// Ends with an exception at the first problem found; no partial file is returned.
std::vector<std::uint8_t> assembleTask(std::string_view text) {
    return assemble(text);
}

std::string disassembleTask(std::span<const std::uint8_t> bytes) {
    // Not returned until the round trip below has succeeded.
    std::string text = disassemble(bytes);
    // The text must give the file back; if it does not, say so rather than hand out a wrong text.
    std::vector<std::uint8_t> again;
    try {
        again = assemble(text);
    } catch (const TextError& e) {
        // Becomes a ToolError because the caller handed over a file and not a text; the message of
        // the assembler is kept inside it.
        throw ToolError(std::string("the text form of this file does not assemble (") + e.what() +
                        "); this is a fault of zephon dis");
    }
    // Compares the lengths too, so a file that is cut short or has extra bytes at the end does not
    // pass.
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
        // If one side is just the beginning of the other, this ends at the length of the shorter
        // one.
        std::size_t at = 0;
        while (at < again.size() && at < bytes.size() && again[at] == bytes[at]) ++at;
        throw ToolError("the text form of this file does not reproduce it (first difference at byte " +
                        std::to_string(at) + "); this is a fault of zephon dis");
    }
    return text;
}

}  // namespace toolbox
