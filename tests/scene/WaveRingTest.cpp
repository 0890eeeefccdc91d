#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "scene/Elements.h"

namespace glimmerdot {
namespace {

// What the ring reads, with the values the plug-in starts with.
struct RingInputs {
    Canvas screen;
    const CircleTable* largest = nullptr;
    CircleTable circleTable{circleEntries, largest};
    int32_t frameCounter = 0;
    double ringHue = 0.2;
};

struct Ring {
    RingInputs state;
    AudioFrame audio;
    FramePlan plan;
    Ring(int32_t w, int32_t h) { setSize(state.screen, w, h); }
    void draw() { waveRingStage(state.screen, plan, audio, state.circleTable, state.frameCounter, state.ringHue); }
    const uint8_t* at(int32_t x, int32_t y) { return state.screen.pixel(x, y); }
    bool lit(int32_t x, int32_t y) {
        const uint8_t* p = at(x, y);
        return p[0] != 0 || p[1] != 0 || p[2] != 0;
    }
};

TEST(WaveRing, SilenceLiesOnTheQuarterEllipse) {
    // v = 0.5 for every sample, so each point is (W/2 + W/4 cos, H/2 + H/4 sin).
    Ring r(320, 240);
    r.state.frameCounter = 0;
    r.draw();
    // Samples 0, 64, 128 and 192 take angle indices 0, 50, 100 and 150.
    const std::pair<int, int> axes[] = {{240, 120}, {160, 180}, {80, 120}, {160, 60}};
    for (const auto& [x, y] : axes) {
        EXPECT_TRUE(r.lit(x, y)) << x << "," << y;
    }
    int count = 0;
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            if (!r.lit(x, y)) {
                continue;
            }
            ++count;
            const double dx = (x - 160.0) / 80.0;
            const double dy = (y - 120.0) / 60.0;
            const double radius = std::sqrt(dx * dx + dy * dy);
            EXPECT_NEAR(radius, 1.0, 0.03) << x << "," << y;
        }
    }
    // A closed ring around the ellipse, about 2 pi * 70 pixels long.
    EXPECT_GT(count, 400);
    EXPECT_LT(count, 520);
}

TEST(WaveRing, SamplesTakeTheirAnglesFromTheFrameCounter) {
    // Every sample at the full negative swing sits at the centre; one sample
    // at the full positive swing sits next to the edge in the direction of
    // its angle index, so the farthest lit pixel shows that direction.
    struct Case {
        int32_t counter;
        int sample;
        int x, y;  // the far point: trunc(320 (v cos + 1) / 2), trunc(240 (v sin + 1) / 2)
    };
    const Case cases[] = {
        {0, 0, 319, 120},          // position 0, angle 0: right of the centre
        {1, 0, 319, 120},          // position 1, still angle 0
        {1, 255, 319, 120},        // position 0
        {256, 0, 319, 120},        // as for 0
        {0, 255, 319, 116},        // position 255, angle 199: 1.8 degrees up
        {64, 0, 160, 239},         // position 64, angle 50: below
        {192, 0, 159, 0},          // position 192, angle 150: above (cos -1.8e-16 takes x below 160)
        {-1, 1, 319, 120},         // the wrapped counter 2^32 - 1: position 0
        {INT_MIN, 0, 319, 120},    // 2^31 is a multiple of 256
        {INT_MIN + 128, 0, 0, 120} // position 128, angle 100: left
    };
    for (const Case& k : cases) {
        Ring r(320, 240);
        for (int16_t& s : r.audio.waveform[1]) {
            s = -32768;
        }
        r.audio.waveform[1][k.sample] = 32767;
        r.audio.waveform[0][k.sample] = -32768;  // the first channel is not used
        r.state.frameCounter = k.counter;
        r.draw();
        long best = -1;
        std::pair<int, int> farthest;
        for (int32_t y = 0; y < 240; ++y) {
            for (int32_t x = 0; x < 320; ++x) {
                const long d = long(x - 160) * (x - 160) + long(y - 120) * (y - 120);
                if (r.lit(x, y) && d > best) {
                    best = d;
                    farthest = {x, y};
                }
            }
        }
        EXPECT_EQ(farthest, std::make_pair(k.x, k.y)) << "counter " << k.counter << " sample " << k.sample;
    }
}

TEST(WaveRing, ColourAndBlendMode) {
    // With one far point, every pixel of its spoke is blended four times:
    // by the lines to it from the two points before and from it to the two
    // after (the ring is closed, so sample 0's neighbours are 254 and 255).
    struct Case {
        bool spectrumBeat;
        Rgb expected;  // (10, 20, 30) plus four times the colour, saturated
    };
    const Case cases[] = {
        {false, Rgb{10 + 4 * 25, 20 + 4 * 25, 30}},  // hueColour(1/6, 0.2) = (25, 25, 0)
        {true, Rgb{255, 255, 30}},                  // hueColour(1/6, 2.0) = (255, 255, 0)
    };
    for (const Case& k : cases) {
        Ring r(320, 240);
        r.state.screen.blendMode = Copy;
        fill(r.state.screen, 10, 20, 30);
        r.state.screen.blendMode = Xor;  // the stage must set its own mode
        for (int16_t& s : r.audio.waveform[1]) {
            s = -32768;
        }
        r.audio.waveform[1][0] = 32767;
        r.state.ringHue = 1.0 / 6;
        r.state.frameCounter = 0;
        r.plan.spectrumBeat = k.spectrumBeat;
        r.draw();
        for (int32_t x = 200; x <= 319; ++x) {
            const uint8_t* p = r.at(x, 120);
            EXPECT_EQ(Rgb(p[0], p[1], p[2]), k.expected) << x;
        }
        // Nothing off the spoke.
        const uint8_t* off = r.at(160, 200);
        EXPECT_EQ(Rgb(off[0], off[1], off[2]), Rgb(10, 20, 30));
        EXPECT_EQ(r.state.screen.blendMode, uint32_t(Add));
    }
}

TEST(WaveRing, GateLeavesTheScreenAlone) {
    Ring r(64, 48);
    r.plan.drawWaveRing = false;
    r.state.screen.blendMode = Xor;
    r.draw();
    for (size_t i = 0; i < r.state.screen.pixelCount(); ++i) {
        EXPECT_EQ(r.state.screen.words()[i], 0u);
    }
    EXPECT_EQ(r.state.screen.blendMode, uint32_t(Xor));
}

TEST(WaveRing, AnyScreenSizeAndSwingStaysInside) {
    // Extreme samples on tiny and lopsided screens; the sanitizer build
    // checks every pixel access, and the sloped lines refuse end points
    // outside the canvas, so a ring that left the screen would vanish.
    const int32_t sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {4096, 2}, {2, 4096}, {7, 5}};
    for (const auto& s : sizes) {
        Ring r(s[0], s[1]);
        for (int k = 0; k < 256; ++k) {
            r.audio.waveform[1][k] = int16_t(k % 2 == 0 ? 32767 : -32768);
        }
        r.plan.spectrumBeat = true;
        for (int32_t f : {0, 1, 77, INT_MAX, INT_MIN}) {
            r.state.frameCounter = f;
            r.draw();
        }
        bool any = false;
        for (size_t i = 0; i < r.state.screen.pixelCount(); ++i) {
            any = any || (r.state.screen.words()[i] & 0xFFFFFFu) != 0;
        }
        EXPECT_TRUE(any) << s[0] << "x" << s[1];
    }
}

}  // namespace
}  // namespace glimmerdot
