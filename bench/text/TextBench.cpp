// The track text as the frame draws it: a 1023-character title (the most
// the text buffer holds) transliterated and laid out in katakana, and laid
// out in Latin letters, each from empty lists as every frame does. Both
// must stay far below a millisecond.
#include <benchmark/benchmark.h>

#include <string>

#include "text/Layout.h"
#include "text/Transliterate.h"

namespace glimmerdot {
namespace {

// Two lines of track information and the times, repeated to 1023
// characters: mostly words, with spaces, digits and punctuation.
std::string longTitle() {
    const std::string unit =
        "The Beatles - While My Guitar Gently Weeps (Remastered 2009)\nAbbey Road, track 7 of 17\n03:12 / 04:45\n";
    std::string text;
    while (text.size() < 1023) {
        text += unit;
    }
    text.resize(1023);
    return text;
}

// One long word of 1023 letters, the worst case of the letter loop.
std::string longWord() {
    const std::string unit = "supercalifragilisticexpialidocious";
    std::string text;
    while (text.size() < 1023) {
        text += unit;
    }
    text.resize(1023);
    return text;
}

void BM_TransliterateAndLayoutKana(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        GlyphCodeList codes;
        transliterate(text.c_str(), codes);
        StrokeList strokes;
        layoutKanaText(codes, 0.4, strokes);
        benchmark::DoNotOptimize(strokes.x.data());
        benchmark::DoNotOptimize(strokes.y.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_LayoutLatin(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        StrokeList strokes;
        layoutLatinText(text.c_str(), 0.4, strokes);
        benchmark::DoNotOptimize(strokes.x.data());
        benchmark::DoNotOptimize(strokes.y.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Transliterate(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        GlyphCodeList codes;
        transliterate(text.c_str(), codes);
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK_CAPTURE(BM_TransliterateAndLayoutKana, title1023, longTitle())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TransliterateAndLayoutKana, word1023, longWord())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transliterate, title1023, longTitle())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LayoutLatin, title1023, longTitle())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glimmerdot
