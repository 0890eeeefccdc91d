#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "canvas/Warp.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

TEST(Warp, StepTable) {
    // k = trunc((|f - 1| * 6 + 0.8) * 16384), negative for f <= 1.
    struct Case {
        double factor;
        int32_t step;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1.04, 17039},   {1.09, 21954},   {1.15, 27852},     {1.51, 63242},    {2.0, 111411},
        {0.96, -17039},  {0.95, -18022},  {0.7, -42598},     {0.0, -111411},   {1.0, -13107},
        {1e300, INT32_MAX}, {inf, INT32_MAX}, {-inf, -INT32_MAX}, {std::nan(""), INT32_MAX},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(warpStep(k.factor), k.step) << k.factor;
    }
}

TEST(Warp, MagnifyingThreeByThreeReadsReplacedPixels) {
    // k = 17039; hw = hh = 1. Red 255 at (0, 0) and 160 at (1, 2).
    //  (0,0): p = (16, 16): c = 225, 15, 15, 1      -> 225 * 255 >> 8 = 224
    //  (2,0): p = (479, 16), base 1: c = 30, 210, 3, 13 -> 0
    //  (1,0): p = (240, 16), base 0: c = 15, 225, 1, 15 reads the new (0,0):
    //         15 * 224 >> 8 = 13 (the old 255 would give 14)
    //  (0,2): p = (16, 496), rows 1, 2: c = 15, 1, 225, 15 -> 15 * 160 >> 8 = 9
    //  (2,2): p = (479, 496): c = 2, 14, 31, 209    -> 31 * 160 >> 8 = 19
    //  (1,2): p = (240, 496): c = 1, 15, 15, 225 reads the new (0,2):
    //         (15 * 9 + 225 * 160) >> 8 = 141 (the old 0 would give 140)
    //  row 1 samples itself at fy = 0 and stays 0.
    Canvas c = solidCanvas(3, 3, 0);
    c.words()[0] = word(255, 0, 0, 0x11);
    c.words()[7] = word(160, 0, 0, 0x22);
    warp(c, 1.04);
    const uint8_t expected[9] = {224, 13, 0, 0, 0, 0, 9, 141, 19};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(byteAt(c, i % 3, i / 3, 0), expected[i]) << "pixel " << i;
    }
    EXPECT_EQ(c.words()[0] >> 24, 0x11u);
    EXPECT_EQ(c.words()[7] >> 24, 0x22u);
}

TEST(Warp, ShrinkingFramesThePictureInBlack) {
    // 640 x 480 at 0.95: k = -18022, Dn = 280166. nUp = 240 * 2^18 / Dn =
    // 224, so rows 16 .. 239 are sampled and 0 .. 15 black; nDown = 224, so
    // rows 240 .. 462 are sampled and 463 .. 479 black. mLeft = mRight =
    // 299: columns 21 .. 618 are sampled, 21 black at each end.
    Canvas c = solidCanvas(640, 480, word(77, 150, 200, 0x6B));
    warp(c, 0.95);
    for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            const bool sampled = y >= 16 && y <= 462 && x >= 21 && x <= 618;
            ASSERT_EQ(c.words()[size_t(y) * 640 + size_t(x)], sampled ? word(77, 150, 200, 0x6B) : word(0, 0, 0, 0x6B))
                << x << "," << y;
        }
    }
}

TEST(Warp, OneColourSurvivesMagnifying) {
    // The weights sum to 256; factors past 3.53 use the step of one pixel
    // per pixel, which still samples inside the picture.
    for (double f : {1.04, 1.51, 2.0, 4.0, 1e9}) {
        for (auto [w, h] : {std::pair{3, 3}, {4, 7}, {64, 48}}) {
            Canvas c = solidCanvas(w, h, word(9, 99, 199, 0x42));
            warp(c, f);
            EXPECT_EQ(wordsOf(c), wordsOf(solidCanvas(w, h, word(9, 99, 199, 0x42)))) << f << " on " << w << " x " << h;
        }
    }
}

TEST(Warp, TinyCanvasesAndUnboundedFactorsChangeNothing) {
    for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {2, 5}, {5, 2}, {2, 2}}) {
        Canvas c = randomCanvas(w, h, 4);
        const auto before = wordsOf(c);
        warp(c, 1.09);
        warp(c, 0.95);
        EXPECT_EQ(wordsOf(c), before) << w << " x " << h;
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (double f : {inf, -inf, std::nan("")}) {
        Canvas c = randomCanvas(9, 9, 5);
        const auto before = wordsOf(c);
        warp(c, f);
        EXPECT_EQ(wordsOf(c), before) << f;
    }
}

}  // namespace
}  // namespace glimmerdot
