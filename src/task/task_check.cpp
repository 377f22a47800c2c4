/*
 * Checks that the references, storage ranges and screen sizes in a task program fit its tables and
 * variable pool, and collects a problem for each that does not. checkTaskFileNamed reads a file,
 * checkTaskFile decodes its bytes, and checkTaskProgram runs a Checker over the decoded program.
 * The Checker goes through the tables one by one, and at() sets the table and record that later
 * calls of fail() report, so it has to come before the checks of a record. A bad record does not
 * stop the run, but a failed read or decode does.
 */
#include "task/task_check.h"

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "task/field_storage.h"
#include "task/little_endian.h"
#include "task/task_file_read.h"

namespace task {
namespace {

// Limit for a coordinate or size in characters or lines, applied to both signs.
constexpr float kLargestPlace = 10000;

// Holds references to the program and the problem list, so both must outlive it. Problems are
// appended, and what the list already holds stays.
class Checker {
  public:
    Checker(const TaskProgram& p, std::vector<TaskFileProblem>& out) : p_(p), out_(out) {}

    // The order here only sets the order of the problems. No check relies on an earlier one having
    // passed, so each tests a number itself before indexing with it.
    void run() {
        recordLengths();
        general();
        printers();
        files();
        fields();
        keys();
        windows();
        windowFields();
        editWindows();
        editOps();
        commands();
        ranges();
        breaks();
    }

  private:
    // ---- helpers ----

    void at(int slot, int record) {
        // The table name is looked up only when the slot changes, not for each record. slot_
        // starts at -1, so the first call does the lookup.
        if (slot != slot_) {
            slot_ = slot;
            table_ = slotInfo(slot)->tableName;
        }
        record_ = record;
    }
    // Reports against the table and record of the last at(); a record of -1 stands for the table
    // as a whole.
    void fail(std::string what) { out_.push_back({table_, record_, std::move(what)}); }

    // Gives "1 field" but "0 fields" and "3 fields", so the noun must be one that takes a plain s.
    static std::string count(std::size_t n, const char* noun) {
        return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
    }
    // value names a record of a table of n records; -1 passes when optional.
    void ref(const char* member, int value, std::size_t n, const char* noun, bool optional = true) {
        // The cast turns a negative value into a huge one, so a single comparison rejects both
        // ends. With n = 5, 4 passes and 5 fails, while -1 passes only when optional and -2 never
        // does.
        if (static_cast<std::size_t>(value) < n || (optional && value == -1)) return;
        badRef(member, value, n, noun);
    }
    // Kept out of line so that building the message does not weigh on ref, which runs for nearly
    // every number in the file.
    [[gnu::noinline, gnu::cold]] void badRef(const char* member, int value, std::size_t n, const char* noun) {
        fail(std::string(member) + " " + std::to_string(value) + " names no " + noun + " (the task has " +
             count(n, noun) + ")");
    }
    // Unsigned members carry -1 as 0xFFFF.
    static int s16(std::uint16_t v) { return static_cast<std::int16_t>(v); }

    void field(const char* m, int v, bool optional = true) { ref(m, v, p_.fields.size(), "field", optional); }
    void command(const char* m, int v, bool optional = true) {
        ref(m, v, p_.commands.size(), "command", optional);
    }
    // Flags are not records of the file, so the limit is the fixed kFlagCount; -1 passes as no
    // flag.
    void flag(const char* m, int v) { ref(m, v, kFlagCount, "flag"); }
    void window(const char* m, int v) { ref(m, v, p_.windows.size(), "window", false); }
    // There is no table of subscreens, so the limit comes from the number of window fields: with 3
    // of them, subscreens 0 to 3 pass.
    std::size_t subscreens() const { return p_.windowFields.size() + 1; }

    // ---- tables ----

    void recordLengths() {
        for (const SlotInfo& info : kSlotInfos) {
            const _DIRECTORY& entry = p_.directory[info.slot];
            // An empty table reads nothing, so only a table with records needs room for them.
            if (info.kind != SlotKind::Records || entry.usTimes == 0 || entry.usLen >= info.recordSize)
                continue;
            // Written straight to the list, because the problem belongs to the directory entry of
            // this slot and not to the record set by at().
            out_.push_back({info.tableName, -1,
                            "the directory gives usLen " + std::to_string(entry.usLen) + ", less than the " +
                                std::to_string(info.recordSize) + " bytes of a " + info.recordType +
                                " record"});
        }
    }

