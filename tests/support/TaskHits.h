// A pass's tasks counting their runs, for checking a band pool: each task
// adds one to its own count and to the total, from whichever thread runs
// it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace glimmerdot {

struct Hits {
    std::vector<std::atomic<int32_t>> count;
    std::atomic<int32_t> total{0};
    explicit Hits(int32_t n) : count(size_t(n)) {}
};

// The task: `context` is the Hits.
inline void hit(void* context, int32_t index) {
    auto& hits = *static_cast<Hits*>(context);
    ++hits.count[size_t(index)];
    ++hits.total;
}

}  // namespace glimmerdot
