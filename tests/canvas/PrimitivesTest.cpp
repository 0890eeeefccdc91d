/*
 * Draws lines, rectangles and discs on small canvases and checks which pixels were blended and how
 * often. Most tests pass a drawing lambda to blended(), which runs it on a new canvas and turns
 * the red bytes into a map from pixel to count, then compare that map with one built by once()
 * from a hand-written or computed pixel list. Equal maps rule out missing pixels, stray pixels and
 * pixels blended twice. The band test compares maps of the same line drawn whole and in pieces,
 * and the last test compares raw words instead, since it draws in Xor over a filled canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "canvas/Primitives.h"

namespace glimmerdot {
namespace {

using Pixel = std::pair<int, int>;
using Counts = std::map<Pixel, int>;

// Draws with Add and colour 1, so each pixel's red byte counts how often
// it was blended.
template <class Draw>
Counts blended(int32_t w, int32_t h, Draw draw) {
    Canvas c;
    setSize(c, w, h);
    c.blendMode = Add;
    draw(c, Rgb{1, 0, 0});
    Counts counts;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = c.pixel(x, y);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[3], 0) << "spare byte touched";
            // Untouched pixels stay out of the map, so its size is the number of pixels drawn and
            // an empty map means nothing was drawn.
            if (p[0] != 0) {
                counts[{x, y}] = p[0];
            }
        }
    }
    return counts;
}

// A pixel listed twice would be expected to be blended twice, so the lists must hold no duplicates
// unless that is meant.
Counts once(std::vector<Pixel> pixels) {
    Counts c;
    for (const Pixel& p : pixels) {
        c[p] += 1;
    }
    return c;
}

TEST(Line, PixelLists) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<Pixel> expected;
    };
    // Halves go to the larger coordinate: from (0, 0) to (4, 2) the exact y at x = 1 is 0.5 and
    // the pixel is (1, 1). The same segment given backwards must yield the same pixels, so
    // rounding may not depend on the direction of drawing.
    const std::vector<Case> cases = {
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 0, 5, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {3, 0, 0, 3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {2, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    };
    for (const Case& k : cases) {
        const Counts got = blended(8, 8, [&](Canvas& c, const Rgb& rgb) { line(c, k.x0, k.y0, k.x1, k.y1, rgb); });
        EXPECT_EQ(got, once(k.expected)) << k.x0 << "," << k.y0 << " -> " << k.x1 << "," << k.y1;
    }
}

// Pairs sort by x and then y, so begin() and rbegin() are the left and right ends of a row, or the
// top and bottom of a column. Rows -1 and 4 and column 8 lie just one step outside their canvases,
// where an off-by-one in the clipping would show.
TEST(Line, HorizontalAndVerticalAreClipped) {
    Counts row2 = blended(640, 4, [](Canvas& c, const Rgb& rgb) { line(c, -10, 2, 1000, 2, rgb); });
    EXPECT_EQ(row2.size(), 640u);
    EXPECT_EQ(row2.begin()->first, Pixel(0, 2));
    EXPECT_EQ(row2.rbegin()->first, Pixel(639, 2));
    EXPECT_TRUE(blended(640, 4, [](Canvas& c, const Rgb& rgb) { line(c, -10, -1, 1000, -1, rgb); }).empty());
    EXPECT_TRUE(blended(640, 4, [](Canvas& c, const Rgb& rgb) { line(c, -10, 4, 1000, 4, rgb); }).empty());
    // The lower end comes first here, so verticalLine has to take its two rows in either order.
    Counts column = blended(8, 40, [](Canvas& c, const Rgb& rgb) { verticalLine(c, 3, 50, -20, rgb); });
    EXPECT_EQ(column.size(), 40u);
    EXPECT_EQ(column.begin()->first, Pixel(3, 0));
    EXPECT_EQ(column.rbegin()->first, Pixel(3, 39));
    EXPECT_TRUE(blended(8, 40, [](Canvas& c, const Rgb& rgb) { verticalLine(c, 8, 0, 5, rgb); }).empty());
}

TEST(Line, BandsOfRowsDrawEachPixelOfTheWholeLineOnce) {
    // Lines of every slope and direction on a 23-row canvas, steep ones
    // starting above a band and shallow ones crossing several, cut at
    // the canvas edges and off it; each band draws only its own rows, and
    // together they draw every pixel as often as the whole line does.
    struct Segment {
        int x0, y0, x1, y1;
    };
    std::vector<Segment> segments = {{0, 0, 30, 22},  {30, 22, 0, 0},  {2, 21, 29, 1}, {5, 0, 7, 22},
                                     {7, 22, 5, 0},   {0, 3, 30, 5},   {30, 5, 0, 3},  {4, 4, 4, 4},
                                     {3, -5, 3, 40},  {-9, 11, 50, 11}, {1, 1, 12, 12}, {12, 12, 1, 1},
                                     {0, 22, 22, 0},  {-1, 3, 8, 9},    {9, 0, 10, 22}, {29, 0, 0, 1}};
    // A fixed seed gives the same 40 segments on each run; the unsigned arithmetic wraps at 2^32
    // by definition.
    uint32_t seed = 12345;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const auto coordinate = [&seed](int size) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods, so they are shifted out
            // before the remainder is taken.
            return int((seed >> 8) % uint32_t(size));
        };
        // A braced list is evaluated left to right, so the four draws happen in a fixed order. The
        // ends fall in 0..30 and 0..22, all on the canvas.
        segments.push_back({coordinate(31), coordinate(23), coordinate(31), coordinate(23)});
    }
    const int32_t w = 31;
    const int32_t h = 23;
    for (const Segment& k : segments) {
        const Counts whole = blended(w, h, [&](Canvas& c, const Rgb& rgb) { line(c, k.x0, k.y0, k.x1, k.y1, rgb); });
        // h asks for as many bands as there are rows, h + 5 for more than that.
        for (int32_t count : {1, 2, 3, 7, h, h + 5}) {
            const int32_t n = bandCount(Bands{nullptr, count}, h);
            const Counts banded = blended(w, h, [&](Canvas& c, const Rgb& rgb) {
                // Last band first: a band must find its part of the line without relying on the
                // bands above having been drawn.
                for (int32_t b = n - 1; b >= 0; --b) {
                    line(c, k.x0, k.y0, k.x1, k.y1, rgb, bandStart(h, n, b), bandStart(h, n, b + 1));
                }
            });
            EXPECT_EQ(banded, whole) << k.x0 << "," << k.y0 << " -> " << k.x1 << "," << k.y1 << ", " << count
                                     << " bands";
            // The joined result would still match if one band drew a row that its neighbour left
            // out, so each band is also drawn alone and held to rows first up to, but not
            // including, end.
            for (int32_t b = 0; b < n; ++b) {
                const int32_t first = bandStart(h, n, b);
                const int32_t end = bandStart(h, n, b + 1);
                const Counts one = blended(w, h, [&](Canvas& c, const Rgb& rgb) {
                    line(c, k.x0, k.y0, k.x1, k.y1, rgb, first, end);
                });
                for (const auto& [pixel, times] : one) {
                    EXPECT_TRUE(pixel.second >= first && pixel.second < end)
                        << "band " << first << " .. " << end << " drew row " << pixel.second;
                }
            }
        }
    }
}

// The segment does cross the canvas, passing about y = 1.9 at x = 5, yet nothing is drawn: unlike
// horizontal and vertical lines, this sloped one is not cut to its visible part.
TEST(Line, SlopedLineOutsideTheCanvasDrawsNothing) {
    EXPECT_TRUE(blended(8, 8, [](Canvas& c, const Rgb& rgb) { line(c, -3, -3, 20, 11, rgb); }).empty());
}

TEST(Rectangles, FillAndFrame) {
    std::vector<Pixel> block;
    for (int y = 2; y <= 5; ++y) {
        for (int x = 2; x <= 5; ++x) {
            block.push_back({x, y});
        }
    }
    // Both corners are inclusive and may come in either order: 2..5 each way is 16 pixels.
    EXPECT_EQ(blended(8, 8, [](Canvas& c, const Rgb& rgb) { fillRect(c, 5, 5, 2, 2, rgb); }), once(block));
    EXPECT_EQ(blended(8, 8, [](Canvas& c, const Rgb& rgb) { fillRect(c, 2, 2, 5, 5, rgb); }), once(block));
    EXPECT_EQ(blended(8, 8, [](Canvas& c, const Rgb& rgb) { fillRect(c, -5, -5, 100, 100, rgb); }).size(), 64u);

    const Counts twoRows = blended(8, 8, [](Canvas& c, const Rgb& rgb) { frameRect(c, 0, 0, 3, 1, rgb); });
    EXPECT_EQ(twoRows, once({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    // A 4 x 4 outline is 4 + 4 for the rows plus 2 + 2 for the sides. The sides must leave out the
    // corner rows, or the corners would count 2.
    const Counts square = blended(8, 8, [](Canvas& c, const Rgb& rgb) { frameRect(c, 0, 0, 3, 3, rgb); });
    EXPECT_EQ(square.size(), 12u);
    for (const auto& [pixel, count] : square) {
        EXPECT_EQ(count, 1) << pixel.first << "," << pixel.second;
    }
    // x0 = x1: the one side column is blended twice.
    const Counts thin = blended(8, 8, [](Canvas& c, const Rgb& rgb) { frameRect(c, 2, 0, 2, 3, rgb); });
    EXPECT_EQ(thin, (Counts{{{2, 0}, 1}, {{2, 1}, 2}, {{2, 2}, 2}, {{2, 3}, 1}}));
}

TEST(FillCircle, Discs) {
    EXPECT_EQ(blended(20, 20, [](Canvas& c, const Rgb& rgb) { fillCircle(c, 10, 10, 0, rgb); }), once({{10, 10}}));
    EXPECT_EQ(blended(20, 20, [](Canvas& c, const Rgb& rgb) { fillCircle(c, 10, 10, 1, rgb); }),
              once({{10, 9}, {10, 11}, {9, 10}, {10, 10}, {11, 10}}));
    EXPECT_EQ(blended(20, 20, [](Canvas& c, const Rgb& rgb) { fillCircle(c, 10, 10, 2, rgb); }),
              once({{9, 9}, {10, 9}, {11, 9}, {9, 11}, {10, 11}, {11, 11}, {10, 8}, {10, 12},
                    {8, 10}, {9, 10}, {10, 10}, {11, 10}, {12, 10}}));
    const Counts r3 = blended(20, 20, [](Canvas& c, const Rgb& rgb) { fillCircle(c, 10, 10, 3, rgb); });
    // Rows at distance 0, 1, 2 and 3 have half-widths 3, 2, 2 and 0, which makes 7 + 2 * 5 + 2 * 5
    // + 2 * 1 = 29.
    EXPECT_EQ(r3.size(), 29u);
    // Off-canvas and partly outside discs are clipped, never fault.
    EXPECT_TRUE(blended(20, 20, [](Canvas& c, const Rgb& rgb) { fillCircle(c, -50, 5, 10, rgb); }).empty());
    EXPECT_EQ(blended(20, 20, [](Canvas& c, const Rgb& rgb) { fillCircle(c, 0, 0, 1, rgb); }),
              once({{0, 1}, {0, 0}, {1, 0}}));
}

TEST(FillCircle, DiscsWhoseCentreRowIsOffTheCanvas) {
    // The visible part of each disc: every on-canvas pixel within the row
    // half-widths floor(sqrt(r^2 - j^2)), counted once.
    const int32_t cases[][3] = {{5, -3, 6}, {10, 25, 8}, {7, -40, 45}, {3, 19, 1}, {-2, 30, 40}};
    for (const auto& k : cases) {
        const int32_t cx = k[0], cy = k[1], r = k[2];
        std::vector<Pixel> expected;
        for (int32_t y = 0; y < 20; ++y) {
            const int64_t j = y > cy ? y - cy : cy - y;
            if (j > r) {
                continue;
            }
            // For {5, -3, 6} at y = 0, j is 3 and h = floor(sqrt(27)) = 5, so columns 0 to 10 are
            // expected. Widening r before the product keeps the square in 64 bits.
            const int64_t h = j == 0 ? r : int64_t(std::sqrt(double(int64_t(r) * r - j * j)));
            for (int64_t x = std::max<int64_t>(0, cx - h); x <= std::min<int64_t>(19, cx + h); ++x) {
                expected.push_back({int(x), y});
            }
        }
        EXPECT_EQ(blended(20, 20, [&](Canvas& c, const Rgb& rgb) { fillCircle(c, cx, cy, r, rgb); }), once(expected))
            << cx << "," << cy << " r " << r;
    }
}

TEST(Primitives, XorTwiceRestoresAndClampWorks) {
    Canvas c;
    setSize(c, 16, 16);
    for (size_t i = 0; i < c.pixelCount(); ++i) {
        // The product is cut to 32 bits; the odd multiplier gives each pixel a different word,
        // spare byte included.
        c.words()[i] = uint32_t(i * 2654435761u);
    }
    const std::vector<uint32_t> before(c.words(), c.words() + c.pixelCount());
    c.blendMode = Xor;
    const Rgb colour{0x81, 0x42, 0x24};
    // The second pass cancels the first even where the shapes overlap, because Xor does not depend
    // on order. A pixel blended twice within one shape would cancel as well, so only the counting
    // tests can reveal that.
    for (int pass = 0; pass < 2; ++pass) {
        line(c, 1, 2, 14, 9, colour);
        fillRect(c, 3, 3, 7, 12, colour);
        frameRect(c, 0, 0, 15, 15, colour);
        fillCircle(c, 8, 8, 6, colour);
        plot(c, 4, 4, colour);
    }
    EXPECT_EQ(std::vector<uint32_t>(c.words(), c.words() + c.pixelCount()), before);
    EXPECT_EQ(clamp(5, 0, 3), 3);
    EXPECT_EQ(clamp(-1, 0, 3), 0);
    EXPECT_EQ(clamp(2, 0, 3), 2);
}

}  // namespace
}  // namespace glimmerdot
