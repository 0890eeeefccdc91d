#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "scene/Elements.h"

namespace glimmerdot {
namespace {

using Pixel = std::pair<int, int>;

// What the trace reads.
struct TraceInputs {
    Canvas screen;
    int32_t frameCounter = 0;
    double barsHue = 0.1;
};

struct Trace {
    TraceInputs state;
    AudioFrame audio;
    FramePlan plan;
    Trace(int32_t w, int32_t h) {
        setSize(state.screen, w, h);
        plan.energyBeat = true;
        state.barsHue = 0.1;  // hueColour(0.1, 1.2) = (91, 214, 0)
    }
    void draw() { spectrumTraceStage(state.screen, plan, audio, state.frameCounter, state.barsHue); }
    const uint8_t* at(int32_t x, int32_t y) { return state.screen.pixel(x, y); }
    std::set<Pixel> litPixels() {
        std::set<Pixel> out;
        for (int32_t y = 0; y < state.screen.height; ++y) {
            for (int32_t x = 0; x < state.screen.width; ++x) {
                const uint8_t* p = at(x, y);
                if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
                    out.insert({x, y});
                }
            }
        }
        return out;
    }
};

TEST(SpectrumTrace, DrawsOnlyOnEnergyBeatsTheSceneAllows) {
    struct Case {
        bool bars, beat, drawn;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& k : cases) {
        Trace t(64, 48);
        for (uint8_t& s : t.audio.spectrum[0]) {
            s = 200;
        }
        t.plan.drawSpectrumBars = k.bars;
        t.plan.energyBeat = k.beat;
        t.state.screen.blendMode = Xor;
        t.draw();
        EXPECT_EQ(!t.litPixels().empty(), k.drawn) << k.bars << k.beat;
        EXPECT_EQ(t.state.screen.blendMode, uint32_t(k.drawn ? Add : Xor));
    }
}

TEST(SpectrumTrace, ZeroSpectrumCollapsesOntoTheCentreLine) {
    // All four copies lie on one centre line: the near ones from the edge
    // to trunc(size * 59/156), the far ones from the far edge (clamped to
    // size - 1) back to trunc(size * 97/156). Every pixel of them gets the
    // colour at least twice: red 2 * 91 = 182 or more, green saturated.
    struct Case {
        int32_t counter;
        bool horizontal;
    };
    const Case cases[] = {{1, true}, {2, false}, {-1, true}, {INT_MIN, false}, {INT_MAX, true}};
    for (const Case& k : cases) {
        Trace t(320, 240);
        t.state.frameCounter = k.counter;
        t.draw();
        std::set<Pixel> expected;
        if (k.horizontal) {
            // 320 * 59/156 = 121.03, 320 * 97/156 = 198.97; row 240 / 2.
            for (int x = 0; x <= 121; ++x) expected.insert({x, 120});
            for (int x = 198; x <= 319; ++x) expected.insert({x, 120});
        } else {
            // 240 * 59/156 = 90.77, 240 * 97/156 = 149.23; column 320 / 2.
            for (int y = 0; y <= 90; ++y) expected.insert({160, y});
            for (int y = 149; y <= 239; ++y) expected.insert({160, y});
        }
        EXPECT_EQ(t.litPixels(), expected) << "counter " << k.counter;
        for (const Pixel& p : expected) {
            const uint8_t* c = t.at(p.first, p.second);
            EXPECT_GE(c[0], 182);
            EXPECT_EQ(c[1], 255);
            EXPECT_EQ(c[2], 0);
        }
    }
}

TEST(SpectrumTrace, PeaksReachNearTheEdgesAndTheEdgesAreClamped) {
    struct Case {
        int32_t w, h, counter;
        int bin;
        uint8_t magnitude;
        std::vector<Pixel> lit;  // worked out from the fractions by hand
    };
    const std::vector<Case> cases = {
        // Bin 59 at 255, even frame: x = trunc(W (0.5 -+ 255/512)),
        // y = trunc(H 59/156) and trunc(H 97/156).
        {320, 240, 2, 59, 255, {{0, 90}, {319, 90}, {0, 149}, {319, 149}}},        // 0.625, 319.375
        {1024, 768, 2, 59, 255, {{2, 290}, {1022, 290}, {2, 477}, {1022, 477}}},  // exactly 2 and 1022
        // Bin 1 at 255, odd frame: the far copies start at x = 1.0 * W,
        // clamped to W - 1, on the centre row, and run to (1 - 1/156) W,
        // (0.5 -+ 255/512) H.
        {320, 240, 1, 1, 255, {{319, 120}, {317, 0}, {317, 239}, {0, 120}, {2, 0}, {2, 239}}},
    };
    for (const Case& k : cases) {
        Trace t(k.w, k.h);
        t.state.frameCounter = k.counter;
        t.audio.spectrum[0][k.bin] = k.magnitude;
        t.audio.spectrum[0][0] = 255;  // byte 0 is not used
        t.audio.spectrum[1][k.bin] = 0;
        t.draw();
        const std::set<Pixel> lit = t.litPixels();
        for (const Pixel& p : k.lit) {
            EXPECT_TRUE(lit.count(p)) << k.w << "x" << k.h << " bin " << k.bin << ": " << p.first << ","
                                      << p.second;
        }
    }
}

TEST(SpectrumTrace, AnyScreenSizeStaysInside) {
    const int32_t sizes[][2] = {{1, 1}, {2, 2}, {1, 300}, {300, 1}, {5, 3}};
    for (const auto& s : sizes) {
        for (int32_t counter : {1, 2}) {
            Trace t(s[0], s[1]);
            for (int k = 0; k < 256; ++k) {
                t.audio.spectrum[0][k] = uint8_t(k % 2 == 0 ? 255 : 0);
            }
            t.state.frameCounter = counter;
            t.draw();
            EXPECT_FALSE(t.litPixels().empty()) << s[0] << "x" << s[1];
        }
    }
}

}  // namespace
}  // namespace glimmerdot
