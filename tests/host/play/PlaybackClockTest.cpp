// The heard position from the device's last two chunks.
#include <gtest/gtest.h>

#include "host/play/PlaybackClock.h"

namespace glimmerdot::host {
namespace {

// A clock of 1000 ticks a second and a device of 1000 frames a second, so
// that a tick is a frame.
constexpr uint64_t tps = 1000;
constexpr int rate = 1000;

TEST(PlaybackClock, FollowsTheChunkThatPlays) {
    PlaybackMarks marks;
    resetMarks(marks, 5000);
    EXPECT_EQ(heardFrame(marks, 10, tps, rate), 5000);  // nothing handed over yet
    recordChunk(marks, {5000, 100, 100});
    EXPECT_EQ(heardFrame(marks, 150, tps, rate), 5000);  // still what came before the reset
    recordChunk(marks, {5100, 100, 200});

    struct Case {
        uint64_t now;
        int64_t heard;
    };
    // The chunk from 5000 started sounding at tick 200, when the next one
    // was asked for; it holds 100 frames.
    const Case cases[] = {
        {150, 5000},  // a time before the latest callback
        {200, 5000},
        {230, 5030},
        {299, 5099},
        {300, 5100},   // its end
        {5000, 5100},  // the device stalled: never beyond its end
        {UINT64_MAX, 5100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heardFrame(marks, c.now, tps, rate), c.heard) << c.now;
    }
}

TEST(PlaybackClock, SilenceHoldsThePosition) {
    PlaybackMarks marks;
    resetMarks(marks, 0);
    recordChunk(marks, {0, 100, 100});
    recordChunk(marks, {100, 0, 200});  // paused: silence from 100
    recordChunk(marks, {100, 0, 300});
    EXPECT_EQ(heardFrame(marks, 350, tps, rate), 100);
    EXPECT_EQ(heardFrame(marks, 1000, tps, rate), 100);
}

TEST(PlaybackClock, RealRatesDoNotOverflow) {
    // A nanosecond clock, 44.1 kHz, a callback a day ago.
    PlaybackMarks marks;
    resetMarks(marks, 0);
    recordChunk(marks, {1000, 1024, 0});
    recordChunk(marks, {2024, 1024, 1'000'000'000});
    // 10 ms after the latest callback: 441 frames into the chunk from 1000.
    EXPECT_EQ(heardFrame(marks, 1'010'000'000, 1'000'000'000, 44100), 1441);
    EXPECT_EQ(heardFrame(marks, 86'400'000'000'000, 1'000'000'000, 44100), 2024);
}

}  // namespace
}  // namespace glimmerdot::host
