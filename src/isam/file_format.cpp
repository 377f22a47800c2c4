/*
 * Translates the header between its 250 raw bytes and FileHeader. Decoding picks the word order
 * from the raw block first, because every 32-bit read after it depends on that choice, then
 * compares the check words, and only then fills the fields and tests their ranges. Encoding
 * repeats the same offsets by hand, so a change to one side needs the same change on the other.
 */
#include "isam/file_format.h"

#include <cstring>

#include "isam/key_order.h"

namespace isam {

FileHeader freshHeader() {
    FileHeader h;
    h.hindtyp[kKeyLocks] = kKeyBytes;
    return h;
}

WordOrder wordOrderOfBlock(const uint8_t* block0) {
    WordOrder order;
    // Any first byte other than 1 selects big-endian.
    order.bigEndian = block0[8] != 1;
    return order;
}

std::string decodeHeader(const uint8_t* b, FileHeader& h, WordOrder& order) {
    order = wordOrderOfBlock(b);
    // The check words sit between the real fields, one character code per 32-bit word. They also
    // catch a wrongly chosen word order: 86 read the other way round gives 1442840576.
    for (size_t i = 0; i < kCheckWords.size(); ++i) {
        uint32_t v = order.get32(b + kCheckOffsets[i]);
        if (v != kCheckWords[i])
            return "bad check word at byte " + std::to_string(kCheckOffsets[i]) + " (" + std::to_string(v) +
                   ", expected " + std::to_string(kCheckWords[i]) + "): not a keyed file";
    }
    h.updatnum = order.get32(b + 0);
    h.hwordorder = order.get32(b + 8);
    h.hroot = order.gets32(b + 12);
    h.hlevels = order.gets32(b + 28);
    h.hnext = order.gets32(b + 36);
    h.hnxtdrec = order.gets32(b + 44);
    h.hendofile = order.gets32(b + 52);
    h.hfreenodes = order.gets32(b + 60);
    h.hdelcnt = order.gets32(b + 64);
    h.hreccnt = order.gets32(b + 68);
    h.hcustlen = order.gets32(b + 72);
    for (int i = 0; i < 4; ++i) h.hres[i] = order.get32(b + 76 + 4 * i);
    std::memcpy(h.hcustinfo.data(), b + 92, 100);
    std::memcpy(h.hindtyp.data(), b + 192, kKeyNumberCount);

    // Tested first because the root and free-list ranges below are measured against it.
    if (h.hnext < 1) return "header: next node number " + std::to_string(h.hnext) + " is below 1";
    if (h.hroot < 0 || h.hroot >= h.hnext)
        return "header: root node " + std::to_string(h.hroot) + " outside nodes 0 … " +
               std::to_string(h.hnext - 1);
    if (h.hlevels < 1 || h.hlevels > 32)
        return "header: tree level count " + std::to_string(h.hlevels) + " out of range";
    // -1 stands for an empty list, so it is the one value allowed outside the node range.
    if (h.hfreenodes != -1 && (h.hfreenodes < 0 || h.hfreenodes >= h.hnext))
        return "header: free-node list starts at node " + std::to_string(h.hfreenodes) + ", outside the file";
    if (h.hcustlen < 0 || h.hcustlen > 100)
        return "header: application information length " + std::to_string(h.hcustlen) + " out of range";
    if (h.hnxtdrec < 1) return "header: next record number " + std::to_string(h.hnxtdrec) + " below 1";
    // Type 0 marks a key number that is not in use and passes.
    for (int k = 1; k < kKeyNumberCount; ++k)
        if (h.hindtyp[k] != 0 && !isValidKeyType(h.hindtyp[k]))
            return "header: key " + std::to_string(k) + " has unknown key type " +
                   std::to_string(h.hindtyp[k]);
    return {};
}

void encodeHeader(const FileHeader& h, const WordOrder& order, uint8_t* b) {
    // Clears the bytes no field covers. The key types end at byte 248 (192 + 57 - 1), so byte 249
    // stays zero, which verifyFile checks.
    std::memset(b, 0, kHeaderLength);
    for (size_t i = 0; i < kCheckWords.size(); ++i) order.put32(b + kCheckOffsets[i], kCheckWords[i]);
    order.put32(b + 0, h.updatnum);
    order.put32(b + 8, h.hwordorder);
    order.put32(b + 12, uint32_t(h.hroot));
    order.put32(b + 28, uint32_t(h.hlevels));
    order.put32(b + 36, uint32_t(h.hnext));
    order.put32(b + 44, uint32_t(h.hnxtdrec));
    order.put32(b + 52, uint32_t(h.hendofile));
    order.put32(b + 60, uint32_t(h.hfreenodes));
    order.put32(b + 64, uint32_t(h.hdelcnt));
    order.put32(b + 68, uint32_t(h.hreccnt));
    order.put32(b + 72, uint32_t(h.hcustlen));
    for (int i = 0; i < 4; ++i) order.put32(b + 76 + 4 * i, h.hres[i]);
    std::memcpy(b + 92, h.hcustinfo.data(), 100);
    std::memcpy(b + 192, h.hindtyp.data(), kKeyNumberCount);
}

}  // namespace isam
