// The keyed file's fixed layout: 1024-byte blocks, the header in block 0, node n at 1024 + n × 1024.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "isam/byte_codec.h"

namespace isam {

constexpr uint32_t kBlockSize = 1024;
constexpr uint32_t kHeaderLength = 250;
constexpr uint32_t kMarkerOffset = 1010;   // 16-bit write marker in block 0
constexpr uint16_t kWriteMarker = 13245;   // set while a change is being written
constexpr uint32_t kShareByteFirst = 512;  // share numbers are bytes 512 … 639
constexpr uint32_t kShareByteCount = 128;
constexpr uint32_t kChangeLockByte = 1;  // locked for the duration of every change

constexpr int kKeyNumberCount = 57;  // key numbers 0 … 56
constexpr uint8_t kFirstUserKey = 1;
constexpr uint8_t kLastUserKey = 50;
constexpr uint8_t kKeyFreeNumbers = 53;  // record numbers freed for reuse
constexpr uint8_t kKeyData = 54;         // the data records
constexpr uint8_t kKeyLocks = 55;        // record locks

inline uint64_t nodeOffset(uint32_t node) {
    return uint64_t(kBlockSize) + uint64_t(node) * kBlockSize;
}

constexpr std::array<uint32_t, 8> kCheckWords = {86, 65, 76, 73, 68, 65, 84, 49};  // "VALIDAT1"
constexpr std::array<uint32_t, 8> kCheckOffsets = {4, 16, 20, 24, 32, 40, 48, 56};

struct FileHeader {
    uint32_t updatnum = 1;
    uint32_t hwordorder = 1;
    int32_t hroot = 0;
    int32_t hlevels = 1;
    int32_t hnext = 1;
    int32_t hnxtdrec = 1;
    int32_t hendofile = 0;
    int32_t hfreenodes = -1;
    int32_t hdelcnt = 0;
    int32_t hreccnt = 0;
    int32_t hcustlen = 0;
    std::array<uint32_t, 4> hres{};
    std::array<uint8_t, 100> hcustinfo{};
    std::array<uint8_t, kKeyNumberCount> hindtyp{};
};

// A header as a new file gets it: key 55 holds the record locks (type 2).
FileHeader freshHeader();

// Word order named by the header's word-order field (first byte 1: little-endian).
WordOrder wordOrderOfBlock(const uint8_t* block0);

// Decodes the 250-byte header and checks every field that can be checked without the nodes.
// Returns an empty string, or what is wrong.
std::string decodeHeader(const uint8_t* block0, FileHeader& header, WordOrder& order);

// Writes the 250 header bytes; the rest of block 0 (marker, share bytes) is left as it is.
void encodeHeader(const FileHeader& header, const WordOrder& order, uint8_t* block0);

// The update counter after one more change: 0 wraps to 1.
inline uint32_t nextUpdateNumber(uint32_t n) {
    return n + 1 == 0 ? 1 : n + 1;
}

}  // namespace isam
