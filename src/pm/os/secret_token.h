#pragma once
// Secrets that prove a caller's right (the web display's token, the gateway's session keys): made
// from the kernel's random numbers, compared in a time that does not tell where they differ.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pm {

// `bytes` random bytes as lower-case hexadecimal; nullopt when the kernel gives none.
std::optional<std::string> randomHexToken(std::size_t bytes);

// Equal, in a time that depends only on the lengths.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace pm
