#pragma once
// The process identifier as the runtime uses it: in lock-file owners and pipe requests the whole
// Linux pid; in generated file names a fixed number of decimal digits.

#include <cstdint>

namespace pm {

std::int32_t GetProccesID();

// The low `digits` decimal digits of the pid (all of it when it is shorter), for names like
// T0100042.SEQ that have room for only so many. Names made this way stay unique within one
// process through their counter; across processes whose pids share those digits the name
// maker must still check that a name is free.
std::uint32_t processIdDigits(unsigned digits);

}  // namespace pm
