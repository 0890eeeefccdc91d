#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "audio/Waveform.h"
#include "scene/Oscillators.h"
#include "scene/Elements.h"

namespace glimmerdot {
namespace {

TEST(SignedPower, KeepsTheSign) {
    struct Case {
        double v, p, expected;
    };
    const Case cases[] = {
        {0.5, 2.0, 0.25},  {-0.5, 2.0, -0.25}, {0.25, 0.5, 0.5}, {-0.25, 0.5, -0.5}, {-1.0, 3.0, -1.0},
        {0.8, 1.0, 0.8},   {0.0, 0.0, 1.0},    {0.0, 2.0, 0.0},  {1e-16, 0.0, 1.0},  {-1e-16, 0.0, -1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(signedPower(c.v, c.p), c.expected) << c.v << " ^ " << c.p;
    }
}

// A state with a black screen of w x h and the colour (0, 1, 0): hue 0 and
// brightness 0.005 give trunc(1 * 0.005 * 255) = 1 in green only, so the
// green byte of a pixel counts how often a line touched it.
struct FigureInputs {
    Canvas screen;
    WaveformHistory waveform;
    const CircleTable* largest = nullptr;
    CircleTable circleTable{circleEntries, largest};
    double figureHue = 0.0;
    BouncingValue figureExponent{1.0, 0.0, 3.0, 0.04};
};

struct Figure {
    FigureInputs state;
    FramePlan plan;
    Figure(int32_t w, int32_t h, double exponent) {
        setSize(state.screen, w, h);
        state.screen.blendMode = Copy;
        fill(state.screen, 0, 0, 0);
        state.figureHue = 0.0;
        state.figureExponent.value = exponent;
        plan.figureBrightness = 0.005;
    }
    void rings(double outer, double inner) {
        for (int j = 0; j < waveformBlocks; ++j) {
            state.waveform.maxA[j] = outer;
            state.waveform.minA[j] = inner;
        }
    }
    void draw(const Bands& bands = {}) {
        superellipseStage(state.screen, plan, state.waveform, state.circleTable, state.figureHue,
                          state.figureExponent.value, bands);
    }
    int count(int x, int y) { return state.screen.pixel(x, y)[1]; }
    bool onlyGreen() {
        for (int y = 0; y < state.screen.height; ++y) {
            for (int x = 0; x < state.screen.width; ++x) {
                if (state.screen.pixel(x, y)[0] != 0 || state.screen.pixel(x, y)[2] != 0) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST(Superellipse, SquaresShowEveryLineAndTheGapAtAngleZero) {
    // Exponent 0 sends every point to a corner (+-r, +-r) by the signs of
    // its cosine and sine. With the table's values (cos of entry 50 is
    // +6e-17, sin of entry 100 is +1.2e-16, cos of entry 150 is -1.8e-16)
    // points 0..50 sit at (+, +), 51..100 at (-, +), 101..150 at (-, -) and
    // 151..199 at (+, -). Segments between points of one corner are single
    // pixels; segments 51, 101 and 151 run along three sides; nothing joins
    // point 199 back to point 0, so the right side stays dark.
    const int w = 40;
    const int h = 20;
    Figure f(w, h, 0.0);
    ASSERT_GT(f.state.circleTable.cosines[50], 0.0);
    ASSERT_GT(f.state.circleTable.sines[100], 0.0);
    ASSERT_LT(f.state.circleTable.cosines[150], 0.0);
    f.state.waveform.slot = 77;
    f.rings(1.0, 0.5);  // the outer square reaches W and H and is clamped to the border
    f.draw();
    EXPECT_EQ(f.state.screen.blendMode, uint32_t(Add));
    EXPECT_TRUE(f.onlyGreen());

    // Expected counts. Corner (+, +) takes lines 1..50 and the end of 51;
    // (-, +) and (-, -) take 49 single pixels and two side ends; (+, -)
    // takes the end of 151 and lines 152..199: 51 + 51 + 51 + 49 = 196 + 6.
    std::vector<int> expected(size_t(w * h), 0);
    auto at = [&](int x, int y) -> int& { return expected[size_t(y * w + x)]; };
    struct Square {
        int left, top, right, bottom;
    };
    // Outer: x = trunc(40 * (+-1 + 1) / 2) clamped: 0 and 39; y: 0 and 19.
    // Inner: x = 40 * 0.25 = 10 and 40 * 0.75 = 30; y: 5 and 15.
    for (const Square& s : {Square{0, 0, w - 1, h - 1}, Square{10, 5, 30, 15}}) {
        for (int x = s.left + 1; x < s.right; ++x) {
            at(x, s.bottom) = 1;  // segment 51, right to left
            at(x, s.top) = 1;     // segment 151, left to right
        }
        for (int y = s.top + 1; y < s.bottom; ++y) {
            at(s.left, y) = 1;  // segment 101, bottom to top
        }
        at(s.right, s.bottom) = 51;
        at(s.left, s.bottom) = 51;
        at(s.left, s.top) = 51;
        at(s.right, s.top) = 49;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(f.count(x, y), at(x, y)) << "pixel " << x << ", " << y;
        }
    }
}

TEST(Superellipse, PointZeroIsTheBlockBeingFilled) {
    // All rings 0 (every point at the centre) except three blocks of the
    // outer ring: the current slot s (point 0, corner (+, +)), slot s + 100
    // (point 100, corner (-, +)) and slot s - 1, the newest completed block
    // (point 199, corner (+, -)). Corner (-, -) stays dark.
    const int w = 40;
    const int h = 20;
    for (int32_t s : {0, 77, 199}) {
        SCOPED_TRACE(s);
        Figure f(w, h, 0.0);
        f.rings(0.0, 0.0);
        f.state.waveform.slot = s;
        f.state.waveform.maxA[s] = 1.0;
        f.state.waveform.maxA[(s + 100) % 200] = 1.0;
        f.state.waveform.maxA[(s + 199) % 200] = 1.0;
        f.draw();
        EXPECT_GT(f.count(w - 1, h - 1), 0);
        EXPECT_GT(f.count(0, h - 1), 0);
        EXPECT_GT(f.count(w - 1, 0), 0);
        EXPECT_EQ(f.count(0, 0), 0);
        EXPECT_GT(f.count(w / 2, h / 2), 0);
    }
}

TEST(Superellipse, SilenceDrawsTheEllipseOverTheMiddleHalf) {
    // Silent audio keeps every ring value at 0.5; with exponent 1 both
    // outlines are the ellipse through (0.25 .. 0.75) of each direction,
    // drawn on top of each other.
    const int w = 64;
    const int h = 32;
    Figure f(w, h, 1.0);
    f.rings(0.5, 0.5);
    f.draw();
    EXPECT_TRUE(f.onlyGreen());
    bool top = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int n = f.count(x, y);
            if (n == 0) {
                continue;
            }
            EXPECT_TRUE(x >= 16 && x <= 48 && y >= 8 && y <= 24) << x << ", " << y;
            EXPECT_EQ(n % 2, 0) << "the two outlines coincide at " << x << ", " << y;
            top = top || y == 8;
        }
    }
    EXPECT_TRUE(top);
    EXPECT_GT(f.count(48, 16), 0);  // point 0: (0.75, 0.5)
    EXPECT_GT(f.count(32, 24), 0);  // point 50: (0.5, 0.75)
    EXPECT_GT(f.count(16, 16), 0);  // point 100: (0.25, 0.5)
    EXPECT_EQ(f.count(40, 20), 0);  // inside
}

TEST(Superellipse, NothingWhenTheFigureIsOff) {
    // Scene kind 6 clears drawFigure: no pixel and not even the blend mode
    // changes.
    Figure f(32, 32, 1.0);
    f.rings(0.9, 0.1);
    f.state.screen.blendMode = Xor;
    f.plan.drawFigure = false;
    f.draw();
    EXPECT_EQ(f.state.screen.blendMode, uint32_t(Xor));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(f.state.screen.row(y)[x], 0u);
        }
    }
}

TEST(Superellipse, AnyExponentAndRingStaysOnTheScreen) {
    // Sloped lines are not clipped by the primitive: every end point must
    // be clamped. The sanitizer build checks every access.
    for (int32_t w : {1, 2, 3, 17, 320}) {
        for (int32_t h : {1, 2, 5, 240}) {
            for (double p : {0.0, 0.01, 0.5, 1.0, 2.0, 3.0}) {
                Figure f(w, h, p);
                f.plan.figureBrightness = 0.55;
                for (int j = 0; j < waveformBlocks; ++j) {
                    f.state.waveform.maxA[j] = (j % 3 == 0) ? 1.0 : 65535 / 65536.0;
                    f.state.waveform.minA[j] = (j % 5) / 8.0;
                }
                f.draw();
            }
        }
    }
}

TEST(Superellipse, EveryBandCountDrawsTheFigureInOnePiece) {
    // Outlines that cross many rows and overlap, on a picture whose bytes
    // near 255 show every blend; odd heights and one-row screens.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 1}, std::pair{33, 9}, std::pair{64, 13}, std::pair{67, 23},
                        std::pair{320, 241}}) {
        for (double p : {0.0, 0.5, 1.0, 3.0}) {
            std::vector<uint32_t> whole;
            for (int32_t count : {1, 2, 3, 7, h, h + 5}) {
                Figure f(w, h, p);
                f.plan.figureBrightness = 0.55;
                for (int j = 0; j < waveformBlocks; ++j) {
                    f.state.waveform.maxA[j] = 0.5 + 0.5 * std::sin(j * 0.37);
                    f.state.waveform.minA[j] = 0.3 * std::cos(j * 0.91);
                }
                for (size_t i = 0; i < f.state.screen.pixelCount(); ++i) {
                    f.state.screen.words()[i] = uint32_t(i * 2654435761u) | 0xC0C0C0u;
                }
                f.draw(Bands{nullptr, count});
                std::vector<uint32_t> got(f.state.screen.words(), f.state.screen.words() + f.state.screen.pixelCount());
                if (count == 1) {
                    whole = got;
                } else {
                    ASSERT_EQ(got, whole) << w << " x " << h << ", exponent " << p << ", " << count << " bands";
                }
            }
        }
    }
}

}  // namespace
}  // namespace glimmerdot
