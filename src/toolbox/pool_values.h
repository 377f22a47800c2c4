// The initial values of fields in the variable pool, written by type: integers, decimals,
// YYYY-MM-DD dates, HH:MM:SS times and blank-padded strings; a vector with its count, current
// element and element values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "task/task_tables.h"
#include "toolbox/text_syntax.h"

namespace toolbox {

// The initial values a field statement gives: the vector header and element (or scalar) values.
struct FieldValues {
    std::optional<std::uint16_t> count, current;
    std::vector<std::pair<long long, Token>> values;  // element index (-1 for a scalar) and value
    int line = 0;
};

// Writes the values into the pool; throws TextError for storage outside it, an element past the
// capacity or a value its type cannot hold.
void applyValues(const task::_FldStruct& f, const FieldValues& v, std::vector<std::uint8_t>& pool,
                 const std::string& name);

// The values that explain a field's bytes; bytes without a typed form are left out (the caller
// writes them as raw pool bytes).
FieldValues valuesOf(const task::_FldStruct& f, const std::vector<std::uint8_t>& pool);

// A value token as the text writes it.
std::string renderToken(const Token& t);

}  // namespace toolbox
