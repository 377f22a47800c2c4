// Screenshot goldens: the screen, as a screenshot shows it (the caret drawn), compared pixel for
// pixel with an expected PNG. UPDATE_GOLDEN=1 rewrites the expected image instead (the test is
// then reported skipped); a mismatch leaves <name>_actual.png and <name>_diff.png (changed pixels
// red, the rest faded) in the artifacts directory.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "pm/gpi/display_frame.h"

namespace golden {

namespace detail {

inline std::uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    std::uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return v & 0xFFFFFFu;
}

// The number of differing pixels; writes the difference image when there are any.
inline long compare(cairo_surface_t* expected, cairo_surface_t* actual, const std::string& diffPath) {
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(diff);
    unsigned char* d = cairo_image_surface_get_data(diff);
    long differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = pixelAt(actual, x, y);
            const bool same = pixelAt(expected, x, y) == a;
            differing += !same;
            const std::uint32_t v = same ? (a >> 2) & 0x3F3F3Fu : 0xFF0000u;
            std::memcpy(d + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(diff) + 4 * x, &v,
                        4);
        }
    cairo_surface_mark_dirty(diff);
    if (differing) cairo_surface_write_to_png(diff, diffPath.c_str());
    cairo_surface_destroy(diff);
    return differing;
}

}  // namespace detail

// Expects the PNG `actualPath` (a screenshot or a rendered page a program wrote) to match the PNG
// `expected`; UPDATE_GOLDEN=1 copies it over the expected image instead.
inline void expectPngMatches(const std::filesystem::path& expected, const std::string& actualPath,
                             const std::filesystem::path& artifacts) {
    std::filesystem::create_directories(artifacts);
    const std::string diffPath = (artifacts / (expected.stem().string() + "_diff.png")).string();
    std::filesystem::remove(diffPath);
    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(expected.parent_path());
        std::filesystem::copy_file(actualPath, expected, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(actualPath);
        GTEST_SKIP() << "expected image rewritten: " << expected.string();
    }
    cairo_surface_t* want = cairo_image_surface_create_from_png(expected.c_str());
    cairo_surface_t* got = cairo_image_surface_create_from_png(actualPath.c_str());
    std::string failure;
    if (cairo_surface_status(got) != CAIRO_STATUS_SUCCESS) {
        failure = "cannot read back " + actualPath;
    } else if (cairo_surface_status(want) != CAIRO_STATUS_SUCCESS) {
        failure = "no expected image " + expected.string() + " (UPDATE_GOLDEN=1 makes it); the image is in " +
                  actualPath;
    } else if (cairo_image_surface_get_width(want) != cairo_image_surface_get_width(got) ||
               cairo_image_surface_get_height(want) != cairo_image_surface_get_height(got)) {
        failure = "the image is " + std::to_string(cairo_image_surface_get_width(got)) + " x " +
                  std::to_string(cairo_image_surface_get_height(got)) + ", " + expected.string() + " " +
                  std::to_string(cairo_image_surface_get_width(want)) + " x " +
                  std::to_string(cairo_image_surface_get_height(want)) + "; see " + actualPath;
    } else if (const long differing = detail::compare(want, got, diffPath)) {
        failure = std::to_string(differing) + " pixels differ from " + expected.string() + "; see " +
                  actualPath + " and " + diffPath;
    }
    cairo_surface_destroy(got);
    cairo_surface_destroy(want);
    if (failure.empty())
        std::filesystem::remove(actualPath);
    else
        ADD_FAILURE() << failure;
}

// Expects the screen to match the PNG `expected` (made with the fixed test font, so that it does
// not depend on the installed fonts).
inline void expectScreenMatches(const std::filesystem::path& expected,
                                const std::filesystem::path& artifacts) {
    std::filesystem::create_directories(artifacts);
    const std::string actualPath = (artifacts / (expected.stem().string() + "_actual.png")).string();
    ASSERT_TRUE(pm::writeScreenshot(actualPath)) << "cannot write " << actualPath;
    expectPngMatches(expected, actualPath, artifacts);
}

}  // namespace golden
