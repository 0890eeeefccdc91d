// Complete frames through the frame pipeline over the whole scripted song
// (every scene the script reaches, its clicks, settings changes and
// initialise), at 640 x 480, 1920 x 1080 and 3840 x 2160.
//
// Each frame is timed on its own. Reported, as medians over the run:
//   frame_ms   the median frame time in milliseconds
//   x_memcpy   the median frame over a memcpy of the frame's pixels,
//              timed just before and just after the run (memcpy_ms, the
//              mean of the two)
//   sceneK_x   the median frame of scene kind K over the same memcpy (8 is
//              the intro), with sceneK_frames the number of its frames
//   scatter_x  the median of the frames whose whole-frame effect is the
//              scatter (any scene kind may have it), with scatter_frames
// Targets at 1920 x 1080: x_memcpy <= 8 and every sceneK_x <= 12.
//
// scriptedSongThreads runs the same script at 3840 x 2160 and 7680 x 4320
// on 1, 2, 4 and 8 threads and on every core of the machine (the last
// argument; 0 would be the default setting) and adds the 99th percentiles:
// p99_ms and p99_x for the whole run, per scene kind sceneK_ms and
// sceneK_p99_ms beside sceneK_x and sceneK_p99_x, and scatter_p99_x. With
// GLIMMERDOT_BENCH_FRAMES=N only the first N frames run (the script
// reaches every scene kind by frame 3000); with GLIMMERDOT_BENCH_THREADS=T
// only the runs on T threads (0 for every core).
//
// threadScaling runs it at 1920 x 1080 and 3840 x 2160 on 1 to 15 threads,
// the figures the default thread count is chosen from: compare frame_ms
// with the 1-thread run of the same size and the same invocation
// (--benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// spreads a busy machine's noise over every count).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/support/Ratio.h"
#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/support/FrameScript.h"


namespace glimmerdot {
namespace {

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    const size_t middle = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(middle), v.end());
    return v[middle];
}

double percentile99(std::vector<double> v) {
    if (v.empty()) {
        return 0.0;
    }
    const size_t at = std::min(v.size() - 1, v.size() * 99 / 100);
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(at), v.end());
    return v[at];
}

int32_t benchFrames() {
    const char* text = std::getenv("GLIMMERDOT_BENCH_FRAMES");
    const long n = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    return n > 0 && n < scriptFrames ? int32_t(n) : scriptFrames;
}

// One run of the whole script at w x h; the clicks are scaled from the
// script's 320 x 240 so that they hit the same rows of the panel.
void scriptedSong(benchmark::State& bench) {
    const int32_t w = int32_t(bench.range(0));
    const int32_t h = int32_t(bench.range(1));
    const bool threaded = bench.range(2) >= 0;
    const int32_t frames = threaded ? benchFrames() : scriptFrames;
    const size_t frameBytes = size_t(w) * size_t(h) * sizeof(uint32_t);
    const double copyBefore = memcpySeconds(frameBytes);

    std::vector<double> all;
    std::map<int32_t, std::vector<double>> byScene;
    std::vector<double> scatterFrames;
    for (auto _ : bench) {
        auto state = std::make_unique<PluginState>();
        if (threaded) {
            state->threadSetting = int32_t(bench.range(2));
        }
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        ScriptQuery query;
        AudioFrame audio;
        initialise(*state);
        state->hostQuery = &query;
        double total = 0.0;
        for (int32_t n = 0; n < frames; ++n) {
            for (const ScriptEvent& e : scriptEventsBefore(n)) {
                if (e.kind == ScriptEvent::Initialise) {
                    initialise(*state);
                } else {
                    state->clickX = int32_t(int64_t(e.x) * w / scriptWidth);
                    state->clickY = int32_t(int64_t(e.y) * h / scriptHeight);
                }
            }
            scriptAudio(n, audio);
            query.position = int32_t((int64_t(n) * 1000 + scriptFps / 2) / scriptFps);
            const auto start = std::chrono::steady_clock::now();
            renderFrame(*state, pixels.data(), w, h, w, &audio);
            benchmark::DoNotOptimize(pixels.data());
            benchmark::ClobberMemory();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += seconds;
            all.push_back(seconds);
            byScene[state->sceneKind].push_back(seconds);
            if (state->effectKind == 2) {
                scatterFrames.push_back(seconds);
            }
        }
        bench.SetIterationTime(total);
    }

    const double copySeconds = (copyBefore + memcpySeconds(frameBytes)) / 2.0;
    const double frame = median(all);
    bench.counters["frame_ms"] = frame * 1000.0;
    bench.counters["x_memcpy"] = frame / copySeconds;
    bench.counters["memcpy_ms"] = copySeconds * 1000.0;
    for (const auto& [kind, times] : byScene) {
        const std::string name = "scene" + std::to_string(kind);
        bench.counters[name + "_x"] = median(times) / copySeconds;
        bench.counters[name + "_frames"] = double(times.size()) / double(bench.iterations());
        if (threaded) {
            bench.counters[name + "_ms"] = median(times) * 1000.0;
            bench.counters[name + "_p99_ms"] = percentile99(times) * 1000.0;
            bench.counters[name + "_p99_x"] = percentile99(times) / copySeconds;
        }
    }
    bench.counters["scatter_x"] = median(scatterFrames) / copySeconds;
    bench.counters["scatter_frames"] = double(scatterFrames.size()) / double(bench.iterations());
    if (threaded) {
        bench.counters["scatter_p99_x"] = percentile99(scatterFrames) / copySeconds;
        bench.counters["p99_ms"] = percentile99(all) * 1000.0;
        bench.counters["p99_x"] = percentile99(all) / copySeconds;
    }
}

BENCHMARK(scriptedSong)
    ->Args({640, 480, -1})
    ->Args({1920, 1080, -1})
    ->Args({3840, 2160, -1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void scriptedSongThreads(benchmark::State& bench) { scriptedSong(bench); }

// 1, 2, 4, 8 threads and every core, or only the count of
// GLIMMERDOT_BENCH_THREADS (0 for every core).
void threadCounts(benchmark::internal::Benchmark* b) {
    const int64_t cores = std::max<int64_t>(1, int64_t(std::thread::hardware_concurrency()));
    std::vector<int64_t> counts = {1, 2, 4, 8, cores};
    if (const char* only = std::getenv("GLIMMERDOT_BENCH_THREADS")) {
        const long n = std::strtol(only, nullptr, 10);
        counts = {n > 0 ? int64_t(n) : cores};
    }
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (const auto& [w, h] : {std::pair{3840, 2160}, std::pair{7680, 4320}}) {
        for (int64_t threads : counts) {
            b->Args({w, h, threads});
        }
    }
}

BENCHMARK(scriptedSongThreads)->Apply(threadCounts)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void threadScaling(benchmark::State& bench) { scriptedSong(bench); }

BENCHMARK(threadScaling)
    ->ArgsProduct({{1920}, {1080}, {1, 2, 3, 4, 6, 8, 10, 12, 15}})
    ->ArgsProduct({{3840}, {2160}, {1, 2, 3, 4, 6, 8, 10, 12, 15}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace glimmerdot