    void general() {
        // With no record the loop below does nothing, so the empty table needs a problem of its
        // own.
        if (p_.general.empty()) {
            at(SLOT_GENERAL, -1);
            fail("the file holds no task (no general record)");
        }
        for (std::size_t i = 0; i < p_.general.size(); ++i) {
            at(SLOT_GENERAL, static_cast<int>(i));
            const _GnrlStruct& g = p_.general[i];
            command("sInitLabel", g.sInitLabel);
            // The main label must name a command, while the other two may be -1.
            command("sMainLabel", g.sMainLabel, false);
            command("sTermLabel", g.sTermLabel);
        }
    }

    void printers() {
        for (std::size_t i = 0; i < p_.printers.size(); ++i) {
            at(SLOT_PRINTERS, static_cast<int>(i));
            command("sOpenRoutine", p_.printers[i].sOpenRoutine);
            command("sEndRoutine", p_.printers[i].sEndRoutine);
        }
    }

    void files() {
        for (std::size_t i = 0; i < p_.files.size(); ++i) {
            const _FilStruct& f = p_.files[i];
            if (f.cDicType == ' ' || f.cDicType == '\0') continue;  // an empty entry
            at(SLOT_FILES, static_cast<int>(i));
            // Added as size_t so that the sum cannot wrap at 16 bits. The end is exclusive: in a
            // pool of 100 bytes, address 90 with length 10 passes and length 11 fails.
            const std::size_t end = std::size_t{f.usBufferAddres} + f.usRecordLength;
            if (end > p_.varPool.size())
                fail("record buffer " + std::to_string(f.usBufferAddres) + ".." + std::to_string(end) +
                     " lies outside the variable pool (" + std::to_string(p_.varPool.size()) + " bytes)");
        }
    }

    void fields() {
        // Worked out once for all fields, which saves a search through the window fields for each
        // one.
        const std::vector<int> shown = windowFieldsShowing();
        const std::size_t pool = p_.varPool.size();
        for (std::size_t i = 0; i < p_.fields.size(); ++i) {
            at(SLOT_FIELDS, static_cast<int>(i));
            const _FldStruct& f = p_.fields[i];
            const std::size_t begin = fieldOffset(f);
            const std::size_t end = begin + fieldExtent(f);
            if (end > pool) {
                fail(std::string(isVector(f) ? "vector storage " : "storage ") + std::to_string(begin) +
                     ".." + std::to_string(end) + " lies outside the variable pool (" + std::to_string(pool) +
                     " bytes)");
                // The vector count below is read from the pool at begin, so a field whose storage
                // reaches outside must not get that far.
                continue;
            }
            sizes(f, shown[i]);
            if (!isVector(f)) continue;
            // The storage of a vector starts with a 16-bit count of the elements in use. A count
            // equal to sRepFactor is a full vector and passes.
            const std::uint16_t used = getU16(p_.varPool.data() + begin);
            if (used > f.sRepFactor)
                fail("vector count " + std::to_string(used) + " exceeds its capacity of " +
                     std::to_string(f.sRepFactor) + " elements");
        }
    }

    // The field windows and the value commands work in fixed buffers: a field shown in a window
    // with a display wider than a field window's text, or a number, date or time stored in more
    // bytes than its working value, cannot be run. (A long text that no window shows, such as a
    // command line, may be as wide as it likes.)
    void sizes(const _FldStruct& f, int shownBy) {
        // A width of 0 means that the type sets no limit on the stored length.
        const std::size_t width = storedWidth(f.Format.cType);
        if (shownBy >= 0 && f.Format.sLength > kLongestFieldDisplay)
            fail(fieldName(f) + ": display length " + std::to_string(f.Format.sLength) +
                 " is more than the " + std::to_string(kLongestFieldDisplay) +
                 " characters a field window holds (window field " + std::to_string(shownBy) + " shows it)");
        if (width != 0 && f.sLength > width)
            fail(fieldName(f) + ": stored length " + std::to_string(f.sLength) + " does not fit a type " +
                 f.Format.cType + " value (" + count(width, "byte") + ")");
    }
    // For each field the first window-field record whose field window shows it, or -1.
    std::vector<int> windowFieldsShowing() const {
        std::vector<int> shown(p_.fields.size(), -1);
        const auto mark = [&](std::uint16_t field, std::size_t record) {
            // A number outside the field table marks nothing here. The first record to show a
            // field is kept, so the message names the lowest one.
            if (field < shown.size() && shown[field] < 0) shown[field] = static_cast<int>(record);
        };
        for (std::size_t r = 0; r < p_.windowFields.size(); ++r) {
            const _WindowFields& w = p_.windowFields[r];
            mark(w.sOutFieldPtr, r);
            // For an edit window the second number counts in another table, and marking it would
            // blame an unrelated field.
            if (inFieldUse(w) == InField::Field) mark(w.sInFieldPtr, r);
        }
        return shown;
    }
    static std::string fieldName(const _FldStruct& f) {
        // The description may fill its array without a closing zero, hence strnlen. Trailing
        // blanks are dropped, so "CITY   " gives "field CITY" and a blank one gives "field (no
        // name)".
        std::string name(f.cDescription, strnlen(f.cDescription, sizeof f.cDescription));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        return "field " + (name.empty() ? std::string("(no name)") : name);
    }

