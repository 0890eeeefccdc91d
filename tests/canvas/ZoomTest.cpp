#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "canvas/Zoom.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

TEST(OffsetMap, HalfScale) {
    // v = trunc(256 i 0.5) = 128 i for i = 0 .. max(hx, hy) = 3.
    const OffsetMap m = offsetMap(0.5, 3, 2, false);
    EXPECT_EQ(m.whole, (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(m.frac, (std::vector<int32_t>{0, 128, 0, 128}));
}

TEST(OffsetMap, ShrinkingExtents) {
    // 640 x 480: hx 319, hy 239. At 0.95, s = 2 / 0.95 - 1 = 1.1053:
    // whole[288] = 318 < 319 <= whole[289]; whole[216] = 238 < 239. At 0.5,
    // s = 3: whole[106] = 318, whole[79] = 237.
    struct Case {
        double factor;
        int32_t mx, my;
    };
    for (const Case& k : {Case{0.95, 288, 216}, Case{0.5, 106, 79}}) {
        const OffsetMap m = offsetMap(zoomOutScale(k.factor), 319, 239, true);
        EXPECT_EQ(m.mx, k.mx) << k.factor;
        EXPECT_EQ(m.my, k.my) << k.factor;
        // Building stops at the first distance past both.
        EXPECT_EQ(m.whole.size(), size_t(k.mx) + 2) << k.factor;
    }
}

TEST(Zoom, ShrinkingMergesOnlyTheBlockWhoseSourcesAreInside) {
    // 640 x 480 at 0.95 merges columns hx - mx = 31 .. hx + 1 + mx = 608 and
    // rows 23 .. 456, 578 x 434 = 250852 pixels. The outermost merged
    // columns read columns 1 and 638 (whole[288] = 318, frac 80): with only
    // those two columns lit, columns 31 and 608 light up in the merged rows
    // alone, column 30 and 609 stay dark, and the band fades all by 10.
    Canvas c = solidCanvas(640, 480, 0);
    for (int32_t y = 0; y < 480; ++y) {
        c.words()[size_t(y) * 640 + 1] = word(255, 0, 0);
        c.words()[size_t(y) * 640 + 638] = word(255, 0, 0);
    }
    zoom(c, 0.95);
    for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            const bool lit = x == 1 || x == 638 || ((x == 31 || x == 608) && y >= 23 && y <= 456);
            ASSERT_EQ(c.words()[size_t(y) * 640 + size_t(x)], lit ? word(245, 0, 0) : 0u) << x << "," << y;
        }
    }
}

TEST(OffsetMap, InfiniteScaleGivesSourcesBeyondThePicture) {
    const OffsetMap m = offsetMap(std::numeric_limits<double>::infinity(), 5, 4, true);
    EXPECT_EQ(m.whole[0], 0);
    EXPECT_EQ(m.whole[1], 6);  // max(hx, hy) + 1
    EXPECT_EQ(m.mx, 0);
    EXPECT_EQ(m.my, 0);
}

TEST(Zoom, ScalesOfAFactorAndItsInverseMatch) {
    // Magnifying by 1.04 grows the picture by 2 * 1.04 - 1 = 1.08, and
    // shrinking by 1 / 1.04 shrinks it by 2 * 1.04 - 1 = 1.08.
    EXPECT_NEAR(1.0 / zoomInScale(1.04), 1.08, 1e-12);
    EXPECT_NEAR(zoomOutScale(1.0 / 1.04), 1.08, 1e-12);
}

