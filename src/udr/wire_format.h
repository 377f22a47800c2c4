#pragma once
// The messages between the runtime and a routine server, byte for byte, little-endian. On the
// stream socket they follow one another with nothing added: the first word of a message says
// what it is, and a request's count says how many parameter blocks follow.
//
// Request (18 + 260 x n bytes):
//   0  4  lType      kCallType, or kClientEndsType (then the message ends after lPid: 18 bytes)
//   4  4  lPid       process identifier of the caller
//   8  8  acOpCode   the routine name's first 7 characters, then a zero byte
//  16  2  sParam     number of parameter blocks that follow, 0-3
//  18     _LanParams blocks
//
// Parameter block _LanParams (260 bytes):
//   0  1  cType       field type letter
//   1  1  -           zero
//   2  2  sLen        the value's length: the field's storage length, at most 256
//   4 256 BinaryData  the stored value, zero bytes after it
//
// Reply _LanOutPut (266 bytes):
//   0  4  lType       not examined
//   4 260 LanParams   the result block; its BinaryData (offset 8) is the result value
// 264  2  sFlag       0 success, positive refused, negative error
//
// Presence check: the 4-byte word kPresenceQuery, answered by the 4-byte word kPresenceAnswer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace udr {

inline constexpr std::uint32_t kCallType = 0xFEEF1111u;
inline constexpr std::uint32_t kClientEndsType = 0xFEEF0002u;
inline constexpr std::uint32_t kPresenceQuery = 0x5A50513Fu;   // "?QPZ" on the wire
inline constexpr std::uint32_t kPresenceAnswer = 0x5A505121u;  // "!QPZ"

inline constexpr std::size_t kWordSize = 4;
inline constexpr std::size_t kRequestHeaderSize = 18;
inline constexpr std::size_t kClientEndsSize = kRequestHeaderSize;
inline constexpr std::size_t kParamBlockSize = 260;
inline constexpr std::size_t kValueSize = 256;
inline constexpr std::size_t kMaxParams = 3;
inline constexpr std::size_t kMaxRequestSize = kRequestHeaderSize + kMaxParams * kParamBlockSize;
inline constexpr std::size_t kReplySize = 266;
inline constexpr std::size_t kRoutineNameSize = 7;

struct _LanParams {
    char cType = 0;
    std::uint16_t sLen = 0;
    std::array<std::uint8_t, kValueSize> BinaryData{};
};

struct LanRequest {
    std::uint32_t lType = kCallType;
    std::int32_t lPid = 0;
    std::array<char, 8> acOpCode{};
    std::int16_t sParam = 0;
    std::array<_LanParams, kMaxParams> params{};
};

struct _LanOutPut {
    std::uint32_t lType = 0;
    _LanParams LanParams;
    std::int16_t sFlag = 0;
};

// Writes the request (its first sParam blocks; the client-ends form when lType says so) into
// `out` and gives its length. sParam outside 0-3 counts as 0.
std::size_t encodeRequest(const LanRequest& request, std::span<std::uint8_t, kMaxRequestSize> out);
std::array<std::uint8_t, kReplySize> encodeReply(const _LanOutPut& reply);

// How long the message at the start of `bytes` is: 0 while more bytes are needed to tell, the
// length once known (the bytes may not all be there yet), -1 when it is no message of this
// protocol (an unknown first word, a count outside 0-3).
long messageLength(std::span<const std::uint8_t> bytes);

// Decodes a whole request (messageLength() bytes); false and a message when it is malformed:
// wrong length, a count outside 0-3, a block whose sLen exceeds 256.
bool decodeRequest(std::span<const std::uint8_t> bytes, LanRequest& request, std::string& error);
// Decodes a reply; false and a message unless it is exactly kReplySize bytes.
bool decodeReply(std::span<const std::uint8_t> bytes, _LanOutPut& reply, std::string& error);

}  // namespace udr
