#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/Layout.h"
#include "text/StrokeFont.h"

namespace glimmerdot {
namespace {

struct Extent {
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
};

// The extent of segments [first, last) of a stroke list.
Extent extentOf(const StrokeList& s, size_t first, size_t last) {
    Extent e;
    for (size_t i = 2 * first; i < 2 * last; ++i) {
        e.left = std::min(e.left, s.x[i]);
        e.right = std::max(e.right, s.x[i]);
        e.top = std::min(e.top, s.y[i]);
        e.bottom = std::max(e.bottom, s.y[i]);
    }
    return e;
}

size_t segments(const StrokeList& s) { return s.x.size() / 2; }

TEST(LayoutLatinText, CellsOfOneLineSpanTheUnitSquare) {
    // "AB" at 0.4: cellW = 1 / (1 * 0.4 + 2) = 1 / 2.4, cellH = 1.
    StrokeList s;
    layoutLatinText("AB", 0.4, s);
    ASSERT_EQ(segments(s), 3u + latinGlyph('B').segmentCount);
    const Extent a = extentOf(s, 0, 3);
    EXPECT_NEAR(a.left, 0.0, 1e-12);
    EXPECT_NEAR(a.right, 0.41667, 1e-5);
    EXPECT_NEAR(a.top, 0.0, 1e-12);
    EXPECT_NEAR(a.bottom, 1.0, 1e-12);
    const Extent b = extentOf(s, 3, segments(s));
    EXPECT_NEAR(b.left, 0.58333, 1e-5);
    EXPECT_NEAR(b.right, 1.0, 1e-12);
}

TEST(LayoutLatinText, TheLineBreakCountsAsAColumn) {
    // "AB\nCD": widest 3 (the break is a column of the first line), 2 lines:
    // cellW = 1 / 3.8, cellH = 1 / 2.4. The second line starts at 1.4 / 2.4.
    // The letters I, H, E and L all touch their box's edges.
    StrokeList s;
    layoutLatinText("IH\nEL", 0.4, s);
    ASSERT_EQ(segments(s), 3u + 3u + 4u + 2u);
    const Extent first = extentOf(s, 0, 3);
    EXPECT_NEAR(first.right, 0.26316, 1e-5);
    EXPECT_NEAR(first.bottom, 0.41667, 1e-5);
    const Extent e = extentOf(s, 6, 10);
    EXPECT_NEAR(e.left, 0.0, 1e-12);
    EXPECT_NEAR(e.top, 0.58333, 1e-5);
    EXPECT_NEAR(e.bottom, 1.0, 1e-12);
    const Extent all = extentOf(s, 0, segments(s));
    EXPECT_NEAR(all.right, 2.4 / 3.8, 1e-12) << "the block is narrower than the unit square";
}

TEST(LayoutLatinText, ATrailingLineFeedAddsAnEmptyLineAndAColumn) {
    StrokeList s;
    layoutLatinText("IH\n", 0.4, s);
    const Extent all = extentOf(s, 0, segments(s));
    EXPECT_NEAR(all.right, 2.4 / 3.8, 1e-12);
    EXPECT_NEAR(all.bottom, 1.0 / 2.4, 1e-12);
}

TEST(LayoutLatinText, EmptyTextAndBareLineBreaksAppendNothing) {
    for (const char* text : {"", "\n", "\n\n\n", "   ", " \n "}) {
        StrokeList s;
        layoutLatinText(text, 0.4, s);
        EXPECT_TRUE(s.x.empty() && s.y.empty()) << '"' << text << '"';
    }
}

TEST(LayoutLatinText, EveryCharacterTakesACellAndUnknownOnesDrawTheFallback) {
    // Five cells of width 1 / (4 * 0.4 + 5): a space, a carriage return, a
    // tab and the bytes 128 and 255 each take one; the space draws nothing,
    // the others the six segments of the fallback, whose bars span the
    // whole cell.
    StrokeList s;
    layoutLatinText(" \r\t\x80\xff", 0.4, s);
    const double cell = 1.0 / (4 * 0.4 + 5);
    ASSERT_EQ(segments(s), 4u * 6u);
    for (size_t k = 0; k < 4; ++k) {
        const Extent e = extentOf(s, 6 * k, 6 * k + 6);
        EXPECT_NEAR(e.left, double(k + 1) * 1.4 * cell, 1e-12) << k;
        EXPECT_NEAR(e.right, double(k + 1) * 1.4 * cell + cell, 1e-12) << k;
        EXPECT_NEAR(e.top, 0.0, 1e-12);
        EXPECT_NEAR(e.bottom, 1.0, 1e-12);
    }
}

TEST(LayoutLatinText, AppendsToWhatTheListHolds) {
    StrokeList s;
    s.x = {0.5, 0.5};
    s.y = {0.25, 0.75};
    layoutLatinText("-", 0.4, s);
    ASSERT_EQ(s.x.size(), 4u);
    EXPECT_EQ(s.x[0], 0.5);
    EXPECT_EQ(s.y[1], 0.75);
}

TEST(LayoutKanaText, OnlyTheLiteralLineFeedBreaksAndEveryMarkTakesACell) {
    // ba (ha and the voicing mark) then the literal line feed, then ka; the
    // codes {0, '\n'} and {10, '\n'} are not breaks but missing keys.
    const GlyphCodeList codes = {{5, 'A'}, {marksRow, '"'}, {literalRow, '\n'}, {1, 'A'}};
    StrokeList s;
    layoutKanaText(codes, 0.4, s);
    // ha 2 segments, mark 2, ka 3; widest 3, two lines.
    ASSERT_EQ(segments(s), 7u);
    const double cellW = 1.0 / 3.8;
    const Extent mark = extentOf(s, 2, 4);
    EXPECT_GE(mark.left, 1.4 * cellW);
    EXPECT_LE(mark.right, 2.4 * cellW + 1e-12);
    const Extent ka = extentOf(s, 4, 7);
    EXPECT_NEAR(ka.left, 0.0, 1e-12);
    EXPECT_NEAR(ka.top, 1.4 / 2.4, 1e-12);
    EXPECT_NEAR(ka.bottom, 1.0, 1e-12);

    for (int32_t row : {0, int32_t(marksRow)}) {
        StrokeList f;
        layoutKanaText({{1, 'A'}, {row, '\n'}, {1, 'A'}}, 0.4, f);
        EXPECT_EQ(segments(f), 3u + 6u + 3u) << "row " << row;
        EXPECT_NEAR(extentOf(f, 0, segments(f)).bottom, 1.0, 1e-12) << "one line, row " << row;
    }
}

TEST(LayoutKanaText, EmptyListAndBareBreaksAppendNothing) {
    const GlyphCodeList lists[] = {{}, {{literalRow, '\n'}}, {{literalRow, ' '}, {literalRow, '\n'}}};
    for (const GlyphCodeList& codes : lists) {
        StrokeList s;
        layoutKanaText(codes, 0.4, s);
        EXPECT_TRUE(s.x.empty() && s.y.empty());
    }
}

TEST(LayoutLatinText, EveryPointOfAMixedTextLiesInTheUnitSquare) {
    std::string text;
    for (int c = 1; c < 256; ++c) {
        text += static_cast<char>(c);
        if (c % 37 == 0) {
            text += '\n';
        }
    }
    StrokeList s;
    layoutLatinText(text.c_str(), 0.4, s);
    ASSERT_EQ(s.x.size(), s.y.size());
    ASSERT_EQ(s.x.size() % 2, 0u);
    const Extent e = extentOf(s, 0, segments(s));
    EXPECT_GE(e.left, 0.0);
    EXPECT_GE(e.top, 0.0);
    EXPECT_LE(e.right, 1.0 + 1e-12);
    EXPECT_LE(e.bottom, 1.0 + 1e-12);
}

}  // namespace
}  // namespace glimmerdot
