// Benchmark figures as ratios to a memcpy of the same frame, measured in
// the same run, so that numbers from different machines compare.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace glimmerdot {

// Median time in seconds of a memcpy of `bytes` bytes between two warm
// buffers, measured afresh at each call (the machine's speed drifts).
inline double memcpySeconds(size_t bytes) {
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes, 2);
    std::vector<double> times;
    for (int i = 0; i < 41; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        from[size_t(i) % bytes] = static_cast<unsigned char>(i);
    }
    std::nth_element(times.begin(), times.begin() + 20, times.end());
    return times[20];
}

// Times the loop body manually and reports it as x_memcpy, the ratio of
// one iteration to a memcpy of `frameBytes` timed just before and just
// after the loop (the mean of the two), and memcpy_ms.
template <class Body>
void runAgainstMemcpy(benchmark::State& state, size_t frameBytes, Body body) {
    const double before = memcpySeconds(frameBytes);
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double baseline = (before + memcpySeconds(frameBytes)) / 2.0;
    state.counters["x_memcpy"] = total / double(state.iterations()) / baseline;
    state.counters["memcpy_ms"] = baseline * 1000.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frameBytes));
}

}  // namespace glimmerdot
