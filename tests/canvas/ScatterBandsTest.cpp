// The scatter in row bands, with the pending fills inside it, against the
// plain loop after the fills one after the other: every band count, the
// bands in any order or at once, every pixel-loop table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "canvas/EffectsReference.h"
#include "canvas/Scatter.h"
#include "tests/canvas/BandRunners.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

// Odd heights, one-row and one-column frames, frames fewer rows high than
// the offsets reach, widths on both sides of the vector groups.
const std::pair<int32_t, int32_t> sizes[] = {{0, 5},  {5, 0},   {1, 1},  {7, 1},  {1, 7},  {1, 40},
                                             {3, 3},  {5, 4},   {17, 5}, {33, 9}, {9, 40}, {64, 13},
                                             {67, 23}, {130, 77}, {200, 1}};

// Tables of the shapes the random source draws (radius 2 and 3, with the
// one offset r + 1 of the largest draw) and of shapes it almost never
// draws: every value carried forward all the way down (1, 0 along the row;
// 0, 1 down the column), backward, partners outside every band, pixels
// exchanged with themselves.
std::vector<std::vector<int32_t>> tables() {
    std::vector<std::vector<int32_t>> all = {
        {1, 0}, {0, 1}, {1, 1}, {-1, 0}, {0, -1}, {0, 0, 0}, {4, 4, -3}, {1000, -1000}, {-40, 3, 39}, {2, 1, 0, 1, 3},
    };
    Random random;
    for (int32_t radius : {2, 3, 3, 3}) {
        const int32_t n = scatterTableLength(randomU32(random));
        std::vector<int32_t> table(static_cast<size_t>(n));
        for (int32_t& v : table) {
            v = scatterOffset(randomU32(random), radius);
        }
        table[size_t(n) / 3] = radius + 1;
        all.push_back(table);
    }
    return all;
}

const PendingFill chainFills[] = {{Xor, {0x5A, 0x0F, 0xC3}}, {Subtract, {20, 20, 20}}, {Copy, {1, 2, 3}},
                                  {Add, {200, 7, 0}}};

// The fills one after the other, then the plain loop.
Canvas expectedAfter(const Canvas& start, size_t fills, const std::vector<int32_t>& table) {
    Canvas c = copyOf(start);
    for (size_t f = 0; f < fills; ++f) {
        c.blendMode = chainFills[f].mode;
        fill(c, chainFills[f].colour);
    }
    scatterPixelsReference(c, table.data(), int32_t(table.size()));
    return c;
}

FillChain chainOf(size_t fills) {
    FillChain chain;
    std::copy(chainFills, chainFills + fills, chain.fills);
    chain.count = int32_t(fills);
    return chain;
}

TEST(ScatterBands, EveryBandCountGivesThePlainLoopsBytes) {
    ReverseRunner reverse;
    ThreadRunner threads;
    BandRunner* const runners[] = {nullptr, &reverse, &threads};
    const std::vector<std::vector<int32_t>> all = tables();
    forEachPixelLoops([&] {
        for (auto [w, h] : sizes) {
            const Canvas start = randomCanvas(w, h, uint32_t(w * 1000 + h));
            for (size_t t = 0; t < all.size(); ++t) {
                const std::vector<int32_t>& table = all[t];
                const Canvas expected = expectedAfter(start, 0, table);
                for (int32_t count : {1, 2, 3, 7, h, h + 5}) {
                    for (size_t r = 0; r < std::size(runners); ++r) {
                        Canvas banded = copyOf(start);
                        scatterPixels(banded, table.data(), int32_t(table.size()), Bands{runners[r], count});
                        ASSERT_EQ(firstDifference(banded, expected), -1)
                            << "table " << t << " on " << w << " x " << h << ", " << count << " bands, runner " << r;
                    }
                }
            }
        }
    });
    // Not all joined into one: the frames tall enough ran in several.
    EXPECT_GE(threads.mostBands, 7);
}

TEST(ScatterBands, PendingFillsOfEveryLengthAreDoneFirst) {
    // Bands last to first (a band's fills must not wait for the band above)
    // and at once.
    ReverseRunner reverse;
    ThreadRunner threads;
    BandRunner* const runners[] = {&reverse, &threads};
    const std::vector<std::vector<int32_t>> all = tables();
    forEachPixelLoops([&] {
        for (auto [w, h] : sizes) {
            const Canvas start = randomCanvas(w, h, uint32_t(w * 31 + h));
            for (size_t t = 0; t < all.size(); t += 3) {
                const std::vector<int32_t>& table = all[t];
                for (size_t fills = 0; fills <= std::size(chainFills); ++fills) {
                    const Canvas expected = expectedAfter(start, fills, table);
                    for (int32_t count : {1, 2, 7, h + 5}) {
                        for (size_t r = 0; r < std::size(runners); ++r) {
                            Canvas banded = copyOf(start);
                            FillChain chain = chainOf(fills);
                            scatterPixels(banded, table.data(), int32_t(table.size()), chain,
                                          Bands{runners[r], count});
                            EXPECT_EQ(chain.count, 0);
                            ASSERT_EQ(firstDifference(banded, expected), -1)
                                << fills << " fills, table " << t << " on " << w << " x " << h << ", " << count
                                << " bands, runner " << r;
                        }
                    }
                }
            }
        }
    });
}

// A table of no entries moves nothing, but the fills are still done.
TEST(ScatterBands, NoTableStillDoesTheFills) {
    ThreadRunner threads;
    const Canvas start = randomCanvas(33, 9, 5);
    const Canvas expected = expectedAfter(start, 3, {0});
    Canvas c = copyOf(start);
    FillChain chain = chainOf(3);
    scatterPixels(c, nullptr, 0, chain, Bands{&threads, 3});
    EXPECT_EQ(chain.count, 0);
    EXPECT_EQ(firstDifference(c, expected), -1);
}

// The pass as the pipeline runs it: tables drawn from the random source,
// the fills kept back, on a frame of the frame script's size.
TEST(ScatterBands, DrawnTablesOnAWholeFrame) {
    ThreadRunner threads;
    for (int32_t radius : {2, 3}) {
        for (int32_t count : {1, 2, 5, 8, 15}) {
            Random random;
            Random referenceRandom;
            Scatter record;
            Scatter referenceRecord;
            record.radius = referenceRecord.radius = radius;
            Canvas c = randomCanvas(320, 240, uint32_t(radius * 100 + count));
            Canvas expected = copyOf(c);
            for (int frame = 0; frame < 3; ++frame) {
                FillChain chain = chainOf(size_t(frame + 1));
                scatter(c, record, random, chain, Bands{&threads, count});
                for (size_t f = 0; f <= size_t(frame); ++f) {
                    expected.blendMode = chainFills[f].mode;
                    fill(expected, chainFills[f].colour);
                }
                scatterReference(expected, referenceRecord, referenceRandom);
                ASSERT_EQ(firstDifference(c, expected), -1)
                    << "radius " << radius << ", " << count << " bands, frame " << frame;
            }
            EXPECT_EQ(random.s1, referenceRandom.s1);
            EXPECT_EQ(random.s2, referenceRandom.s2);
            EXPECT_EQ(random.s3, referenceRandom.s3);
        }
    }
}

}  // namespace
}  // namespace glimmerdot
