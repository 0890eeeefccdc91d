// Fill in every blend mode, copyToHost, rescaleFrom and a quarter-frame
// blit, each as a ratio to a memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/Ratio.h"
#include "canvas/Canvas.h"
#include "canvas/Resample.h"

namespace glimmerdot {
namespace {

// Each benchmark builds its canvases once through this helper and passes only the canvas operation
// to runAgainstMemcpy with the frame's byte count, so allocation and pattern filling stay outside
// the measured body. The pattern is the same in every run; the product is cut to 32 bits, and its
// odd multiplier gives each pixel a different word.
Canvas frame(int32_t w, int32_t h) {
    Canvas c;
    setSize(c, w, h);
    for (size_t i = 0; i < c.pixelCount(); ++i) {
        c.words()[i] = uint32_t(i * 2654435761u);
    }
    return c;
}

void BM_Fill(benchmark::State& state) {
    Canvas c = frame(int32_t(state.range(0)), int32_t(state.range(1)));
    c.blendMode = uint32_t(state.range(2));
    runAgainstMemcpy(state, c.pixelCount() * 4, [&] { fill(c, 3, 1, 2); });
}

void BM_CopyToHost(benchmark::State& state) {
    Canvas c = frame(int32_t(state.range(0)), int32_t(state.range(1)));
    std::vector<uint32_t> host(c.pixelCount());
    runAgainstMemcpy(state, c.pixelCount() * 4, [&] {
        // The stride equals the width, so rows lie end to end and exactly fill the vector.
        copyToHost(c, HostBuffer{host.data(), c.width, c.height, c.width});
        benchmark::DoNotOptimize(host.data());
    });
}

void BM_TintMonochrome(benchmark::State& state) {
    Canvas c = frame(int32_t(state.range(0)), int32_t(state.range(1)));
    runAgainstMemcpy(state, c.pixelCount() * 4, [&] { tintMonochrome(c, true, false, true); });
}

void BM_RescaleToHalf(benchmark::State& state) {
    Canvas c = frame(int32_t(state.range(0)), int32_t(state.range(1)));
    Canvas half;
    setSize(half, c.width / 2, c.height / 2);
    // Declared outside the body so that repeated calls share one map.
    ColumnMap map;
    // The memcpy size is the full source frame, though the target holds a quarter of its pixels.
    runAgainstMemcpy(state, c.pixelCount() * 4, [&] { rescaleFrom(half, c, map); });
}

void BM_BlitQuarter(benchmark::State& state) {
    Canvas c = frame(int32_t(state.range(0)), int32_t(state.range(1)));
    Canvas quarter = frame(c.width / 2, c.height / 2);
    c.blendMode = Max;
    // At 640 x 480 this puts a 320 x 240 canvas at (160, 120), centred and unclipped.
    runAgainstMemcpy(state, c.pixelCount() * 4, [&] { blit(c, c.width / 4, c.height / 4, quarter); });
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1920, 1080});
}

void sizesAndModes(benchmark::internal::Benchmark* b) {
    // Eight modes at two sizes give 16 runs; BM_Fill reads the mode as range(2).
    for (int mode = 0; mode < 8; ++mode) {
        b->Args({640, 480, mode})->Args({1920, 1080, mode});
    }
}

BENCHMARK(BM_Fill)->Apply(sizesAndModes);
BENCHMARK(BM_CopyToHost)->Apply(sizes);
BENCHMARK(BM_TintMonochrome)->Apply(sizes);
BENCHMARK(BM_RescaleToHalf)->Apply(sizes);
BENCHMARK(BM_BlitQuarter)->Apply(sizes);

}  // namespace
}  // namespace glimmerdot
