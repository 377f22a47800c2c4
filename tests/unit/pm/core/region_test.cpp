/*
 * Checks region arithmetic on half-open rectangles, whose left and bottom edges belong to them
 * while the right and top edges do not. A table runs unite, subtract and intersect and checks
 * area, membership and pieces; a second test compares, bounds and shifts whole regions.
 */
#include "pm/core/region.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

TEST(RegionTest, SetOperationsKeepAreaAndMembership) {
    struct Case {
        const char* what;
        std::vector<RECTL> unite;
        std::vector<RECTL> subtract;
        RECTL intersect;  // all zero: none
        long long area;
        std::vector<POINTL> inside, outside;
    };
    // Two 10 by 10 squares sharing a 5 by 5 corner give 100 + 100 - 25 = 175. The hole leaves 100
    // - 9 = 91. Clipping to 5..25 by 0..5 leaves two 5 by 5 squares, 50 in all.
    const Case cases[] = {
        {"overlapping rectangles counted once",
         {{0, 0, 10, 10}, {5, 5, 15, 15}},
         {},
         {},
         175,
         {{14, 14}, {0, 0}},
         {{10, 0}}},
        {"hole in the middle", {{0, 0, 10, 10}}, {{3, 3, 6, 6}}, {}, 91, {{2, 2}, {6, 6}}, {{3, 3}, {5, 5}}},
        {"subtracting everything", {{0, 0, 4, 4}}, {{-1, -1, 5, 5}}, {}, 0, {}, {{0, 0}}},
        {"intersect clips",
         {{0, 0, 10, 10}, {20, 0, 30, 10}},
         {},
         {5, 0, 25, 5},
         50,
         {{5, 0}, {20, 4}},
         {{10, 0}, {25, 0}}},
        {"empty rectangles are ignored", {{5, 5, 5, 9}, {1, 1, 0, 0}}, {}, {}, 0, {}, {{5, 5}}},
    };
    for (const Case& c : cases) {
        Region r;
        for (const RECTL& u : c.unite) r.unite(u);
        for (const RECTL& s : c.subtract) r.subtract(s);
        // Intersecting with an empty rectangle would leave nothing, so the step is skipped.
        if (!rectEmpty(c.intersect)) r.intersect(c.intersect);
        EXPECT_EQ(r.area(), c.area) << c.what;
        for (const POINTL& p : c.inside) EXPECT_TRUE(r.contains(p)) << c.what << " " << p.x << "," << p.y;
        for (const POINTL& p : c.outside) EXPECT_FALSE(r.contains(p)) << c.what << " " << p.x << "," << p.y;
        // The pieces never overlap: their areas add up to the region's.
        long long sum = 0;
        for (const RECTL& piece : r.rects()) {
            EXPECT_FALSE(rectEmpty(piece));
            sum += static_cast<long long>(piece.xRight - piece.xLeft) * (piece.yTop - piece.yBottom);
        }
        EXPECT_EQ(sum, c.area) << c.what;
    }
}

TEST(RegionTest, EqualityIsBySetNotByPieces) {
    Region a;
    a.unite(RECTL{0, 0, 10, 5});
    a.unite(RECTL{0, 5, 10, 10});
    Region b(RECTL{0, 0, 10, 10});
    // a is two stacked halves and b one square, but both cover the same points.
    EXPECT_EQ(a, b);
    b.subtract(RECTL{9, 9, 10, 10});
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.bounds(), (RECTL{0, 0, 10, 10}));
    a.offset(3, -2);
    EXPECT_EQ(a.bounds(), (RECTL{3, -2, 13, 8}));
}

}  // namespace
}  // namespace pm
