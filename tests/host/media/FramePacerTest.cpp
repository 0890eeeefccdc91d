// The pacer of hosts that draw when the display asks: nothing without new
// audio, one frame per frame interval while audio comes in blocks, and
// catching up when the audio runs ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/media/FramePacer.h"

namespace glimmerdot::host {
namespace {

constexpr uint64_t ms = 1000000u;
constexpr FrameRate fps30{30, 1};

// A player handing over `blockFrames` frames of audio every `blockMs`,
// asked to draw every `callMs`, for `seconds`. Returns the times at
// which frames were drawn; `queuedMost` gets the longest queue seen.
struct PacedRun {
    std::vector<uint64_t> drawnAt;
    size_t queuedMost = 0;
    size_t left = 0;
};

PacedRun simulate(FramePacer pacer, int blockFrames, uint64_t blockMs, uint64_t callMs, int seconds) {
    PacedRun run;
    size_t queued = 0;
    uint64_t nextBlock = 0;
    for (uint64_t now = 0; now < uint64_t(seconds) * 1000 * ms; now += callMs * ms) {
        while (nextBlock <= now) {
            queued += size_t(blockFrames);
            nextBlock += blockMs * ms;
        }
        run.queuedMost = std::max(run.queuedMost, queued);
        const size_t count = framesToDraw(pacer, queued, now, fps30);
        EXPECT_LE(count, queued);
        EXPECT_LE(count, pacer.mostPerCall);
        queued -= count;
        run.drawnAt.insert(run.drawnAt.end(), count, now);
    }
    run.left = queued;
    return run;
}

TEST(FramePacer, NothingQueuedDrawsNothing) {
    FramePacer pacer;
    for (uint64_t now = 0; now < 1000 * ms; now += 5 * ms) {
        EXPECT_EQ(framesToDraw(pacer, 0, now, fps30), 0u);
    }
    EXPECT_FALSE(pacer.started);
    // The first frame that comes is drawn at once.
    EXPECT_EQ(framesToDraw(pacer, 1, 1000 * ms, fps30), 1u);
}

// Blocks of 100 ms (3 frames at 30 fps) and calls from 60 to 400 a
// second: one frame at a time, a frame interval apart on average, every
// frame drawn and the queue no longer than two blocks.
TEST(FramePacer, BlocksSpreadAtTheFrameRate) {
    for (uint64_t callMs : {16u, 11u, 5u, 2u}) {
        FramePacer pacer;
        pacer.backlog = backlogFor(100, fps30);
        const PacedRun run = simulate(pacer, 3, 100, callMs, 10);
        SCOPED_TRACE(callMs);
        EXPECT_LE(run.left, 3u);
        EXPECT_GE(run.drawnAt.size(), 297u);
        EXPECT_LE(run.queuedMost, 6u);
        // No two in one call, and none closer than a call short of an
        // interval (the calls' own grid).
        for (size_t i = 1; i < run.drawnAt.size(); ++i) {
            ASSERT_GE(run.drawnAt[i] - run.drawnAt[i - 1], 33 * ms - callMs * ms) << "frame " << i;
        }
    }
}

// Calls slower than the frames (a busy machine): the pacer draws more
// than one per call and the queue stays bounded.
TEST(FramePacer, SlowCallsCatchUp) {
    FramePacer pacer;
    pacer.backlog = backlogFor(100, fps30);
    const PacedRun run = simulate(pacer, 3, 100, 50, 20);
    EXPECT_LE(run.queuedMost, pacer.backlog + 3);
    EXPECT_GE(run.drawnAt.size(), 600u - pacer.backlog - 3);
}

// The audio's clock a little faster than the display's: the surplus is
// drawn by catching up, not left to pile up.
TEST(FramePacer, FastAudioClockIsCaughtUp) {
    FramePacer pacer;
    pacer.backlog = backlogFor(100, fps30);
    const PacedRun run = simulate(pacer, 3, 97, 10, 30);
    EXPECT_LE(run.queuedMost, pacer.backlog + 3);
}

TEST(FramePacer, BacklogDrawsTheExcessUpToTheLimit) {
    struct Case {
        size_t queued;
        size_t expected;
    };
    for (const Case& c : {Case{9, 2}, Case{10, 3}, Case{100, 4}}) {
        FramePacer pacer;
        pacer.backlog = 8;
        pacer.mostPerCall = 4;
        framesToDraw(pacer, 1, 0, fps30);  // the pace starts: the next is due at 33 ms
        EXPECT_EQ(framesToDraw(pacer, c.queued, 1 * ms, fps30), c.expected) << c.queued;
    }
}

// After a pause the pace starts again from the first new frame rather
// than rushing the frames "owed" for the pause.
TEST(FramePacer, PauseRestartsThePace) {
    FramePacer pacer;
    pacer.backlog = 8;
    EXPECT_EQ(framesToDraw(pacer, 3, 0, fps30), 1u);
    EXPECT_EQ(framesToDraw(pacer, 2, 40 * ms, fps30), 1u);
    // Five seconds without audio, then a block of three.
    EXPECT_EQ(framesToDraw(pacer, 3, 5000 * ms, fps30), 1u);
    EXPECT_EQ(framesToDraw(pacer, 2, 5010 * ms, fps30), 0u);
    EXPECT_EQ(framesToDraw(pacer, 2, 5034 * ms, fps30), 1u);
}

TEST(FramePacer, BacklogIsTwoBlocksOfFrames) {
    struct Case {
        int32_t blockMs;
        FrameRate fps;
        size_t expected;
    };
    for (const Case& c : {Case{100, {30, 1}, 6}, Case{50, {30, 1}, 3}, Case{0, {30, 1}, 2}, Case{100, {240, 1}, 48},
                          Case{100, {24000, 1001}, 5}, Case{10, {1, 1}, 2}}) {
        EXPECT_EQ(backlogFor(c.blockMs, c.fps), c.expected) << c.blockMs << " ms at " << c.fps.numerator;
    }
}

}  // namespace
}  // namespace glimmerdot::host
