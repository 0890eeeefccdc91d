// Nearest-rank percentiles of frame times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/play/FrameStats.h"

namespace glimmerdot::host {
namespace {

TEST(FrameStats, NearestRankPercentiles) {
    // 1 .. 100 shuffled: the p-th percentile is p itself.
    std::vector<double> hundred;
    for (int i = 0; i < 100; ++i) {
        // 37 and 100 share no factor, so i * 37 mod 100 takes each value from 0 to 99 once. The
        // list runs 1, 38, 75, 12 and so on, and percentile has to find the order itself.
        hundred.push_back(double((i * 37) % 100 + 1));
    }
    struct Case {
        std::vector<double> values;
        double p;
        double expected;
    };
    // At p 0 the rank ceil(0) = 0 names no value, so the smallest one is expected; an empty list
    // gives 0.0.
    const Case cases[] = {
        {hundred, 50.0, 50.0},
        {hundred, 99.0, 99.0},
        {hundred, 100.0, 100.0},
        {hundred, 0.0, 1.0},
        {{4.0, 1.0, 3.0, 2.0}, 50.0, 2.0},  // rank ceil(2) = 2
        {{4.0, 1.0, 3.0, 2.0}, 99.0, 4.0},  // rank ceil(3.96) = 4
        {{7.5}, 99.0, 7.5},
        {{}, 50.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentile(c.values, c.p), c.expected) << c.values.size() << " values, p " << c.p;
    }
}

TEST(FrameStats, OneFrameIsOneFrame) {
    // rfind from position 0 can match only at the start, so a result of 0 means the line begins
    // with this text.
    EXPECT_EQ(frameStatsLine({2.0}, {1.0}, 640, 480).rfind("1 frame at 640x480: ", 0), 0u);
    EXPECT_EQ(frameStatsLine({2.0, 3.0}, {1.0, 1.0}, 640, 480).rfind("2 frames at 640x480: ", 0), 0u);
}

}  // namespace
}  // namespace glimmerdot::host
