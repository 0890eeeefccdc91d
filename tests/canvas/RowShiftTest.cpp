#include <gtest/gtest.h>

#include <vector>

#include "canvas/RowShift.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

// An 8 x 2 canvas whose pixel x of row y is the whole word 0xA0000000 + 16y + x.
Canvas numbered() {
    Canvas c;
    setSize(c, 8, 2);
    for (uint32_t i = 0; i < 16; ++i) {
        c.words()[i] = 0xA0000000u + (i / 8) * 16 + i % 8;
    }
    return c;
}

TEST(ShiftRows, EvenRowsMoveLeftOddRowsRight) {
    Canvas c = numbered();
    shiftRows(c, 2);
    const std::vector<uint32_t> row0 = {2, 3, 4, 5, 6, 7, 6, 7};
    const std::vector<uint32_t> row1 = {0, 1, 0, 1, 2, 3, 4, 5};
    for (size_t x = 0; x < 8; ++x) {
        EXPECT_EQ(c.words()[x], 0xA0000000u + row0[x]) << "row 0, x " << x;
        EXPECT_EQ(c.words()[8 + x], 0xA0000000u + 16 + row1[x]) << "row 1, x " << x;
    }
}

TEST(ShiftRows, ShiftsOutsideOneToWidthLessOneChangeNothing) {
    for (int32_t n : {0, -1, -100, 8, 9, 1 << 30}) {
        Canvas c = numbered();
        shiftRows(c, n);
        EXPECT_EQ(wordsOf(c), wordsOf(numbered())) << "shift " << n;
    }
    // A screen narrower than the pipeline's shift of 2.
    Canvas tiny = randomCanvas(2, 5, 1);
    const auto before = wordsOf(tiny);
    shiftRows(tiny, 2);
    EXPECT_EQ(wordsOf(tiny), before);
}

}  // namespace
}  // namespace glimmerdot
