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

// Tokens are never reused, so an old parameter can never name a different object by accident; the
// table grows only with the number of distinct addresses ever carried, which heap reuse keeps small.
ULONG pointerToken(const void* p) {
    if (!p) return 0;
    PointerTable& t = table();
    auto [it, added] = t.tokens.try_emplace(p, static_cast<ULONG>(t.pointers.size()));
    if (added) t.pointers.push_back(p);
    return it->second;
}

void* pointerFromToken(ULONG token) {
    const PointerTable& t = table();
    if (token >= t.pointers.size()) return nullptr;
    return const_cast<void*>(t.pointers[token]);
}

}  // namespace pm
