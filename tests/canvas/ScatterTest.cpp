#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "canvas/Scatter.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

TEST(Scatter, TableLengthFromTheFirstDraw) {
    struct Case {
        uint32_t u;
        int32_t n;
    };
    const Case cases[] = {{0, 256}, {2147483648u, 384}, {4294967294u, 511}, {4294967295u, 512}};
    for (const Case& k : cases) {
        EXPECT_EQ(scatterTableLength(k.u), k.n) << k.u;
    }
}

TEST(Scatter, OffsetsFromForcedDraws) {
    struct Case {
        uint32_t v;
        int32_t radius, offset;
    };
    const Case cases[] = {
        {0, 2, -2},           {858993458u, 2, -2}, {858993459u, 2, -1}, {1717986917u, 2, -1},
        {1717986918u, 2, 0},  {4294967294u, 2, 2}, {4294967295u, 2, 3}, {613566756u, 3, -3},
        {613566757u, 3, -2},  {123456789u, 0, 0},  {4294967295u, 0, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(scatterOffset(k.v, k.radius), k.offset) << k.v << " radius " << k.radius;
    }
}

// Pixels numbered 0 .. n - 1 as whole words.
Canvas numbered(int32_t w, int32_t h) {
    Canvas c;
    setSize(c, w, h);
    for (uint32_t i = 0; i < c.pixelCount(); ++i) {
        c.words()[i] = 0x5A000000u + i;
    }
    return c;
}

std::vector<uint32_t> order(const Canvas& c) {
    std::vector<uint32_t> v;
    for (uint32_t w : wordsOf(c)) {
        v.push_back(w - 0x5A000000u);
    }
    return v;
}

TEST(Scatter, ExchangesFollowTheTable) {
    struct Case {
        int32_t w, h;
        std::vector<int32_t> table;
        std::vector<uint32_t> expected;
    };
    const std::vector<Case> cases = {
        // Offsets 0: every partner is the pixel itself.
        {4, 3, {0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // All 1: pixel i with i + W + 1 in turn; 0 travels down the diagonal
        // chain 0 -> 4 -> 8; pixels 5 .. 8 have no partner inside.
        {3, 3, {1, 1}, {4, 5, 6, 7, 8, 1, 2, 3, 0}},
        // Odd length: the pairs (dx, dy) are (0, 1), (0, 0), (1, 0), then
        // again, so pixel i goes with i + 4, itself, i + 1: 0-4, 2-3, 3-7,
        // 5-6; 6 + 4 lies outside.
        {4, 2, {0, 1, 0}, {4, 1, 3, 7, 0, 6, 5, 2}},
        // dx = -1, dy = 0: pixel i with i - 1, so pixel 2 (row 1) goes with
        // pixel 1 (row 0); pixel 0 has no partner. Pixel 0's content
        // travels to the end.
        {2, 2, {-1, 0}, {1, 2, 3, 0}},
    };
    for (const Case& k : cases) {
        Canvas c = numbered(k.w, k.h);
        scatterPixels(c, k.table.data(), int32_t(k.table.size()));
        EXPECT_EQ(order(c), k.expected) << k.w << " x " << k.h;
    }
}

TEST(Scatter, DrawsOneLengthAndOneValuePerEntry) {
    Random random;
    Random expected = random;
    Scatter record;
    record.radius = 2;
    Canvas c = randomCanvas(30, 20, 9);
    scatter(c, record, random);
    const int32_t n = scatterTableLength(randomU32(expected));
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_EQ(record.offsetTable[k], scatterOffset(randomU32(expected), 2)) << k;
    }
    EXPECT_EQ(random.s1, expected.s1);
    EXPECT_EQ(random.s2, expected.s2);
    EXPECT_EQ(random.s3, expected.s3);
}

TEST(Scatter, KeepsEveryPixelSomewhere) {
    Random random;
    Scatter record;
    Canvas c = numbered(37, 23);
    scatter(c, record, random);
    std::vector<uint32_t> seen = order(c);
    std::sort(seen.begin(), seen.end());
    for (uint32_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i], i);
    }
}

}  // namespace
}  // namespace glimmerdot
