// Drawing glyphs of the stroke fonts into a StrokeList.
#include "text/StrokeFont.h"

namespace glimmerdot {

namespace {

// Appends every segment of a glyph scaled into the box: grid point k lies
// at x + w * grid[k] (and y + h * grid[k]), the product rounded before the
// sum, as the build never contracts the two into one operation.
void appendGlyph(const StrokeGlyph& glyph, const double* grid, StrokeList& strokes, double x, double w, double y,
                 double h) {
    for (uint32_t s = 0; s < glyph.segmentCount; ++s) {
        const uint8_t* p = glyph.segments + 4 * s;
        strokes.x.push_back(x + w * grid[p[0]]);
        strokes.x.push_back(x + w * grid[p[2]]);
        strokes.y.push_back(y + h * grid[p[1]]);
        strokes.y.push_back(y + h * grid[p[3]]);
    }
}

// The glyph of a kana key, the small forms by their upper-case key, or the
// fallback.
const StrokeGlyph& kanaGlyph(const KanaRow& row, char key) {
    const unsigned char k = static_cast<unsigned char>(key);
    if (k >= 'a' && k <= 'z') {
        key = static_cast<char>(k - 'a' + 'A');
    }
    for (uint32_t i = 0; i < row.glyphCount; ++i) {
        if (row.glyphs[i].key == key) {
            return row.glyphs[i];
        }
    }
    return fallbackGlyph();
}

}  // namespace

void drawLatinGlyph(char code, StrokeList& strokes, double x, double w, double y, double h) {
    if (static_cast<unsigned char>(code) == ' ') {
        return;
    }
    appendGlyph(latinGlyph(static_cast<unsigned char>(code)), latinGrid, strokes, x, w, y, h);
}

void drawKanaGlyph(const KanaRow& row, char key, StrokeList& strokes, double x, double w, double y, double h) {
    const unsigned char k = static_cast<unsigned char>(key);
    if (k >= 'a' && k <= 'z') {
        // The small kana: both offsets come from the full box, then the box
        // shrinks, which centres the small glyph (0.2 + 0.6 + 0.2).
        x = x + 0.2 * w;
        y = y + 0.2 * h;
        w = 0.6 * w;
        h = 0.6 * h;
    }
    const StrokeGlyph& glyph = kanaGlyph(row, key);
    if (&glyph == &fallbackGlyph()) {
        // A missing key is drawn as the Latin font's missing glyph.
        drawLatinGlyph(static_cast<char>(missingGlyphCode), strokes, x, w, y, h);
    } else {
        appendGlyph(glyph, kanaGrid, strokes, x, w, y, h);
    }
}

void drawGlyphCode(const GlyphCode& code, StrokeList& strokes, double x, double w, double y, double h) {
    if (const KanaRow* row = kanaRow(code.row)) {
        drawKanaGlyph(*row, code.key, strokes, x, w, y, h);
    } else {
        drawLatinGlyph(code.key, strokes, x, w, y, h);
    }
}

uint32_t latinSegmentCount(char code) {
    const unsigned char c = static_cast<unsigned char>(code);
    return c == ' ' ? 0 : latinGlyph(c).segmentCount;
}

uint32_t glyphCodeSegmentCount(const GlyphCode& code) {
    if (const KanaRow* row = kanaRow(code.row)) {
        return kanaGlyph(*row, code.key).segmentCount;
    }
    return latinSegmentCount(code.key);
}

}  // namespace glimmerdot
