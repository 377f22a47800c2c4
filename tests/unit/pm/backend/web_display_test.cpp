#include "pm/backend/web_display.h"

#include <gtest/gtest.h>

#include <vector>

#include "pm/backend/frame_delta.h"

namespace pm {
namespace {

TEST(FrameDeltaTest, ChangedTilesMergeIntoRectangles) {
    constexpr int w = 100, h = 40;  // tiles of 16: the last column and row are partial
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed;  // pixels (x, y from the top)
        std::vector<PixelRect> rects;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one pixel", {{20, 3}}, {{16, 0, 16, 16}}},
        {"a run along a tile row", {{1, 1}, {17, 1}, {40, 1}}, {{0, 0, 48, 16}}},
        {"two runs", {{1, 1}, {40, 1}}, {{0, 0, 16, 16}, {32, 0, 16, 16}}},
        {"a column grows down", {{1, 1}, {1, 20}, {1, 39}}, {{0, 0, 16, 40}}},
        {"the partial corner", {{99, 39}}, {{96, 32, 4, 8}}},
        {"rows that differ stay apart", {{1, 1}, {17, 20}}, {{0, 0, 16, 16}, {16, 16, 16, 16}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> a(w * h, 0x112233), b = a;
        for (auto [x, y] : c.changed) b[y * w + x] = 0xFFFFFF;
        EXPECT_EQ(changedRects(a.data(), b.data(), w, h), c.rects) << c.what;
    }
}

TEST(FrameDeltaTest, UpdateCarriesRectanglesAndTheirPixels) {
    std::vector<std::uint32_t> frame(32 * 16, 0x00A0B0C0);
    const std::string message = encodeFrameUpdate(frame.data(), 32, {{16, 0, 16, 16}});
    ASSERT_GT(message.size(), 11u);
    EXPECT_EQ(message.substr(0, 11), std::string("F\x01\x00\x10\x00\x00\x00\x10\x00\x10\x00", 11));
    // Flat colour deflates to a few bytes: a keystroke costs little on the wire.
    EXPECT_LT(message.size(), 60u);
}

TEST(WebDisplayTest, AddressesAreLoopbackOnly) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        unsigned short port;
    };
    const Case cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {":9000", true, "127.0.0.1", 9000},
        {"localhost", true, "127.0.0.1", 0},
        {"[::1]:81", true, "::1", 81},
        {"127.0.0.2:1", true, "127.0.0.2", 1},
        {"0.0.0.0:8080", false, "", 0},
        {"192.168.1.5:80", false, "", 0},
        {"127.0.0.1:99999", false, "", 0},
        {"127.0.0.1:http", false, "", 0},
        {"[::1:80", false, "", 0},
        {"example.org:80", false, "", 0},
    };
    for (const Case& c : cases) {
        WebSettings s;
        std::string error;
        EXPECT_EQ(parseWebAddress(c.text, &s, &error), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(s.address, c.address) << c.text;
        EXPECT_EQ(s.port, c.port) << c.text;
    }
}

}  // namespace
}  // namespace pm
