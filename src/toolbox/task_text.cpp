/*
 * Converts a task file to its text form and back. Assembling reads the lines twice: the first pass
 * fills a Context with padding, field names and labels, the second fills the tables of a
 * TaskProgram, from which buildPool and encodeImage make the file. Disassembling decodes the file
 * and names its fields and labels. It then runs the same buildPool and encodeImage on the result,
 * and writes pokes, slots and gaps for whatever these would not reproduce. The public disassembler
 * finally assembles its own text and compares it with the input.
 */
#include "toolbox/task_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "task/field_storage.h"
#include "task/task_file_codec.h"
#include "task/task_tables.h"
#include "toolbox/file_io.h"
#include "toolbox/pool_values.h"
#include "toolbox/task_command_text.h"
#include "toolbox/task_record_schema.h"
#include "toolbox/task_references.h"
#include "toolbox/text_syntax.h"
#include "values/value_conversions.h"

namespace toolbox {

namespace {

using task::_FldStruct;

// ---- The whole program -----------------------------------------------------------------------------

struct Poke {
    // Offset into the variable pool, not into the file.
    std::size_t at = 0;
    std::vector<std::uint8_t> bytes;
    // Source line of the statement, kept because the bounds check has to wait until the pool's
    // size is known.
    int line = 0;
};

// What the text says beside the tables: pool size, pokes, explicit layout.
struct Extras {
    // When absent, buildPool derives the size from the fields; when present it replaces that size,
    // whether smaller or larger.
    std::optional<std::size_t> poolSize;
    std::vector<Poke> pokes;
    // Set by a slot statement; encodeImage then takes the directory from the text and writes the
    // gaps.
    bool explicitLayout = false;
    std::vector<task::TaskFileGap> gaps;
};

// Builds the initial contents of the variable pool: zeros, then the field values in table order,
// then the pokes, which therefore win over any value. values must run parallel to program.fields.
// The disassembler calls this without pokes to learn what the field lines alone would give.
std::vector<std::uint8_t> buildPool(const task::TaskProgram& program, const std::vector<FieldValues>& values,
                                    const Extras& extras, const Context& ctx) {
    // The pool reaches to the furthest end of any field, not to the end of the last one: fields
    // covering 4 to 24 and 0 to 10 need 24 bytes.
    std::size_t size = 0;
    for (const _FldStruct& f : program.fields)
        size = std::max(size, task::fieldOffset(f) + task::fieldExtent(f));
    // A given size skips the limit check below, so a program with fields outside its pool can
    // still be expressed.
    if (extras.poolSize)
        size = *extras.poolSize;
    else if (size > 0xFFFF)
        throw TextError(0, "the fields' storage reaches " + std::to_string(size) +
                               " bytes; the variable pool holds at most 65535 (give pool size= for fields "
                               "that lie outside it)");
    std::vector<std::uint8_t> pool(size, 0);
    for (std::size_t i = 0; i < program.fields.size(); ++i)
        applyValues(program.fields[i], values[i], pool, renderFieldRef(static_cast<long long>(i), ctx));
    for (const Poke& p : extras.pokes) {
        // A poke may end exactly at the pool's end: in a pool of 10 bytes, two bytes at 8 fit and
        // three throw.
        if (p.at + p.bytes.size() > pool.size())
            throw TextError(p.line, "poke at " + std::to_string(p.at) + " runs past the pool of " +
                                        std::to_string(pool.size()) + " bytes");
        std::copy(p.bytes.begin(), p.bytes.end(), pool.begin() + static_cast<std::ptrdiff_t>(p.at));
    }
    return pool;
}

// Lays the program out as a file. Without an explicit layout the codec chooses the positions; with
// one, the directory and gaps of the text are used and the finished bytes are checked for
// conflicts.
std::vector<std::uint8_t> encodeImage(const task::TaskProgram& program, const Extras& extras) {
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    bool ok;
    if (extras.explicitLayout) {
        // This branch does not go through layoutTaskFileImage, so version and directory are copied
        // into the image here.
        image.version = program.version;
        std::copy(std::begin(program.directory), std::end(program.directory), std::begin(image.directory));
        ok = task::encodeTaskProgram(program, image, problems);
        // An empty byte block of length 0 may count any number of blocks; the text keeps that count.
        for (int slot = 0; slot < task::kDirectoryEntries; ++slot) {
            // slotInfo can give null for a slot, which then keeps its entry as it is. The count is
            // restored after the encoding step, so the text has the last word.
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
            return at + bytes.size() <= file.size() &&
                   std::equal(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        };
        // The header is built a second time, version first and then one entry per slot, to have
        // something to compare the file's first bytes with.
        std::vector<std::uint8_t> header(task::kHeaderSize);
        task::encodeRecord(image.version, header.data());
        for (int slot = 0; slot < task::kDirectoryEntries; ++slot)
            task::encodeRecord(image.directory[slot],
                               header.data() + task::kVersionSize + slot * task::kDirectoryEntrySize);
        if (!holds(0, header)) throw TextError(0, "the slot layout puts a table over the file's header");
        // An empty slot has no bytes that could be overwritten, so its base is not checked and may
        // point anywhere.
        for (int slot = 0; slot < task::kDirectoryEntries; ++slot)
            if (!image.slotBytes[slot].empty() &&
                !holds(static_cast<std::size_t>(image.directory[slot].usBase), image.slotBytes[slot]))
                throw TextError(
                    0,
                    "the table of slot " + std::to_string(slot) +
                        " overlaps another table or a gap with different bytes; fix the slot bases or gaps");
        // A gap that overlaps a table passes as long as both hold the same bytes there.
        for (const task::TaskFileGap& g : image.gaps)
            if (!holds(g.offset, g.bytes))
                throw TextError(
                    0, "the gap at " + std::to_string(g.offset) + " overlaps a table with different bytes");
    }
    return file;
}

// Words that may open a line which is not a command; pass 1 rejects any other. A word added here
// also needs a branch in pass 2, whose chain has no final else and would drop the line without a
// message.
const std::set<std::string> kStatements = {
    "version",  "padding", "task",   "printer", "file",  "field",  "pool", "poke", "key", "window",
    "winfield", "editwin", "editop", "range",   "break", "extern", "sql",  "slot", "gap"};

// A window field with a title place and no split: its pos and size are the field's own, and the
// title gets room beside it on that side (its text is the field's name, up to 15 characters).
struct TitleRoom {
    // An index rather than a pointer, because windowFields may move its records while it still
    // grows.
    std::size_t record;
    int line;
};

// Widens a window field so that title and field both fit, setting the split to the title's share.
// With place 9, the name "NAME" and Pos.cx 10, the title needs 5 cells: Pos.cx becomes 5, the
// width grows by 5 and the split is 5, so the field itself still starts at 10.
void makeRoomForTitle(task::TaskProgram& program, const TitleRoom& room) {
    task::_WindowFields& w = program.windowFields[room.record];
    if (w.sOutFieldPtr >= program.fields.size()) return;  // the loader's check names the field
    const char* name = program.fields[w.sOutFieldPtr].cDescription;
    // Blanks and zero bytes are both trimmed, whichever padding the text uses; a name of padding
    // only ends at length 0 and still gets one cell.
    std::size_t length = sizeof program.fields[w.sOutFieldPtr].cDescription;
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\0')) --length;
    const bool sideways = w.cTitPlace == 3 || w.cTitPlace == 9;
    // A title beside the field takes its length plus one cell; a title at any other place takes
    // one line whatever its length.
    const float cells = sideways ? static_cast<float>(length + 1) : 1.0f;
    w.fSplitLinePos = cells;
    if (w.cTitPlace == 9) {
        // Moving the start left must not make it negative. A position equal to the needed cells is
        // allowed and ends at 0.
        if (w.Pos.cx < cells)
            throw TextError(room.line, "the title left of the field needs " + std::to_string(length + 1) +
                                           " cells: move the field right or give split=");
        w.Pos.cx -= cells;
    }
    if (w.cTitPlace == 6) {
        if (w.Pos.cy < cells)
            throw TextError(room.line,
                            "the title below the field needs a line: move the field up or give split=");
        w.Pos.cy -= cells;
    }
    (sideways ? w.Dimensions.cx : w.Dimensions.cy) += cells;
}

// Two passes are needed because commands and attributes may refer to fields and labels that stand
// further down. Pass 1 only counts and names; pass 2 must meet fields and commands in the same
// order, or the numbers in ctx would point at the wrong records.
std::vector<std::uint8_t> assemble(std::string_view text) {
    const std::vector<SourceLine> lines = tokenize(text);
    Context ctx;
    // Pass 1: padding, field names and labels.
    int commandCount = 0, fieldCount = 0;
    // Labels waiting for the next command. Several may wait together and then all name that
    // command.
    std::vector<std::string> pendingLabels;
    for (const SourceLine& l : lines) {
        std::size_t first = 0;
        // Relies on tokenize returning only lines with at least one token; pass 2 does the same.
        const std::string label = labelDefinition(l.tokens[0]);
        if (!label.empty()) {
            // Both places are searched, since a label still waiting is not yet in labelIndex.
            if (ctx.labelIndex.count(label) || std::count(pendingLabels.begin(), pendingLabels.end(), label))
                throw TextError(l.number, "label " + label + " is defined twice");
            pendingLabels.push_back(label);
            first = 1;
        }
        // A label alone on its line stays pending for a command on a later line.
        if (first >= l.tokens.size()) continue;
        const Token& head = l.tokens[first];
        if (isCommandStart(head)) {
            // Before the increment, commandCount is this command's own index: after three commands
            // it is 3, the index of the fourth.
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
            // Takes effect for the whole text, including fields above this line, because names are
            // padded only in pass 2. With several padding lines the last one counts.
            ctx.pad = l.tokens[first + 1].text == "blank" ? ' ' : '\0';
        } else if (head.text == "field") {
            if (first + 1 >= l.tokens.size()) throw TextError(l.number, "a field needs its name");
            const Token& name = l.tokens[first + 1];
            // A quoted name is accepted with any content; only bare words must be identifiers.
            if (name.kind == Token::Word && !isIdentifier(name.text))
                throw TextError(l.number,
                                "a field name is a word of letters, digits, _ and . or a quoted string");
            // A repeated name is no error in itself. The index keeps the later field, and the
            // entry in ambiguousFields makes parseFieldRef refuse the name: two fields X at 0 and
            // 4 are reached as $0 and $4.
            if (ctx.fieldIndex.count(name.text)) ctx.ambiguousFields.insert(name.text);
            ctx.fieldIndex[name.text] = fieldCount;
            ++fieldCount;
        } else if (!kStatements.count(head.text)) {
            throw TextError(l.number, "unknown statement '" + head.text + "'");
        }
    }
    // The last statement may have been a label that no command followed.
    if (!pendingLabels.empty())
        throw TextError(lines.back().number, "label " + pendingLabels.front() + " names no command");

    // Pass 2: the tables.
    task::TaskProgram program;
    // Grows together with program.fields, so values[i] belongs to field i.
    std::vector<FieldValues> values;
    Extras extras;
    std::vector<TitleRoom> roomForTitles;
    for (const SourceLine& l : lines) {
        std::size_t first = labelDefinition(l.tokens[0]).empty() ? 0 : 1;
        if (first >= l.tokens.size()) continue;
        const Token& head = l.tokens[first];
        const int n = l.number;
        if (isCommandStart(head)) {
            // Commands are appended in text order, which gives them the indexes pass 1 assigned to
            // the labels.
            program.commands.push_back(parseCommand(l, first, ctx));
            continue;
        }
        const std::string& kw = head.text;
        if (kw == "padding") continue;
        if (kw == "version") {
            // The keyword, three values and nothing else.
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
            // Strings are joined without separator or terminator, across statements too. This is
            // what puts the rows cut by the disassembler together again.
            for (std::size_t i = first + 1; i < l.tokens.size(); ++i) {
                if (l.tokens[i].kind != Token::String) throw TextError(n, "sql takes quoted strings");
                program.sqlText.insert(program.sqlText.end(), l.tokens[i].text.begin(),
                                       l.tokens[i].text.end());
            }
            continue;
        }
        if (kw == "field") {
            // Pass 1 has already made sure that this token exists.
            const Token& name = l.tokens[first + 1];
            _FldStruct f;
            fillPadded(f.cDescription, name.text, ctx.pad, n, "field name");
            FieldValues v;
            v.line = n;
            std::vector<Attribute> attrs = parseAttributes(l, first + 2);
            std::vector<Attribute> rest;
            bool hasLength = false, hasAt = false;
            for (Attribute& a : attrs) {
                // Initial values go to v, everything else to the schema. Index -1 marks a plain
                // value=, while value[N] carries its element: in "value[12]" the name has 9
                // characters, so 2 are taken from position 6, giving "12".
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
                    // Remembered here because the record alone cannot show whether the attribute
                    // was given or left at its default.
                    hasLength = hasLength || a.name == "length";
                    hasAt = hasAt || a.name == "at";
                    rest.push_back(std::move(a));
                }
            }
            readAttributes(f, rest, fieldSchema(), ctx, n, "a field");
            // Must follow readAttributes, which sets the type. A type with a storage width of its
            // own uses that width; where storedWidth gives 0, the length of the format is taken.
            if (!hasLength) {
                const std::size_t natural = values::storedWidth(f.Format.cType);
                f.sLength = static_cast<std::uint16_t>(natural ? natural : f.Format.sLength);
            }
            if (!hasAt) {
                // Without at=, the field goes behind the furthest end of all earlier fields, even
                // if an earlier at= placed one far out. With ends at 24 and 10 it starts at 24.
                std::size_t end = 0;
                for (const _FldStruct& g : program.fields)
                    end = std::max(end, task::fieldOffset(g) + task::fieldExtent(g));
                // With an end of 65530, an extent of 5 is accepted and 6 is refused. The length
                // has to be settled above before the extent is asked for.
                if (end + task::fieldExtent(f) > 0xFFFF)
                    throw TextError(n, "the variable pool would pass 64 KB");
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
            // One slot line switches the whole file to explicit layout; slots without a line keep
            // the directory entry the program started with.
            extras.explicitLayout = true;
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
        // These statements have no name or number of their own, so their attributes start right
        // after the keyword.
        const std::vector<Attribute> attrs = parseAttributes(l, first + 1);
        // Finds the first attribute of that name, or null. The pointer refers into attrs and is
        // good for this statement only.
        const auto one = [&](const char* name) -> const Attribute* {
            for (const Attribute& a : attrs)
                if (a.name == name) return &a;
            return nullptr;
        };
        if (kw == "pool") {
            for (const Attribute& a : attrs)
                if (a.name != "size") throw TextError(n, "pool has only size=");
            // Keeps the size for buildPool, which runs after all lines are read. A later pool line
            // with a size replaces an earlier one.
            if (const Attribute* a = one("size"))
                extras.poolSize =
                    static_cast<std::size_t>(parseInteger(a->value.text, 0, 0xFFFF, n, "pool size"));
        } else if (kw == "poke") {
            const Attribute* at = one("at");
            const Attribute* hex = one("hex");
            // With both attributes found, a count of exactly two rules out repeated and unknown
            // ones.
            if (!at || !hex || attrs.size() != 2)
                throw TextError(n, "poke is written poke at=<offset> hex=<bytes>");
            // Only the offset's range is checked here; whether the bytes fit is decided in
            // buildPool.
            extras.pokes.push_back(
                {static_cast<std::size_t>(parseInteger(at->value.text, 0, 0xFFFF, n, "at")),
                 fromHex(hex->value.text, n, "hex"), n});
        } else if (kw == "gap") {
            const Attribute* at = one("at");
            const Attribute* hex = one("hex");
            if (!at || !hex || attrs.size() != 2)
                throw TextError(n, "gap is written gap at=<offset> hex=<bytes>");
            // The offset counts from the start of the file, so it may go beyond the 65535 that
            // limits pool offsets.
            extras.gaps.push_back(
                {static_cast<std::size_t>(parseInteger(at->value.text, 0, INT32_MAX, n, "at")),
                 fromHex(hex->value.text, n, "hex")});
        } else if (kw == "task") {
            // As in the branches below, the record is appended first and filled in place, so its
            // position in the text becomes its number.
            readAttributes(program.general.emplace_back(), attrs, generalSchema(), ctx, n, "a task");
        } else if (kw == "printer") {
            readAttributes(program.printers.emplace_back(), attrs, printerSchema(), ctx, n, "a printer");
        } else if (kw == "file") {
            readAttributes(program.files.emplace_back(), attrs, fileSchema(), ctx, n, "a file");
        } else if (kw == "key") {
            readAttributes(program.keys.emplace_back(), attrs, keySchema(), ctx, n, "a key");
        } else if (kw == "window") {
            // Windows and window fields start from textFormDefault instead of a plain new record
            // before their attributes are read.
            readAttributes(program.windows.emplace_back(textFormDefault<task::_WindowStruct>()), attrs,
                           windowSchema(), ctx, n, "a window");
        } else if (kw == "winfield") {
            readAttributes(program.windowFields.emplace_back(textFormDefault<task::_WindowFields>()), attrs,
                           windowFieldSchema(), ctx, n, "a window field");
            // Room is made only when split= is missing; a given split means that pos and size are
            // taken as written.
            if (titlePlaced(program.windowFields.back().cTitPlace) && !one("split"))
                roomForTitles.push_back({program.windowFields.size() - 1, n});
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
    // Waits until all lines are read because the title's length comes from the field's name, and
    // the field may be declared below its window field.
    for (const TitleRoom& room : roomForTitles) makeRoomForTitle(program, room);
    // Also has to wait, since a pool size or poke may stand anywhere, and it must come before
    // encodeImage, which gets the pool through the program.
    program.varPool = buildPool(program, values, extras, ctx);
    return encodeImage(program, extras);
}

// ---- Disassembly -----------------------------------------------------------------------------------

char choosePad(const task::TaskProgram& p) {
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
    return blanks > zeros ? ' ' : '\0';
}

// Gives labels to the commands that others refer to. The first name for a command stays and no
// label is used twice, so the order matters: task and printer entry points come first, and jump
// targets get a plain L name only if still unnamed.
void nameLabels(const task::TaskProgram& p, Context& ctx) {
    const int n = static_cast<int>(p.commands.size());
    const auto name = [&](long long target, const std::string& label) {
        // Targets outside the command list, -1 among them, get no label; renderLabelRef writes
        // them as a dash or a number.
        if (target < 0 || target >= n || ctx.labelAt.count(static_cast<int>(target)) ||
            ctx.labelIndex.count(label))
            return;
        ctx.labelAt[static_cast<int>(target)] = label;
        ctx.labelIndex[label] = static_cast<int>(target);
    };
    for (std::size_t t = 0; t < p.general.size(); ++t) {
        // Task 0 has no prefix; the main entry of task 1 becomes T1_MAIN.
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
    // The number in the label is the command's index, so a jump to command 40 gives L40.
    const auto plain = [&](long long target) { name(target, "L" + std::to_string(target)); };
    for (const auto& op : p.editOps) plain(op.sRoutinePC);
    for (const auto& b : p.breaks) {
        plain(b.sInitLabel);
        plain(b.sEndLabel);
        plain(b.sAddLab);
    }
    for (const auto& c : p.commands) plain(c.sGotoCmd);
}

// Decides which fields can be referred to by name. All names are counted first, because a later
// duplicate also makes the earlier one unusable: A, B, A leaves only B, and the others are written
// as $0 and $2. ctx.pad must be set before, as it governs the trimming.
void nameFields(const task::TaskProgram& p, Context& ctx) {
    std::map<std::string, int> uses;
    std::vector<std::string> names;
    for (const auto& f : p.fields) {
        names.push_back(trimPadded(f.cDescription, ctx.pad));
        ++uses[names.back()];
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Reserved words and names starting with OP_ are held back because they could be mistaken
        // for parts of a command.
        const bool usable = isIdentifier(names[i]) && uses[names[i]] == 1 && !isReservedWord(names[i]) &&
                            names[i].rfind("OP_", 0) != 0;
        // An entry is added for every field, usable or not, so that the position in fieldName
        // stays the field number.
        ctx.fieldName.push_back(usable ? names[i] : "");
        if (usable) ctx.fieldIndex[names[i]] = static_cast<int>(i);
    }
}

// A record's line with its number (the one the loader's check and the runtime's messages give) as a
// comment in a column of its own.
std::string numbered(std::string row, std::size_t index, const std::string& note = "") {
    // The test matters because resize would cut a longer row; such a row just pushes its comment
    // to the right.
    if (row.size() < 64) row.resize(64, ' ');
    return row + "  # " + std::to_string(index) + note + "\n";
}

template <class R>
void writeTable(std::string& out, const char* keyword, const std::vector<R>& records, const Schema<R>& schema,
                const Context& ctx, const char* comment) {
    // An empty table gets no heading either.
    if (records.empty()) return;
    out += std::string("\n# ") + comment + "\n";
    for (std::size_t i = 0; i < records.size(); ++i)
        out += numbered(keyword + writeAttributes(records[i], schema, ctx), i);
}

// Writes the statements in an order that is also good for reading: general tables, fields with the
// pool, screens, commands, and last the layout if it is unusual. Each record is written in table
// order, which lets the assembler give it the same number.
std::string disassemble(std::span<const std::uint8_t> bytes) {
    task::TaskFileImage image;
    std::vector<task::TaskFileProblem> problems;
    // Any reported problem stops the work, even when decoding succeeded, and all problems are
    // listed.
    if (!task::decodeTaskFileImage(bytes.data(), bytes.size(), image, problems) || !problems.empty()) {
        std::string message = "the task file cannot be disassembled:";
        for (const auto& p : problems) message += "\n  " + task::formatProblem(p);
        throw ToolError(message);
    }
    task::TaskProgram p;
    task::decodeTaskProgram(image, p);

    Context ctx;
    // The padding has to be chosen first, since nameFields trims with it.
    ctx.pad = choosePad(p);
    nameFields(p, ctx);
    nameLabels(p, ctx);

    std::string out = "# ZEPHON task file in text form; \"zephon asm\" turns it back into the file.\n";
    // The bytes are printed as unsigned: where char is signed, 200 would come out as -56, which
    // the assembler's range of 0 to 255 rejects.
    out += "version " + std::to_string(static_cast<unsigned char>(p.version.cVer1)) + " " +
           std::to_string(static_cast<unsigned char>(p.version.cVer2)) + " " +
           std::to_string(static_cast<unsigned char>(p.version.cVer3)) + "\n";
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
        // A field without a usable name keeps its real name in quotes here, and the note at the
        // end of the row tells how references write it.
        const std::string name =
            ctx.fieldName[i].empty() ? quoteBytes(trimPadded(f.cDescription, ctx.pad)) : ctx.fieldName[i];
        std::string row = "field " + name;
        if (row.size() < 23) row.resize(23, ' ');
        row += writeAttributes(f, fieldSchema(), ctx);
        FieldValues v = valuesOf(f, p.varPool);
        if (v.count) row += " count=" + std::to_string(*v.count);
        if (v.current) row += " current=" + std::to_string(*v.current);
        // The counterpart of the parsing in assemble: a negative index stands for a plain value=.
        for (const auto& [index, token] : v.values)
            row += (index < 0 ? " value=" : " value[" + std::to_string(index) + "]=") + renderToken(token);
        out += numbered(row, i, ctx.fieldName[i].empty() ? ", written $" + std::to_string(i) : "");
        values.push_back(std::move(v));
    }
    Extras extras;
    // With the real size given, shown has exactly as many bytes as varPool and the two can be
    // compared by index.
    extras.poolSize = p.varPool.size();
    const std::vector<std::uint8_t> shown = buildPool(p, values, extras, ctx);
    out += "pool size=" + std::to_string(p.varPool.size()) + "\n";
    for (std::size_t i = 0; i < shown.size();) {
        if (shown[i] == p.varPool[i]) {
            ++i;
            continue;
        }
        // Extends the run until four equal bytes follow each other, so that short matches do not
        // split it. If 10, 11 and 14 differ and 15 to 18 match, j stops at 19, end is 15 and one
        // poke of 5 bytes covers 10 to 14.
        std::size_t j = i, same = 0;
        while (j < shown.size() && same < 4) {
            same = shown[j] == p.varPool[j] ? same + 1 : 0;
            ++j;
        }
        // Takes the matching tail off again, also when the pool ended before four matches. Since
        // byte i differs, end is beyond i and the loop advances.
        const std::size_t end = j - same;
        out += "poke at=" + std::to_string(i) +
               " hex=" + toHex(std::span<const std::uint8_t>(p.varPool).subspan(i, end - i)) + "\n";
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
            // A row ends after a zero byte, at 64 bytes or at the end of the text. 150 bytes
            // without a zero give rows of 64, 64 and 22.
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
        // Added before padding, so a label too long for the column, such as P1_PAGE_HEAD, is still
        // separated from its command.
        row += " ";
        if (row.size() < 12) row.resize(12, ' ');
        out += numbered(row + renderCommand(p.commands[i], ctx), i, callNote(p.commands[i], p));
    }

    // The directory and stray bytes, when the file is not laid out the way the assembler lays it out.
    task::TaskProgram fresh = p;
    // The directory is cleared so that the encoding shows the layout the assembler would choose by
    // itself.
    std::fill(std::begin(fresh.directory), std::end(fresh.directory), task::_DIRECTORY{});
    std::vector<std::uint8_t> plain;
    try {
        plain = encodeImage(fresh, Extras{});
    } catch (const TextError&) {
        // If no such layout can be made, the empty result differs from the file and the explicit
        // layout is written.
        plain.clear();
    }
    // With both ends given, a difference in length counts as a difference too.
    if (!std::equal(plain.begin(), plain.end(), bytes.begin(), bytes.end())) {
        out += "\n# The file's own directory and the bytes outside its tables\n";
        // Every slot is written, even if only one differs, because explicit layout takes the whole
        // directory from the text.
        for (int slot = 0; slot < task::kDirectoryEntries; ++slot) {
            const task::_DIRECTORY& e = image.directory[slot];
            out += "slot " + std::to_string(slot) + " base=" + std::to_string(e.usBase) +
                   " len=" + std::to_string(e.usLen);
            const task::SlotInfo* info = task::slotInfo(slot);
            // The count is written only for slots without slotInfo and for empty byte blocks;
            // encodeImage restores the latter from the text.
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

// A TextError from any stage reaches the caller unchanged.
std::vector<std::uint8_t> assembleTask(std::string_view text) {
    return assemble(text);
}

// Disassembles and then proves the text by assembling it and comparing every byte with the input,
// which costs a full assembly per call.
std::string disassembleTask(std::span<const std::uint8_t> bytes) {
    std::string text = disassemble(bytes);
    // The text must give the file back; if it does not, say so rather than hand out a wrong text.
    std::vector<std::uint8_t> again;
    try {
        again = assemble(text);
    } catch (const TextError& e) {
        // Becomes a ToolError because the line it names belongs to generated text that the user
        // never wrote.
        throw ToolError(std::string("the text form of this file does not assemble (") + e.what() +
                        "); this is a fault of zephon dis");
    }
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
        // If one result is merely the beginning of the other, this ends at the shorter length: 100
        // equal bytes against 120 report byte 100.
        std::size_t at = 0;
        while (at < again.size() && at < bytes.size() && again[at] == bytes[at]) ++at;
        throw ToolError("the text form of this file does not reproduce it (first difference at byte " +
                        std::to_string(at) + "); this is a fault of zephon dis");
    }
    return text;
}

}  // namespace toolbox