    void keys() {
        for (std::size_t i = 0; i < p_.keys.size(); ++i) {
            at(SLOT_KEYS, static_cast<int>(i));
            const _KeyStruct& k = p_.keys[i];
            ref("sUnitNum", k.sUnitNum, p_.files.size(), "file", false);
            // The first negative segment ends the key, and a key that uses all kSegments has no
            // end mark. Segments 4, 7, -1 check fields 4 and 7, and whatever follows is ignored.
            for (int s = 0; s < _KeyStruct::kSegments && k.sKeySegments[s] >= 0; ++s)
                field("sKeySegments", k.sKeySegments[s]);
        }
    }

    // Places and sizes are counted in characters and lines and turned into pixels by the screens:
    // a value that is no number, or one far beyond any screen, would overflow on the way.
    void place(const char* member, float v) {
        // Negative places are allowed: -10000 and 10000 pass, 10000.5 does not, and a NaN or an
        // infinity is reported.
        if (std::isfinite(v) && std::fabs(v) <= kLargestPlace) return;
        fail(std::string(member) + " " + std::to_string(v) + " is not a place or size on a screen (at most " +
             std::to_string(static_cast<int>(kLargestPlace)) + " characters or lines either way)");
    }
    // Both coordinates are checked under the same member name, so a point can give two problems.
    void place(const char* member, const _ZepPoint& p) {
        place(member, p.cx);
        place(member, p.cy);
    }

    void windows() {
        for (std::size_t i = 0; i < p_.windows.size(); ++i) {
            at(SLOT_WINDOWS, static_cast<int>(i));
            const _WindowStruct& w = p_.windows[i];
            field("sTitleFieldPtr", s16(w.sTitleFieldPtr));
            place("Pos", w.Pos);
            place("Dimensions", w.Dimensions);
            place("IconPos", w.IconPos);
            place("IconDim", w.IconDim);
        }
    }

    // Kind of window a window-field record makes, as far as its second field number depends on it.
    enum class InField { Unused, Field, EditWindow };
    // Tells which table sInFieldPtr counts in. The subtype of the output field is looked at first
    // and overrides the style. Both windowFields() and windowFieldsShowing() ask here, so that
    // they agree on what the number means.
    InField inFieldUse(const _WindowFields& w) const {
        // The output number may be out of range, since fields() gets here before windowFields()
        // has reported it. The subtype is then 0 and the style alone decides.
        const _FldStruct* out = w.sOutFieldPtr < p_.fields.size() ? &p_.fields[w.sOutFieldPtr] : nullptr;
        const char sub = out ? out->Format.cSubType : 0;
        if (sub == 'C' || sub == 'F' || sub == 'G') return InField::Unused;  // forced to a text window
        // The styles listed first take sInFieldPtr as a field number and 23 takes it as an
        // edit-window record. With any other style the number is not checked.
        switch (w.cStyle) {
            case 4:
            case 5:
            case 6:
            case 7:
            case 8:
            case 14:
            case 15:
            case 16:
            case 17:
            case 18:
            case 24:
            case 26:
            case 27:
                return InField::Field;
            case 23:
                return InField::EditWindow;
            default:
                return InField::Unused;
        }
    }

    void windowFields() {
        for (std::size_t i = 0; i < p_.windowFields.size(); ++i) {
            at(SLOT_WINDOW_FIELDS, static_cast<int>(i));
            const _WindowFields& w = p_.windowFields[i];
            window("sWindowID", s16(w.sWindowID));
            // The output field is required, unlike the input and help fields, which may be -1.
            field("sOutFieldPtr", s16(w.sOutFieldPtr), false);
            switch (inFieldUse(w)) {
                case InField::Field:
                    field("sInFieldPtr", s16(w.sInFieldPtr));
                    break;
                case InField::EditWindow:
                    // An edit window has to be named here: -1 is reported, although it passes for
                    // an input field.
                    ref("sInFieldPtr", s16(w.sInFieldPtr), p_.editWindows.size(), "edit window", false);
                    break;
                case InField::Unused:
                    break;
            }
            ref("sSubScreen", s16(w.sSubScreen), subscreens(), "subscreen", false);
            field("sHelpFieldPtr", s16(w.sHelpFieldPtr));
            place("Pos", w.Pos);
            place("Dimensions", w.Dimensions);
            place("fSplitLinePos", w.fSplitLinePos);
        }
    }

