// The whole-frame effects at 640 x 480, 1920 x 1080 and 3840 x 2160, each
// reported as x_memcpy, the ratio to a memcpy of the same frame measured in
// the same run; the *Reference benchmarks time the plain versions at 1080p
// for comparison.
//
// Targets at 1920 x 1080: blur <= 2, zoom in <= 4, zoom out <= 4, warp <= 6,
// scatter <= 5, mosaic <= 1.5, shiftRows <= 1.
//
// BM_ChainAndBlur, BM_ChainAndShiftRows and BM_ChainAndMosaic time a
// frame's usual kept fills (the start XOR and the fade) with the pass at
// 3840 x 2160 and 7680 x 4320, on one thread: third argument 0 for the
// fills as a sweep of their own before the pass, 1 for the fills done
// inside the pass.
//
// BM_WarpInTable and BM_WarpOutTable time the warp at 3840 x 2160 with each
// pixel-loop table this machine runs (the third argument, its place in
// availablePixelLoops(); the label names it), so the tables compare in one
// run.
#include <benchmark/benchmark.h>

#include <random>

#include "canvas/PixelLoops.h"

#include "bench/support/Ratio.h"
#include "canvas/Effects.h"
#include "canvas/EffectsReference.h"

namespace glimmerdot {
namespace {

Canvas frame(int64_t w, int64_t h) {
    Canvas c;
    setSize(c, int32_t(w), int32_t(h));
    std::mt19937 gen(12345);
    for (size_t i = 0; i < c.pixelCount(); ++i) {
        c.words()[i] = gen();
    }
    return c;
}

template <class Body>
void runOnFrame(benchmark::State& state, Body body) {
    Canvas c = frame(state.range(0), state.range(1));
    runAgainstMemcpy(state, c.pixelCount() * 4, [&] { body(c); });
}

void BM_Blur(benchmark::State& state) {
    BlurFilter filter;
    runOnFrame(state, [&](Canvas& c) { blur(c, filter); });
}
void BM_ZoomIn(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { zoom(c, 1.04); });
}
void BM_ZoomInStrong(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { zoom(c, 1.51); });
}
void BM_ZoomOut(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { zoom(c, 0.95); });
}
void BM_WarpIn(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { warp(c, 1.04); });
}
void BM_WarpOut(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { warp(c, 0.95); });
}
void BM_Scatter(benchmark::State& state) {
    Scatter record;
    Random random;
    record.radius = 3;
    runOnFrame(state, [&](Canvas& c) { scatter(c, record, random); });
}
void BM_Mosaic(benchmark::State& state) {
    const uint32_t b = uint32_t(state.range(2));
    runOnFrame(state, [b](Canvas& c) { mosaic(c, b); });
}
void BM_ShiftRows(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { shiftRows(c, 2); });
}

// The start XOR and the fade, kept, then the pass: inside it or before it.
template <class Pass>
void chainAnd(benchmark::State& state, Pass pass) {
    const bool inside = state.range(2) != 0;
    runOnFrame(state, [&](Canvas& c) {
        FillChain chain;
        c.blendMode = Xor;
        deferFill(c, chain, Rgb{0x21, 0x43, 0x65});
        c.blendMode = Subtract;
        deferFill(c, chain, Rgb{20, 20, 20});
        if (!inside) {
            applyFills(c, chain);
        }
        pass(c, &chain);
    });
}
void BM_ChainAndBlur(benchmark::State& state) {
    BlurFilter filter;
    chainAnd(state, [&](Canvas& c, FillChain* chain) { blur(c, filter, {}, chain); });
}
void BM_ChainAndShiftRows(benchmark::State& state) {
    chainAnd(state, [](Canvas& c, FillChain* chain) { shiftRows(c, 2, {}, chain); });
}
void BM_ChainAndMosaic(benchmark::State& state) {
    chainAnd(state, [](Canvas& c, FillChain* chain) { mosaic(c, 4, {}, chain); });
}

void BM_BlurReference(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { blurReference(c); });
}
void BM_ZoomInReference(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { zoomReference(c, 1.04); });
}
void BM_ZoomOutReference(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { zoomReference(c, 0.95); });
}
void BM_WarpInReference(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { warpReference(c, 1.04); });
}
void BM_ScatterReference(benchmark::State& state) {
    Scatter record;
    Random random;
    runOnFrame(state, [&](Canvas& c) { scatterReference(c, record, random); });
}
void BM_MosaicReference(benchmark::State& state) {
    runOnFrame(state, [](Canvas& c) { mosaicReference(c, 4); });
}

// The warp with table number range(2), when this machine has it.
void warpWithTable(benchmark::State& state, double factor) {
    const std::vector<const PixelLoops*> tables = availablePixelLoops();
    if (size_t(state.range(2)) >= tables.size()) {
        state.SkipWithError("no such table here");
        for (auto _ : state) {
        }
        return;
    }
    const PixelLoops& chosen = pixelLoops();
    usePixelLoops(*tables[size_t(state.range(2))]);
    state.SetLabel(tables[size_t(state.range(2))]->name);
    runOnFrame(state, [factor](Canvas& c) { warp(c, factor); });
    usePixelLoops(chosen);
}
void BM_WarpInTable(benchmark::State& state) { warpWithTable(state, 1.04); }
void BM_WarpOutTable(benchmark::State& state) { warpWithTable(state, 0.95); }

void frames(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
}
void framesAndBlocks(benchmark::internal::Benchmark* b) {
    for (int block : {4, 20}) {
        b->Args({640, 480, block})->Args({1920, 1080, block})->Args({3840, 2160, block});
    }
    b->Unit(benchmark::kMicrosecond);
}
void chained(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{3840}, {2160}, {0, 1}})->ArgsProduct({{7680}, {4320}, {0, 1}})->Unit(benchmark::kMicrosecond);
}
void fullHd(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Blur)->Apply(frames);
BENCHMARK(BM_ZoomIn)->Apply(frames);
BENCHMARK(BM_ZoomInStrong)->Apply(frames);
BENCHMARK(BM_ZoomOut)->Apply(frames);
BENCHMARK(BM_WarpIn)->Apply(frames);
BENCHMARK(BM_WarpOut)->Apply(frames);
BENCHMARK(BM_WarpInTable)->ArgsProduct({{3840}, {2160}, {1, 2, 3}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarpOutTable)->ArgsProduct({{3840}, {2160}, {1, 2, 3}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scatter)->Apply(frames);
BENCHMARK(BM_Mosaic)->Apply(framesAndBlocks);
BENCHMARK(BM_ShiftRows)->Apply(frames);
BENCHMARK(BM_ChainAndBlur)->Apply(chained);
BENCHMARK(BM_ChainAndShiftRows)->Apply(chained);
BENCHMARK(BM_ChainAndMosaic)->Apply(chained);

BENCHMARK(BM_BlurReference)->Apply(fullHd);
BENCHMARK(BM_ZoomInReference)->Apply(fullHd);
BENCHMARK(BM_ZoomOutReference)->Apply(fullHd);
BENCHMARK(BM_WarpInReference)->Apply(fullHd);
BENCHMARK(BM_ScatterReference)->Apply(fullHd);
BENCHMARK(BM_MosaicReference)->Apply(fullHd);

}  // namespace
}  // namespace glimmerdot
