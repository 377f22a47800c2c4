/*
 * Finds what changed between two frames and packs it into one message. The changed rectangles are
 * built tile row by tile row, first joined sideways into runs and then downwards, and the encoder
 * writes the same list twice over: once as the header and once as the order of the pixels. Both
 * functions keep no state, so the caller must hold on to the frame last shown.
 */
#include "pm/backend/frame_delta.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

// Keeps the low 16 bits only, low byte first: 800 is 0x0320 and goes out as 20 03 in hex.
void put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

bool tileDiffers(const std::uint32_t* a, const std::uint32_t* b, int width, PixelRect t) {
    for (int y = t.y; y < t.y + t.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width + t.x;
        if (std::memcmp(a + at, b + at, static_cast<std::size_t>(t.width) * 4) != 0) return true;
    }
    return false;
}

}  // namespace

std::vector<PixelRect> changedRects(const std::uint32_t* shown, const std::uint32_t* frame, int width,
                                    int height) {
    std::vector<PixelRect> rects;
    // Runs of changed tiles in a tile row; a run that repeats the one above it grows that one.
    std::vector<PixelRect> above, row;
    for (int ty = 0; ty < height; ty += kTileSize) {
        const int th = std::min(kTileSize, height - ty);
        row.clear();
        for (int tx = 0; tx < width; tx += kTileSize) {
            // Tiles at the right and bottom edges are cut to the frame: a width of 40 gives tiles
            // 16, 16 and 8 wide, so no comparison runs past a row.
            const PixelRect tile{tx, ty, std::min(kTileSize, width - tx), th};
            if (!tileDiffers(shown, frame, width, tile)) continue;
            if (!row.empty() && row.back().x + row.back().width == tx)
                row.back().width += tile.width;
            else
                row.push_back(tile);
        }
        std::vector<PixelRect> next;
        for (PixelRect& run : row) {
            // Only a run with the same left edge and width continues the one above, since the
            // result must stay a rectangle. In a frame 40 high, a column changed throughout grows
            // from height 16 to 32 to 40 and comes out as one rectangle.
            auto same = std::find_if(above.begin(), above.end(), [&](const PixelRect& r) {
                return r.x == run.x && r.width == run.width && r.y + r.height == run.y;
            });
            if (same != above.end()) {
                run.y = same->y;
                run.height += same->height;
                // Taken out so that what remains in above after this loop is exactly the runs that
                // have ended.
                above.erase(same);
            }
            next.push_back(run);
        }
        rects.insert(rects.end(), above.begin(), above.end());  // ended: nothing below continues them
        above = std::move(next);
    }
    rects.insert(rects.end(), above.begin(), above.end());
    return rects;
}

std::string encodeFrameUpdate(const std::uint32_t* frame, int width, const std::vector<PixelRect>& rects) {
    std::string pixels;
    for (const PixelRect& r : rects) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            const std::uint32_t* p = frame + static_cast<std::size_t>(y) * width + r.x;
            for (int x = 0; x < r.width; ++x) {
                pixels += static_cast<char>((p[x] >> 16) & 0xFF);
                pixels += static_cast<char>((p[x] >> 8) & 0xFF);
                pixels += static_cast<char>(p[x] & 0xFF);
            }
        }
    }
    // The header takes 3 bytes and 8 more for each rectangle, so one rectangle puts the zlib
    // stream at offset 11.
    std::string out = "F";
    put16(out, static_cast<int>(rects.size()));
    for (const PixelRect& r : rects) {
        put16(out, r.x);
        put16(out, r.y);
        put16(out, r.width);
        put16(out, r.height);
    }
    uLongf size = compressBound(static_cast<uLong>(pixels.size()));
    const std::size_t head = out.size();
    // Room for the worst case first; compress2 then sets size to the bytes really used, and the
    // second resize cuts the rest off.
    out.resize(head + size);
    // Level 1: screens are mostly flat colour, and a keystroke's few tiles must go out at once.
    if (compress2(reinterpret_cast<Bytef*>(out.data() + head), &size,
                  reinterpret_cast<const Bytef*>(pixels.data()), static_cast<uLong>(pixels.size()),
                  1) != Z_OK)
        return {};
    out.resize(head + size);
    return out;
}

}  // namespace pm
