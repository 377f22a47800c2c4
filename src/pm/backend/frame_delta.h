#pragma once
// What changed between two frames a display showed, and the message that carries the change to a
// web page: the changed rectangles, their pixels deflated in one stream.

#include <cstdint>
#include <string>
#include <vector>

namespace pm {

// A rectangle of frame pixels, top-down (y = 0 is the top row).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Frames are top-down rows of 32-bit 0x00RRGGBB pixels, width × height, rows packed.
// The tiles (kTileSize square) that differ, merged into as few rectangles as the tile rows allow.
inline constexpr int kTileSize = 16;
std::vector<PixelRect> changedRects(const std::uint32_t* shown, const std::uint32_t* frame, int width,
                                    int height);

// The frame message: the byte 'F', the rectangle count (16 bits), each rectangle as x, y, width,
// height (16 bits each), all little-endian, then one zlib stream of the rectangles' pixels in
// order, row by row, three bytes (red, green, blue) each. Empty when zlib has no memory.
std::string encodeFrameUpdate(const std::uint32_t* frame, int width, const std::vector<PixelRect>& rects);

}  // namespace pm
