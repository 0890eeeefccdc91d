// Fuzzes the katakana path of the track text: any bytes, read as the
// zero-terminated text (up to the first NUL), through transliterate and
// layoutKanaText. Every code must be one the fonts can draw: a kana row
// with a key the row holds (so no placeholder is left unfilled), a mark,
// or a literal character taken from the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/fuzz/FuzzChecks.h"
#include "text/Layout.h"
#include "text/StrokeFont.h"
#include "text/Transliterate.h"

namespace glimmerdot {
namespace {

bool rowHolds(const KanaRow& row, char key) {
    const unsigned char k = static_cast<unsigned char>(key);
    const char full = k >= 'a' && k <= 'z' ? static_cast<char>(k - 'a' + 'A') : key;
    for (uint32_t i = 0; i < row.glyphCount; ++i) {
        if (row.glyphs[i].key == full) {
            return true;
        }
    }
    return false;
}

}  // namespace
}  // namespace glimmerdot

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerdot;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* chars = text.c_str();

    GlyphCodeList codes;
    transliterate(chars, codes);
    for (const GlyphCode& code : codes) {
        if (code.row == literalRow) {
            const unsigned char k = static_cast<unsigned char>(code.key);
            fuzzCheck(!((k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z')), "letters never pass through");
            fuzzCheck(std::memchr(chars, code.key, std::strlen(chars)) != nullptr, "literal keys come from the text");
        } else {
            const KanaRow* row = kanaRow(code.row);
            fuzzCheck(row != nullptr, "kana codes name an existing row");
            fuzzCheck(rowHolds(*row, code.key), "kana keys have a glyph");
        }
    }

    StrokeList strokes;
    layoutKanaText(codes, 0.4, strokes);
    checkUnitSquare(strokes);
    return 0;
}
