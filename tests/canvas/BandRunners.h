// Band runners for the band tests: the bands in another order than the
// caller's, or at once on threads, so that a pass whose bands are not
// independent gives other bytes than in one piece.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/Bands.h"

namespace glimmerdot::fixtures {

// The bands last to first, one at a time: a band that reads what an
// earlier band writes sees it already written.
class ReverseRunner final : public BandRunner {
public:
    void run(int32_t count, void (*task)(void*, int32_t), void* context) override {
        for (int32_t i = count - 1; i >= 0; --i) {
            task(context, i);
        }
    }
};

// The bands on up to four threads at once, each taking the next band;
// remembers the most bands it was given in one pass.
class ThreadRunner final : public BandRunner {
public:
    int32_t mostBands = 0;

    void run(int32_t count, void (*task)(void*, int32_t), void* context) override {
        mostBands = std::max(mostBands, count);
        std::atomic<int32_t> next{0};
        auto work = [&] {
            for (int32_t i = next++; i < count; i = next++) {
                task(context, i);
            }
        };
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < std::min(count, 4); ++t) {
            threads.emplace_back(work);
        }
        for (std::thread& t : threads) {
            t.join();
        }
    }
};

}  // namespace glimmerdot::fixtures
