// Each fast effect against its plain reference, bit for bit, on seeded
// random canvases: small sizes of every parity (where the centre, the
// edges and the in-place reads meet), a few odd mid sizes and one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "canvas/Effects.h"
#include "canvas/EffectsReference.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

std::vector<std::pair<int32_t, int32_t>> sizes() {
    std::vector<std::pair<int32_t, int32_t>> s;
    for (int32_t w = 0; w <= 9; ++w) {
        for (int32_t h = 0; h <= 9; ++h) {
            s.emplace_back(w, h);
        }
    }
    for (auto wh : {std::pair{16, 9}, {33, 17}, {64, 48}, {67, 43}, {130, 77}, {257, 3}, {3, 257}, {640, 480}}) {
        s.push_back(wh);
    }
    return s;
}

const double inf = std::numeric_limits<double>::infinity();

const std::vector<double> factors = {
    1.04, 1.09, 1.15, 1.51, 2.0, 1.0000001, 1.3, 3.7, 50.0, 1e300,          // magnifying
    0.96, 0.95, 1.0 / 1.04, 0.7, 0.5, 0.1, 1e-3, 1.0, 5e-324, 0.0, -1.0,   // shrinking
    std::nan(""), inf, -inf,
};

// Every table's loops (canvas/PixelLoops.h) on every size.
template <class Fast, class Reference>
void compareOnSizes(const char* name, Fast fast, Reference reference, uint32_t seed) {
    forEachPixelLoops([&] {
        for (auto [w, h] : sizes()) {
            Canvas a = randomCanvas(w, h, seed + uint32_t(w * 1000 + h));
            Canvas b = copyOf(a);
            fast(a);
            reference(b);
            ASSERT_EQ(firstDifference(a, b), -1) << name << " on " << w << " x " << h;
        }
    });
}

TEST(EffectsMatchReference, Blur) {
    BlurFilter filter;  // one filter across all sizes, as in the pipeline
    compareOnSizes("blur", [&](Canvas& c) { blur(c, filter); }, [](Canvas& c) { blurReference(c); }, 1);
}

// The fast blur cuts each row into groups from a column that depends on
// the row's alignment, with extra groups at the ends; every width around
// those groups, on heights that leave each kind of last band.
TEST(EffectsMatchReference, BlurOnEveryWidthAroundItsGroups) {
    BlurFilter filter;
    forEachPixelLoops([&] {
        for (int32_t w = 3; w <= 41; ++w) {
            for (int32_t h = 3; h <= 7; ++h) {
                Canvas a = randomCanvas(w, h, uint32_t(w * 100 + h));
                Canvas b = copyOf(a);
                blur(a, filter);
                blurReference(b);
                ASSERT_EQ(firstDifference(a, b), -1) << "blur on " << w << " x " << h;
            }
        }
    });
}

TEST(EffectsMatchReference, Zoom) {
    for (double f : factors) {
        SCOPED_TRACE(f);
        compareOnSizes("zoom", [f](Canvas& c) { zoom(c, f); }, [f](Canvas& c) { zoomReference(c, f); }, 2);
    }
}

TEST(EffectsMatchReference, Warp) {
    for (double f : factors) {
        SCOPED_TRACE(f);
        compareOnSizes("warp", [f](Canvas& c) { warp(c, f); }, [f](Canvas& c) { warpReference(c, f); }, 3);
    }
}

TEST(EffectsMatchReference, Mosaic) {
    for (uint32_t b : {0u, 1u, 2u, 3u, 4u, 5u, 16u, 20u, 64u, 65u, 257u, 258u, 1000u}) {
        SCOPED_TRACE(b);
        compareOnSizes("mosaic", [b](Canvas& c) { mosaic(c, b); }, [b](Canvas& c) { mosaicReference(c, b); }, 4);
    }
}

TEST(EffectsMatchReference, ShiftRows) {
    for (int32_t n : {-3, 0, 1, 2, 3, 8, 9, 10, 1000}) {
        SCOPED_TRACE(n);
        compareOnSizes("shiftRows", [n](Canvas& c) { shiftRows(c, n); },
                       [n](Canvas& c) { shiftRowsReference(c, n); }, 5);
    }
}

TEST(EffectsMatchReference, ScatterDrawsAndExchangesAlike) {
    for (int32_t radius : {0, 1, 2, 3, 5, 40, -2}) {
        SCOPED_TRACE(radius);
        Random fastRandom;
        Random referenceRandom;
        Scatter fastRecord;
        Scatter referenceRecord;
        fastRecord.radius = referenceRecord.radius = radius;
        // The random source runs on across sizes, so each call sees a new table.
        compareOnSizes("scatter", [&](Canvas& c) { scatter(c, fastRecord, fastRandom); },
                       [&](Canvas& c) { scatterReference(c, referenceRecord, referenceRandom); }, 6);
        EXPECT_EQ(fastRandom.s1, referenceRandom.s1);
        EXPECT_EQ(fastRandom.s2, referenceRandom.s2);
        EXPECT_EQ(fastRandom.s3, referenceRandom.s3);
    }
}

TEST(EffectsMatchReference, ScatterTablesOfEveryShape) {
    struct Case {
        std::vector<int32_t> table;
    };
    const std::vector<Case> cases = {
        {{1}},           {{0, 1}},        {{0, 1, 0}},  {{-1, 2, 1, -2, 0}},
        {{1000, -1000}}, {{-40, 3, 39}},  {{7, -7, 7}}, {{0, 0, 0, -1}},
    };
    for (const Case& k : cases) {
        compareOnSizes("scatterPixels",
                       [&](Canvas& c) { scatterPixels(c, k.table.data(), int32_t(k.table.size())); },
                       [&](Canvas& c) { scatterPixelsReference(c, k.table.data(), int32_t(k.table.size())); }, 7);
    }
}

// Short tables of small offsets, many of them along the row (dy = 0): the
// exchanges done four at a time meet partners among their own four, the
// same partner twice and pixels exchanged with themselves, at every
// phase of tables of every length around four.
TEST(EffectsMatchReference, ScatterShortTablesOfNeighbours) {
    std::mt19937 gen(41);
    for (int32_t n = 1; n <= 13; ++n) {
        for (int round = 0; round < 4; ++round) {
            std::vector<int32_t> table(static_cast<size_t>(n));
            for (int32_t& v : table) {
                v = gen() % 3 == 0 ? 0 : int32_t(gen() % 7) - 3;
            }
            SCOPED_TRACE(testing::Message() << "n " << n << " round " << round);
            compareOnSizes("scatterPixels", [&](Canvas& c) { scatterPixels(c, table.data(), n); },
                           [&](Canvas& c) { scatterPixelsReference(c, table.data(), n); }, 8);
        }
    }
}

}  // namespace
}  // namespace glimmerdot
