/*
 * Builds the help text for the command opcodes as one table per family, with aligned columns for
 * number, mnemonic, operands and jump mark. Everything about an opcode comes from the task tables
 * at the time of the call; only the headings and the operand wording are kept here.
 */
#include "toolbox/opcode_reference.h"

#include <cstdio>

#include "task/opcode_table.h"

namespace toolbox {

namespace {

// The switch has no default, so a compiler can warn when a new operand kind lacks a text. The
// question mark after it covers a value that matches no case.
const char* operandText(task::Operand kind) {
    switch (kind) {
        case task::Operand::None:
            return "-";
        case task::Operand::Field:
            return "field";
        case task::Operand::Window:
            return "window";
        case task::Operand::EditWindow:
            return "edit window";
        case task::Operand::Subscreen:
            return "subscreen";
        case task::Operand::Display:
            return "subscreen/-window";
        case task::Operand::KeyOrFile:
            return "key/file+250";
        case task::Operand::ExtCommand:
            return "ext. record";
        case task::Operand::RangeGroup:
            return "range group";
        case task::Operand::BreakGroup:
            return "break group";
        case task::Operand::SqlOffset:
            return "SQL offset";
        case task::Operand::FieldOrKey:
            return "field/key";
        case task::Operand::Printable:
            return "window";
    }
    return "?";
}

struct FamilyTitle {
    task::OpFamily family;
    const char* title;
};

// The order here is the order of the sections, and opcodes of a family not listed here do not
// appear in the reference.
constexpr FamilyTitle kFamilies[] = {
    {task::OpFamily::Interpreter, "Flow, fields, dates, vectors, blocks and screens (the interpreter)"},
    {task::OpFamily::File, "Files"},
    {task::OpFamily::Lock, "Record locks"},
    {task::OpFamily::Sql, "SQL"},
    {task::OpFamily::Print, "Printing and report breaks"},
};

}  // namespace

std::string opcodeReference() {
    std::string out =
        "Operation codes of the command list. Operands p1 p2 p3 are field numbers unless named\n"
        "otherwise; \"jump\" marks commands whose jump target must name a command. Codes <= 0 and\n"
        "above 146 call external routines.\n";
    for (const FamilyTitle& f : kFamilies) {
        out += "\n";
        out += f.title;
        out += "\n";
        for (const task::Opcode op : task::opcodesOf(f.family)) {
            const task::Operands& o = task::opcodeOperands(op);
            char line[256];
            // The operand columns are 17 wide because the longest text, subscreen/-window, has 17
            // characters. The jump column is padded even when empty, which keeps the summaries
            // aligned. The summary is appended outside the buffer, so its length is not limited by
            // it.
            std::snprintf(line, sizeof line, "%5d  %-16s %-17s %-17s %-17s %-4s  ", static_cast<int>(op),
                          task::opcodeMnemonic(op), operandText(o.p1), operandText(o.p2), operandText(o.p3),
                          o.needsTarget ? "jump" : "");
            out += line;
            out += task::opcodeSummary(op);
            out += "\n";
        }
    }
    return out;
}

}  // namespace toolbox
