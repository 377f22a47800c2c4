/*
 * Does rectangle arithmetic and builds regions from it as lists of rectangles. Uniting first cuts
 * away what the region already covers, so no point is stored twice, and area and equality rely on
 * that. Uniting and subtracting share one helper that splits a rectangle around a hole. The lists
 * are neither merged nor sorted, so two equal regions may hold different rectangles.
 */
#include "pm/core/region.h"

#include <algorithm>

namespace pm {

bool rectEmpty(const RECTL& r) {
    return r.xRight <= r.xLeft || r.yTop <= r.yBottom;
}

RECTL rectIntersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
            std::min(a.yTop, b.yTop)};
    return rectEmpty(r) ? RECTL{} : r;
}

RECTL rectUnionBounds(const RECTL& a, const RECTL& b) {
    // An empty operand is ignored, so the all-zero rectangle that bounds() starts from does not
    // stretch the result to the origin.
    if (rectEmpty(a)) return rectEmpty(b) ? RECTL{} : b;
    if (rectEmpty(b)) return a;
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
                 std::max(a.yTop, b.yTop)};
}

RECTL rectOffset(const RECTL& r, LONG dx, LONG dy) {
    return RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
}

bool rectContains(const RECTL& r, const POINTL& p) {
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

namespace {

// The parts of r outside cut (at most four), appended to out.
void subtractInto(const RECTL& r, const RECTL& cut, std::vector<RECTL>& out) {
    const RECTL inner = rectIntersect(r, cut);
    if (rectEmpty(inner)) {
        out.push_back(r);
        return;
    }
    // The bands below and above take the full width of r, the side pieces only the height of
    // inner, so no two overlap. Cutting (4,4)-(6,6) out of (0,0)-(10,10) gives areas 40, 40, 8 and
    // 8, which is 100 less 4.
    if (r.yBottom < inner.yBottom) out.push_back({r.xLeft, r.yBottom, r.xRight, inner.yBottom});
    if (inner.yTop < r.yTop) out.push_back({r.xLeft, inner.yTop, r.xRight, r.yTop});
    if (r.xLeft < inner.xLeft) out.push_back({r.xLeft, inner.yBottom, inner.xLeft, inner.yTop});
    if (inner.xRight < r.xRight) out.push_back({inner.xRight, inner.yBottom, r.xRight, inner.yTop});
}

}  // namespace

Region::Region(const RECTL& r) {
    if (!rectEmpty(r)) rects_.push_back(r);
}

RECTL Region::bounds() const {
    RECTL b{};
    for (const RECTL& r : rects_) b = rectUnionBounds(b, r);
    return b;
}

void Region::unite(const RECTL& r) {
    if (rectEmpty(r)) return;
    std::vector<RECTL> pieces{r};
    for (const RECTL& have : rects_) {
        // Each rectangle already held trims the pieces left by the ones before it; what survives
        // them all is new area.
        std::vector<RECTL> next;
        for (const RECTL& p : pieces) subtractInto(p, have, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::unite(const Region& other) {
    for (const RECTL& r : other.rects_) unite(r);
}

void Region::subtract(const RECTL& r) {
    if (rectEmpty(r) || rects_.empty()) return;
    std::vector<RECTL> next;
    // Splitting one rectangle into four adds three to the list.
    next.reserve(rects_.size() + 3);
    for (const RECTL& have : rects_) subtractInto(have, r, next);
    rects_.swap(next);
}

void Region::subtract(const Region& other) {
    for (const RECTL& r : other.rects_) subtract(r);
}

void Region::intersect(const RECTL& r) {
    std::vector<RECTL> next;
    for (const RECTL& have : rects_) {
        const RECTL i = rectIntersect(have, r);
        if (!rectEmpty(i)) next.push_back(i);
    }
    rects_.swap(next);
}

void Region::intersect(const Region& other) {
    std::vector<RECTL> next;
    for (const RECTL& a : rects_)
        for (const RECTL& b : other.rects_) {
            // Neither list overlaps itself, so these pairwise intersections do not overlap either.
            const RECTL i = rectIntersect(a, b);
            if (!rectEmpty(i)) next.push_back(i);
        }
    rects_.swap(next);
}

void Region::offset(LONG dx, LONG dy) {
    for (RECTL& r : rects_) r = rectOffset(r, dx, dy);
}

bool Region::contains(const POINTL& p) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const RECTL& r) { return rectContains(r, p); });
}

long long Region::area() const {
    long long sum = 0;
    for (const RECTL& r : rects_) sum += static_cast<long long>(r.xRight - r.xLeft) * (r.yTop - r.yBottom);
    return sum;
}

bool operator==(const Region& a, const Region& b) {
    // With equal areas, nothing of a left outside b means both cover the same points. Without this
    // test, a region lying inside a larger b would compare equal.
    if (a.area() != b.area()) return false;
    Region rest = a;
    rest.subtract(b);
    return rest.empty();
}

}  // namespace pm
