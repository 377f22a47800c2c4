// The server kit: typed parameters, answers written in the result field's stored form (or refused
// when they do not fit), the protocol's replies, and a server served over a real socket.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#include "pm/os/local_socket.h"
#include "udr/routine_server.h"
#include "udr/wire_format.h"

namespace {

// A parameter block of a type with its stored bytes.
udr::_LanParams block(char type, std::vector<std::uint8_t> stored, std::uint16_t length = 0) {
    // A length of 0 means "as many as were stored", so block('B', {133}) gets sLen 1. The copy
    // below has no bound of its own: stored must not be longer than BinaryData.
    udr::_LanParams b;
    b.cType = type;
    b.sLen = length ? length : static_cast<std::uint16_t>(stored.size());
    std::copy(stored.begin(), stored.end(), b.BinaryData.begin());
    return b;
}

// Builds a request as a caller would send it. No more than 7 characters of the routine name are
// copied, so a longer name arrives cut. The message comes out only as long as its parameter count
// makes it, because the encoder's returned size, not the buffer's, sets the end.
std::vector<std::uint8_t> callMessage(const char* routine, std::vector<udr::_LanParams> params) {
    udr::LanRequest r;
    std::memcpy(r.acOpCode.data(), routine, std::min<std::size_t>(std::strlen(routine), 7));
    r.sParam = static_cast<std::int16_t>(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) r.params[i] = params[i];
    std::uint8_t out[udr::kMaxRequestSize];
    const std::size_t n = udr::encodeRequest(r, out);
    return std::vector<std::uint8_t>(out, out + n);
}

// Reads a reply back through the runtime's own decoder. The check is an EXPECT because an ASSERT
// cannot stand in a function that returns a value; after a failure the test goes on with whatever
// the decoder left in the reply.
udr::_LanOutPut decoded(const std::string& bytes) {
    udr::_LanOutPut reply;
    std::string error;
    EXPECT_TRUE(udr::decodeReply(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                 reply, error))
        << error;
    return reply;
}

// The routine writes one string per parameter position into seen, so each type's conversion can be
// compared as plain text. It asks for four positions while no case sends more than three, which
// makes the last entry "-" in every case.
TEST(RoutineServer, ParametersArriveAsTypedValues) {
    udr::RoutineServer server;
    std::vector<std::string> seen;
    server.add("SHOW", [&seen](const udr::Call& call) {
        for (int i = 0; i < 4; ++i) {
            // Asking for a position the caller did not fill is allowed: it gives a value whose
            // present() is false.
            const udr::Value& v = call.param(i);
            if (!v.present()) {
                seen.push_back("-");
            } else if (v.isNumber()) {
                // Both readings are recorded, since integer() drops the fraction towards zero:
                // -2.5 shows as "-2/-2.500000".
                seen.push_back(std::to_string(v.integer()) + "/" + std::to_string(v.number()));
            } else if (v.type() == 'D') {
                const udr::Date d = v.date();
                seen.push_back(std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                               std::to_string(d.day));
            } else if (v.type() == 'T') {
                const udr::Time t = v.time();
                seen.push_back(std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
                               std::to_string(t.second));
            } else {
                seen.push_back("[" + v.text() + "]");
            }
        }
        return udr::Answer();
    });
    // The stored forms are little-endian, and 'B' carries an offset of 128: 133 is 5, FE FF is -2,
    // and 40 42 0F 00 is 0x000F4240, or 1000000. A date's century and year are separate bytes, so
    // 20, 24 is 2024. Text arrives without its trailing blanks and zero byte.
    const struct {
        std::vector<udr::_LanParams> params;
        std::vector<std::string> expected;
    } cases[] = {
        {{block('B', {128 + 5}), block('I', {0xFE, 0xFF}), block('L', {0x40, 0x42, 0x0F, 0x00})},
         {"5/5.000000", "-2/-2.000000", "1000000/1000000.000000", "-"}},
        {{block('F', {0, 0, 0, 0, 0, 0, 0x04, 0xC0}), block('R', {0, 0, 0x20, 0x40})},  // -2.5, 2.5
         {"-2/-2.500000", "2/2.500000", "-", "-"}},
        {{block('D', {20, 24, 2, 29}), block('T', {23, 59, 58}), block('X', {'a', 'b', ' ', 0, ' '})},
         {"2024-2-29", "23:59:58", "[ab]", "-"}},
        {{}, {"-", "-", "-", "-"}},
    };
    for (const auto& c : cases) {
        // The routine keeps appending to the same vector through its reference, so it must be
        // emptied before each call. The reply itself is not looked at here.
        seen.clear();
        server.answer(callMessage("SHOW", c.params));
        EXPECT_EQ(seen, c.expected);
    }
}

// One registered routine serves all cases: it holds a reference to next and returns whatever the
// loop put there just before the call.
TEST(RoutineServer, AnswersAreStoredInTheLastParametersFormOrRefused) {
    udr::RoutineServer server;
    udr::Answer next;
    server.add("ANSWER", [&next](const udr::Call&) { return next; });
    // The last parameter's type and length decide the form. 42.9 into 'I' is cut to 42, and -1
    // into 'B' is stored as 127. 300 is too big for 'B', 40000 for 'I', and five characters for a
    // field of four. A number for a text field, or text for a number field, is refused even when
    // it could be converted. Refusals for these reasons carry flag -1, while refused(3) carries
    // its own number.
    const struct {
        udr::Answer answer;
        udr::_LanParams last;
        std::int16_t flag;
        std::vector<std::uint8_t> stored;  // the result block's first bytes
    } cases[] = {
        {udr::Answer::of(42.9), block('I', {9, 9}), 0, {42, 0}},
        {udr::Answer::of(-1.0), block('B', {0}), 0, {127}},
        {udr::Answer::of(300.0), block('B', {0}), -1, {}},
        {udr::Answer::of(40000.0), block('I', {0, 0}), -1, {}},
        {udr::Answer::of(2.5),
         block('F', std::vector<std::uint8_t>(8, 0)),
         0,
         {0, 0, 0, 0, 0, 0, 0x04, 0x40}},
        {udr::Answer::of("ab"), block('X', {'z', 'z', 'z', 'z'}), 0, {'a', 'b', ' ', ' '}},
        {udr::Answer::of("abcde"), block('X', {'z', 'z', 'z', 'z'}), -1, {}},
        {udr::Answer::of("12"), block('I', {0, 0}), -1, {}},
        {udr::Answer::of(12.0), block('X', {0, 0}), -1, {}},
        {udr::Answer::of(udr::Date{2024, 2, 29}), block('D', {0, 0, 0, 0}), 0, {20, 24, 2, 29}},
        {udr::Answer::of(udr::Date{2023, 2, 29}), block('D', {0, 0, 0, 0}), -1, {}},
        {udr::Answer::of(udr::Time{7, 5, 3}), block('T', {0, 0, 0}), 0, {7, 5, 3}},
        {udr::Answer::of(udr::Time{24, 0, 0}), block('T', {0, 0, 0}), -1, {}},
        {udr::Answer(), block('X', {'o', 'w', 'n'}), 0, {'o', 'w', 'n'}},  // the field's own value back
        {udr::Answer::refused(3), block('X', {'o', 'w', 'n'}), 3, {'o', 'w', 'n'}},
        {udr::Answer::error(), block('X', {'o'}), -1, {'o'}},
    };
    for (const auto& c : cases) {
        next = c.answer;
        // The leading 'I' parameter is there to show that the result takes its form from the last
        // parameter and not from the first.
        const udr::_LanOutPut reply =
            decoded(server.answer(callMessage("ANSWER", {block('I', {1, 0}), c.last})));
        EXPECT_EQ(reply.sFlag, c.flag) << c.last.cType;
        // Where stored is empty this compares nothing, so for those refused answers only the flag
        // counts.
        EXPECT_TRUE(std::equal(c.stored.begin(), c.stored.end(), reply.LanParams.BinaryData.begin()))
            << c.last.cType << " flag " << c.flag;
    }
}

TEST(RoutineServer, TheProtocolsOtherMessagesAndFailingRoutines) {
    udr::RoutineServer server;
    server.add("THROWING", [](const udr::Call&) -> udr::Answer { throw std::runtime_error("broken scale"); });
    // The presence query is four bytes without a request header, and its answer is four plain
    // bytes too, so it is compared directly and not passed through decoded().
    const std::uint8_t presence[4] = {0x3F, 0x51, 0x50, 0x5A};
    const std::string answer = server.answer(presence);
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer, std::string("!QPZ"));
    // An exception thrown by a routine does not leave answer(): the caller gets flag -1, the same
    // flag as for a name that nobody registered.
    EXPECT_EQ(decoded(server.answer(callMessage("THROWIN", {}))).sFlag, -1);  // 7 characters name it
    EXPECT_EQ(decoded(server.answer(callMessage("UNKNOWN", {}))).sFlag, -1);
    std::vector<std::uint8_t> ends = callMessage("X", {});
    // Overwriting the low half of the type word turns the call into the client-ends notice. Nobody
    // waits for a reply to it, so the answer is an empty string and not an error block.
    ends[0] = 0x02;
    ends[1] = 0x00;
    EXPECT_EQ(server.answer(ends), "");
}

