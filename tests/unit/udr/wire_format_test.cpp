// The messages between the runtime and routine servers, byte for byte, and how a stream of them is
// cut into messages.
#include <gtest/gtest.h>

#include <vector>

#include "udr/wire_format.h"

namespace {

// Takes ints so that characters and byte values can share one list; each value keeps its low eight
// bits.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// A short value, a completely full block and one left at zeros: their lengths differ, yet each
// takes the same room in the message.
udr::LanRequest threeParameters() {
    udr::LanRequest r;
    r.lPid = 0x01020304;
    r.acOpCode = {'T', 'A', 'X', 'C', 'A', 'L', 'C', 0};
    r.sParam = 3;
    r.params[0].cType = 'I';
    r.params[0].sLen = 2;
    r.params[0].BinaryData[0] = 0x2A;
    r.params[1].cType = 'X';
    // 256 is the longest a block may claim; 257 is refused further down.
    r.params[1].sLen = 256;
    r.params[1].BinaryData.fill('x');
    r.params[2].cType = 'D';
    r.params[2].sLen = 4;
    return r;
}

// The header takes 18 bytes and each block 260 (type, a zero byte, a two-byte length, 256 of
// data), so 18 + 3 * 260 = 798, with blocks starting at 18, 278 and 538.
TEST(WireFormat, ARequestWithThreeParametersIs798BytesInTheLayout) {
    std::uint8_t out[udr::kMaxRequestSize];
    ASSERT_EQ(udr::encodeRequest(threeParameters(), out), 798u);
    // Numbers go low byte first: the process number 0x01020304 becomes 4, 3, 2, 1, and the count 3
    // becomes 3, 0.
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 18),
              bytesOf({0x11, 0x11, 0xEF, 0xFE, 4, 3, 2, 1, 'T', 'A', 'X', 'C', 'A', 'L', 'C', 0, 3, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(out + 18, out + 24), bytesOf({'I', 0, 2, 0, 0x2A, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(out + 278, out + 282), bytesOf({'X', 0, 0, 1}));
    // Offset 537 is the last data byte of the second block, directly before the third.
    EXPECT_EQ(out[282 + 255], 'x');
    EXPECT_EQ(std::vector<std::uint8_t>(out + 538, out + 542), bytesOf({'D', 0, 4, 0}));

    udr::LanRequest back;
    std::string error;
    ASSERT_TRUE(udr::decodeRequest(std::span<const std::uint8_t>(out, 798), back, error)) << error;
    EXPECT_EQ(back.lPid, 0x01020304);
    EXPECT_EQ(back.params[1].sLen, 256);
    EXPECT_EQ(back.params[0].BinaryData[0], 0x2A);

    // The client-ends notice is the header alone, whatever count the reused area holds.
    udr::LanRequest ends = threeParameters();
    // Only the type changes and sParam stays 3, so a size of 18 shows that the count was ignored.
    ends.lType = udr::kClientEndsType;
    ASSERT_EQ(udr::encodeRequest(ends, out), 18u);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), bytesOf({0x02, 0x00, 0xEF, 0xFE}));
}

TEST(WireFormat, MessagesAreCutFromTheStreamByTheirFirstWordAndCount) {
    // Makes a call header with the given count, then cuts or zero-fills it to size. A count of -1
    // needs 0xFF in both bytes.
    const auto call = [](int count, std::size_t size) {
        std::vector<std::uint8_t> m = bytesOf({0x11, 0x11, 0xEF, 0xFE, 0, 0, 0, 0, 'A', 0, 0, 0, 0, 0, 0, 0});
        m.push_back(static_cast<std::uint8_t>(count));
        m.push_back(static_cast<std::uint8_t>(count < 0 ? 0xFF : 0));
        m.resize(size, 0);
        return m;
    };
    // 0 means that more bytes are needed to tell, -1 that this is no message, and a positive
    // number is the whole message's length even when only its start has arrived: 18 bytes
    // announcing two parameters give 18 + 2 * 260 = 538.
    const struct {
        std::vector<std::uint8_t> bytes;
        long length;
    } cases[] = {
        {{}, 0},
        {bytesOf({0x3F, 0x51}), 0},
        {bytesOf({0x3F, 0x51, 0x50, 0x5A}), 4},           // presence query
        {bytesOf({0x02, 0x00, 0xEF, 0xFE}), 18},          // client ends: known from its word
        {bytesOf({0x11, 0x11, 0xEF, 0xFE, 1, 2, 3}), 0},  // a call: its count is still to come
        {call(0, 18), 18},
        {call(2, 18), 538},
        {call(3, 20), 798},
        {call(4, 18), -1},
        {call(-1, 18), -1},
        {bytesOf({'G', 'E', 'T', ' ', '/'}), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(udr::messageLength(c.bytes), c.length) << c.bytes.size() << " bytes";
}

TEST(WireFormat, MalformedRequestsAndRepliesAreRefusedWithAMessage) {
    std::uint8_t out[udr::kMaxRequestSize];
    udr::LanRequest r = threeParameters();
    udr::encodeRequest(r, out);
    // The length sits 2 bytes into the block, low byte first: 1 + 1 * 256 = 257, one more than a
    // block holds.
    out[278 + 2] = 1;  // block 2 claims 257 bytes
    out[278 + 3] = 1;
    udr::LanRequest back;
    std::string error;
    EXPECT_FALSE(udr::decodeRequest(std::span<const std::uint8_t>(out, 798), back, error));
    EXPECT_NE(error.find("257"), std::string::npos) << error;
    EXPECT_FALSE(udr::decodeRequest(std::span<const std::uint8_t>(out, 797), back, error));
    EXPECT_FALSE(udr::decodeRequest(std::span<const std::uint8_t>(out, 4), back, error));

    udr::_LanOutPut reply;
    reply.lType = 7;
    reply.LanParams.cType = 'X';
    reply.LanParams.sLen = 3;
    reply.LanParams.BinaryData[0] = 'o';
    reply.sFlag = -5;
    const auto bytes = udr::encodeReply(reply);
    // Four bytes of type word and four of block header come before the value. The flag follows its
    // 256 bytes at 264, where -5 is 0xFFFB, stored as FB FF.
    EXPECT_EQ(bytes[8], 'o');  // the result value at offset 8
    EXPECT_EQ(bytes[264], 0xFB);
    EXPECT_EQ(bytes[265], 0xFF);
    udr::_LanOutPut decoded;
    ASSERT_TRUE(udr::decodeReply(bytes, decoded, error)) << error;
    EXPECT_EQ(decoded.sFlag, -5);
    EXPECT_EQ(decoded.LanParams.BinaryData[0], 'o');
    // With 265 bytes the second byte of the flag is missing, and the message must name the size
    // received.
    EXPECT_FALSE(udr::decodeReply(std::span<const std::uint8_t>(bytes.data(), 265), decoded, error));
    EXPECT_NE(error.find("265 bytes"), std::string::npos) << error;
}

}  // namespace
