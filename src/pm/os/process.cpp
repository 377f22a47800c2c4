#include "pm/os/process.h"

#include <unistd.h>

namespace pm {

std::int32_t GetProccesID() {
    return static_cast<std::int32_t>(::getpid());
}

std::uint32_t processIdDigits(unsigned digits) {
    std::uint64_t modulus = 1;
    for (unsigned i = 0; i < digits && modulus <= UINT32_MAX; ++i) modulus *= 10;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(GetProccesID()) % modulus);
}

}  // namespace pm
