// What the operands of a command record are, by opcode: the loader checks each reference against the
// table it names, and the tool box writes fields by name instead of by number.
#pragma once

#include <array>

namespace task {

inline constexpr int kHighestOpcode = 146;

// Operand kinds of command records, by opcode. Operands not listed are not read by their command
// (or are plain numbers) and are not checked.
enum class Operand {
    None,
    Field,       // field number, -1 absent
    Window,      // screen window number
    EditWindow,  // window number that an edit-window record shows
    Subscreen,   // subscreen number
    Display,     // > 0 a subscreen, <= 0 the window -n
    KeyOrFile,   // <= 250 a key record, above a file unit + 250
    ExtCommand,  // external-command record
    RangeGroup,  // first range record of a group
    BreakGroup,  // first break level of a group
    SqlOffset,   // offset in the SQL text
    FieldOrKey,  // >= 0 a field, <= -3 the key record -3 - n
    Printable,   // window printed by a print command
};

struct Operands {
    Operand p1 = Operand::None, p2 = Operand::None, p3 = Operand::None;
    bool needsTarget = false;  // sGotoCmd must name a command
};

// Operands of every built-in opcode (index 1 .. kHighestOpcode); an opcode not set reads no operand
// that is checked.
const std::array<Operands, kHighestOpcode + 1>& operandTable();

}  // namespace task
