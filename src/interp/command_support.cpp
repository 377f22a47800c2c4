/*
 * Gives command handlers their operands as numbers or raw bytes and writes results back. An
 * operand of -1 means absent: numbers read as 0 or as the caller's default, stores are dropped,
 * and raw reads and writes return -1.
 */
#include "interp/command_support.h"

#include <cmath>

#include "task/field_storage.h"
#include "task/interp_state.h"
#include "values/string_utils.h"
#include "values/value_conversions.h"

namespace interp {

const task::_FldStruct* fieldRecord(short field) {
    if (field < 0 || field >= task::tableCount(task::SLOT_FIELDS) || !task::pFldStruct) return nullptr;
    return &task::pFldStruct[field];
}

void setCommandFlag(int pc, short value) {
    if (const task::_COMMANDSCTL* cmd = commandRecord(pc)) task::setFlag(cmd->GotoMtg, value);
}

void setRunningCommandFlag(short value) {
    setCommandFlag(task::ExecArea.sPrgCount, value);
}

double fieldNumber(short field) {
    return field < 0 ? 0.0 : values::TransInpToDouble(static_cast<std::uint16_t>(field));
}

void storeNumber(short field, double value) {
    if (field < 0) return;
    task::VsHighPut(field, values::TransDoubleToOut(static_cast<std::uint16_t>(field), value));
}

std::int32_t truncToLong(double value) {
    // NaN fails both comparisons below, so it must be caught before the cast; converting NaN or an
    // out of range value to an integer is undefined.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

short numberOperand(short field, short absent) {
    if (field == -1) return absent;
    const double v = fieldNumber(field);
    if (std::isnan(v)) return 0;
    // Out of range values keep their low 16 bits, as a 16-bit conversion of the integer part does.
    const double t = std::trunc(v);
    const long long whole = t >= 9.2e18 ? 0 : (t <= -9.2e18 ? 0 : static_cast<long long>(t));
    // 65537.9 becomes 65537 and then 1; -1.5 becomes -1 and stays -1.
    return static_cast<short>(static_cast<std::uint16_t>(static_cast<unsigned long long>(whole) & 0xFFFFu));
}

int trimmedLength(const unsigned char* area, std::size_t length) {
    if (length == 0) return 0;
    const short n = static_cast<short>(length > 32767 ? 32767 : length);
    // strim's result serves as the index of the last byte kept, so one more is the length.
    return values::strim(area, n) + 1;
}

short readValue(short field, ValueArea& area) {
    // An absent field leaves the area as the caller filled it.
    if (!fieldRecord(field)) return -1;
    return task::VsHighGet(field, area.data());
}

short writeValue(short field, const ValueArea& area) {
    if (!fieldRecord(field)) return -1;
    return task::VsHighPut(field, area.data());
}

}  // namespace interp
