// Cutting a stream into frame windows: the right samples whatever the
// upstream buffer sizes, the frame count of glimmerdot render at the end,
// silence after the last sample, and a change of frame rate mid-stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/media/FrameCutter.h"

namespace glimmerdot::host {
namespace {

// Sample i of the test stream: left i mod 30000, right its negative, so
// every window shows where it was cut from.
int16_t leftAt(int64_t i) { return int16_t(i % 30000); }

std::vector<int16_t> ramp(int64_t count) {
    std::vector<int16_t> samples(size_t(2 * count));
    for (int64_t i = 0; i < count; ++i) {
        samples[size_t(2 * i)] = leftAt(i);
        samples[size_t(2 * i + 1)] = int16_t(-leftAt(i));
    }
    return samples;
}

// Pushes `total` samples in chunks of `chunk`, collecting frames as they
// come, then the frames at the end.
std::vector<FrameWindow> cutAll(FrameCutter& cutter, int64_t total, int64_t chunk) {
    const std::vector<int16_t> samples = ramp(total);
    std::vector<FrameWindow> frames;
    FrameWindow w;
    for (int64_t at = 0; at < total; at += chunk) {
        const int64_t count = std::min(chunk, total - at);
        cutter.push(samples.data() + 2 * at, size_t(count));
        while (cutter.next(w)) {
            frames.push_back(w);
        }
    }
    while (cutter.nextAtEnd(w)) {
        frames.push_back(w);
    }
    return frames;
}

void expectWindow(const FrameWindow& w, int64_t first, int64_t total) {
    for (int64_t k = 0; k < windowSamples; ++k) {
        const int64_t i = first + k;
        const int16_t left = i < total ? leftAt(i) : 0;
        ASSERT_EQ(w.samples[size_t(2 * k)], left) << "frame " << w.number << " sample " << k;
        ASSERT_EQ(w.samples[size_t(2 * k + 1)], int16_t(-left)) << "frame " << w.number << " sample " << k;
    }
}

TEST(FrameCutter, WindowsStartOnTheGridWhateverTheChunks) {
    // 24 fps: frame n starts at round(n * 1837.5), halves up.
    const int64_t starts[] = {0, 1838, 3675, 5513, 7350};
    const uint64_t offsetsNs[] = {0, 41666666, 83333333, 125000000, 166666666};  // floor(n 1e9 / 24)
    for (const int64_t chunk : {1, 441, 1024, 4096, 20000}) {
        FrameCutter cutter;
        cutter.restart(44100, {24, 1});
        const std::vector<FrameWindow> frames = cutAll(cutter, 9000, chunk);
        ASSERT_EQ(frames.size(), 5u) << chunk;  // round(9000 * 24 / 44100) = round(4.898)
        for (size_t n = 0; n < frames.size(); ++n) {
            EXPECT_EQ(frames[n].number, int64_t(n));
            EXPECT_EQ(frames[n].offsetNs, offsetsNs[n]) << n;
            expectWindow(frames[n], starts[n], 9000);
        }
    }
}

TEST(FrameCutter, EndsWithRenderFrameCount) {
    struct Case {
        int64_t samples;
        size_t frames;  // round(L * 30 / 44100); a lone partial frame still shows
    };
    const Case cases[] = {
        {0, 0}, {1, 1}, {734, 1}, {735, 1}, {2204, 1}, {2205, 2}, {14700, 10}, {14700 + 734, 10}, {14700 + 735, 11},
    };
    for (const Case& c : cases) {
        FrameCutter cutter;
        cutter.restart(44100, {30, 1});
        const std::vector<FrameWindow> frames = cutAll(cutter, c.samples, 1024);
        ASSERT_EQ(frames.size(), c.frames) << c.samples;
        if (!frames.empty()) {
            // The last window runs past the end into silence.
            expectWindow(frames.back(), int64_t(frames.size() - 1) * 1470, c.samples);
        }
    }
}

TEST(FrameCutter, FramesWaitForTheWholeWindowAndHalfTheFrame) {
    FrameCutter cutter;
    cutter.restart(44100, {120, 1});  // 367.5 samples a frame: windows overlap
    const std::vector<int16_t> samples = ramp(1200);
    FrameWindow w;
    cutter.push(samples.data(), 511);
    EXPECT_FALSE(cutter.next(w));
    cutter.push(samples.data() + 2 * 511, 1);
    ASSERT_TRUE(cutter.next(w));  // frame 0 needs 512 samples
    expectWindow(w, 0, 1200);
    cutter.push(samples.data() + 2 * 512, 367);  // 879: frame 1 (368 ..) needs 880
    EXPECT_FALSE(cutter.next(w));
    cutter.push(samples.data() + 2 * 879, 1);
    ASSERT_TRUE(cutter.next(w));
    expectWindow(w, 368, 1200);
}

TEST(FrameCutter, ChangedFrameRateContinuesFromTheNextFrame) {
    FrameCutter cutter;
    cutter.restart(44100, {30, 1});
    const std::vector<int16_t> samples = ramp(20000);
    cutter.push(samples.data(), 20000);
    FrameWindow w;
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(cutter.next(w));
    }
    // Frame 3 of the 30 fps grid starts at 4410 and 100 ms; from there on
    // frames follow each other 735 samples (16.67 ms) apart.
    cutter.changeFrameRate({60, 1});
    ASSERT_TRUE(cutter.next(w));
    EXPECT_EQ(w.number, 3);
    EXPECT_EQ(w.offsetNs, 100000000u);
    EXPECT_EQ(w.endNs, 116666666u);
    expectWindow(w, 4410, 20000);
    ASSERT_TRUE(cutter.next(w));
    EXPECT_EQ(w.offsetNs, 116666666u);
    expectWindow(w, 5145, 20000);
}

TEST(FrameCutter, RestartForgetsHeldSamples) {
    FrameCutter cutter;
    cutter.restart(44100, {30, 1});
    const std::vector<int16_t> samples = ramp(3000);
    cutter.push(samples.data() + 2 * 1000, 400);
    cutter.restart(44100, {30, 1});
    EXPECT_EQ(cutter.received(), 0);
    cutter.push(samples.data(), 3000);
    FrameWindow w;
    ASSERT_TRUE(cutter.next(w));
    EXPECT_EQ(w.number, 0);
    expectWindow(w, 0, 3000);
}

}  // namespace
}  // namespace glimmerdot::host
