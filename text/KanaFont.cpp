// The katakana stroke font on kanaGrid (indices 0 to 8, y downward): the
// rows A, K, S, T, N, H, M, Y, R of the syllabary and the row of marks,
// each glyph found in its row by its key. The voicing and semi-voicing
// marks are glyphs of their own, drawn in the cell after their kana.
#include <array>

#include "text/StrokeFont.h"

namespace glimmerdot {

namespace {

// Segments as x1y1-x2y2, row after row, in table order.
constexpr auto kanaSource = std::to_array<GlyphSource>({
    // row 0, A
    {'A', "01-80 80-44 43-45 45-38"},              // ア
    {'I', "14-70 42-48"},                          // イ
    {'U', "14-12 12-72 72-65 65-48 40-42"},        // ウ
    {'E', "11-71 41-47 07-87"},                    // エ
    {'O', "22-82 50-58 58-47 52-16"},              // オ
    // row 1, K
    {'A', "40-08 02-82 82-48"},                    // カ
    {'I', "20-68 24-62 26-64"},                    // キ
    {'U', "20-04 12-82 82-48"},                    // ク
    {'E', "20-04 12-82 62-28"},                    // ケ
    {'O', "11-80 80-77 08-77"},                    // コ
    // row 2, S
    {'A', "02-82 20-24 60-64 64-48"},              // サ
    {'I', "01-22 03-24 06-18 18-82"},              // シ
    {'U', "00-80 80-08 44-88"},                    // ス
    {'E', "03-82 82-63 30-38 38-88"},              // セ
    {'O', "00-22 60-81 81-28"},                    // ソ
    // row 3, T
    {'A', "30-14 22-72 72-65 65-48 23-65"},        // タ
    {'I', "21-60 03-83 41-45 45-48"},              // チ
    {'U', "10-22 30-42 61-80 80-55 55-28"},        // ツ
    {'E', "20-60 03-83 43-45 45-28"},              // テ
    {'O', "30-38 33-65"},                          // ト
    // row 4, N: the syllabic n has the key NUL
    {'\0', "00-22 06-18 18-82"},                   // ン
    {'A', "02-82 40-45 45-28"},                    // ナ
    {'I', "11-71 07-87"},                          // ニ
    {'U', "01-80 80-55 55-08 33-77"},              // ヌ
    {'E', "02-82 82-06 44-48 44-86 40-42"},        // ネ
    {'O', "61-80 80-55 55-08"},                    // ノ
    // row 5, H
    {'A', "32-06 52-86"},                          // ハ
    {'I', "00-08 08-88 04-82"},                    // ヒ
    {'U', "00-80 80-55 55-08"},                    // フ
    {'E', "05-33 33-87"},                          // ヘ
    {'O', "40-48 02-82 33-06 53-86"},              // ホ
    // row 6, M
    {'A', "01-81 81-45 23-67"},                    // マ
    {'I', "00-82 03-85 06-88"},                    // ミ
    {'U', "30-08 08-76 64-88"},                    // ム
    {'E', "80-55 55-08 33-77"},                    // メ
    {'O', "20-60 03-83 40-48 48-88"},              // モ
    // row 7, Y: no I or E
    {'A', "03-81 81-54 20-48"},                    // ヤ
    {'U', "12-51 51-46 07-86"},                    // ユ
    {'O', "00-80 80-88 88-08 04-84"},              // ヨ
    // row 8, R
    {'A', "00-80 02-82 82-66 66-48"},              // ラ
    {'I', "20-24 50-58"},                          // リ
    {'U', "20-23 23-16 40-48 48-67 67-84"},        // ル
    {'E', "00-08 08-56 56-84"},                    // レ
    {'O', "00-80 80-88 88-08 08-00"},              // ロ
    // row 10, the marks
    {'W', "02-00 00-80 80-65 65-48"},              // ワ
    {'-', "14-74 74-65"},                          // long-vowel bar
    {'"', "20-33 40-53"},                          // voicing mark
    {'\'', "30-51 51-43 43-22 22-30"},             // semi-voicing mark
    {'.', "36-56 56-58 58-38 38-36"},              // full stop, a small square low in the cell
    {',', "36-58"},                                // comma
    {'(', "70-30 30-34"},                          // opening corner bracket
    {')', "45-48 48-18"},                          // closing corner bracket
});

// Glyphs per row number 0 to 10; row 9 does not exist.
constexpr std::array<uint8_t, 11> rowSizes = {5, 5, 5, 5, 6, 5, 5, 3, 5, 0, 8};

consteval bool rowSizesCoverTheSource() {
    size_t total = 0;
    for (uint8_t n : rowSizes) {
        total += n;
    }
    return total == kanaSource.size();
}
static_assert(rowSizesCoverTheSource());

constexpr size_t kanaSegmentTotal = glyphsource::totalSegments(kanaSource);
constexpr auto kanaSegments = glyphsource::packSegments<kanaSegmentTotal>(kanaSource, kanaGridLast);
constexpr auto kanaGlyphs = glyphsource::makeGlyphs(kanaSource, kanaSegments.data(), true);

consteval std::array<KanaRow, 11> makeRows() {
    std::array<KanaRow, 11> rows{};
    size_t first = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r] = KanaRow{kanaGlyphs.data() + first, rowSizes[r]};
        first += rowSizes[r];
    }
    return rows;
}
constexpr std::array<KanaRow, 11> kanaRows = makeRows();

}  // namespace

const KanaRow* kanaRow(int32_t row) {
    if (row < 0 || row > marksRow || rowSizes[size_t(row)] == 0) {
        return nullptr;
    }
    return &kanaRows[size_t(row)];
}

}  // namespace glimmerdot
