// The demonstration drawn headless with the fixed test font, compared pixel for pixel with the
// expected image (UPDATE_GOLDEN=1 rewrites it).

#include "demo_scene.h"

#include "pm/backend/window_system.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/cp862.h"
#include "pm/gpi/screen.h"
#include "support/golden_image.h"

#include <gtest/gtest.h>

namespace {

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

    golden::expectScreenMatches(PM_DEMO_GOLDEN, PM_DEMO_ARTIFACTS);
    pm::WinDestroyMsgQueue(hmq);
    pm::WinTerminate(hab);
}

}  // namespace