    void editWindows() {
        for (std::size_t i = 0; i < p_.editWindows.size(); ++i) {
            at(SLOT_EDIT_WINDOWS, static_cast<int>(i));
            const _EditWindow& e = p_.editWindows[i];
            // sWindowID is also what operand() compares with for commands that open an edit
            // window.
            window("sWindowID", s16(e.sWindowID));
            field("sTitleBarPtr", s16(e.sTitleBarPtr));
            field("sUserTilePtr", s16(e.sUserTilePtr));
            place("Pos", e.Pos);
            place("Dimensions", e.Dimensions);
        }
    }

    void editOps() {
        for (std::size_t i = 0; i < p_.editOps.size(); ++i) {
            at(SLOT_EDIT_OPS, static_cast<int>(i));
            const _EditOp& e = p_.editOps[i];
            // Every reference of this record may be -1, the flag included.
            ref("sID", s16(e.sID), p_.windows.size(), "window");
            ref("sKey", e.sKey, p_.keys.size(), "key");
            command("sRoutinePC", e.sRoutinePC);
            flag("Mtg", e.Mtg);
        }
    }

    // Checks one command operand by the kind that the opcode table gives it. The switch has no
    // default, so a new Operand value needs a case here or it would pass unchecked.
    void operand(const char* m, Operand kind, int v) {
        switch (kind) {
            case Operand::None:
                return;
            case Operand::Field:
                field(m, v);
                return;
            case Operand::Window:
                window(m, v);
                return;
            case Operand::Printable:
                window(m, v);
                return;
            case Operand::EditWindow:
                // The operand is a window number and not an index into editWindows. With edit
                // windows showing windows 3 and 8, 8 passes and 0 fails.
                for (const _EditWindow& e : p_.editWindows)
                    if (s16(e.sWindowID) == v) return;
                fail(std::string(m) + " " + std::to_string(v) + " names no window shown by an edit window");
                return;
            case Operand::Subscreen:
                ref(m, v, subscreens(), "subscreen", false);
                return;
            case Operand::Display:
                // The sign picks the table: 2 is subscreen 2, 0 is window 0 and -3 is window 3.
                if (v > 0)
                    ref(m, v, subscreens(), "subscreen", false);
                else
                    ref(m, -v, p_.windows.size(), "window", false);
                return;
            case Operand::KeyOrFile:
                // 250 is still key 250, while 251 is file 1 and 253 is file 3.
                if (v <= 250)
                    ref(m, v, p_.keys.size(), "key", false);
                else
                    ref(m, v - 250, p_.files.size(), "file", false);
                return;
            case Operand::ExtCommand:
                ref(m, v, p_.extCommands.size(), "external command", false);
                return;
            case Operand::RangeGroup:
                // Only the first record of the group is checked here; ranges() goes over the
                // fields of all range records, whatever group they are in.
                ref(m, v, p_.ranges.size(), "range", false);
                return;
            case Operand::BreakGroup:
                ref(m, v, p_.breaks.size(), "break", false);
                return;
            case Operand::SqlOffset:
                // The sign is tested before the cast. An offset equal to the size fails too, so an
                // empty SQL text accepts none.
                if (v < 0 || static_cast<std::size_t>(v) >= p_.sqlText.size())
                    fail(std::string(m) + " " + std::to_string(v) + " lies outside the SQL text (" +
                         std::to_string(p_.sqlText.size()) + " bytes)");
                return;
            case Operand::FieldOrKey:
                // Key numbers start at -3: -3 is key 0 and -5 is key 2. -1 and -2 name neither, so
                // this operand cannot be left out.
                if (v >= 0)
                    field(m, v, false);
                else if (v <= -3)
                    ref(m, -3 - v, p_.keys.size(), "key", false);
                else
                    fail(std::string(m) + " " + std::to_string(v) + " names neither a field nor a key");
                return;
        }
    }

