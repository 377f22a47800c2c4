/*
 * Holds a map from user name to password hash, loads and saves it as text, and sets and checks
 * passwords through libsodium. Changes stay in memory until write is called. The same name rule
 * guards both reading and setting, which keeps colons and line breaks out of names and so keeps
 * each line splittable at its first colon.
 */
#include "toolbox/gateway_logins.h"

#include <sodium.h>

#include <sstream>

#include "toolbox/file_io.h"

namespace toolbox {

namespace {

// Counted in bytes, so a password with accented letters reaches it with fewer characters.
constexpr std::size_t kMaxPassword = 256;

// sodium_init may be called again after it has succeeded, so each user of the library simply calls
// this first.
void needSodium() {
    if (sodium_init() < 0) throw ToolError("libsodium cannot start");
}

bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    return true;
}

// The result holds a fresh random salt, so hashing the same password twice gives different strings
// and hashes cannot be compared for equality.
std::string hashOf(const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw ToolError("not enough memory to hash the password");
    return hash;
}

}  // namespace

GatewayLogins GatewayLogins::read(const std::string& path) {
    GatewayLogins logins;
    if (!fileExists(path)) return logins;
    std::istringstream in(readTextFile(path));
    std::string line;
    // Blank lines are skipped but still counted, so the number in an error matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        const auto colon = line.find(':');
        const std::string name = line.substr(0, colon);
        // The missing colon is tested first, because colon + 1 means nothing without one. The
        // length limit leaves room for the zero byte that ends a hash within
        // crypto_pwhash_STRBYTES.
        if (colon == std::string::npos || !plainName(name) ||
            line.compare(colon + 1, 10, "$argon2id$") != 0 ||
            line.size() - colon - 1 >= crypto_pwhash_STRBYTES)
            throw ToolError(path + ":" + std::to_string(number) + ": not a NAME:$argon2id$... line");
        // When a name occurs twice, the later line wins.
        logins.hashes_[name] = line.substr(colon + 1);
    }
    return logins;
}

void GatewayLogins::write(const std::string& path) const {
    std::string text;
    for (const auto& [name, hash] : hashes_) text += name + ":" + hash + "\n";
    // FileMode::Always narrows an existing file to 0600 even if it had wider permissions.
    writeFileAtomically(path, text, 0600, FileMode::Always);
}

void GatewayLogins::set(const std::string& name, const std::string& password) {
    if (!plainName(name)) throw ToolError("a user name is 1 to 32 letters, digits, '.', '_' or '-'");
    if (password.empty() || password.size() > kMaxPassword)
        throw ToolError("a password is 1 to " + std::to_string(kMaxPassword) + " bytes");
    needSodium();
    hashes_[name] = hashOf(password);
}

bool GatewayLogins::remove(const std::string& name) {
    return hashes_.erase(name) > 0;
}

bool GatewayLogins::verify(const std::string& name, const std::string& password) const {
    needSodium();
    // Decided before the lookup, so an over-long password gets the same treatment for known and
    // unknown names.
    if (password.size() > kMaxPassword) return false;
    const auto it = hashes_.find(name);
    if (it == hashes_.end()) {
        static const std::string decoy = hashOf("no such user");
        // Only the decoy's time matters, not its answer.
        [[maybe_unused]] const int ignored =
            crypto_pwhash_str_verify(decoy.c_str(), password.data(), password.size());
        return false;
    }
    return crypto_pwhash_str_verify(it->second.c_str(), password.data(), password.size()) == 0;
}

}  // namespace toolbox
