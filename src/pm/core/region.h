// A region: a set of rectangles without overlaps, in whatever coordinates its user keeps.
// Update regions and visible regions of windows are regions; the graphics layer clips with them.
#pragma once

#include <vector>

#include "pm/core/types.h"

namespace pm {

bool rectEmpty(const RECTL& r);
RECTL rectIntersect(const RECTL& a, const RECTL& b);  // empty (all zero) when they do not meet
RECTL rectUnionBounds(const RECTL& a, const RECTL& b);
RECTL rectOffset(const RECTL& r, LONG dx, LONG dy);
bool rectContains(const RECTL& r, const POINTL& p);

class Region {
  public:
    Region() = default;
    explicit Region(const RECTL& r);

    bool empty() const { return rects_.empty(); }
    // Non-overlapping rectangles, none empty.
    const std::vector<RECTL>& rects() const { return rects_; }
    // The smallest rectangle holding the region; all zero when empty.
    RECTL bounds() const;

    void clear() { rects_.clear(); }
    void unite(const RECTL& r);
    void unite(const Region& other);
    void subtract(const RECTL& r);
    void subtract(const Region& other);
    void intersect(const RECTL& r);
    void intersect(const Region& other);
    void offset(LONG dx, LONG dy);
    bool contains(const POINTL& p) const;
    // The area covered, in pixels (for tests and checks).
    long long area() const;

    friend bool operator==(const Region& a, const Region& b);

  private:
    std::vector<RECTL> rects_;
};

// The handle the runtime passes around (the graphics layer creates and frees them).
using HRGN = Region*;

}  // namespace pm
