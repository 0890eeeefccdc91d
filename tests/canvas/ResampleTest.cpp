/*
 * Checks the column map used for scaling, the resizing of a canvas and the blending of one canvas
 * onto another. Pictures from numbered() give each pixel its own value, so a pixel in the result
 * can be traced to the source pixel it came from. The last test uses random pixels instead and
 * recomputes each expected word byte by byte with blendByte, once for each table of pixel loops.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas/Resample.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

// The map may hold more entries than asked for, so only the first `to` are compared.
std::vector<int32_t> columnsFor(int32_t from, int32_t to) {
    ColumnMap map;
    buildColumnMap(map, from, to);
    return std::vector<int32_t>(map.columns.begin(), map.columns.begin() + to);
}

TEST(ColumnMap, Table) {
    struct Case {
        int32_t from, to;
        std::vector<int32_t> expected;
    };
    // Neither plain rule for i * from / to fits all rows: cutting down would give 0, 1, 3 for 5 ->
    // 3, and rounding would give 1 at i = 1 for 3 -> 5, where the exact position is 0.6.
    const std::vector<Case> cases = {
        {5, 3, {0, 2, 3}},
        {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {3, 5, {0, 0, 1, 2, 2}},
        {7, 2, {0, 3}},
        {2, 7, {0, 0, 0, 1, 1, 1, 1}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(columnsFor(k.from, k.to), k.expected) << k.from << " -> " << k.to;
    }
    std::vector<int32_t> halves(320);
    for (int32_t i = 0; i < 320; ++i) {
        halves[size_t(i)] = 2 * i;
    }
    EXPECT_EQ(columnsFor(640, 320), halves);
    // At i = 319 the exact position is 638.997 and the entry is still 638, so the odd last column
    // is dropped.
    EXPECT_EQ(columnsFor(641, 320), halves);
}

TEST(ColumnMap, GrowsByDoublingAndNeverShrinks) {
    ColumnMap map;
    buildColumnMap(map, 10, 100);
    EXPECT_EQ(map.columns.size(), 1024u);
    buildColumnMap(map, 10, 2000);
    // Growth gives twice the requested 2000, not twice the old size, which would be 2048. The
    // later request for 1500 fits and leaves the size alone.
    EXPECT_EQ(map.columns.size(), 4000u);
    buildColumnMap(map, 10, 1500);
    EXPECT_EQ(map.columns.size(), 4000u);
}

Canvas numbered(int32_t w, int32_t h) {
    Canvas c;
    ColumnMap map;
    resize(c, w, h, map);
    // Starting at 1 keeps every word nonzero, which lets the clipping test read 0 as untouched. Up
    // to 255 pixels, all four bytes of a word equal the pixel's number.
    for (int32_t i = 0; i < w * h; ++i) {
        c.words()[i] = uint32_t(i + 1) * 0x01010101u;
    }
    return c;
}

TEST(Resize, StretchesAndSqueezesThePicture) {
    ColumnMap map;
    Canvas c = numbered(4, 2);
    const std::vector<uint32_t> first(c.words(), c.words() + 8);
    resize(c, 8, 4, map);
    EXPECT_EQ(c.capacity(), 32u);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            ASSERT_EQ(c.row(y)[x], first[size_t((y / 2) * 4 + x / 2)]) << x << "," << y;
        }
    }
    // Doubling wrote source column i to columns 2i and 2i + 1, and rows likewise; halving picks
    // every second one, so the first picture comes back exactly.
    resize(c, 4, 2, map);
    EXPECT_EQ(c.capacity(), 8u);
    EXPECT_EQ(std::vector<uint32_t>(c.words(), c.words() + 8), first);
}

TEST(Resize, SameSizeKeepsTheBlockAndFirstBlockIsZero) {
    ColumnMap map;
    Canvas c;
    resize(c, 3, 3, map);
    EXPECT_EQ(c.capacity(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(c.words()[i], 0u);
    }
    // Comparing addresses shows that a resize to the same size keeps the block instead of
    // replacing it.
    const uint32_t* block = c.words();
    resize(c, 3, 3, map);
    EXPECT_EQ(c.words(), block);
    resize(c, 0, 5, map);
    EXPECT_EQ(c.capacity(), 0u);
    EXPECT_EQ(c.width, 0);
    resize(c, 2, 2, map);  // from an empty canvas again
    EXPECT_EQ(c.capacity(), 4u);
}

TEST(Blit, ClipsToTheDestination) {
    struct Case {
        int32_t x, y;
        int32_t firstColumn, firstRow, columns, rows;  // blended source region
    };
    // At (-3, -4) the first 3 columns and 4 rows are cut, leaving 7 x 6. At x = -10 the last
    // source column would land on -1, and x = 100 is one past the right edge, so both draw
    // nothing.
    const Case cases[] = {
        {-3, -4, 3, 4, 7, 6},
        {95, 95, 0, 0, 5, 5},
        {100, 0, 0, 0, 0, 0},
        {-10, 0, 0, 0, 0, 0},
        {10, 20, 0, 0, 10, 10},
    };
    for (const Case& k : cases) {
        Canvas source = numbered(10, 10);
        Canvas destination;
        ColumnMap map;
        resize(destination, 100, 100, map);
        destination.blendMode = Copy;
        blit(destination, k.x, k.y, source);
        int32_t changed = 0;
        for (int32_t y = 0; y < 100; ++y) {
            for (int32_t x = 0; x < 100; ++x) {
                const uint32_t v = destination.row(y)[x];
                if (v == 0) {
                    continue;
                }
                ++changed;
                const int32_t sx = x - k.x;
                const int32_t sy = y - k.y;
                ASSERT_GE(sx, k.firstColumn);
                ASSERT_GE(sy, k.firstRow);
                ASSERT_EQ(v, source.row(sy)[sx] & 0x00FFFFFFu) << "colour bytes only";
            }
        }
        // The lower limits above and this count together pin down the region that was blended.
        EXPECT_EQ(changed, k.columns * k.rows) << k.x << "," << k.y;
    }
}

TEST(Blit, MaxNeverDarkens) {
    Canvas source = numbered(10, 10);
    Canvas destination = numbered(12, 12);
    const std::vector<uint32_t> before(destination.words(), destination.words() + 144);
    destination.blendMode = Max;
    blit(destination, 1, 1, source);
    for (size_t i = 0; i < 144; ++i) {
        for (int b = 0; b < 3; ++b) {
            EXPECT_GE((destination.words()[i] >> (8 * b)) & 0xFF, (before[i] >> (8 * b)) & 0xFF);
        }
    }
}

TEST(Blit, EveryModeMatchesTheByteRuleOnRandomCanvases) {
    fixtures::forEachPixelLoops([&] {
        // Seeding inside the lambda gives each table of loops the same pixels, while the modes
        // draw on from one sequence and each get new ones.
        std::mt19937 gen(42);
        for (uint32_t mode = 0; mode < 9; ++mode) {
            Canvas source;
            Canvas destination;
            setSize(source, 13, 7);
            setSize(destination, 21, 9);
            for (size_t i = 0; i < source.pixelCount(); ++i) {
                source.words()[i] = gen();
            }
            for (size_t i = 0; i < destination.pixelCount(); ++i) {
                destination.words()[i] = gen();
            }
            const std::vector<uint32_t> before(destination.words(), destination.words() + destination.pixelCount());
            destination.blendMode = mode;
            blit(destination, 3, -2, source);
            for (int32_t y = 0; y < 9; ++y) {
                for (int32_t x = 0; x < 21; ++x) {
                    const uint32_t old = before[size_t(y) * 21 + size_t(x)];
                    uint32_t expected = old;
                    const int32_t sx = x - 3;
                    const int32_t sy = y + 2;
                    // sy needs no lower check: y starts at 0, so sy is at least 2. Source rows 2
                    // to 6 land on rows 0 to 4, in columns 3 to 15.
                    if (sx >= 0 && sx < 13 && sy < 7) {
                        const uint32_t s = source.row(sy)[sx];
                        expected = old & 0xFF000000u;
                        for (int b = 0; b < 3; ++b) {
                            // The old byte goes first and the source byte second; swapping them
                            // would break modes that are not symmetric, such as Copy.
                            expected |= uint32_t(blendByte(mode, uint8_t(old >> (8 * b)), uint8_t(s >> (8 * b)))) << (8 * b);
                        }
                    }
                    ASSERT_EQ(destination.row(y)[x], expected) << "mode " << mode << " at " << x << "," << y;
                }
            }
        }
    });
}

}  // namespace
}  // namespace glimmerdot
