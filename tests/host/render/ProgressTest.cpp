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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressBar(c.done, c.total, c.seconds, 10), c.expected);
    }
}

}  // namespace
}  // namespace glimmerdot::host
