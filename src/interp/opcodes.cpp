/*
 * Expands the ZEPHON_OPCODES list at compile time into an array indexed by opcode and answers
 * name, mnemonic and family queries from it. opcodeName makes the range check that opcodeMnemonic
 * and opcodeFamily rely on, while opcodeFromName scans the array.
 */
#include "interp/opcodes.h"

#include <array>
#include <cctype>

namespace interp {

namespace {

struct OpcodeInfo {
    // Null marks a number the list does not define; the default family means nothing there, so
    // opcodeFamily tests the name first.
    const char* name = nullptr;
    OpFamily family = OpFamily::Interpreter;
};

constexpr std::array<OpcodeInfo, kMaxOpcode + 1> buildTable() {
    std::array<OpcodeInfo, kMaxOpcode + 1> table{};
#define ZEPHON_OPCODE_INFO(number, name, handler, family) table[number] = {#name, OpFamily::family};
    ZEPHON_OPCODES(ZEPHON_OPCODE_INFO)
#undef ZEPHON_OPCODE_INFO
    return table;
}

constexpr auto kTable = buildTable();

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const char* opcodeName(int opcode) {
    if (opcode < 1 || opcode > kMaxOpcode) return nullptr;
    return kTable[opcode].name;
}

const char* opcodeMnemonic(int opcode) {
    const char* name = opcodeName(opcode);
    return name ? name + 3 : nullptr;
}

std::optional<Opcode> opcodeFromName(std::string_view name) {
    // The prefix is optional and case is ignored: "op_find" and "FIND" are both compared as the
    // part after "OP_".
    if (name.size() > 3 && equalsIgnoringCase(name.substr(0, 3), "OP_")) name.remove_prefix(3);
    for (int op = 1; op <= kMaxOpcode; ++op)
        if (kTable[op].name && equalsIgnoringCase(kTable[op].name + 3, name)) return static_cast<Opcode>(op);
    return std::nullopt;
}

std::optional<OpFamily> opcodeFamily(int opcode) {
    if (!opcodeName(opcode)) return std::nullopt;
    return kTable[opcode].family;
}

}  // namespace interp
