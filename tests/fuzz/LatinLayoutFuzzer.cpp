// Fuzzes the Latin path of the track text and the options panel: any
// bytes, read as the zero-terminated text, through layoutLatinText. The
// result holds exactly the segments of the characters' glyphs, inside the
// unit square.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzChecks.h"
#include "text/Layout.h"
#include "text/StrokeFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerdot;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* chars = text.c_str();

    size_t expected = 0;
    for (const char* p = chars; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\n') {
            expected += latinGlyph(static_cast<unsigned char>(*p)).segmentCount;
        }
    }
    StrokeList strokes;
    layoutLatinText(chars, 0.4, strokes);
    checkUnitSquare(strokes);
    fuzzCheck(strokes.x.size() == 2 * expected, "one segment per glyph segment");
    return 0;
}
