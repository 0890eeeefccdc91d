#include <gtest/gtest.h>

#include <cmath>

#include "scene/CircleTable.h"

namespace glimmerdot {
namespace {

TEST(HueColour, WheelValues) {
    // Each byte is the low eight bits of trunc(v * b * 255).
    struct Case {
        double hue;
        double brightness;
        Rgb expected;
    };
    const Case cases[] = {
        {0.0, 1.0, {0, 255, 0}},          // pure green at 0
        {0.5, 1.0, {0, 127, 127}},        // 127.5 truncated
        {0.9, 0.22, {16, 0, 39}},         // 16.83 and 39.27
        {1.0 / 6, 0.2, {25, 25, 0}},      // t = 0.5: 25.5
        {1.0 / 6, 2.0, {255, 255, 0}},    // 255.0 exactly, no wrap
        {0.25, 2.0, {126, 127, 0}},       // red 382 wraps to 126
        {0.95, 1.2, {45, 0, 4}},          // blue 260 wraps to 4
        {1.0, 2.0, {0, 0, 254}},          // 510 wraps to 254
        {1.0, 1.2, {0, 0, 50}},           // 306 wraps to 50
        {0.0, 2.0, {0, 254, 0}},
        {0.3333333333333333, 1.0, {0, 0, 255}},  // the jump to pure blue at 1/3
        {0.6666666666666666, 1.0, {255, 0, 0}},  // and to pure red at 2/3
        {0.3333333333333332, 1.0, {254, 0, 0}},  // just below 1/3: t = 0.9999999999999996
        {0.0, 0.0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.brightness);
        const Rgb got = hueColour(c.hue, c.brightness);
        EXPECT_EQ(got.red, c.expected.red);
        EXPECT_EQ(got.green, c.expected.green);
        EXPECT_EQ(got.blue, c.expected.blue);
    }
}

TEST(HueColour, HugeBrightnessIsSafe) {
    // Products far beyond any integer type must not fault (the sanitizer
    // build checks the conversions).
    for (double b : {1e12, 1e20, 1e300, -1e300, double(INFINITY), double(NAN)}) {
        hueColour(0.1, b);
        hueColour(0.5, b);
        hueColour(0.9, b);
    }
    // 2^40 * 255 = 0xFF_0000_0000_00: the low eight bits are 0.
    EXPECT_EQ(hueColour(0.0, 1099511627776.0), (Rgb{0, 0, 0}));
}

TEST(CircleTable, Entries) {
    const CircleTable* largest = nullptr;
    const CircleTable table(circleEntries, largest);
    ASSERT_EQ(table.count, 200);
    ASSERT_EQ(table.cosines.size(), 200u);
    ASSERT_EQ(table.sines.size(), 200u);
    struct Case {
        int i;
        double cosine;
        double sine;
    };
    // Entry i is i * 1.8 degrees; y grows downward, so 50 points down.
    const Case cases[] = {
        {0, 1.0, 0.0},
        {1, 0.99950656036573160, 0.031410759078128292},  // cos and sin of 1.8 degrees
        {25, 0.70710678118654757, 0.70710678118654757},
        {50, 0.0, 1.0},
        {100, -1.0, 0.0},
        {150, 0.0, -1.0},
        {199, 0.99950656036573160, -0.031410759078128292},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_NEAR(table.cosines[size_t(c.i)], c.cosine, 1e-15);
        EXPECT_NEAR(table.sines[size_t(c.i)], c.sine, 1e-15);
    }
    EXPECT_EQ(table.sines[50], 1.0);
    EXPECT_EQ(table.cosines[100], -1.0);
}

TEST(CircleTable, LargestTableIsKeptUntilAStrictlyLargerOne) {
    const CircleTable* largest = nullptr;
    const CircleTable first(200, largest);
    EXPECT_EQ(largest, &first);
    const CircleTable smaller(100, largest);
    EXPECT_EQ(largest, &first);
    const CircleTable equal(200, largest);
    EXPECT_EQ(largest, &first);
    const CircleTable larger(300, largest);
    EXPECT_EQ(largest, &larger);
    EXPECT_EQ(larger.count, 300);
}

}  // namespace
}  // namespace glimmerdot
