/*
 * Owns the cairo image that serves as the screen and gives access to its pixels. Replacing or
 * clearing the image bumps the version that displays watch; code drawing through surface() has to
 * call touch() itself.
 */
#include "pm/gpi/screen.h"

#include <cstddef>
#include <cstring>

namespace pm {

Screen::Screen() {
    init(kDefaultWidth, kDefaultHeight);
}

Screen::~Screen() {
    if (surface_) cairo_surface_destroy(surface_);
}

bool Screen::init(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Cairo reports failure through an error surface, not a null pointer. The old frame is
    // released only once the new one is known to be good.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = s;
    width_ = width;
    height_ = height;
    clear(0x000000);
    return true;
}

std::uint32_t Screen::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + static_cast<std::ptrdiff_t>(height_ - 1 - y) * stride();
    std::uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    // Cairo leaves the top byte of an RGB24 pixel undefined, so it is masked off.
    return v & 0xFFFFFFu;
}

void Screen::clear(std::uint32_t rgb) {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    touch();
}

const unsigned char* Screen::data() const {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

int Screen::stride() const {
    return cairo_image_surface_get_stride(surface_);
}

Screen& screen() {
    static Screen s;
    return s;
}

}  // namespace pm
