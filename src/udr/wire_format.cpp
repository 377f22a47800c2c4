/*
 * Converts requests and replies between their structs and the byte layout on the socket, placing
 * each field at a fixed offset so that struct padding stays off the wire. A receiver can call
 * messageLength on what has arrived until it gives a length, gather that many bytes and hand
 * exactly those to decodeRequest, which measures them again. Requests and replies share one
 * parameter block form, handled by encodeBlock and decodeBlock.
 */
#include "udr/wire_format.h"

#include <algorithm>
#include <cstring>

#include "task/little_endian.h"

namespace udr {

namespace {

// Copies all 256 value bytes whatever sLen says, so the bytes after the value are zero on the wire
// only if the caller left them zero in BinaryData.
void encodeBlock(const _LanParams& block, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(block.cType);
    out[1] = 0;
    task::putU16(out + 2, block.sLen);
    std::memcpy(out + 4, block.BinaryData.data(), kValueSize);
}

void decodeBlock(const std::uint8_t* in, _LanParams& block) {
    block.cType = static_cast<char>(in[0]);
    block.sLen = task::getU16(in + 2);
    std::memcpy(block.BinaryData.data(), in + 4, kValueSize);
}

}  // namespace

std::size_t encodeRequest(const LanRequest& request, std::span<std::uint8_t, kMaxRequestSize> out) {
    std::uint8_t* p = out.data();
    task::putU32(p, request.lType);
    task::putI32(p + 4, request.lPid);
    std::memcpy(p + 8, request.acOpCode.data(), request.acOpCode.size());
    // A count of 4 or -1 becomes 0. The same corrected count goes into the header and drives the
    // loop, so a call's header matches its blocks.
    const std::size_t count =
        request.sParam >= 0 && static_cast<std::size_t>(request.sParam) <= kMaxParams ? request.sParam : 0;
    task::putI16(p + 16, static_cast<std::int16_t>(count));
    if (request.lType == kClientEndsType) return kClientEndsSize;
    for (std::size_t i = 0; i < count; ++i)
        encodeBlock(request.params[i], p + kRequestHeaderSize + i * kParamBlockSize);
    return kRequestHeaderSize + count * kParamBlockSize;
}

std::array<std::uint8_t, kReplySize> encodeReply(const _LanOutPut& reply) {
    std::array<std::uint8_t, kReplySize> out{};
    task::putU32(out.data(), reply.lType);
    encodeBlock(reply.LanParams, out.data() + 4);
    task::putI16(out.data() + 264, reply.sFlag);
    return out;
}

long messageLength(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kWordSize) return 0;
    const std::uint32_t type = task::getU32(bytes.data());
    if (type == kPresenceQuery) return kWordSize;
    if (type == kClientEndsType) return kClientEndsSize;
    if (type != kCallType) return -1;
    // A call's count sits at offset 16, so the length stays unknown until the whole 18-byte header
    // is there. With a count of 2 it is 18 + 2 x 260 = 538.
    if (bytes.size() < kRequestHeaderSize) return 0;
    const std::int16_t count = task::getI16(bytes.data() + 16);
    if (count < 0 || static_cast<std::size_t>(count) > kMaxParams) return -1;
    return static_cast<long>(kRequestHeaderSize + static_cast<std::size_t>(count) * kParamBlockSize);
}

bool decodeRequest(std::span<const std::uint8_t> bytes, LanRequest& request, std::string& error) {
    const long length = messageLength(bytes);
    // The first test refuses -1 (unknown), 0 (incomplete) and 4 (a presence query) together,
    // before the cast to size_t would turn -1 into a huge length.
    if (length <= static_cast<long>(kWordSize) || static_cast<std::size_t>(length) != bytes.size()) {
        error = "a request of " + std::to_string(bytes.size()) + " bytes is no call or client-ends message";
        return false;
    }
    const std::uint8_t* p = bytes.data();
    // From here the caller's request is overwritten: a block refused below leaves it partly
    // filled, whereas a wrong length leaves it untouched.
    request = LanRequest{};
    request.lType = task::getU32(p);
    request.lPid = task::getI32(p + 4);
    std::memcpy(request.acOpCode.data(), p + 8, request.acOpCode.size());
    request.sParam = task::getI16(p + 16);
    if (request.lType == kClientEndsType) {
        request.sParam = 0;
        return true;
    }
    for (int i = 0; i < request.sParam; ++i) {
        _LanParams& block = request.params[static_cast<std::size_t>(i)];
        decodeBlock(p + kRequestHeaderSize + static_cast<std::size_t>(i) * kParamBlockSize, block);
        if (block.sLen > kValueSize) {
            error = "parameter " + std::to_string(i + 1) + " claims " + std::to_string(block.sLen) +
                    " bytes; a block holds " + std::to_string(kValueSize);
            return false;
        }
    }
    return true;
}

bool decodeReply(std::span<const std::uint8_t> bytes, _LanOutPut& reply, std::string& error) {
    if (bytes.size() != kReplySize) {
        error = "a reply of " + std::to_string(bytes.size()) + " bytes (" + std::to_string(kReplySize) +
                " expected)";
        return false;
    }
    reply.lType = task::getU32(bytes.data());
    decodeBlock(bytes.data() + 4, reply.LanParams);
    reply.sFlag = task::getI16(bytes.data() + 264);
    return true;
}

}  // namespace udr
