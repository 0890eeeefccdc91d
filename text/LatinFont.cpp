// The Latin stroke font: one glyph for each printable ASCII code 33 to
// 126, on latinGrid (indices 0 to 4, y downward), and the fallback glyph.
//
// Design rules, kept by every glyph:
// - Capitals, digits and most signs fill the box. Lower-case letters keep
//   to rows 1 to 4; only the ascenders b d f h i j k l t reach row 0, and
//   nothing goes below row 4, so g j p q y carry their tails inside.
// - Curves become right angles; diagonals only where the letter has them.
//   The round digits are diamonds, so that 0 (a crossed diamond) and 8
//   (two diamonds) never read as O (a square) or B.
// - The look-alikes differ in shape, not only in size: I has full bars, l
//   a half serif top left and a foot to the right, 1 a flag and a base, |
//   is bare; S has a diagonal spine, 5 right angles; Z runs its diagonal
//   from the top corner, 2 from halfway down.
// The table holds exactly 312 segments.
#include <array>

#include "text/StrokeFont.h"

namespace glimmerdot {

namespace {

// Segments as x1y1-x2y2, for the codes 33 to 126 in order.
constexpr auto latinSource = std::to_array<GlyphSource>({
    {'!', "20-22 23-24"},
    {'"', "10-11 30-31"},
    {'#', "10-14 30-34 01-41 03-43"},
    {'$', "41-01 01-43 43-03 20-24"},
    {'%', "40-04 00-10 10-11 11-01 01-00 33-43 43-44 44-34 34-33"},
    {'&', "44-11 11-20 20-31 31-04 04-42"},
    {'\'', "20-21"},
    {'(', "30-11 11-13 13-34"},
    {')', "10-31 31-33 33-14"},
    {'*', "20-24 01-43 41-03"},
    {'+', "21-23 02-42"},
    {',', "23-14"},
    {'-', "12-32"},
    {'.', "23-24"},
    {'/', "40-04"},
    {'0', "20-42 20-02 02-24 24-42 40-04"},
    {'1', "11-20 20-24 04-44"},
    {'2', "00-40 40-42 42-04 04-44"},
    {'3', "00-40 40-44 44-04 12-42"},
    {'4', "30-03 03-43 30-34"},
    {'5', "40-00 00-02 02-42 42-44 44-04"},
    {'6', "30-03 22-43 43-24 24-03 03-22"},
    {'7', "00-40 40-14"},
    {'8', "20-41 41-22 22-01 01-20 22-43 43-24 24-03 03-22"},
    {'9', "14-41 41-20 20-01 01-22 22-41"},
    {':', "21-22 23-24"},
    {';', "21-22 23-14"},
    {'<', "40-02 02-44"},
    {'=', "01-41 03-43"},
    {'>', "00-42 42-04"},
    {'?', "01-00 00-40 40-41 41-22 23-24"},
    {'@', "33-31 31-11 11-13 13-43 43-40 40-00 00-04 04-44"},
    {'A', "04-20 20-44 12-32"},
    {'B', "00-04 00-30 30-32 02-42 42-44 44-04"},
    {'C', "40-00 00-04 04-44"},
    {'D', "00-04 00-20 20-42 42-24 24-04"},
    {'E', "40-00 00-04 04-44 02-32"},
    {'F', "40-00 00-04 02-32"},
    {'G', "40-00 00-04 04-44 44-42 42-22"},
    {'H', "00-04 40-44 02-42"},
    {'I', "00-40 20-24 04-44"},
    {'J', "40-44 44-04 04-02"},
    {'K', "00-04 40-02 02-44"},
    {'L', "00-04 04-44"},
    {'M', "04-00 00-22 22-40 40-44"},
    {'N', "04-00 00-44 44-40"},
    {'O', "00-40 40-44 44-04 04-00"},
    {'P', "04-00 00-40 40-42 42-02"},
    {'Q', "00-40 40-44 44-04 04-00 22-44"},
    {'R', "04-00 00-40 40-42 42-02 22-44"},
    {'S', "40-00 00-01 01-43 43-44 44-04"},
    {'T', "00-40 20-24"},
    {'U', "00-04 04-44 44-40"},
    {'V', "00-24 24-40"},
    {'W', "00-14 14-22 22-34 34-40"},
    {'X', "00-44 40-04"},
    {'Y', "00-22 40-22 22-24"},
    {'Z', "00-40 40-04 04-44"},
    {'[', "30-10 10-14 14-34"},
    {'\\', "00-44"},
    {']', "10-30 30-34 34-14"},
    {'^', "02-20 20-42"},
    {'_', "04-44"},
    {'`', "10-21"},
    {'a', "01-41 41-44 44-04 04-02 02-42"},
    {'b', "00-04 04-44 44-42 42-02"},
    {'c', "41-01 01-04 04-44"},
    {'d', "40-44 44-04 04-02 02-42"},
    {'e', "03-43 43-41 41-01 01-04 04-44"},
    {'f', "14-10 10-30 01-31"},
    {'g', "41-01 01-03 03-43 41-44 44-04"},
    {'h', "00-04 02-42 42-44"},
    {'i', "20-21 22-24"},
    {'j', "30-31 32-34 34-04"},
    {'k', "00-04 41-03 22-44"},
    {'l', "10-20 20-24 24-34"},
    {'m', "04-01 01-41 41-44 21-24"},
    {'n', "04-01 01-41 41-44"},
    {'o', "01-41 41-44 44-04 04-01"},
    {'p', "04-01 01-41 41-43 43-03"},
    {'q', "44-41 41-01 01-03 03-43"},
    {'r', "04-01 01-41"},
    {'s', "41-01 01-02 02-43 43-44 44-04"},
    {'t', "10-14 14-34 01-31"},
    {'u', "01-04 04-44 44-41"},
    {'v', "01-24 24-41"},
    {'w', "01-14 14-22 22-34 34-41"},
    {'x', "01-44 41-04"},
    {'y', "41-14 01-23"},
    {'z', "01-41 41-04 04-44"},
    {'{', "30-20 20-24 24-34 12-22"},
    {'|', "20-24"},
    {'}', "10-20 20-24 24-14 22-32"},
    {'~', "02-11 11-32 32-41"},
});

consteval bool keysRunFromExclamationToTilde() {
    for (size_t i = 0; i < latinSource.size(); ++i) {
        if (static_cast<unsigned char>(latinSource[i].key) != 33 + i) {
            return false;
        }
    }
    return latinSource.size() == 94;
}
static_assert(keysRunFromExclamationToTilde(), "one Latin glyph per code 33 to 126, in code order");

constexpr size_t latinSegmentTotal = glyphsource::totalSegments(latinSource);
static_assert(latinSegmentTotal == 312, "the Latin table holds 312 segments");
constexpr auto latinSegments = glyphsource::packSegments<latinSegmentTotal>(latinSource, latinGridLast);
constexpr auto latinGlyphs = glyphsource::makeGlyphs(latinSource, latinSegments.data(), false);

constexpr auto fallbackSource = std::to_array<GlyphSource>({{0, "00-40 04-44 02-21 02-23 23-42 21-42"}});
constexpr auto fallbackSegments = glyphsource::packSegments<6>(fallbackSource, latinGridLast);
constexpr auto fallbackGlyphs = glyphsource::makeGlyphs(fallbackSource, fallbackSegments.data(), false);

}  // namespace

const StrokeGlyph& fallbackGlyph() { return fallbackGlyphs[0]; }

const StrokeGlyph& latinGlyph(unsigned char code) {
    if (code < 33 || code > 126) {
        return fallbackGlyph();
    }
    return latinGlyphs[code - 33u];
}

}  // namespace glimmerdot
