// Time stamps that skip breaks, and the frame-rate cap.
#include <gtest/gtest.h>

#include "host/play/FrameClock.h"

namespace glimmerdot::host {
namespace {

TEST(FrameClock, CountsShownTimeOnly) {
    FrameClock clock;
    clock.nominalUs = 20000;
    struct Step {
        uint64_t nowUs;
        bool breakBefore;
        int32_t stamp;
    };
    const Step steps[] = {
        {5'000'000, false, 100020},   // the first frame measures one nominal interval
        {5'016'000, false, 100036},
        {5'033'500, false, 100053},   // 53.5 ms shown: whole milliseconds
        {9'000'000, true, 100073},    // after a pause: one nominal interval again
        {9'010'000, false, 100083},
        {9'005'000, false, 100103},   // a clock going back counts as a break
    };
    for (const Step& s : steps) {
        if (s.breakBefore) {
            stopClock(clock);
        }
        EXPECT_EQ(clockTimeStamp(clock, s.nowUs), s.stamp) << s.nowUs;
    }
}

TEST(FrameClock, WrapsLikeA32BitClock) {
    FrameClock clock;
    clock.shownUs = (uint64_t(INT32_MAX) - 100000) * 1000;  // stamps at INT32_MAX
    clock.nominalUs = 2000;
    EXPECT_EQ(clockTimeStamp(clock, 0), INT32_MIN + 1);
}

TEST(FramePacer, KeepsCadenceUnlessFarBehind) {
    FramePacer pacer = makePacer(50.0);  // 20 ms
    ASSERT_EQ(pacer.periodUs, 20000u);
    EXPECT_EQ(usUntilFrame(pacer, 1'000'000), 0u);
    frameStarted(pacer, 1'000'000);
    EXPECT_EQ(usUntilFrame(pacer, 1'005'000), 15000u);
    frameStarted(pacer, 1'023'000);  // 3 ms late: the next is still due at 1040
    EXPECT_EQ(usUntilFrame(pacer, 1'023'000), 17000u);
    frameStarted(pacer, 1'100'000);  // far behind: a new cadence from here
    EXPECT_EQ(usUntilFrame(pacer, 1'100'000), 20000u);

    const FramePacer none = makePacer(0.0);
    EXPECT_EQ(none.periodUs, 0u);
    EXPECT_EQ(usUntilFrame(none, 123), 0u);
}

}  // namespace
}  // namespace glimmerdot::host