    void commands() {
        for (std::size_t i = 0; i < p_.commands.size(); ++i) {
            at(SLOT_COMMANDS, static_cast<int>(i));
            const _COMMANDSCTL& c = p_.commands[i];
            // The first condition is only looked at when there is a second one.
            if (c.Mtg2 != -1) flag("Mtg1", c.Mtg1);
            flag("Mtg2", c.Mtg2);
            flag("GotoMtg", c.GotoMtg);
            const int op = c.sCmdOpCode;
            // Without a table row the meaning of the operands is unknown, so the rest of the
            // record is skipped.
            if (op > kHighestOpcode) {
                fail("operation code " + std::to_string(op) + " names no command");
                continue;
            }
            Operands kinds = opcodeOperands(op);
            // Zero and negative codes count external commands from 0, so -4 is record 4. The table
            // has no operand kinds for them: all three are taken as optional fields, and the jump
            // target may be -1.
            if (op <= 0) {
                ref("sCmdOpCode", -op, p_.extCommands.size(), "external command", false);
                kinds = {Operand::Field, Operand::Field, Operand::Field};
            }
            // Only OP_GOTO and OP_PERFORM need a target, so -1 is reported for them and passes for
            // the others.
            command("sGotoCmd", c.sGotoCmd, !kinds.needsTarget);
            operand("sParam1", kinds.p1, c.sParam1);
            operand("sParam2", kinds.p2, c.sParam2);
            operand("sParam3", kinds.p3, c.sParam3);
            // operand() reports a bad sParam1 but does not stop the record, so the range is tested
            // again before it is used as an index.
            if (op == OP_CALL_TASK && c.sParam1 >= 0 &&
                static_cast<std::size_t>(c.sParam1) < p_.extCommands.size()) {
                // The called task's number is the little-endian short at the start of acServer; 0 is the
                // "not linked" case the command itself reports.
                const auto* server =
                    reinterpret_cast<const std::uint8_t*>(p_.extCommands[c.sParam1].acServer);
                // The number is held to the general records, one for each task, and -1 is not
                // accepted. 0 passes as long as there is at least one task.
                ref("called task", getI16(server), p_.general.size(), "task", false);
            }
        }
    }

    void ranges() {
        for (std::size_t i = 0; i < p_.ranges.size(); ++i) {
            at(SLOT_RANGES, static_cast<int>(i));
            const _RANGES_STRUCTURE& r = p_.ranges[i];
            // All three fields may be -1, so a range without a lower or upper field is no problem.
            field("sFieldName", r.sFieldName);
            field("sMinimName", r.sMinimName);
            field("sMaximName", r.sMaximName);
        }
    }

    void breaks() {
        for (std::size_t i = 0; i < p_.breaks.size(); ++i) {
            at(SLOT_BREAKS, static_cast<int>(i));
            const _BREAKSTRUCT& b = p_.breaks[i];
            field("sBreakField", b.sBreakField);
            field("sOldField", b.sOldField);
            // A break level must have its initial label and its task, while the fields and the
            // other two labels may be -1.
            command("sInitLabel", b.sInitLabel, false);
            command("sEndLabel", b.sEndLabel);
            command("sAddLab", b.sAddLab);
            ref("sTaskNum", b.sTaskNum, p_.general.size(), "task", false);
        }
    }

    const TaskProgram& p_;
    std::vector<TaskFileProblem>& out_;
    // Where the check stands now. at() sets these three together and fail() reads the table and
    // record.
    const char* table_ = "";
    int slot_ = -1;
    int record_ = -1;
};

}  // namespace

// Adds to problems without clearing it, so a caller can gather the results of several steps in one
// list.
void checkTaskProgram(const TaskProgram& program, std::vector<TaskFileProblem>& problems) {
    Checker(program, problems).run();
}

std::vector<TaskFileProblem> checkTaskFile(const std::uint8_t* data, std::size_t size) {
    std::vector<TaskFileProblem> problems;
    TaskFileImage image;
    // The decoder has put its reasons into problems by then, so they are returned as they are.
    if (!decodeTaskFileImage(data, size, image, problems)) return problems;
    if (!problems.empty()) return problems;  // a table missing from the file leaves nothing to check
    TaskProgram program;
    decodeTaskProgram(image, program);
    checkTaskProgram(program, problems);
    return problems;
}

std::vector<TaskFileProblem> checkTaskFileNamed(const char* name) {
    std::vector<std::uint8_t> bytes;
    std::string message;
    // A file that cannot be read gives a single problem under the table name "file", so callers
    // handle it like any other.
    if (!readTaskFile(name, bytes, message)) return {{"file", -1, message}};
    return checkTaskFile(bytes.data(), bytes.size());
}

}  // namespace task
