/*
 * Expands ZEPHON_OPCODES at compile time into an array indexed by opcode number and answers
 * lookups by number, name and family from it. Lookups by number go through row(), which gives
 * nullptr for a number without a command, and each caller passes that on as its own empty result.
 * Lookups by name or family scan the array and skip the slots whose name is null.
 */
#include "task/opcode_table.h"

#include <array>
#include <cctype>

namespace task {

namespace {

struct OpcodeRow {
    const char* name = nullptr;
    OpFamily family = OpFamily::Interpreter;
    const char* summary = nullptr;
};

constexpr std::array<OpcodeRow, kHighestOpcode + 1> buildRows() {
    std::array<OpcodeRow, kHighestOpcode + 1> rows{};
#define ZEPHON_OPCODE_ROW(number, name, p1, p2, p3, target, family, what)                           \
    static_assert(number >= 1 && number <= kHighestOpcode, #name " lies outside the opcode range"); \
    rows[number] = {#name, OpFamily::family, what};
    ZEPHON_OPCODES(ZEPHON_OPCODE_ROW)
#undef ZEPHON_OPCODE_ROW
    return rows;
}

constexpr auto kRows = buildRows();

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const OpcodeRow* row(int opcode) {
    // The range test comes first, because kRows must not be indexed with a code outside it.
    if (opcode < 1 || opcode > kHighestOpcode || kRows[opcode].name == nullptr) return nullptr;
    return &kRows[opcode];
}

}  // namespace

const char* opcodeName(int opcode) {
    const OpcodeRow* r = row(opcode);
    return r ? r->name : nullptr;
}

const char* opcodeMnemonic(int opcode) {
    // Every listed name starts with "OP_", so skipping three characters leaves the mnemonic.
    const char* name = opcodeName(opcode);
    return name ? name + 3 : nullptr;
}

std::optional<Opcode> opcodeFromName(std::string_view name) {
    // "op_add" is cut to "add" and then matches "ADD", giving 23.
    if (name.size() > 3 && equalsIgnoringCase(name.substr(0, 3), "OP_")) name.remove_prefix(3);
    for (int op = 1; op <= kHighestOpcode; ++op)
        if (kRows[op].name && equalsIgnoringCase(kRows[op].name + 3, name)) return static_cast<Opcode>(op);
    return std::nullopt;
}

const char* opcodeSummary(int opcode) {
    const OpcodeRow* r = row(opcode);
    return r ? r->summary : nullptr;
}

std::optional<OpFamily> opcodeFamily(int opcode) {
    const OpcodeRow* r = row(opcode);
    if (!r) return std::nullopt;
    return r->family;
}

std::vector<Opcode> opcodesOf(OpFamily family) {
    std::vector<Opcode> out;
    for (int op = 1; op <= kHighestOpcode; ++op)
        if (kRows[op].name && kRows[op].family == family) out.push_back(static_cast<Opcode>(op));
    return out;
}

}  // namespace task
