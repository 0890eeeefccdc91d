// Row bands: a whole-frame pass cut into bands of consecutive rows that may
// run at the same time, each band on a thread of its own.
//
// A pass is banded only where each band's bytes depend on nothing another
// band writes during the pass, so the number of bands never changes a
// byte. Band b of n over `rows` rows is [rows * b / n, rows * (b + 1) / n):
// the bands differ in height by one row at most and none is empty.
#pragma once

#include <algorithm>
#include <cstdint>

namespace glimmerdot {

// Something that runs tasks 0 .. count - 1, possibly several at once, and
// returns once every task has finished (the plug-in's thread pool).
class BandRunner {
public:
    virtual void run(int32_t count, void (*task)(void* context, int32_t index), void* context) = 0;

protected:
    ~BandRunner() = default;
};

// How a pass is cut: `count` bands (at most one per row), run through
// `runner`, or one after the other on the calling thread where there is
// none. The default is the whole pass in one piece.
struct Bands {
    BandRunner* runner = nullptr;
    int32_t count = 1;
};

// The first row of band b of n over `rows` rows.
inline int32_t bandStart(int32_t rows, int32_t n, int32_t b) { return int32_t(int64_t(rows) * b / n); }

// The number of bands a pass over `rows` rows is actually cut into.
inline int32_t bandCount(const Bands& bands, int32_t rows) { return std::clamp(bands.count, 1, std::max(rows, 1)); }

// Runs work(band, first, end) for every band of the rows [0, rows).
template <class Work>
void forEachBand(const Bands& bands, int32_t rows, Work&& work) {
    const int32_t n = bandCount(bands, rows);
    if (n == 1) {
        work(int32_t(0), int32_t(0), rows);
        return;
    }
    struct Context {
        Work& work;
        int32_t rows;
        int32_t n;
    } context{work, rows, n};
    auto task = [](void* c, int32_t b) {
        Context& k = *static_cast<Context*>(c);
        k.work(b, bandStart(k.rows, k.n, b), bandStart(k.rows, k.n, b + 1));
    };
    if (bands.runner == nullptr) {
        for (int32_t b = 0; b < n; ++b) {
            task(&context, b);
        }
        return;
    }
    bands.runner->run(n, task, &context);
}

}  // namespace glimmerdot
