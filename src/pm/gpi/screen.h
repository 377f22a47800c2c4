#pragma once
// The one screen framebuffer every window paints into and every display shows.
//
// Pixels are 32-bit (cairo RGB24: 0x00RRGGBB in native order). Coordinates given to this class are
// the window system's: origin bottom-left, y up. The backing cairo surface itself is top-down; only
// code that draws with cairo directly (the presentation spaces) sees that.

#include <cairo.h>

#include <cstdint>

namespace pm {

class Screen {
  public:
    static constexpr int kDefaultWidth = 800;
    static constexpr int kDefaultHeight = 600;

    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // (Re)creates the framebuffer, cleared to black. Returns false (and keeps the old one) when the
    // size is not positive or cairo cannot allocate it.
    bool init(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Pixel in bottom-left coordinates as 0xRRGGBB; outside the screen reads 0.
    std::uint32_t pixel(int x, int y) const;
    // Fills the whole screen with one colour.
    void clear(std::uint32_t rgb);

    // Row-major top-down pixel rows for displays that copy the frame (SDL textures, PNG writers).
    const unsigned char* data() const;
    int stride() const;

    // The cairo surface the presentation spaces draw on (top-down device coordinates).
    cairo_surface_t* surface() const { return surface_; }

    // A counter bumped by every change; displays present the frame only when it moved.
    std::uint64_t version() const { return version_; }
    void touch() { ++version_; }

  private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::uint64_t version_ = 0;
};

// The process's screen. It starts at the default size; the runtime calls init() with its settings
// before the first window is shown.
Screen& screen();

}  // namespace pm
