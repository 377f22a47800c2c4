/*
 * Turns the kernel's random bytes into hexadecimal text and compares two secrets without stopping
 * at the first difference.
 */
#include "pm/os/secret_token.h"

#include <sys/random.h>

#include <vector>

namespace pm {

std::optional<std::string> randomHexToken(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    std::size_t got = 0;
    while (got < b.size()) {
        const ssize_t n = getrandom(b.data() + got, b.size() - got, 0);
        // getrandom() may deliver fewer bytes than asked, hence the loop; any failure, an
        // interrupting signal included, gives up.
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char c : b) {
        // Two digits a byte, high half first: 0xA7 becomes "a7".
        token += kHex[c >> 4];
        token += kHex[c & 15];
    }
    return token;
}

bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;  // no early exit
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace pm
