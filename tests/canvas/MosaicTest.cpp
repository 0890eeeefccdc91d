#include <gtest/gtest.h>

#include "canvas/Mosaic.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

TEST(Mosaic, BlocksOfFourOnTenByTen) {
    // Red 20x and green 20y, so each block's mean shows its columns and
    // rows: columns 0-3 average 30, 4-7 110, 8-9 170 (rows alike). Blue is 1
    // only at (9, 9): the 2 x 2 corner block of 0, 0, 0, 1 averages to 0.
    Canvas c = randomCanvas(10, 10, 5);  // random spare bytes
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            uint32_t& w = c.words()[size_t(y) * 10 + size_t(x)];
            w = (w & 0xFF000000u) | word(uint8_t(20 * x), uint8_t(20 * y), x == 9 && y == 9 ? 1 : 0);
        }
    }
    const Canvas before = copyOf(c);
    mosaic(c, 4);
    const uint8_t blockMean[10] = {30, 30, 30, 30, 110, 110, 110, 110, 170, 170};
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(byteAt(c, x, y, 0), blockMean[x]) << x << "," << y;
            EXPECT_EQ(byteAt(c, x, y, 1), blockMean[y]) << x << "," << y;
            EXPECT_EQ(byteAt(c, x, y, 2), 0) << x << "," << y;
            EXPECT_EQ(byteAt(c, x, y, 3), byteAt(before, x, y, 3)) << x << "," << y;
        }
    }
}

TEST(Mosaic, BlockLargerThanTheCanvasIsOneBlock) {
    // Red 0 .. 14 over 5 x 3: sum 105, mean 7; green 3 everywhere but 10 at
    // one pixel: (14 * 3 + 10) / 15 = 52 / 15 = 3.
    Canvas c = solidCanvas(5, 3, word(0, 3, 0));
    for (uint32_t i = 0; i < 15; ++i) {
        c.words()[i] = word(uint8_t(i), i == 7 ? 10 : 3, 0);
    }
    mosaic(c, 8);
    EXPECT_EQ(wordsOf(c), wordsOf(solidCanvas(5, 3, word(7, 3, 0))));
}

TEST(Mosaic, BlockSizeZeroChangesNothing) {
    Canvas c = randomCanvas(9, 6, 2);
    const auto before = wordsOf(c);
    mosaic(c, 0);
    EXPECT_EQ(wordsOf(c), before);
}

TEST(Mosaic, SumsOfHugeBlocksDoNotWrap) {
    // 4200 * 4200 * 255 exceeds 2^32: a 32-bit sum would wrap and give 11.
    Canvas c = solidCanvas(4200, 4200, word(255, 255, 255));
    mosaic(c, 5000);
    EXPECT_EQ(byteAt(c, 0, 0, 0), 255);
    EXPECT_EQ(byteAt(c, 4199, 4199, 2), 255);
}

}  // namespace
}  // namespace glimmerdot
