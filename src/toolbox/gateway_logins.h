#pragma once
// The gateway's own logins: one line per user, "NAME:HASH", the hash libsodium's argon2id string
// (salt and cost inside it). Passwords are never kept; the file is written with mode 0600.

#include <map>
#include <optional>
#include <string>

namespace toolbox {

class GatewayLogins {
  public:
    // An empty set when the file does not exist; ToolError for a malformed line (named by number).
    static GatewayLogins read(const std::string& path);
    void write(const std::string& path) const;

    // Adds or replaces a user. ToolError for a name other than 1-32 of [A-Za-z0-9._-] or an empty
    // or over-long password.
    void set(const std::string& name, const std::string& password);
    bool remove(const std::string& name);
    const std::map<std::string, std::string>& users() const { return hashes_; }

    // True when the user exists and the password is theirs. An unknown user costs the same time as
    // a known one, so the answer's time does not tell which names exist.
    bool verify(const std::string& name, const std::string& password) const;

  private:
    std::map<std::string, std::string> hashes_;
};

}  // namespace toolbox
