// Invariants of the window tree, the focus and the paint bookkeeping, checked after tests (and
// wherever a debug run wants them). Each problem is one readable line; none means all is well.
#pragma once

#include <string>
#include <vector>

namespace pm {

std::vector<std::string> windowSystemProblems();

}  // namespace pm
