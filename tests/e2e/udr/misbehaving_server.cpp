// A routine server that breaks the protocol on purpose, for the client's tests. Its program name
// (any case, with or without .exe) chooses how:
//   short     answers the presence check, then 10 bytes to a call, and keeps the connection open
//   cutoff    answers the presence check, then 150 bytes of a reply, and closes the connection
//   garbage   answers the presence check with a wrong word, and a call with 266 bytes of "Z"
//   long      answers a call correctly and then 20 bytes more
//   never     answers the presence check and never a call
//   silent    never listens at all
//   record    answers every call with success (the last parameter sent back) and appends every
//             message it receives to PATH.rec, PATH being its socket
// It ends when its socket file goes away, after 30 idle seconds, or (silent) after 4 seconds.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "pm/os/local_socket.h"
#include "udr/wire_format.h"

namespace {

std::string modeOf(const char* argv0) {
    std::string name = argv0;
    name = name.substr(name.find_last_of('/') + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") name.resize(name.size() - 4);
    return name;
}

void putWord(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The reply to one whole message; `close` when the connection is to be closed after it.
std::vector<std::uint8_t> replyTo(const std::string& mode, const std::vector<std::uint8_t>& message,
                                  bool& close) {
    std::vector<std::uint8_t> out;
    const bool presence = message.size() == udr::kWordSize;
    if (presence) {
        out.resize(udr::kWordSize);
        putWord(out.data(), mode == "garbage" ? 0x3F3F3F3Fu : udr::kPresenceAnswer);
        return out;
    }
    udr::LanRequest request;
    std::string error;
    if (!udr::decodeRequest(message, request, error) || request.lType == udr::kClientEndsType) return out;
    if (mode == "never") return out;
    if (mode == "garbage") return std::vector<std::uint8_t>(udr::kReplySize, 'Z');
    udr::_LanOutPut reply;
    if (request.sParam > 0) reply.LanParams = request.params[static_cast<std::size_t>(request.sParam - 1)];
    const auto bytes = udr::encodeReply(reply);
    out.assign(bytes.begin(), bytes.end());
    if (mode == "short") out.resize(10);
    if (mode == "cutoff") {
        out.resize(150);
        close = true;
    }
    if (mode == "long") out.insert(out.end(), 20, '!');
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = modeOf(argv[0]);
    if (argc != 3 || std::strcmp(argv[1], "--socket") != 0) {
        std::fprintf(stderr, "usage: %s --socket PATH\n", argv[0]);
        return 1;
    }
    if (mode == "silent") {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        return 0;
    }
    const std::string path = argv[2];
    pm::LocalListener listener;
    std::string error;
    if (!listener.listen(path, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    auto idleSince = std::chrono::steady_clock::now();
    pm::LocalStream client;
    std::vector<std::uint8_t> pending;
    while (listener.stillOwnsPath() &&
           std::chrono::steady_clock::now() - idleSince < std::chrono::seconds(30)) {
        pollfd p[2] = {{listener.fd(), POLLIN, 0}, {client.isOpen() ? client.fd() : -1, POLLIN, 0}};
        if (::poll(p, 2, 500) <= 0) continue;
        if (p[0].revents & POLLIN) {
            client = listener.accept();
            pending.clear();
        }
        if (!client.isOpen() || !(p[1].revents & POLLIN)) continue;
        idleSince = std::chrono::steady_clock::now();
        std::uint8_t chunk[1024];
        const long n = client.receiveAvailable(chunk, sizeof chunk);
        if (n == -1) continue;
        if (n <= 0) {
            client.close();
            continue;
        }
        pending.insert(pending.end(), chunk, chunk + n);
        long length;
        while ((length = udr::messageLength(pending)) > 0 &&
               pending.size() >= static_cast<std::size_t>(length)) {
            const std::vector<std::uint8_t> message(pending.begin(), pending.begin() + length);
            pending.erase(pending.begin(), pending.begin() + length);
            if (mode == "record") {
                std::ofstream log(path + ".rec", std::ios::binary | std::ios::app);
                log.write(reinterpret_cast<const char*>(message.data()),
                          static_cast<std::streamsize>(message.size()));
            }
            bool close = false;
            const std::vector<std::uint8_t> reply = replyTo(mode, message, close);
            if (!reply.empty()) client.sendAll(reply.data(), reply.size());
            if (close) client.close();
            if (!client.isOpen()) break;
        }
    }
    return 0;
}
