// The side table behind MPFROMP / PVOIDFROMMP and pointer window words.
#include <unordered_map>
#include <vector>

#include "pm/core/types.h"

namespace pm {
namespace {

struct PointerTable {
    std::unordered_map<const void*, ULONG> tokens;
    std::vector<const void*> pointers{nullptr};  // token 0 is null
};

PointerTable& table() {
    static PointerTable t;
    return t;
}

}  // namespace

// Tokens carry the top bit, so a number that was never a pointer (a count, an id; -1 has the bit
// but lies past the table) reads back as null rather than as some other object. Tokens are never
// reused; the table grows only with the number of distinct addresses ever carried, which heap
// reuse keeps small.
constexpr ULONG kTokenTag = 0x80000000u;

ULONG pointerToken(const void* p) {
    if (!p) return 0;
    PointerTable& t = table();
    auto [it, added] = t.tokens.try_emplace(p, static_cast<ULONG>(t.pointers.size()) | kTokenTag);
    if (added) t.pointers.push_back(p);
    return it->second;
}

void* pointerFromToken(ULONG token) {
    if (!(token & kTokenTag)) return nullptr;
    const PointerTable& t = table();
    const ULONG index = token & ~kTokenTag;
    if (index >= t.pointers.size()) return nullptr;
    return const_cast<void*>(t.pointers[index]);
}

}  // namespace pm
