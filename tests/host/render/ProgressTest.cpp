// The progress bar's text.
#include <gtest/gtest.h>

#include "host/render/Progress.h"

namespace glimmerdot::host {
namespace {

TEST(Progress, BarWithPercentRateAndTimeLeft) {
    struct Case {
        int64_t done, total;
        double seconds;
        const char* expected;
    };
    // 42 of 100 in 2 s: 21 fps, 58 frames left take 2.76 s, shown as 0:03.
    const Case cases[] = {
        {42, 100, 2.0, " 42% [####......]   21.0 fps  0:03 left"},
        {0, 900, 0.0, "  0% [..........]    0.0 fps  0:00 left"},
        {900, 900, 9.0, "100% [##########]  100.0 fps  0:00 left"},
        {30, 108000, 1.0, "  0% [..........]   30.0 fps  59:59 left"},
        {30, 216000, 1.0, "  0% [..........]   30.0 fps  1:59:59 left"},
        {42, -1, 2.0, "42 frames  21.0 fps"},
        {1, -1, 2.0, "1 frame  0.5 fps"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressBar(c.done, c.total, c.seconds, 10), c.expected);
    }
}

// A total estimated from a header's bit rate is shown as a guess, and not
// at all once the render runs past it ("127%" would be a wrong figure).
TEST(Progress, EstimatedTotal) {
    EXPECT_EQ(progressBar(42, 100, 2.0, 10, true), "~42% [####......]   21.0 fps  about 0:03 left");
    EXPECT_EQ(progressBar(100, 100, 5.0, 10, true), "100 frames  20.0 fps");
    EXPECT_EQ(progressBar(2027, 1590, 10.0, 10, true), "2027 frames  202.7 fps");
}

}  // namespace
}  // namespace glimmerdot::host
