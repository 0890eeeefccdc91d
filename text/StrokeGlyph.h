// StrokeGlyph: one glyph of the stroke fonts, a list of straight segments
// between the points of a small grid over the glyph's box, and the
// compile-time packing that turns the readable font sources into tables
// (constexpr functions, used only to initialise constexpr tables).
//
// A font source writes each glyph as its key and its segments in the form
// "x1y1-x2y2", one digit per grid index, groups separated by one space:
// "04-20 20-44 12-32" is the A (0,4)-(2,0), (2,0)-(4,4), (1,2)-(3,2). A
// malformed source or an index outside the grid stops the compilation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glimmerdot {

// Grid index k is the fraction k / 4 (Latin) or k / 8 (kana) of the box;
// index 0 is the left or top edge, the last index the right or bottom edge.
constexpr double latinGrid[5] = {0.0, 0.25, 0.5, 0.75, 1.0};
constexpr double kanaGrid[9] = {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0};
constexpr uint8_t latinGridLast = 4;
constexpr uint8_t kanaGridLast = 8;

struct StrokeGlyph {
    uint8_t segmentCount = 0;
    char key = 0;                       // the key a kana row finds it by; 0 in the Latin table
    const uint8_t* segments = nullptr;  // segmentCount groups of x1, y1, x2, y2 grid indices
};

// One glyph as written in a font source.
struct GlyphSource {
    char key = 0;
    std::string_view strokes;
};

namespace glyphsource {

// The number of segments of one source glyph; rejects anything that is
// not "d d-d d" groups separated by single spaces.
constexpr size_t segmentCount(std::string_view strokes) {
    constexpr size_t groupLength = 5;  // "x1y1-x2y2" written as four digits and a dash
    if (strokes.empty()) {
        return 0;
    }
    if ((strokes.size() + 1) % (groupLength + 1) != 0) {
        throw "glyph source: segments are written as x1y1-x2y2 separated by one space";
    }
    const size_t count = (strokes.size() + 1) / (groupLength + 1);
    for (size_t s = 0; s < count; ++s) {
        const std::string_view group = strokes.substr(s * (groupLength + 1), groupLength);
        for (size_t i : {size_t(0), size_t(1), size_t(3), size_t(4)}) {
            if (group[i] < '0' || group[i] > '9') {
                throw "glyph source: a grid index is one digit";
            }
        }
        if (group[2] != '-' || (s + 1 < count && strokes[s * (groupLength + 1) + groupLength] != ' ')) {
            throw "glyph source: segments are written as x1y1-x2y2 separated by one space";
        }
    }
    if (count > 255) {
        throw "glyph source: a glyph holds at most 255 segments";
    }
    return count;
}

template <size_t N>
constexpr size_t totalSegments(const std::array<GlyphSource, N>& sources) {
    size_t total = 0;
    for (const GlyphSource& g : sources) {
        total += segmentCount(g.strokes);
    }
    return total;
}

// All segments of a source, glyph after glyph, as grid indices 0 .. gridLast.
template <size_t Total, size_t N>
constexpr std::array<uint8_t, Total * 4> packSegments(const std::array<GlyphSource, N>& sources, uint8_t gridLast) {
    std::array<uint8_t, Total * 4> packed{};
    size_t out = 0;
    for (const GlyphSource& g : sources) {
        const size_t count = segmentCount(g.strokes);
        for (size_t s = 0; s < count; ++s) {
            const std::string_view group = g.strokes.substr(s * 6, 5);
            for (size_t i : {size_t(0), size_t(1), size_t(3), size_t(4)}) {
                const int index = group[i] - '0';
                if (index > gridLast) {
                    throw "glyph source: a grid index lies outside the grid";
                }
                packed[out++] = uint8_t(index);
            }
        }
    }
    if (out != packed.size()) {
        throw "glyph source: segment total does not match";
    }
    return packed;
}

// The glyph records of a source over its packed segments. Latin glyphs are
// found by their code, so their key is dropped (keepKeys false).
template <size_t N>
constexpr std::array<StrokeGlyph, N> makeGlyphs(const std::array<GlyphSource, N>& sources, const uint8_t* packed,
                                                bool keepKeys) {
    std::array<StrokeGlyph, N> glyphs{};
    size_t offset = 0;
    for (size_t i = 0; i < N; ++i) {
        const size_t count = segmentCount(sources[i].strokes);
        glyphs[i] = StrokeGlyph{uint8_t(count), keepKeys ? sources[i].key : char(0), packed + offset};
        offset += count * 4;
    }
    return glyphs;
}

}  // namespace glyphsource

}  // namespace glimmerdot
