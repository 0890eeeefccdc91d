/*
 * Checks the stroke font at two levels: the glyph tables themselves, read as grid indices, and the
 * coordinates that the drawing calls append to a StrokeList. The table tests turn glyphs into
 * lists of segments and check counts, keys, grid limits and distinct shapes. The drawing tests
 * place glyphs in boxes with chosen origins and sizes and compare the points with values worked
 * out by hand, or with a full-size drawing mapped to the small form. Latin coordinates are
 * quarters of the box and kana coordinates eighths. The last test checks which of the two fonts a
 * glyph code reaches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "text/StrokeFont.h"

namespace glimmerdot {
namespace {

using Segment = std::array<int, 4>;  // x1, y1, x2, y2 grid indices

// Unpacks four bytes per segment, so segment s starts at byte 4 * s. The order and direction of
// the table are kept, which lets tests compare a glyph exactly as stored.
std::vector<Segment> segmentsOf(const StrokeGlyph& g) {
    std::vector<Segment> out;
    for (int s = 0; s < g.segmentCount; ++s) {
        const uint8_t* p = g.segments + 4 * s;
        out.push_back({p[0], p[1], p[2], p[3]});
    }
    return out;
}

// The drawing as a set: direction and order of segments do not matter.
std::vector<Segment> shapeOf(const StrokeGlyph& g) {
    std::vector<Segment> out = segmentsOf(g);
    for (Segment& s : out) {
        // Puts the smaller end point first, comparing x and then y: {4, 4, 0, 4} becomes {0, 4, 4,
        // 4}.
        if (std::make_pair(s[2], s[3]) < std::make_pair(s[0], s[1])) {
            s = {s[2], s[3], s[0], s[1]};
        }
    }
    // Sorting removes the drawing order but keeps repeated segments, so two shapes are equal only
    // if they also have the same number of segments.
    std::sort(out.begin(), out.end());
    return out;
}

// Expected lists hold two entries per segment, start then end. The size checks come first because
// the loop indexes both lists; when one fails it leaves this helper, and the calling test goes on.
void expectStrokes(const StrokeList& got, const std::vector<double>& x, const std::vector<double>& y,
                   const std::string& what) {
    ASSERT_EQ(got.x.size(), x.size()) << what;
    ASSERT_EQ(got.y.size(), y.size()) << what;
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(got.x[i], x[i], 1e-12) << what << " x[" << i << "]";
        EXPECT_NEAR(got.y[i], y[i], 1e-12) << what << " y[" << i << "]";
    }
}

// The fallback glyph in the unit box, by hand: (0,0)-(4,0), (0,4)-(4,4),
// (0,2)-(2,1), (0,2)-(2,3), (2,3)-(4,2), (2,1)-(4,2) at quarters.
const std::vector<double> fallbackX = {0, 1, 0, 1, 0, 0.5, 0, 0.5, 0.5, 1, 0.5, 1};
const std::vector<double> fallbackY = {0, 0, 1, 1, 0.5, 0.25, 0.5, 0.75, 0.75, 0.5, 0.25, 0.5};

// Maps unit-box values to a box along one axis: 0.5 with origin 3 and size 2 gives 4.
std::vector<double> inBox(const std::vector<double>& unit, double origin, double size) {
    std::vector<double> out;
    for (double v : unit) {
        out.push_back(origin + size * v);
    }
    return out;
}

TEST(LatinTable, OneGlyphPerPrintableCodeWith312SegmentsOnTheGrid) {
    int total = 0;
    for (int code = 33; code <= 126; ++code) {
        const StrokeGlyph& g = latinGlyph(static_cast<unsigned char>(code));
        EXPECT_GE(g.segmentCount, 1) << char(code);
        EXPECT_EQ(g.key, 0) << char(code);
        // Compares addresses, so a code that was merely sent to the fallback glyph would fail even
        // if its segment count looked plausible.
        EXPECT_NE(&g, &fallbackGlyph()) << char(code);
        for (const Segment& s : segmentsOf(g)) {
            for (int v : s) {
                // Latin grid indices run 0 to 4. The upper bound is enough, since the values come
                // from unsigned bytes.
                EXPECT_LE(v, 4) << char(code);
            }
        }
        total += g.segmentCount;
    }
    // The sum over all 94 codes catches a segment lost or added in a glyph that still passes the
    // checks above.
    EXPECT_EQ(total, 312);
}

TEST(LatinTable, KeepsTheThreeGlyphsGivenForIt) {
    struct Case {
        char code;
        std::vector<Segment> segments;
    };
    const Case cases[] = {
        {'A', {{0, 4, 2, 0}, {2, 0, 4, 4}, {1, 2, 3, 2}}},
        {'a', {{0, 1, 4, 1}, {4, 1, 4, 4}, {4, 4, 0, 4}, {0, 4, 0, 2}, {0, 2, 4, 2}}},
        {'0', {{2, 0, 4, 2}, {2, 0, 0, 2}, {0, 2, 2, 4}, {2, 4, 4, 2}, {4, 0, 0, 4}}},
    };
    // Compares through segmentsOf rather than shapeOf, so a reordered or reversed segment fails
    // here although the picture would be the same.
    for (const Case& k : cases) {
        EXPECT_EQ(segmentsOf(latinGlyph(static_cast<unsigned char>(k.code))), k.segments) << k.code;
    }
    EXPECT_EQ(segmentsOf(fallbackGlyph()),
              (std::vector<Segment>{{0, 0, 4, 0}, {0, 4, 4, 4}, {0, 2, 2, 1}, {0, 2, 2, 3}, {2, 3, 4, 2}, {2, 1, 4, 2}}));
}

TEST(LatinTable, CapitalsAndDigitsFillTheBoxLowerCaseKeepsToRowsOneToFour) {
    // These letters must reach row 0; the other lower-case letters must start at row 1. Both kinds
    // end on row 4, so g, p, q and y have no part below the line.
    const std::string ascenders = "bdfhijklt";
    for (int code = 33; code <= 126; ++code) {
        const char c = char(code);
        // Each bound starts at the opposite edge of the grid, so the first segment already
        // replaces it where needed.
        int left = 4, right = 0, top = 4, bottom = 0;
        for (const Segment& s : segmentsOf(latinGlyph(static_cast<unsigned char>(code)))) {
            left = std::min({left, s[0], s[2]});
            right = std::max({right, s[0], s[2]});
            top = std::min({top, s[1], s[3]});
            bottom = std::max({bottom, s[1], s[3]});
        }
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            EXPECT_EQ(left, 0) << c;
            EXPECT_EQ(right, 4) << c;
            EXPECT_EQ(top, 0) << c;
            EXPECT_EQ(bottom, 4) << c;
        }
        if (c >= 'a' && c <= 'z') {
            const bool ascender = ascenders.find(c) != std::string::npos;
            EXPECT_EQ(top, ascender ? 0 : 1) << c;
            EXPECT_EQ(bottom, 4) << c << " sits on the bottom row";
        }
    }
}

// Compares each pair of the 94 glyphs once, 4371 pairs, by shape, so two characters that differ
// merely in stroke order or direction count as the same.
TEST(LatinTable, NoTwoGlyphsDrawTheSameShape) {
    for (int a = 33; a <= 126; ++a) {
        for (int b = a + 1; b <= 126; ++b) {
            EXPECT_NE(shapeOf(latinGlyph(static_cast<unsigned char>(a))),
                      shapeOf(latinGlyph(static_cast<unsigned char>(b))))
                << char(a) << " and " << char(b);
        }
    }
}

TEST(DrawLatinGlyph, ScalesTheGridIntoTheBox) {
    // A in the box x 10 + 2, y 20 + 4: (0,4)-(2,0), (2,0)-(4,4), (1,2)-(3,2).
    StrokeList s;
    // The arguments after the list are x origin, x size, y origin, y size. Grid point (1,2)
    // becomes x = 10 + 2 * 1/4 = 10.5 and y = 20 + 4 * 2/4 = 22.
    drawLatinGlyph('A', s, 10.0, 2.0, 20.0, 4.0);
    expectStrokes(s, {10, 11, 11, 12, 10.5, 11.5}, {24, 20, 20, 24, 22, 22}, "A");
}

TEST(DrawLatinGlyph, SpaceAppendsNothingAndOnlyAppends) {
    StrokeList s;
    // Starts with one segment already in the list, so that clearing or overwriting would show up.
    s.x = {7.0, 8.0};
    s.y = {9.0, 9.5};
    drawLatinGlyph(' ', s, 0.0, 1.0, 0.0, 1.0);
    EXPECT_EQ(s.x, (std::vector<double>{7.0, 8.0}));
    // The hyphen is a single segment, hence two more points after the two already there.
    drawLatinGlyph('-', s, 0.0, 1.0, 0.0, 1.0);
    EXPECT_EQ(s.x.size(), 4u);
    EXPECT_EQ(s.x[0], 7.0);
    EXPECT_EQ(s.y[1], 9.5);
}

TEST(DrawLatinGlyph, CodesOutsideTheFontDrawTheFallback) {
    // Takes codes on both sides of the printable range; 32 is left out because a space draws
    // nothing. Where char is signed, the cast makes 128 and above negative, so these cases also
    // cover a negative argument.
    for (int code : {0, 1, 9, 10, 13, 31, 127, 128, 160, 200, 255}) {
        StrokeList s;
        drawLatinGlyph(static_cast<char>(code), s, 3.0, 2.0, -1.0, 0.5);
        expectStrokes(s, inBox(fallbackX, 3.0, 2.0), inBox(fallbackY, -1.0, 0.5), "code " + std::to_string(code));
    }
}

TEST(KanaTable, RowsHoldTheirKeysAndSegmentCountsInTableOrder) {
    struct Case {
        int32_t row;
        std::string keys;
        std::vector<int> counts;
    };
    // Keys are listed in table order, and counts[i] belongs to keys[i]. Row 4 starts with the key
    // NUL, so its string is built with an explicit length of 6; without it the string would end
    // before the first letter.
    const Case cases[] = {
        {0, "AIUEO", {4, 2, 5, 3, 4}},
        {1, "AIUEO", {3, 3, 3, 3, 3}},
        {2, "AIUEO", {4, 4, 3, 4, 3}},
        {3, "AIUEO", {5, 4, 5, 4, 2}},
        {4, std::string("\0AIUEO", 6), {3, 3, 2, 4, 5, 3}},
        {5, "AIUEO", {2, 3, 3, 2, 4}},
        {6, "AIUEO", {3, 3, 3, 3, 4}},
        {7, "AUO", {3, 3, 4}},
        {8, "AIUEO", {4, 2, 5, 3, 4}},
        {10, "W-\"'.,()", {4, 2, 2, 4, 4, 1, 2, 2}},
    };
    for (const Case& k : cases) {
        const KanaRow* row = kanaRow(k.row);
        // Must stop the test here, as the next lines dereference the row.
        ASSERT_NE(row, nullptr) << k.row;
        ASSERT_EQ(row->glyphCount, k.keys.size()) << k.row;
        for (size_t i = 0; i < k.keys.size(); ++i) {
            EXPECT_EQ(row->glyphs[i].key, k.keys[i]) << "row " << k.row << " glyph " << i;
            EXPECT_EQ(row->glyphs[i].segmentCount, k.counts[i]) << "row " << k.row << " glyph " << i;
            for (const Segment& s : segmentsOf(row->glyphs[i])) {
                for (int v : s) {
                    // The kana grid is twice as fine as the Latin one, with indices 0 to 8.
                    EXPECT_LE(v, 8);
                }
            }
        }
    }
    // Row 9 is a gap between the letter rows and the marks; the extreme values check that a row
    // number outside the table gives null.
    for (int32_t row : {-1, 9, 11, 12, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(kanaRow(row), nullptr) << row;
    }
}

TEST(DrawKanaGlyph, FindsKeysAndFallsBackAtTheSizeTheKeyGives) {
    // Unit box. n (row 4, key NUL): (0,0)-(2,2), (0,6)-(1,8), (1,8)-(8,2)
    // in eighths. A missing key draws the fallback: at full size for an
    // upper-case key or a non-letter, at 0.6 centred for a lower-case one.
    struct Case {
        int32_t row;
        char key;
        std::vector<double> x;
        std::vector<double> y;
    };
    // The small form takes 0.6 of each side and leaves 0.2 free at both ends, so the fallback's 0
    // to 1 becomes 0.2 to 0.8.
    const std::vector<double> smallX = inBox(fallbackX, 0.2, 0.6);
    const std::vector<double> smallY = inBox(fallbackY, 0.2, 0.6);
    const Case cases[] = {
        {4, '\0', {0, 0.25, 0, 0.125, 0.125, 1}, {0, 0.25, 0.75, 1, 1, 0.25}},
        {10, ',', {0.375, 0.625}, {0.75, 1}},
        {7, 'I', fallbackX, fallbackY},
        {7, 'E', fallbackX, fallbackY},
        {0, ' ', fallbackX, fallbackY},
        {0, '1', fallbackX, fallbackY},
        {10, 'A', fallbackX, fallbackY},
        {7, 'i', smallX, smallY},
        {3, 'z', smallX, smallY},
    };
    for (const Case& k : cases) {
        StrokeList s;
        drawKanaGlyph(*kanaRow(k.row), k.key, s, 0.0, 1.0, 0.0, 1.0);
        expectStrokes(s, k.x, k.y, "row " + std::to_string(k.row) + " key " + std::to_string(int(k.key)));
    }
}

TEST(DrawKanaGlyph, LowerCaseKeysDrawTheSmallFormCentred) {
    // Small tsu in the box x 2 + 10, y 4 + 5: the small box is x 4 + 6,
    // y 5 + 3. First segment (1,0)-(2,2) in eighths: x 4.75, 5.5; y 5, 5.75.
    StrokeList tsu;
    // The small box starts at 2 + 0.2 * 10 = 4 and is 0.6 * 10 = 6 wide; in y it starts at 4 + 0.2
    // * 5 = 5 and is 3 high. Ten x values are the five segments of the full glyph.
    drawKanaGlyph(*kanaRow(3), 'u', tsu, 2.0, 10.0, 4.0, 5.0);
    ASSERT_EQ(tsu.x.size(), 10u);
    EXPECT_NEAR(tsu.x[0], 4.75, 1e-12);
    EXPECT_NEAR(tsu.x[1], 5.5, 1e-12);
    EXPECT_NEAR(tsu.y[0], 5.0, 1e-12);
    EXPECT_NEAR(tsu.y[1], 5.75, 1e-12);

    // Every small form is its full form mapped by 0.2 + 0.6 t in the unit box.
    for (int32_t row : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}) {
        const KanaRow& r = *kanaRow(row);
        for (uint32_t i = 0; i < r.glyphCount; ++i) {
            const char key = r.glyphs[i].key;
            // Keys such as NUL and the punctuation marks have no lower-case partner. The W of row
            // 10 does, so it is compared too.
            if (key < 'A' || key > 'Z') {
                continue;
            }
            StrokeList full;
            StrokeList small;
            drawKanaGlyph(r, key, full, 0.0, 1.0, 0.0, 1.0);
            drawKanaGlyph(r, char(key - 'A' + 'a'), small, 0.0, 1.0, 0.0, 1.0);
            // Equal sizes are required before the loop, which indexes both lists by the full
            // form's length.
            ASSERT_EQ(small.x.size(), full.x.size()) << row << key;
            for (size_t j = 0; j < full.x.size(); ++j) {
                EXPECT_NEAR(small.x[j], 0.2 + 0.6 * full.x[j], 1e-12) << row << key;
                EXPECT_NEAR(small.y[j], 0.2 + 0.6 * full.y[j], 1e-12) << row << key;
            }
        }
    }
}

TEST(DrawGlyphCode, KanaRowsGoToTheKanaFontEveryOtherRowToTheLatinFont) {
    // The full stop of the marks row: (3,6)-(5,6), (5,6)-(5,8), (5,8)-(3,8),
    // (3,8)-(3,6) in eighths.
    StrokeList stop;
    drawGlyphCode({marksRow, '.'}, stop, 0.0, 1.0, 0.0, 1.0);
    expectStrokes(stop, {0.375, 0.625, 0.625, 0.625, 0.625, 0.375, 0.375, 0.375},
                  {0.75, 0.75, 0.75, 1, 1, 1, 1, 0.75}, "full stop");

    // Row 9 lies between kana rows yet has none itself, so it takes the Latin path like the
    // negative and huge values. The expected points are those of the Latin A in the same box as in
    // the scaling test above.
    for (int32_t row : {literalRow, 9, -1, 12, 1000, INT32_MIN, INT32_MAX}) {
        StrokeList s;
        drawGlyphCode({row, 'A'}, s, 10.0, 2.0, 20.0, 4.0);
        expectStrokes(s, {10, 11, 11, 12, 10.5, 11.5}, {24, 20, 20, 24, 22, 22}, "row " + std::to_string(row));
    }
    StrokeList space;
    // A literal space reaches the Latin font and keeps its rule of appending nothing, whereas a
    // space key in a kana row draws the fallback.
    drawGlyphCode({literalRow, ' '}, space, 0.0, 1.0, 0.0, 1.0);
    EXPECT_TRUE(space.x.empty());
}

}  // namespace
}  // namespace glimmerdot
