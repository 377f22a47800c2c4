/*
 * Checks that DosBeep adds tones to a list until a sink is set, that the sink then receives them
 * instead, and that an empty sink brings the recording back.
 */
#include "pm/os/beep.h"

#include <gtest/gtest.h>

namespace {

TEST(Beep, RecordsUntilASinkIsSetThenHandsTonesToTheSink) {
    pm::clearRecordedBeeps();
    EXPECT_EQ(pm::DosBeep(440, 100), 0);
    EXPECT_EQ(pm::DosBeep(1000, 5000), 0);  // a long tone must not block
    EXPECT_EQ(pm::recordedBeeps(), (std::vector<pm::Beep>{{440, 100}, {1000, 5000}}));

    std::vector<pm::Beep> played;
    pm::setBeepSink([&](unsigned f, unsigned d) { played.push_back({f, d}); });
    pm::DosBeep(880, 50);
    EXPECT_EQ(played, (std::vector<pm::Beep>{{880, 50}}));
    EXPECT_EQ(pm::recordedBeeps().size(), 2u);

    pm::setBeepSink({});
    pm::DosBeep(220, 10);
    // Recording continues on the old list: two tones plus this one.
    EXPECT_EQ(pm::recordedBeeps().size(), 3u);
    pm::clearRecordedBeeps();
    EXPECT_TRUE(pm::recordedBeeps().empty());
}

}  // namespace
