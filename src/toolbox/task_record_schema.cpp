/*
 * Builds, for each kind of task record, a table of named entries that can write one member as text
 * and read it back. Small templates make an entry from a pointer to the member and settle its
 * notation, and the schema functions put the entries together. writeAttributes goes through a
 * table from front to back, so the order here is the order in the text, while readAttributes looks
 * entries up by name and takes them in any order. The names are part of the text format: after a
 * rename, texts with the old name are refused. Each table is a static built on the first call and
 * shared from then on.
 */
#include "toolbox/task_record_schema.h"

#include <cctype>
#include <cstddef>
#include <span>
#include <type_traits>

namespace toolbox {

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

namespace {

// Adds a condition to a finished entry. Where the always flag holds for the whole table, this one
// is asked about the record being written.
template <class R>
Attr<R> withAlwaysFor(Attr<R> a, bool (*when)(const R&)) {
    a.alwaysFor = when;
    return a;
}

// The member's type T is deduced from the pointer and sets the range accepted on reading: a signed
// 16-bit member refuses 40000. The pointer and the name are captured by value, since the entry
// outlives this call.
template <class R, class T>
Attr<R> num(std::string name, T R::*m, bool always = false) {
    return {name, [m](const R& r, const Context&) { return std::to_string(static_cast<long long>(r.*m)); },
            [m, name](R& r, const Token& t, const Context&, int line) {
                r.*m = checkedInteger<T>(t, line, name);
            },
            always};
}

// Like num, but the number goes through the context as a field reference. It serves signed and
// unsigned members, and the two keep "no field" differently: a signed one as -1, an unsigned one
// as its largest value.
template <class R, class T>
Attr<R> fieldRef(std::string name, T R::*m, bool always = false) {
    return {name,
            [m](const R& r, const Context& ctx) {
                // In an unsigned 16-bit member 65535 means no field and is handed on as -1.
                const long long v =
                    std::is_unsigned_v<T> && r.*m == std::numeric_limits<T>::max() ? -1 : r.*m;
                return renderFieldRef(v, ctx);
            },
            [m, name](R& r, const Token& t, const Context& ctx, int line) {
                const long long v = parseFieldRef(t, ctx, line, name);
                // -1 is let through even where T has no negative values, because the cast below
                // turns it into the largest value, which the writer shows as -1 again.
                if (v < static_cast<long long>(std::numeric_limits<T>::min()) && v != -1)
                    throw TextError(line, name + " cannot hold " + std::to_string(v));
                if (v > static_cast<long long>(std::numeric_limits<T>::max()))
                    throw TextError(line, name + " cannot hold " + std::to_string(v));
                r.*m = static_cast<T>(v);
            },
            always};
}

// For 16-bit members that hold a label. There is no always flag, so such an attribute is left out
// when it equals the default.
template <class R>
Attr<R> labelRef(std::string name, std::int16_t R::*m) {
    return {name, [m](const R& r, const Context& ctx) { return renderLabelRef(r.*m, ctx); },
            [m, name](R& r, const Token& t, const Context& ctx, int line) {
                r.*m = static_cast<std::int16_t>(parseLabelRef(t, ctx, line, name));
            }};
}

// `meaning`, when given, says in an error what the character stands for.
template <class R>
Attr<R> chr(std::string name, char R::*m, bool always = false, std::string meaning = {}) {
    // The longer wording goes only into error messages; the attribute keeps its plain name in the
    // text.
    const std::string what = meaning.empty() ? name : name + " (" + meaning + ")";
    return {name, [m](const R& r, const Context&) { return renderChar(r.*m); },
            [m, what](R& r, const Token& t, const Context&, int line) { r.*m = parseChar(t, line, what); },
            always};
}

constexpr const char* kDictionaryLetter =
    "the dictionary letter that ties a file to its fields: the fields with the file's letter are its record";

// A byte that holds a small number (a placement code): its value, or a quoted character for a
// printable one that is no digit ("#").
template <class R>
Attr<R> code(std::string name, char R::*m) {
    return {name,
            [m](const R& r, const Context&) {
                // A byte that is itself a digit character is written by its value, so that it
                // cannot be confused with a small number: byte 5 gives 5, the character '5' gives
                // 53. The casts to unsigned char keep bytes above 127 positive, as the character
                // tests and the range 0 to 255 on reading require.
                const char c = r.*m;
                return std::isgraph(static_cast<unsigned char>(c)) &&
                               !std::isdigit(static_cast<unsigned char>(c))
                           ? formatChar(c)
                           : std::to_string(static_cast<unsigned char>(c));
            },
            [m, name](R& r, const Token& t, const Context&, int line) {
                // The kind of token decides, not its content: a quoted string is a character,
                // anything else must be a number from 0 to 255.
                r.*m = t.kind == Token::String ? parseChar(t, line, name)
                                               : static_cast<char>(parseInteger(t.text, 0, 255, line, name));
            }};
}

// The array's length N is part of the type, so the whole width is handled and no terminating null
// is needed. The padding byte comes from the context; it is trimmed on writing and filled in again
// on reading, so writing and reading must use the same one.
template <class R, std::size_t N>
Attr<R> str(std::string name, char (R::*m)[N], bool always = false) {
    return {name,
            [m](const R& r, const Context& ctx) {
                return quoteBytes(trimPadded(std::span<const char>(r.*m, N), ctx.pad));
            },
            [m, name](R& r, const Token& t, const Context& ctx, int line) {
                fillPadded(std::span<char>(r.*m, N), t.text, ctx.pad, line, name);
            },
            always};
}

std::string renderPoint(const _ZepPoint& p) {
    return formatFloat(p.cx) + "," + formatFloat(p.cy);
}

// Splits at the first comma, so "10,2.5" gives cx 10 and cy 2.5. A further comma stays in the
// second part and is left to parseFloat.
_ZepPoint parsePoint(const Token& t, int line, const std::string& name) {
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

}  // namespace

const Schema<_GnrlStruct>& generalSchema() {
    using R = _GnrlStruct;
    // Padding bytes have an attribute too, here and in other tables, so that a record with
    // something in them is written back as it was. At their default they do not show.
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
    // The routines for head and foot are label references; the other members are plain numbers and
    // take no label name.
    static const Schema<R> s = {str("name", &R::cName, true),      num("paper", &R::sPaperType),
                                num("form", &R::sFormSize),        num("start", &R::sStartLine),
                                num("end", &R::sEndLine),          labelRef("head", &R::sOpenRoutine),
                                labelRef("foot", &R::sEndRoutine), num("width", &R::sScreenWidth)};
    return s;
}

const Schema<_FilStruct>& fileSchema() {
    using R = _FilStruct;
    // The letter and the name are written for every file, even at their defaults. The explanation
    // given with the letter turns up when its value cannot be read.
    static const Schema<R> s = {chr("dict", &R::cDicType, true, kDictionaryLetter),
                                str("name", &R::cFile, true),
                                chr("handle", &R::cHandle),
                                num("pad31", &R::ucPad31),
                                num("reclen", &R::usRecordLength),
                                num("records", &R::usNoOfRecords),
                                chr("org", &R::cOrganization),
                                chr("access", &R::cAccess),
                                chr("sharing", &R::cSharing),
                                num("pad39", &R::ucPad39),
                                num("buffer", &R::usBufferAddres),
                                str("db", &R::cDBaseName)};
    return s;
}

const Schema<_FldStruct>& fieldSchema() {
    using R = _FldStruct;
    // Type, sub and display lie in the nested Format member, which a pointer to a member of the
    // field record cannot reach, so their entries are written out by hand.
    static const Schema<R> s = {
        chr("dict", &R::cDictType, false, kDictionaryLetter),
        {"type", [](const R& r, const Context&) { return renderChar(r.Format.cType); },
         [](R& r, const Token& t, const Context&, int line) { r.Format.cType = parseChar(t, line, "type"); },
         true},
        {"sub", [](const R& r, const Context&) { return renderChar(r.Format.cSubType); },
         [](R& r, const Token& t, const Context&, int line) {
             r.Format.cSubType = parseChar(t, line, "sub");
         }},
        {"display", [](const R& r, const Context&) { return std::to_string(r.Format.sLength); },
         [](R& r, const Token& t, const Context&, int line) {
             // No type is deduced here as it is in num, so the one named has to match the member
             // if its type changes.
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
    // All segments share one attribute, a list with commas, so this entry splits and joins the
    // list itself. It is written for every key.
    static const Schema<R> s = {
        num("file", &R::sUnitNum, true),
        num("num", &R::sKeyNum, true),
        {"segments",
         [](const R& r, const Context& ctx) {
             // Unset segments at the end are not shown: 3, 4 and then only -1 gives last = 1 and a
             // list of two. One between set segments is kept, because the position in the list is
             // the position in the key.
             int last = R::kSegments - 1;
             while (last >= 0 && r.sKeySegments[last] == -1) --last;
             // A key with no segment set still needs a value after the '=', so it gets a dash.
             if (last < 0) return std::string("-");
             std::string out;
             for (int i = 0; i <= last; ++i) out += (i ? "," : "") + renderFieldRef(r.sKeySegments[i], ctx);
             return out;
         },
         [](R& r, const Token& t, const Context& ctx, int line) {
             std::vector<std::string> parts;
             std::size_t start = 0;
             // Two commas make three parts. An empty piece counts as a part and is passed on to
             // parseFieldRef, so a doubled comma does not shift the segments after it.
             while (true) {
                 const std::size_t comma = t.text.find(',', start);
                 parts.push_back(
                     t.text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                 if (comma == std::string::npos) break;
                 start = comma + 1;
             }
             // This has to precede the copying below, which uses the part's number as an index
             // into the fixed array. The message spells the limit out and must follow kSegments if
             // that changes.
             if (parts.size() > static_cast<std::size_t>(R::kSegments))
                 throw TextError(line, "a key has at most 8 segments");
             // Clearing them all first makes the list complete: segments it does not mention end
             // as -1, whatever the record held before.
             for (int i = 0; i < R::kSegments; ++i) r.sKeySegments[i] = -1;
             for (std::size_t i = 0; i < parts.size(); ++i) {
                 // parseFieldRef works on tokens, so each piece is wrapped in one that has only
                 // its text set.
                 Token part;
                 part.text = parts[i];
                 const long long v = parseFieldRef(part, ctx, line, "segments");
                 if (v > 32767) throw TextError(line, "segments: " + parts[i] + " is out of range");
                 r.sKeySegments[i] = static_cast<std::int16_t>(v);
             }
         },
         true}};
    return s;
}

const Schema<_WindowStruct>& windowSchema() {
    using R = _WindowStruct;
    // Left-out attributes are judged against textFormDefault, not a plain fresh record: bg is
    // omitted at 15, and a bg of 0 is written.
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

template <>
_WindowStruct textFormDefault<_WindowStruct>() {
    // Texts already written rely on these values. One without bg means 15, so another number here
    // would change what those texts say.
    _WindowStruct r{};
    r.sBGAttrib = 15;  // CLR_PALEGRAY
    return r;
}

template <>
_WindowFields textFormDefault<_WindowFields>() {
    // Only the foreground differs from a fresh record. As with the window colour, fields written
    // without fg depend on this 7.
    _WindowFields r{};
    r.sFGAttrib = 7;  // CLR_NEUTRAL on CLR_BACKGROUND (0)
    return r;
}

// The code is compared as a number: a byte of 3 counts, the character '3' does not. Any other
// value means the field has no title.
bool titlePlaced(char cTitPlace) {
    return cTitPlace == 3 || cTitPlace == 6 || cTitPlace == 9 || cTitPlace == 12;
}

namespace {

// Gives titlePlaced the form withAlwaysFor takes, a function of the whole record. A field with
// title-place 3 shows its split even at the default, one with title-place 0 only when it differs.
bool hasTitle(const _WindowFields& r) {
    return titlePlaced(r.cTitPlace);
}

}  // namespace

const Schema<_WindowFields>& windowFieldSchema() {
    using R = _WindowFields;
    // Flag and state are two separate attributes here, not the F<number> notation of the command
    // list. The window, both fields, the place, the size and sub are written every time.
    static const Schema<R> s = {
        num("window", &R::sWindowID, true), fieldRef("out", &R::sOutFieldPtr, true),
        fieldRef("in", &R::sInFieldPtr, true), point("pos", &R::Pos, true),
        point("size", &R::Dimensions, true), num("style", &R::cStyle), num("bg", &R::sBGAttrib),
        num("fg", &R::sFGAttrib), num("sub", &R::sSubScreen, true), fieldRef("help-field", &R::sHelpFieldPtr),
        num("help-panel", &R::sHelpPanel), num("flag", &R::Mtg), chr("state", &R::MtgVal),
        code("title-place", &R::cTitPlace),
        // Always written beside a title: without one, asm makes room for the title.
        withAlwaysFor(flt("split", &R::fSplitLinePos), &hasTitle), num("print", &R::sPrintAttrib)};
    return s;
}

const Schema<_EditWindow>& editWindowSchema() {
    using R = _EditWindow;
    // This record has no textFormDefault of its own, so its bg is left out when it equals that of
    // a fresh record, not at 15 as for _WindowStruct.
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
    // Only the routine is a label reference. The id is shown on every line, the rest where it
    // differs from a fresh record.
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
    // The three field references appear even when they are not set, so a range shows its field and
    // both bounds. The label is a plain number here and cannot be given by name.
    static const Schema<R> s = {num("label", &R::sLabel), fieldRef("field", &R::sFieldName, true),
                                fieldRef("min", &R::sMinimName, true), fieldRef("max", &R::sMaximName, true),
                                num("op", &R::sOperator)};
    return s;
}

const Schema<_BREAKSTRUCT>& breakSchema() {
    using R = _BREAKSTRUCT;
    // Init, end and add go through the context as labels and field and old as field references;
    // line, skip, status and task are bare numbers.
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
    // The server is written as quoted bytes whatever it holds. For a called task its first two
    // bytes are the task number, which callNote shows in readable form.
    static const Schema<R> s = {chr("type", &R::cIDType, true), str("name", &R::acName, true),
                                str("server", &R::acServer)};
    return s;
}

const Schema<_COMMANDSCTL>& commandSchema() {
    using R = _COMMANDSCTL;
    // The opcode and operands are missing because the command line carries them itself.
    // renderCommand compares these entries with the line it has read back, not with a default, so
    // an always flag would have no effect here. The goto target is a plain number in this form,
    // unlike in the goto clause.
    static const Schema<R> s = {
        num("Mtg1", &R::Mtg1),           chr("Mtg1Val", &R::Mtg1Val),  num("pad3", &R::ucPad3),
        num("Mtg2", &R::Mtg2),           chr("Mtg2Val", &R::Mtg2Val),  num("pad7", &R::ucPad7),
        num("sBoolCode", &R::sBoolCode), num("GotoMtg", &R::GotoMtg),  chr("GotoMtgVal", &R::GotoMtgVal),
        num("pad21", &R::ucPad21),       num("sGotoCmd", &R::sGotoCmd)};
    return s;
}

}  // namespace toolbox
