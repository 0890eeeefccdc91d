// The scatter in row bands on the plug-in's pool, at 3840 x 2160 and
// 7680 x 4320 on 1, 2, 4 and 8 threads (the third argument), reported as
// x_memcpy, the ratio to a memcpy of the same frame in the same run.
//
// BM_FadeThenScatter times the frame's fade (a Subtract fill) with the
// scatter: kept back and done inside the scatter's sweep (fourth argument
// 1) or as a sweep of its own first (0).
#include <benchmark/benchmark.h>

#include <random>

#include "bench/support/Ratio.h"
#include "canvas/Scatter.h"
#include "core/BandPool.h"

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

void BM_ScatterThreads(benchmark::State& state) {
    Canvas c = frame(state.range(0), state.range(1));
    const int32_t threads = int32_t(state.range(2));
    BandPool pool(threads);
    const Bands bands{&pool, threads};
    Scatter record;
    record.radius = 3;
    Random random;
    runAgainstMemcpy(state, c.pixelCount() * 4, [&] { scatter(c, record, random, bands); });
}

void BM_FadeThenScatter(benchmark::State& state) {
    Canvas c = frame(state.range(0), state.range(1));
    const int32_t threads = int32_t(state.range(2));
    const bool fused = state.range(3) != 0;
    BandPool pool(threads);
    const Bands bands{&pool, threads};
    Scatter record;
    record.radius = 3;
    Random random;
    runAgainstMemcpy(state, c.pixelCount() * 4, [&] {
        FillChain fills;
        c.blendMode = Subtract;
        deferFill(c, fills, Rgb{20, 20, 20}, bands);
        if (fused) {
            scatter(c, record, random, fills, bands);
        } else {
            applyFills(c, fills, bands);
            scatter(c, record, random, bands);
        }
    });
}

BENCHMARK(BM_ScatterThreads)
    ->ArgsProduct({{3840}, {2160}, {1, 2, 4, 8}})
    ->ArgsProduct({{7680}, {4320}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeThenScatter)
    ->ArgsProduct({{3840}, {2160}, {1, 8}, {0, 1}})
    ->ArgsProduct({{7680}, {4320}, {1, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glimmerdot
