// The encoders' pictures from the plug-in's pixels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/media/ColourConvert.h"

namespace glimmerdot::host {
namespace {

// A 2 x 2 block of one colour gives one chroma sample of it. Expected by
// hand from BT.709 scaled to limited range: Y = 16 + 219 (0.2126 R +
// 0.7152 G + 0.0722 B) / 255, Cb = 128 + 224 (B - Y') / (1.8556 * 255),
// Cr = 128 + 224 (R - Y') / (1.5748 * 255), to the nearest step.
TEST(ColourConvert, PrimariesAndGreysOnTheLimitedRange) {
    struct Case {
        uint32_t pixel;  // 0x00RRGGBB
        uint8_t y, cb, cr;
    };
    const Case cases[] = {
        {0x000000, 16, 128, 128},  {0xFFFFFF, 235, 128, 128}, {0x808080, 126, 128, 128},
        {0xFF0000, 63, 102, 240},  {0x00FF00, 173, 42, 26},   {0x0000FF, 32, 240, 118},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> pixels(4, c.pixel);
        uint8_t y[4] = {}, u = 0, v = 0;
        convertToYuv420(pixels.data(), 2, 0, 1, PlanarPicture{y, &u, &v, 2, 1, 1});
        for (const uint8_t luma : y) {
            EXPECT_EQ(luma, c.y) << std::hex << c.pixel;
        }
        EXPECT_EQ(u, c.cb) << std::hex << c.pixel;
        EXPECT_EQ(v, c.cr) << std::hex << c.pixel;
    }
}

TEST(ColourConvert, ChromaIsTheMeanOfItsBlockAndRowsKeepTheirStrides) {
    // Top row black, white; bottom row black, white: mean grey 127.5 in
    // every channel, so both chroma samples stay neutral, and luma keeps
    // each pixel's own value. Strides wider than the picture stay untouched.
    const std::vector<uint32_t> pixels = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    std::vector<uint8_t> y(2 * 4, 0xAA), u(4, 0xAA), v(4, 0xAA);
    convertToYuv420(pixels.data(), 2, 0, 1, PlanarPicture{y.data(), u.data(), v.data(), 4, 4, 4});
    EXPECT_EQ(std::vector<uint8_t>(y.begin(), y.begin() + 2), (std::vector<uint8_t>{16, 235}));
    EXPECT_EQ(std::vector<uint8_t>(y.begin() + 4, y.begin() + 6), (std::vector<uint8_t>{16, 235}));
    EXPECT_EQ(y[2], 0xAA);
    EXPECT_EQ(u[0], 128);
    EXPECT_EQ(v[0], 128);
    EXPECT_EQ(u[1], 0xAA);
}

// The documented fixed-point formulas, pixel by pixel, against random
// words (the spare byte set too, which must not matter) on widths on both
// sides of the 16-column groups of the fast path.
TEST(ColourConvert, EveryPixelFollowsTheFixedPointFormulas) {
    std::mt19937 random(5);
    for (const int32_t width : {2, 14, 16, 18, 46, 64}) {
        const int32_t height = 4;
        std::vector<uint32_t> pixels(size_t(width) * height);
        for (uint32_t& p : pixels) {
            p = uint32_t(random());
        }
        const int32_t stride = width + 3;
        std::vector<uint8_t> y(size_t(stride) * height), u(size_t(stride) * height / 2), v(u.size());
        convertToYuv420(pixels.data(), width, 0, height / 2,
                        PlanarPicture{y.data(), u.data(), v.data(), stride, stride, stride});
        auto channel = [&](int32_t x, int32_t row, int shift) {
            return int32_t(pixels[size_t(row * width + x)] >> shift & 0xFF);
        };
        for (int32_t row = 0; row < height; ++row) {
            for (int32_t x = 0; x < width; ++x) {
                const int32_t expected =
                    16 +
                    ((11966 * channel(x, row, 16) + 40254 * channel(x, row, 8) + 4064 * channel(x, row, 0) + 32768) >>
                     16);
                ASSERT_EQ(y[size_t(row * stride + x)], expected) << width << " wide, luma at " << x << ", " << row;
            }
        }
        for (int32_t pair = 0; pair < height / 2; ++pair) {
            for (int32_t x = 0; x < width / 2; ++x) {
                int32_t sum[3] = {};
                for (int32_t dy = 0; dy < 2; ++dy) {
                    for (int32_t dx = 0; dx < 2; ++dx) {
                        for (int c = 0; c < 3; ++c) {
                            sum[c] += channel(2 * x + dx, 2 * pair + dy, 16 - 8 * c);
                        }
                    }
                }
                const int32_t cb = (-6596 * sum[0] - 22188 * sum[1] + 28784 * sum[2] + (1 << 17) + (128 << 18)) >> 18;
                const int32_t cr = (28784 * sum[0] - 26145 * sum[1] - 2639 * sum[2] + (1 << 17) + (128 << 18)) >> 18;
                ASSERT_EQ(u[size_t(pair * stride + x)], cb) << width << " wide, chroma at " << x << ", " << pair;
                ASSERT_EQ(v[size_t(pair * stride + x)], cr) << width << " wide, chroma at " << x << ", " << pair;
            }
        }
    }
}

TEST(ColourConvert, Rgb24TakesTheBytesInOrder) {
    const std::vector<uint32_t> pixels = {0x123456, 0xABCDEF};
    std::vector<uint8_t> rgb(8, 0);
    convertToRgb24(pixels.data(), 2, 0, 1, rgb.data(), 8);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF, 0, 0}));
}

}  // namespace
}  // namespace glimmerdot::host