TEST(RoutineServer, ServesCallersOverItsSocketUntilTheSocketFileGoes) {
    char pattern[] = "/tmp/zephon-udr-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why pattern is a writable array. From
    // here on it holds the directory's real name.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path socket = std::filesystem::path(pattern) / "SERVER";
    udr::RoutineServer server;
    // The connection number is the result, so each reply tells which connection the server took
    // the call for.
    server.add("CONN",
               [](const udr::Call& call) { return udr::Answer::of(static_cast<double>(call.connection())); });
    // Starts at -1 so that the 0 expected at the end can only come from serve() returning. The
    // serving thread writes it and the test reads it only after join(), so it needs no lock.
    int status = -1;
    std::thread serving([&] { status = server.serve({socket.string(), 0}); });

    // The thread may not have its socket ready yet, so the connection is tried up to 200 times, 5
    // ms apart, for about a second in all.
    std::string error;
    pm::LocalStream first, second;
    for (int i = 0; i < 200 && !first.connect(socket, error); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(first.isOpen()) << error;
    ASSERT_TRUE(second.connect(socket, error)) << error;
    // Sends one call and returns the first byte of the result value, which lies at offset 8 of the
    // reply. That is the low byte of an 'L', enough for connection numbers below 256.
    const auto call = [](pm::LocalStream& s) {
        const std::vector<std::uint8_t> m = callMessage("CONN", {block('L', {0, 0, 0, 0})});
        // Sent in two pieces: the server puts a message together from what arrives.
        EXPECT_EQ(s.sendAll(m.data(), 7), pm::IoResult::Done);
        EXPECT_EQ(s.sendAll(m.data() + 7, m.size() - 7), pm::IoResult::Done);
        std::uint8_t reply[udr::kReplySize];
        std::size_t got = 0;
        EXPECT_EQ(s.receiveExact(reply, sizeof reply, std::chrono::seconds(5), got), pm::IoResult::Done);
        return reply[8];
    };
    // Connections are numbered from 1 in the order they were made. Going back to the first after
    // the second shows that the number stays with its connection.
    EXPECT_EQ(call(first), 1);
    EXPECT_EQ(call(second), 2);
    EXPECT_EQ(call(first), 1);
    // Bytes of no request close that caller's connection and nobody else's.
    EXPECT_EQ(second.sendAll("GET / HTTP/1.0\r\n\r\n", 18), pm::IoResult::Done);
    // Waiting for a byte and getting Closed shows that the server hung up without sending anything
    // first.
    std::uint8_t byte;
    std::size_t got = 0;
    EXPECT_EQ(second.receiveExact(&byte, 1, std::chrono::seconds(5), got), pm::IoResult::Closed);
    EXPECT_EQ(call(first), 1);

    // Taking away the socket file is what makes serve() return, so it must come before join(),
    // which would otherwise wait for ever.
    std::filesystem::remove_all(pattern);
    serving.join();
    EXPECT_EQ(status, 0);
}

}  // namespace
