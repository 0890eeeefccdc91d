#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "canvas/Blur.h"
#include "tests/canvas/EffectsFixtures.h"

namespace glimmerdot {
namespace {

using namespace fixtures;

TEST(Blur, SingleWhitePixels) {
    // 255 / 9 = 28.3: every pixel whose 3 x 3 block holds the white one
    // becomes 28, unless it lies on the border, which is never rewritten.
    struct Case {
        int32_t x, y;
        std::vector<std::pair<int32_t, int32_t>> at28;
        bool staysWhite;
    };
    const Case cases[] = {
        {5, 5, {{4, 4}, {5, 4}, {6, 4}, {4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}, false},
        {0, 5, {{1, 4}, {1, 5}, {1, 6}}, true},
        {10, 0, {{9, 1}}, true},
    };
    for (const Case& k : cases) {
        // 11 wide, so that row interiors run through the four-pixel groups.
        Canvas c = solidCanvas(11, 11, 0);
        c.words()[size_t(k.y) * 11 + size_t(k.x)] = word(255, 255, 255);
        BlurFilter filter;
        blur(c, filter);
        std::map<std::pair<int32_t, int32_t>, uint32_t> expected;
        for (auto p : k.at28) {
            expected[p] = word(28, 28, 28);
        }
        if (k.staysWhite) {
            expected[{k.x, k.y}] = word(255, 255, 255);
        }
        for (int32_t y = 0; y < 11; ++y) {
            for (int32_t x = 0; x < 11; ++x) {
                auto found = expected.find({x, y});
                const uint32_t want = found == expected.end() ? 0u : found->second;
                EXPECT_EQ(c.words()[size_t(y) * 11 + size_t(x)], want) << "white at " << k.x << "," << k.y
                                                                        << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(Blur, EveryNinePixelSumDividesExactly) {
    // The neighbourhood of pixel (5, 1) on a 10 x 3 canvas (a four-pixel
    // group of the fast loop) is given the sum s in the red byte: q = s / 9
    // in every pixel, one more in the first s % 9. The mean is floor(s / 9).
    for (uint32_t s = 0; s <= 9 * 255; ++s) {
        Canvas c = solidCanvas(10, 3, 0);
        uint32_t left = s;
        int k = 0;
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 4; x <= 6; ++x, ++k) {
                const uint32_t v = s / 9 + (uint32_t(k) < s % 9 ? 1 : 0);
                c.words()[size_t(y) * 10 + size_t(x)] = v;
                left -= v;
            }
        }
        ASSERT_EQ(left, 0u);
        BlurFilter filter;
        blur(c, filter);
        ASSERT_EQ(byteAt(c, 5, 1, 0), s / 9) << "sum " << s;
    }
}

TEST(Blur, CanvasesWithoutInteriorAreUnchanged) {
    const std::pair<int32_t, int32_t> sizes[] = {{0, 0}, {1, 1}, {1, 9}, {9, 1}, {2, 2}, {2, 9}, {9, 2}, {0, 5}};
    for (auto [w, h] : sizes) {
        Canvas c = randomCanvas(w, h, uint32_t(w * 31 + h));
        const auto before = wordsOf(c);
        BlurFilter filter;
        blur(c, filter);
        EXPECT_EQ(wordsOf(c), before) << w << " x " << h;
    }
}

TEST(Blur, OneColourSurvivesAndSpareBytesAreKept) {
    for (auto [w, h] : {std::pair{3, 3}, {11, 5}, {64, 9}, {67, 13}}) {
        Canvas solid = solidCanvas(w, h, word(17, 200, 99, 0xC3));
        BlurFilter filter;
        blur(solid, filter);
        EXPECT_EQ(wordsOf(solid), wordsOf(solidCanvas(w, h, word(17, 200, 99, 0xC3)))) << w << " x " << h;

        Canvas c = randomCanvas(w, h, 77);
        const auto before = wordsOf(c);
        blur(c, filter);
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_EQ(c.words()[i] >> 24, before[i] >> 24) << w << " x " << h << " pixel " << i;
        }
    }
}

TEST(Blur, AFilterUsedAtAnotherWidthGivesTheFreshResult) {
    BlurFilter used;
    for (auto [w, h] : {std::pair{90, 20}, {13, 7}, {120, 4}, {5, 5}}) {
        Canvas a = randomCanvas(w, h, uint32_t(w));
        Canvas b = copyOf(a);
        blur(a, used);
        BlurFilter fresh;
        blur(b, fresh);
        EXPECT_EQ(wordsOf(a), wordsOf(b)) << w << " x " << h;
    }
}

}  // namespace
}  // namespace glimmerdot