TEST(Zoom, MagnifyingSourceMapOnEightBySix) {
    // Red codes columns and green rows, larger nearer the centre, so the
    // merged maximum is the source's code: columns 0 .. 7 take columns 2,
    // 2, 3, 3, 4, 5, 5, 6 and rows 0 .. 5 take rows 1, 2, 2, 3, 4, 4.
    const uint8_t columnCode[8] = {80, 120, 160, 200, 210, 170, 130, 90};
    const uint8_t rowCode[6] = {120, 160, 200, 210, 170, 130};
    Canvas c;
    setSize(c, 8, 6);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            c.words()[size_t(y) * 8 + size_t(x)] = word(columnCode[x], rowCode[y], 0, 0x5A);
        }
    }
    zoom(c, 1.5);
    const uint8_t expectedColumn[8] = {160, 160, 200, 200, 210, 170, 170, 130};
    const uint8_t expectedRow[6] = {160, 200, 200, 210, 170, 170};
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(c.words()[size_t(y) * 8 + size_t(x)], word(expectedColumn[x], expectedRow[y], 0, 0x5A))
                << x << "," << y;
        }
    }
}

TEST(Zoom, ShrinkingFadesTheBorderBand) {
    // 640 x 480 at 0.95: bandX = 319 - 288 + 1 = 32, bandY = 239 - 216 + 1 =
    // 24. One colour merges into itself; the band loses 10.
    Canvas c = solidCanvas(640, 480, word(100, 150, 5, 0x33));
    zoom(c, 0.95);
    size_t faded = 0;
    for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            const bool band = y < 24 || y >= 456 || x < 32 || x >= 608;
            faded += band ? 1 : 0;
            ASSERT_EQ(c.words()[size_t(y) * 640 + size_t(x)], band ? word(90, 140, 0, 0x33) : word(100, 150, 5, 0x33))
                << x << "," << y;
        }
    }
    EXPECT_EQ(faded, size_t(640 * 480 - 576 * 432));
}

TEST(Zoom, BandsOverlapOnTinyCanvases) {
    // 1 x 1: hx = hy = 0 and mx = my = 0, so bandY = 1: the one row is both
    // the top and the bottom band and fades twice (25 - 20 = 5); no rows are
    // left for the side bands.
    Canvas c = solidCanvas(1, 1, word(25, 9, 200));
    zoom(c, 0.9);
    EXPECT_EQ(c.words()[0], word(5, 0, 180));
}

TEST(Zoom, NeverDarkensOutsideTheBandAndKeepsSpareBytes) {
    for (double f : {1.04, 1.09, 1.51, 2.0, 0.96, 0.95, 0.7, 0.5}) {
        for (auto [w, h] : {std::pair{9, 7}, {64, 48}, {101, 3}}) {
            Canvas c = randomCanvas(w, h, uint32_t(w + h));
            const Canvas before = copyOf(c);
            zoom(c, f);
            int32_t bandX = 0;
            int32_t bandY = 0;
            if (f <= 1.0) {
                const OffsetMap m = offsetMap(zoomOutScale(f), (w - 1) / 2, (h - 1) / 2, true);
                bandX = (w - 1) / 2 - m.mx + 1;
                bandY = (h - 1) / 2 - m.my + 1;
            }
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    ASSERT_EQ(byteAt(c, x, y, 3), byteAt(before, x, y, 3));
                    const bool band = y < bandY || y >= h - bandY || x < bandX || x >= w - bandX;
                    for (int ch = 0; ch < 3 && !band; ++ch) {
                        ASSERT_GE(byteAt(c, x, y, ch), byteAt(before, x, y, ch)) << f << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(Zoom, OneColourSurvivesMagnifying) {
    for (double f : {1.04, 1.5, 3.0}) {
        Canvas c = solidCanvas(33, 20, word(1, 2, 3, 4));
        zoom(c, f);
        EXPECT_EQ(wordsOf(c), wordsOf(solidCanvas(33, 20, word(1, 2, 3, 4)))) << f;
    }
}

TEST(Zoom, FactorsWithoutAScaleChangeNothing) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    for (double f : {0.0, -0.5, -inf, inf, nan}) {
        Canvas c = randomCanvas(12, 9, 3);
        const auto before = wordsOf(c);
        zoom(c, f);
        EXPECT_EQ(wordsOf(c), before) << f;
    }
    Canvas empty;
    setSize(empty, 0, 7);
    zoom(empty, 1.5);
    zoom(empty, 0.5);
}

}  // namespace
}  // namespace glimmerdot
