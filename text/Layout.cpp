// Text layout: every item (a character or a kana code) gets a cell; cells
// and lines are separated by `spacing` times the cell size, and the block
// is scaled so that its widest line spans x 0 to 1 and its lines y 0 to 1.
#include "text/Layout.h"

#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "text/StrokeFont.h"

namespace glimmerdot {

namespace {

// Room for `extra` more values; grows at least geometrically, so that a
// caller appending many layouts to one list stays linear.
void reserveFor(std::vector<double>& list, size_t extra) {
    const size_t needed = list.size() + extra;
    if (needed > list.capacity()) {
        list.reserve(needed > 2 * list.capacity() ? needed : 2 * list.capacity());
    }
}

// The two passes shared by both layouts. A line break counts as one
// column of the line it ends, before the line count grows, so a block
// whose widest line ends in a break is one cell wider than its glyphs.
// The measure pass also counts the segments, so that the lists grow once.
template <class Item, class IsBreak, class Count, class Draw>
void layoutCells(std::span<const Item> items, double spacing, StrokeList& strokes, IsBreak isBreak, Count count,
                 Draw draw) {
    if (items.empty()) {
        return;
    }
    size_t lines = 1;
    size_t column = 0;
    size_t widest = 0;
    size_t segments = 0;
    for (const Item& item : items) {
        ++column;
        widest = column > widest ? column : widest;
        if (isBreak(item)) {
            ++lines;
            column = 0;
        } else {
            segments += count(item);
        }
    }
    reserveFor(strokes.x, 2 * segments);
    reserveFor(strokes.y, 2 * segments);
    // n cells and n - 1 gaps span exactly 1: cell = 1 / ((n - 1) * spacing + n).
    const double cellW = 1.0 / (double(widest - 1) * spacing + double(widest));
    const double cellH = 1.0 / (double(lines - 1) * spacing + double(lines));
    double x = 0.0;
    double y = 0.0;
    for (const Item& item : items) {
        if (isBreak(item)) {
            x = 0.0;
            y += (spacing + 1.0) * cellH;
        } else {
            draw(item, x, cellW, y, cellH);
            x += (spacing + 1.0) * cellW;
        }
    }
}

}  // namespace

void layoutLatinText(const char* text, double spacing, StrokeList& strokes) {
    const std::string_view chars(text, std::strlen(text));
    layoutCells<char>(
        chars, spacing, strokes, [](char c) { return c == '\n'; }, latinSegmentCount,
        [&](char c, double x, double w, double y, double h) { drawLatinGlyph(c, strokes, x, w, y, h); });
}

void layoutKanaText(const GlyphCodeList& codes, double spacing, StrokeList& strokes) {
    layoutCells<GlyphCode>(
        codes, spacing, strokes, [](const GlyphCode& code) { return code.row == literalRow && code.key == '\n'; },
        glyphCodeSegmentCount, [&](const GlyphCode& code, double x, double w, double y, double h) {
            drawGlyphCode(code, strokes, x, w, y, h);
        });
}

}  // namespace glimmerdot
