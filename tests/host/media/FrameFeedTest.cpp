// The feed between a player's audio thread and its drawing thread: float
// samples back to 16 bits exactly, samples split between pushes, a bounded
// queue that keeps the newest frames, formats it refuses, and two threads
// at once.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "host/media/FrameFeed.h"

namespace glimmerdot::host {
namespace {

TEST(FrameFeed, FloatsBecomeSixteenBits) {
    struct Case {
        float in;
        int16_t out;
    };
    const Case cases[] = {{0.0f, 0},           {1.0f, 32767},       {-1.0f, -32768},     {0.5f, 16384},
                          {2.0f, 32767},       {-2.0f, -32768},     {1.0f / 32768, 1},   {0.4f / 32768, 0},
                          {0.6f / 32768, 1},   {-0.6f / 32768, -1}, {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 32767}};
    for (const Case& c : cases) {
        EXPECT_EQ(sample16(c.in), c.out) << c.in;
    }
    // 16-bit samples as players hand them over come back as they were.
    for (int v = -32768; v <= 32767; ++v) {
        ASSERT_EQ(sample16(float(v) / 32768.0f), v);
    }
}

// A ramp of stereo samples as floats, left i, right -i.
std::vector<float> ramp(int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(float(i % 20000) / 32768.0f);
        out.push_back(-float(i % 20000) / 32768.0f);
    }
    return out;
}

std::vector<FrameWindow> takeAll(FrameFeed& feed) {
    std::vector<FrameWindow> frames;
    FrameWindow w;
    while (feed.take(w)) {
        frames.push_back(w);
    }
    return frames;
}

// Pushes that end inside a sample (Kodi counts floats, not samples) give
// the frames of whole pushes.
TEST(FrameFeed, SamplesSplitBetweenPushes) {
    const std::vector<float> audio = ramp(44100);
    FrameFeed whole, split;
    ASSERT_TRUE(whole.start(44100, 2, {30, 1}));
    ASSERT_TRUE(split.start(44100, 2, {30, 1}));
    whole.push(audio.data(), audio.size());
    for (size_t at = 0, step = 1; at < audio.size(); at += step, step = step % 7 + 2) {
        split.push(audio.data() + at, std::min(step, audio.size() - at));
    }
    const std::vector<FrameWindow> a = takeAll(whole), b = takeAll(split);
    ASSERT_EQ(a.size(), 30u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].samples, b[i].samples) << "frame " << i;
        EXPECT_EQ(a[i].number, int64_t(i));
    }
}

TEST(FrameFeed, TakesNothingWhenNotStarted) {
    const std::vector<float> audio = ramp(44100);
    FrameFeed feed;
    feed.push(audio.data(), audio.size());
    EXPECT_EQ(feed.queued(), 0u);
    ASSERT_TRUE(feed.start(44100, 2, {30, 1}));
    feed.push(audio.data(), audio.size());
    EXPECT_GT(feed.queued(), 0u);
    feed.stop();
    EXPECT_EQ(feed.queued(), 0u);
    feed.push(audio.data(), audio.size());
    EXPECT_EQ(feed.queued(), 0u);
}

TEST(FrameFeed, RefusesWhatItCannotConvert) {
    FrameFeed feed;
    EXPECT_FALSE(feed.start(0, 2, {30, 1}));
    EXPECT_FALSE(feed.start(44100, 0, {30, 1}));
    EXPECT_FALSE(feed.start(44100, 2, {0, 1}));
    EXPECT_FALSE(feed.start(44100, 2, {30, 0}));
    const std::vector<float> audio = ramp(4410);
    feed.push(audio.data(), audio.size());
    EXPECT_EQ(feed.queued(), 0u);
    EXPECT_TRUE(feed.start(96000, 6, {30, 1}));
}

// A drawing thread that stops taking: the queue keeps the newest second.
TEST(FrameFeed, QueueKeepsTheNewestFrames) {
    const std::vector<float> audio = ramp(44100 * 10);
    FrameFeed feed;
    ASSERT_TRUE(feed.start(44100, 2, {60, 1}));
    feed.push(audio.data(), audio.size());
    EXPECT_EQ(feed.queued(), FrameFeed::maxQueued);
    const std::vector<FrameWindow> frames = takeAll(feed);
    ASSERT_EQ(frames.size(), FrameFeed::maxQueued);
    const int64_t cut = frames.back().number + 1;
    EXPECT_EQ(feed.dropped(), cut - int64_t(FrameFeed::maxQueued));
    EXPECT_EQ(frames.front().number, feed.dropped());
}

// Other rates are cut at 44.1 kHz, as everything the plug-in gets.
TEST(FrameFeed, CountsAtTheConvertedRate) {
    const std::vector<float> audio(48000 * 2, 0.1f);
    FrameFeed feed;
    ASSERT_TRUE(feed.start(48000, 2, {30, 1}));
    feed.push(audio.data(), audio.size());
    EXPECT_NEAR(double(feed.received()), 44100.0, 64.0);
}

// Kodi's audio thread and its main thread at once (run under the
// sanitizers, a race shows): every frame pushed is taken once, in order.
TEST(FrameFeed, TwoThreads) {
    const std::vector<float> audio = ramp(441);
    FrameFeed feed;
    ASSERT_TRUE(feed.start(44100, 2, {30, 1}));
    // A second in blocks of 10 ms: fewer frames than the queue holds, so
    // none is dropped however the threads take turns.
    std::thread player([&] {
        for (int i = 0; i < 100; ++i) {
            feed.push(audio.data(), audio.size());
        }
    });
    int64_t next = 0;
    FrameWindow w;
    bool inOrder = true;
    while (next < 30 && inOrder) {
        if (feed.take(w)) {
            inOrder = w.number == next;
            ++next;
        } else {
            std::this_thread::yield();
        }
    }
    player.join();
    EXPECT_TRUE(inOrder) << "frame " << w.number << " came as frame " << next - 1;
    EXPECT_EQ(next, 30);
    EXPECT_EQ(feed.dropped(), 0);
}

}  // namespace
}  // namespace glimmerdot::host
