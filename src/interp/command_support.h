// What every built-in command family needs: the field record of an operand, numbers of fields, the
// running command's result flag, and work areas for text values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "task/task_tables.h"

namespace interp {

// The field record of field number `field`, or nullptr for -1 or a number outside the field table.
const task::_FldStruct* fieldRecord(short field);

// Inline: the interpreter asks for every command it steps.
inline int commandCount() {
    return task::pCommandsCtl ? task::tableCount(task::SLOT_COMMANDS) : 0;
}
// The command record at index `pc`, or nullptr outside the command list.
inline const task::_COMMANDSCTL* commandRecord(int pc) {
    if (pc < 0 || pc >= commandCount()) return nullptr;
    return &task::pCommandsCtl[pc];
}

// Writes the result flag (GotoMtg) of command `pc` when it has one.
void setCommandFlag(int pc, short value);
// The same for the command being executed (ExecArea.sPrgCount).
void setRunningCommandFlag(short value);

// The working value of a field (its current element for a vector); 0 for an absent field.
double fieldNumber(short field);
// Stores a working value into a field in the field's own form.
void storeNumber(short field, double value);
// A number operand: the field's value truncated toward zero to 16 bits (a value outside the range
// keeps its low 16 bits); `absent` when the operand is -1.
short numberOperand(short field, short absent);
// Truncates a working value toward zero to a 32-bit integer (NaN gives 0, the ends saturate).
std::int32_t truncToLong(double value);

// The trimmed length of a text area: up to and including the last byte that is neither a blank nor
// a zero byte, within the first `length` bytes.
int trimmedLength(const unsigned char* area, std::size_t length);

// A work area for one field value. Field values are at most 64 KB (the pool's size); only the bytes
// a command looks at are prefilled, so the area costs nothing when values are short.
class ValueArea {
  public:
    static constexpr std::size_t kCapacity = 65536 + 2;
    // Fills the first `used` bytes (at least 257) with `fill`.
    explicit ValueArea(unsigned char fill, std::size_t used = 257) {
        std::memset(bytes_, fill, used < 257 ? 257 : (used > kCapacity ? kCapacity : used));
    }
    unsigned char* data() { return bytes_; }
    const unsigned char* data() const { return bytes_; }
    unsigned char& operator[](std::size_t i) { return bytes_[i]; }

  private:
    unsigned char bytes_[kCapacity];
};

// Reads the value of `field` into `area` (prefilled by the caller); 0 done, 1 no current element,
// -1 no such field.
short readValue(short field, ValueArea& area);
short writeValue(short field, const ValueArea& area);

}  // namespace interp
