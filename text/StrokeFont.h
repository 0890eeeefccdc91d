// The two stroke fonts: the Latin font for the printable ASCII codes 33 to
// 126 on latinGrid, and the katakana font on kanaGrid, organised as the
// rows of the syllabary plus the row of marks. Drawing a glyph never
// touches pixels: it appends the glyph's segments, scaled into a box, to a
// StrokeList. A box is given as left x, width w, top y, height h.
#pragma once

#include <cstdint>

#include "text/GlyphCode.h"
#include "text/StrokeGlyph.h"
#include "text/StrokeList.h"

namespace glimmerdot {

// The glyphs of one kana row, in table order.
struct KanaRow {
    const StrokeGlyph* glyphs = nullptr;
    uint8_t glyphCount = 0;
};

// The code drawn when a font has no glyph: control characters, 127 and
// the codes 128 to 255, and keys that a kana row does not hold.
constexpr unsigned char missingGlyphCode = 127;

// A bar along the top, a bar along the bottom and a diamond between them.
const StrokeGlyph& fallbackGlyph();

// The Latin table's glyph for a code from 33 to 126; fallbackGlyph for
// every other code (also 32, which the drawing leaves empty).
const StrokeGlyph& latinGlyph(unsigned char code);

// The kana row of a GlyphCode row number: 0 to 8 (A, K, S, T, N, H, M, Y,
// R) and 10 (marksRow); nullptr for every other number.
const KanaRow* kanaRow(int32_t row);

// Space appends nothing; codes 33 to 126 draw their glyph; every other code
// draws fallbackGlyph. Each segment appends x + w * latinGrid[x1], then
// x + w * latinGrid[x2] to the x list, and the same in y with h.
void drawLatinGlyph(char code, StrokeList& strokes, double x, double w, double y, double h);

// A lower-case key a to z draws the glyph of its upper-case key at 0.6 of
// the box, centred (the small kana). A key the row does not hold draws
// fallbackGlyph in the box the key's case gave.
void drawKanaGlyph(const KanaRow& row, char key, StrokeList& strokes, double x, double w, double y, double h);

// Rows 0 to 8 and 10 draw from their kana row; every other row draws the
// key as a Latin glyph.
void drawGlyphCode(const GlyphCode& code, StrokeList& strokes, double x, double w, double y, double h);

// How many segments drawLatinGlyph and drawGlyphCode append for a code, so
// that a layout can size its lists once.
uint32_t latinSegmentCount(char code);
uint32_t glyphCodeSegmentCount(const GlyphCode& code);

}  // namespace glimmerdot
