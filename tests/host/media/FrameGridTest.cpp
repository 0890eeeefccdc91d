// The frame grid: which samples and times belong to frame n, worked out
// by hand for whole and fractional frame rates, and in agreement with
// glimmerdot render's own placement at 44.1 kHz.
#include <gtest/gtest.h>

#include "host/media/FrameAudio.h"
#include "host/media/FrameGrid.h"

namespace glimmerdot::host {
namespace {

TEST(FrameGrid, StartAndHalfwaySamples) {
    struct Case {
        int64_t n;
        int32_t rate;
        FrameRate fps;
        int64_t start;    // round(n rate / F)
        int64_t halfway;  // ceil((n + 1/2) rate / F)
    };
    const Case cases[] = {
        {0, 44100, {30, 1}, 0, 735},
        {1, 44100, {30, 1}, 1470, 2205},
        {900, 44100, {30, 1}, 1323000, 1323735},
        {1, 44100, {24, 1}, 1838, 2757},          // 1837.5 rounds up; 2756.25 up
        {3, 44100, {24, 1}, 5513, 6432},          // 5512.5; 6431.25
        {1, 44100, {30000, 1001}, 1471, 2208},    // 1471.47; 2207.205
        {1000, 48000, {60, 1}, 800000, 800400},
        {2, 8000, {240, 1}, 67, 84},              // 66.67; 83.33
        // 13 years at 192 kHz and 240000/1001 fps: n rate d passes 2^64.
        {int64_t(100000000000), 192000, {240000, 1001}, 80080000000000, 80080000000401},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameStartSample(c.n, c.rate, c.fps), c.start) << c.n << " at " << c.fps.numerator;
        EXPECT_EQ(frameHalfwaySample(c.n, c.rate, c.fps), c.halfway) << c.n << " at " << c.fps.numerator;
    }
}

TEST(FrameGrid, OffsetsAndTimeStamps) {
    struct Case {
        int64_t n;
        FrameRate fps;
        uint64_t offsetNs;
    };
    const Case cases[] = {
        {0, {30, 1}, 0},
        {1, {30, 1}, 33333333},
        {3, {30, 1}, 100000000},
        {1, {30000, 1001}, 33366666},
        {3, {48, 1}, 62500000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameOffsetNs(c.n, c.fps), c.offsetNs) << c.n;
    }

    struct Stamp {
        uint64_t runningNs;
        int32_t timeStamp;
    };
    const Stamp stamps[] = {
        {0, 100000},
        {33333333, 100033},
        {62500000, 100063},  // 62.5 ms: halves up
        {62499999, 100062},
        {uint64_t(INT32_MAX - 100000) * 1000000, INT32_MAX},
        // One millisecond further the 32-bit clock wraps to its lowest value.
        {uint64_t(INT32_MAX - 100000 + 1) * 1000000, INT32_MIN},
    };
    for (const Stamp& s : stamps) {
        EXPECT_EQ(frameTimeStamp(s.runningNs), s.timeStamp) << s.runningNs;
    }
    EXPECT_EQ(wholeMilliseconds(1999999), 1);
    EXPECT_EQ(wholeMilliseconds(uint64_t(1) << 62), INT32_MAX);
}

// At 44.1 kHz and whole frame rates the grid is glimmerdot render's: the
// same first sample and the same time stamp for every frame, the time
// stamp taken from the frame's end as the GStreamer element and the VLC
// filter take it.
TEST(FrameGrid, AgreesWithRenderAtItsRates) {
    for (const int32_t fps : {1, 24, 25, 30, 48, 50, 60, 120, 144, 240}) {
        for (int64_t n = 0; n < 2000; ++n) {
            ASSERT_EQ(frameStartSample(n, 44100, {fps, 1}), frameStartSample(n, fps)) << n << " at " << fps;
            ASSERT_EQ(frameTimeStamp(frameOffsetNs(n + 1, {fps, 1})), frameTimeStamp(n, fps))
                << n << " at " << fps;
        }
    }
}

}  // namespace
}  // namespace glimmerdot::host
