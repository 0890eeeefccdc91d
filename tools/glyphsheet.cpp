// glyphsheet: renders every glyph of both stroke fonts to a PNG, through
// the real layout (layoutLatinText, layoutKanaText) and the canvas's own
// line primitive, so that the fonts can be looked at as the plug-in draws
// them.
//
//   ninja -C build glyphsheet && build/tools/glyphsheet glyphsheet.png
//
// The sheet shows the 94 Latin glyphs large with their cell boxes, the
// look-alike groups side by side, sample text at a large and at the small
// size of the track text (about 10 by 20 pixels a cell), every kana with
// its small form and the marks, and transliterated sample titles.
#include <cstdio>
#include <string>

#include "canvas/Canvas.h"
#include "canvas/Primitives.h"
#include "tests/support/Png.h"
#include "text/Layout.h"
#include "text/Transliterate.h"

namespace glimmerdot {
namespace {

constexpr double spacing = 0.4;  // what both callers in the plug-in pass
constexpr Rgb white{255, 255, 255};
constexpr Rgb cellBlue{0, 0, 96};
constexpr Rgb labelGrey{120, 120, 120};

// Columns and lines as the layout counts them: a line break is one column
// of the line it ends.
template <class Items, class IsBreak>
void measure(const Items& items, IsBreak isBreak, int32_t& widest, int32_t& lines) {
    int32_t column = 0;
    widest = 0;
    lines = 1;
    for (const auto& item : items) {
        ++column;
        widest = column > widest ? column : widest;
        if (isBreak(item)) {
            ++lines;
            column = 0;
        }
    }
}

// The pixel span of n cells of `cell` pixels with their gaps.
int32_t span(int32_t n, int32_t cell) { return n * cell + int32_t(double(n - 1) * spacing * cell); }

void drawStrokes(Canvas& canvas, const StrokeList& strokes, int32_t left, int32_t top, int32_t width, int32_t height,
                 const Rgb& colour) {
    canvas.blendMode = Max;
    for (size_t i = 0; i + 1 < strokes.x.size(); i += 2) {
        auto px = [&](double x) { return clamp(left + int32_t(x * (width - 1)), 0, canvas.width - 1); };
        auto py = [&](double y) { return clamp(top + int32_t(y * (height - 1)), 0, canvas.height - 1); };
        line(canvas, px(strokes.x[i]), py(strokes.y[i]), px(strokes.x[i + 1]), py(strokes.y[i + 1]), colour);
    }
}

// Lays out Latin text at `cellW` by `cellH` pixels a cell at (left, top);
// returns the height used. With `boxes` every cell is outlined.
int32_t latinBlock(Canvas& canvas, const std::string& text, int32_t left, int32_t top, int32_t cellW, int32_t cellH,
                   bool boxes, const Rgb& colour = white) {
    int32_t widest = 0;
    int32_t lines = 0;
    measure(text, [](char c) { return c == '\n'; }, widest, lines);
    const int32_t width = span(widest, cellW);
    const int32_t height = span(lines, cellH);
    if (boxes) {
        int32_t column = 0;
        int32_t row = 0;
        for (char c : text) {
            if (c == '\n') {
                column = 0;
                ++row;
                continue;
            }
            const int32_t x0 = left + int32_t(double(column) * (1.0 + spacing) * cellW);
            const int32_t y0 = top + int32_t(double(row) * (1.0 + spacing) * cellH);
            canvas.blendMode = Copy;
            frameRect(canvas, x0, y0, x0 + cellW - 1, y0 + cellH - 1, cellBlue);
            ++column;
        }
    }
    StrokeList strokes;
    layoutLatinText(text.c_str(), spacing, strokes);
    drawStrokes(canvas, strokes, left, top, width, height, colour);
    return height;
}

int32_t kanaBlock(Canvas& canvas, const GlyphCodeList& codes, int32_t left, int32_t top, int32_t cellW,
                  int32_t cellH) {
    int32_t widest = 0;
    int32_t lines = 0;
    measure(codes, [](const GlyphCode& c) { return c.row == literalRow && c.key == '\n'; }, widest, lines);
    const int32_t width = span(widest, cellW);
    const int32_t height = span(lines, cellH);
    StrokeList strokes;
    layoutKanaText(codes, spacing, strokes);
    drawStrokes(canvas, strokes, left, top, width, height, white);
    return height;
}

// Every kana row in table order, its keys in the order of the syllabary,
// then the same row in its small forms, then the marks.
GlyphCodeList kanaChart() {
    struct Row {
        int32_t row;
        const char* keys;
    };
    const Row rows[] = {{0, "AIUEO"}, {1, "AIUEO"}, {2, "AIUEO"}, {3, "AIUEO"}, {4, "AIUEO"},
                        {5, "AIUEO"}, {6, "AIUEO"}, {7, "AUO"},   {8, "AIUEO"}};
    GlyphCodeList codes;
    for (const Row& r : rows) {
        for (const char* k = r.keys; *k; ++k) {
            codes.push_back({r.row, *k});
        }
        codes.push_back({literalRow, ' '});
        for (const char* k = r.keys; *k; ++k) {
            codes.push_back({r.row, char(*k - 'A' + 'a')});
        }
        if (r.row == 4) {
            codes.push_back({literalRow, ' '});
            codes.push_back({4, '\0'});
        }
        codes.push_back({literalRow, '\n'});
    }
    for (char k : {'W', '-', '"', '\'', '.', ',', '(', ')'}) {
        codes.push_back({marksRow, k});
    }
    codes.push_back({literalRow, ' '});
    codes.push_back({marksRow, 'w'});
    codes.push_back({literalRow, ' '});
    // ba and pa: the kana and its mark in the next cell
    for (GlyphCode c : {GlyphCode{5, 'A'}, GlyphCode{marksRow, '"'}, GlyphCode{5, 'A'}, GlyphCode{marksRow, '\''}}) {
        codes.push_back(c);
    }
    return codes;
}

int run(const std::string& path) {
    Canvas canvas;
    setSize(canvas, 1400, 2400);
    canvas.blendMode = Copy;
    fill(canvas, 0, 0, 0);

    int32_t y = 20;
    const std::string all =
        "!\"#$%&'()*+,-./0\n"
        "123456789:;<=>?@\n"
        "ABCDEFGHIJKLMNOP\n"
        "QRSTUVWXYZ[\\]^_`\n"
        "abcdefghijklmnop\n"
        "qrstuvwxyz{|}~";
    y += latinBlock(canvas, all, 20, y, 40, 64, true) + 40;

    const std::string lookAlikes = "0O 1lI| 5S$ 8B 2Z 9gq 6b\nce a e o0 .,:; '`\" ij !i ()[]{}<>";
    y += latinBlock(canvas, lookAlikes, 20, y, 24, 40, true) + 30;

    const std::string sample =
        "The quick brown fox jumps over the lazy dog.\n"
        "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG!\n"
        "Pack my box with five dozen liquor jugs? 0123456789\n"
        "[01:23/45:06] (C) 2001 @ #1 & 50% ~ \"quote\" {a+b=c}";
    y += latinBlock(canvas, sample, 20, y, 18, 30, false) + 30;
    y += latinBlock(canvas, sample, 20, y, 10, 20, false) + 20;
    y += latinBlock(canvas, sample, 20, y, 7, 14, false) + 30;

    y += kanaBlock(canvas, kanaChart(), 20, y, 40, 56) + 40;

    const char* titles[] = {
        "Hello World - The End (live)\nMatthew, Queen, it's No.1",
        "Supercalifragilistic ex-pialidocious\nWho knows the moon? Ann oops Oops",
    };
    for (const char* title : titles) {
        latinBlock(canvas, title, 20, y, 10, 20, false, labelGrey);
        y += span(2, 20) + 10;
        GlyphCodeList codes;
        transliterate(title, codes);
        y += kanaBlock(canvas, codes, 20, y, 18, 30) + 10;
        y += kanaBlock(canvas, codes, 20, y, 10, 20) + 30;
    }

    if (!writePng(path, canvas)) {
        std::fprintf(stderr, "glyphsheet: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("glyphsheet: wrote %s (%d x %d, %d rows used)\n", path.c_str(), canvas.width, canvas.height, y);
    return 0;
}

}  // namespace
}  // namespace glimmerdot

int main(int argc, char** argv) { return glimmerdot::run(argc > 1 ? argv[1] : "glyphsheet.png"); }
