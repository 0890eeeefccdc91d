// One character of transliterated text: a kana row and the key in it.
#pragma once

#include <cstdint>
#include <vector>

namespace glimmerdot {

// Rows 0 to 8 are the kana rows A, K, S, T, N, H, M, Y, R; 10 is the row of
// marks; 11 is the literal row, whose key is drawn as a Latin glyph. The
// code {11, '\n'} is the line break of kana text.
constexpr int32_t marksRow = 10;
constexpr int32_t literalRow = 11;

struct GlyphCode {
    int32_t row = literalRow;
    char key = ' ';
    friend bool operator==(const GlyphCode&, const GlyphCode&) = default;
};

using GlyphCodeList = std::vector<GlyphCode>;

}  // namespace glimmerdot
