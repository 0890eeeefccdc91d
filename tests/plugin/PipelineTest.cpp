/*
 * Drives renderFrame with hand-filled audio and a host buffer, then checks PluginState and the
 * host's pixels. Each test builds its own Frame, whose constructor runs initialise, so the last
 * time stamp starts at 100000 and the first render is measured from it. State carries over between
 * calls within a test, so their order matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "plugin/Pipeline.h"

namespace glimmerdot {
namespace {

struct Frame {
    PluginState state;
    AudioFrame audio;
    // Room for 4096 pixels; render passes the width as the pitch, so w * h must stay within that.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(64) * 64);
    Frame() { initialise(state); }
    void render(int32_t stamp, int32_t w = 16, int32_t h = 16) {
        audio.timeStamp = stamp;
        renderFrame(state, pixels.data(), w, h, w, &audio);
    }
};

TEST(Timing, IntervalsComeFromIncreasingTimeStamps) {
    Frame f;
    f.render(100250);
    EXPECT_EQ(f.state.frameInterval, 0.25);
    EXPECT_EQ(f.state.elapsedTime, 0.25);
    // A repeated stamp gives no new interval: the last one, 0.25, is kept and added again, so
    // elapsed time reaches 0.5.
    f.render(100250);
    EXPECT_EQ(f.state.frameInterval, 0.25);
    EXPECT_EQ(f.state.elapsedTime, 0.5);
    f.render(50);  // the host's clock restarted
    EXPECT_EQ(f.state.frameInterval, 0.25);
    EXPECT_EQ(f.state.lastTimeStamp, 50);
    EXPECT_EQ(f.state.frameCounter, 3);
}

TEST(Timing, ExtremeTimeStampsDoNotOverflow) {
    Frame f;
    f.render(INT_MIN);
    // The first stamp lies below 100000 and only becomes the new base; the step from it is
    // 4294967295 ms, too large for int32_t, so the difference must be taken in double.
    f.render(INT_MAX);
    EXPECT_EQ(f.state.frameInterval, (double(INT_MAX) - double(INT_MIN)) * 0.001);
}

TEST(Pipeline, EmptyFramesKeepThePictureAndThePendingClick) {
    Frame f;
    f.render(100033, 16, 16);
    const std::vector<uint32_t> before(f.state.screen.words(), f.state.screen.words() + 256);
    f.state.clickX = 3;
    f.state.clickY = 4;
    // The INT_MAX pair is not empty but must be turned away like the others, with nothing written
    // to the host.
    const struct {
        int32_t w, h;
    } empties[] = {{0, 16}, {16, 0}, {-5, 16}, {16, -1}, {0, 0}, {INT_MAX, INT_MAX}};
    int32_t stamp = 100066;
    for (const auto& e : empties) {
        std::vector<uint32_t> host(16, 0x12345678u);
        f.audio.timeStamp = stamp;
        renderFrame(f.state, host.data(), e.w, e.h, 4, &f.audio);
        stamp += 33;
        EXPECT_EQ(host, std::vector<uint32_t>(16, 0x12345678u));
        EXPECT_EQ(f.state.screen.width, 16);
        EXPECT_EQ(f.state.clickY, 4);
    }
    // One drawn frame plus six empty ones: a frame without a picture still counts.
    EXPECT_EQ(f.state.frameCounter, 7);
    EXPECT_EQ(std::vector<uint32_t>(f.state.screen.words(), f.state.screen.words() + 256), before);
}

TEST(Pipeline, AClickIsHandledOnceInTheNextFrame) {
    Frame f;
    f.state.clickX = 10;
    f.state.clickY = 20;
    f.render(100033, 40, 40);
    EXPECT_EQ(f.state.clickX, -1);
    EXPECT_EQ(f.state.clickY, -1);
    EXPECT_TRUE(f.state.options.optionsVisible);  // the first click only opens the panel
    f.render(100066, 40, 40);
    EXPECT_TRUE(f.state.options.optionsVisible);
}

TEST(Pipeline, AnySizeSequenceIsSafe) {
    // Sizes that change every call, including the smallest ones; the
    // sanitizer build checks every access.
    Frame f;
    const int32_t sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 64}, {64, 1}, {2, 3}, {64, 64}, {3, 2}, {1, 1}};
    int32_t stamp = 100000;
    for (int round = 0; round < 30; ++round) {
        for (const auto& s : sizes) {
            for (int i = 0; i < 256; ++i) {
                f.audio.waveform[0][i] = int16_t((i * 1237 + round * 77) % 65536 - 32768);
                f.audio.waveform[1][i] = int16_t((i * 4567 + round * 11) % 65536 - 32768);
                f.audio.spectrum[0][i] = uint8_t(i * 7 + round);
            }
            // Click x runs from -20 to 67, and y is set in every third round, up to 135, so clicks
            // also land outside the screen.
            f.state.clickX = round * 3 - 20;
            f.state.clickY = round % 3 == 0 ? round * 5 : -1;
            stamp += 33;
            f.render(stamp, s[0], s[1]);
            EXPECT_EQ(f.state.screen.width, s[0]);
        }
    }
}

TEST(Pipeline, PixelsReachTheHostWithZeroTopByte) {
    Frame f;
    std::vector<uint32_t> host(size_t(20) * 8, 0xFFFFFFFFu);
    f.state.screen.blendMode = Copy;
    ColumnMap map;
    resize(f.state.screen, 16, 8, map);
    for (size_t i = 0; i < 128; ++i) {
        f.state.screen.words()[i] = 0xFFFFFFFFu;
    }
    f.audio.timeStamp = 100033;
    // Pitch 20 for width 16 leaves four words at the end of each row, which must keep their old
    // value.
    renderFrame(f.state, host.data(), 16, 8, 20, &f.audio);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 20; ++x) {
            const uint32_t v = host[size_t(y) * 20 + size_t(x)];
            if (x < 16) {
                EXPECT_EQ(v >> 24, 0u);
            } else {
                EXPECT_EQ(v, 0xFFFFFFFFu);
            }
        }
    }
}

}  // namespace
}  // namespace glimmerdot
