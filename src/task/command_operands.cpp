/*
 * Builds, on the first call, one constant table that maps an opcode to the kinds of its three
 * operands, and returns a reference to it from then on. A lambda fills it, one row for each group
 * of opcodes, so a lookup is a plain index by opcode.
 */
#include "task/command_operands.h"

#include <initializer_list>

namespace task {

const std::array<Operands, kHighestOpcode + 1>& operandTable() {
    static const std::array<Operands, kHighestOpcode + 1> table = [] {
        using O = Operand;
        // Value-initialised, so an opcode without a row below keeps None for its operands and
        // needsTarget false.
        std::array<Operands, kHighestOpcode + 1> t{};
        const auto set = [&t](std::initializer_list<int> ops, Operands kinds) {
            // The index is not checked, so a listed opcode must lie in 0 to 146; a second row for
            // the same opcode would replace the first one whole.
            for (int op : ops) t[op] = kinds;
        };
        set({1}, {O::Subscreen});
        set({2}, {O::Display});
        set({3, 5}, {O::Printable});
        set({6}, {O::Field, O::Field, O::Field});
        set({7}, {O::None, O::None, O::Field});
        set({8, 9}, {O::Window});
        set({10}, {O::EditWindow});
        set({11, 12, 13, 14, 15, 16}, {O::KeyOrFile});
        set({19}, {O::KeyOrFile, O::Field, O::Field});
        set({21}, {O::Field, O::None, O::Field});  // a numeric move has no second operand
        set({22, 23, 24, 25, 26, 29, 61, 62, 63, 64, 65, 84, 85, 86, 110, 111, 112, 114},
            {O::Field, O::Field, O::Field});
        set({27, 28, 68, 141}, {O::Field, O::Field});
        set({34, 35}, {O::SqlOffset, O::Field, O::Field});
        set({41, 42}, {O::None, O::None, O::None, true});
        set({47}, {O::ExtCommand});
        set({51, 52, 53}, {O::Field, O::ExtCommand, O::FieldOrKey});
        set({67, 69}, {O::None, O::None, O::Field});
        set({72}, {O::RangeGroup});
        set({73}, {O::BreakGroup, O::Field});
        set({83, 87}, {O::Field, O::None, O::Field});
        set({95, 120}, {O::Field});
        set({113, 115}, {O::None, O::Field, O::Field});
        set({130}, {O::RangeGroup, O::Field, O::Field});  // only a loop head steps a counter
        set({131, 132, 144}, {O::RangeGroup});
        return t;
    }();
    return table;
}

}  // namespace task
