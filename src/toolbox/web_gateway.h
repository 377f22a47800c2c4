#pragma once
// The gateway that serves one application to many browsers: a login of its own, then one runtime
// process per browser session (rzephon on the web display, on a loopback port of its own), whose
// page the gateway relays. A session ends when its page closes, when it has been idle too long, or
// when its runtime ends; a crash or a long computation in one session never touches another.
//
// It listens on loopback by default. Any other address needs TLS (a certificate and its key) or
// --behind-proxy, in which case only the proxy's address may connect (it terminates TLS).

#include <chrono>
#include <iosfwd>
#include <string>

namespace toolbox {

struct GatewaySettings {
    std::string application;  // APP.MNU or TASK.TSK, as rzephon takes it
    std::string address = "127.0.0.1";
    unsigned short port = 8080;
    std::string loginsPath;                // the gateway's logins (NAME:argon2id hash per line)
    std::string certificatePath, keyPath;  // TLS, both or neither
    std::string proxyAddress;              // --behind-proxy: the one peer allowed
    int maxSessions = 20;
    std::chrono::seconds idleTimeout{15 * 60};
    std::string runtime = "rzephon";  // the runtime program (looked up on PATH)
};

// "ADDRESS:PORT" (an IPv6 address in brackets) into the settings; false with the reason.
bool parseListenAddress(const std::string& text, GatewaySettings* settings, std::string* error);

// Serves until the process is stopped (SIGINT or SIGTERM end every session first). 1 with the
// reason on `err` when it cannot start; lines on `log` as sessions start and end.
int runGateway(const GatewaySettings& settings, std::ostream& log, std::ostream& err);

}  // namespace toolbox
