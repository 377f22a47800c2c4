// The routine-server messages on arbitrary bytes. As a reply (what the runtime reads back): refused
// with a message unless it has the layout's length, and then encoded back to the same bytes but the
// byte the layout leaves unset. As a stream of requests (what a server reads): cut into messages
// without reading past them, each answered by the kit with a presence answer, a whole reply or
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "udr/routine_server.h"
#include "udr/wire_format.h"

namespace {

const udr::RoutineServer& server() {
    static const udr::RoutineServer s = [] {
        udr::RoutineServer r;
        r.add("NUMBER", [](const udr::Call& c) { return udr::Answer::of(c.param(0).number() * 3); });
        r.add("TEXT", [](const udr::Call& c) { return udr::Answer::of(c.param(0).text()); });
        r.add("DATE", [](const udr::Call& c) { return udr::Answer::of(c.param(0).date()); });
        r.add("TIME", [](const udr::Call& c) { return udr::Answer::of(c.param(1).time()); });
        return r;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    udr::_LanOutPut reply;
    std::string error;
    if (udr::decodeReply(bytes, reply, error)) {
        auto again = udr::encodeReply(reply);
        again[5] = data[5];
        if (!std::equal(again.begin(), again.end(), data)) std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    std::size_t at = 0;
    while (at < size) {
        const long length = udr::messageLength(bytes.subspan(at));
        if (length <= 0 || static_cast<std::size_t>(length) > size - at) break;
        const std::string answer = server().answer(bytes.subspan(at, static_cast<std::size_t>(length)));
        if (!answer.empty() && answer.size() != udr::kWordSize && answer.size() != udr::kReplySize)
            std::abort();
        at += static_cast<std::size_t>(length);
    }
    return 0;
}
