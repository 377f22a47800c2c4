// The demonstration drawn headless with the fixed test font, compared pixel for pixel with the
// expected image. UPDATE_GOLDEN=1 rewrites the expected image; a mismatch leaves the actual image
// and a difference image (changed pixels red) under the build's test-artifacts/.

#include "demo_scene.h"

#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/cp862.h"
#include "pm/gpi/display_frame.h"
#include "pm/gpi/screen.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

std::uint32_t at(cairo_surface_t* s, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    std::uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return v & 0xFFFFFFu;
}

TEST(PmDemo, HeadlessScreenMatchesTheExpectedImage) {
    const pm::HAB hab = pm::WinInitialize(0);
    const pm::HMQ hmq = pm::WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(pm::screen().init(800, 600));
    pm::setDesktopSize(800, 600);
    demo::SceneOptions options;
    options.fixedFont = true;
    demo::createScene(hmq, options);
    demo::typeSampleInput();
    pm::dispatchUntilIdle(hab);
    EXPECT_EQ(demo::lineText(0), "Hello, ZEPHON");
    EXPECT_EQ(demo::lineText(1), pm::utf8ToCp862("שלום 123"));

    const std::filesystem::path artifacts = PM_DEMO_ARTIFACTS;
    std::filesystem::create_directories(artifacts);
    const std::string actualPath = (artifacts / "pm_demo_actual.png").string();
    ASSERT_TRUE(pm::writeScreenshot(actualPath));
    pm::WinDestroyMsgQueue(hmq);
    pm::WinTerminate(hab);

    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::copy_file(actualPath, PM_DEMO_GOLDEN, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "expected image rewritten: " << PM_DEMO_GOLDEN;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(PM_DEMO_GOLDEN);
    cairo_surface_t* actual = cairo_image_surface_create_from_png(actualPath.c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "no expected image " << PM_DEMO_GOLDEN
                                                                    << " (UPDATE_GOLDEN=1 makes it)";
    ASSERT_EQ(cairo_surface_status(actual), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    ASSERT_EQ(cairo_image_surface_get_width(expected), w);
    ASSERT_EQ(cairo_image_surface_get_height(expected), h);
    cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    long differing = 0;
    unsigned char* d = cairo_image_surface_get_data(diff);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool same = at(expected, x, y) == at(actual, x, y);
            differing += !same;
            const std::uint32_t faded = (at(actual, x, y) >> 2) & 0x3F3F3F;
            const std::uint32_t v = same ? faded : 0xFF0000u;
            std::memcpy(d + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(diff) + 4 * x, &v, 4);
        }
    cairo_surface_mark_dirty(diff);
    if (differing) cairo_surface_write_to_png(diff, (artifacts / "pm_demo_diff.png").c_str());
    EXPECT_EQ(differing, 0) << "pixels differ; see " << actualPath << " and " << (artifacts / "pm_demo_diff.png");
    cairo_surface_destroy(diff);
    cairo_surface_destroy(actual);
    cairo_surface_destroy(expected);
}

}  // namespace
