// The plug-in's thread pool for row bands (core/Bands.h).
//
// A pool of n threads is the calling thread and n - 1 workers, started when
// the pool is made and stopped and joined when it is destroyed. run() hands
// the tasks out one at a time to whichever thread is free, the caller
// included, and returns when the last has finished; the caller keeps taking
// tasks until none is left, so a pool whose workers never wake still
// finishes every pass. Where the platform build has no threads (the
// browser) the pool has no workers and runs every task on the caller.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Bands.h"

namespace glimmerdot {

class BandPool final : public BandRunner {
public:
    // threads 1 or less: no workers.
    explicit BandPool(int32_t threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // The threads asked for, the caller included.
    int32_t threads() const { return threads_; }
    // The workers actually running.
    int32_t workers() const;
    // This process is a fork of the one that made the pool, whose workers
    // it does not have.
    bool forked() const;

    void run(int32_t count, void (*task)(void* context, int32_t index), void* context) override;

    struct Shared;

private:
    int32_t threads_ = 1;
    std::unique_ptr<Shared> shared_;
};

// The number of threads a frame is drawn with for a setting: the setting
// itself where it is 1 or more (at most `maxRenderThreads`), otherwise the
// machine's cores up to `defaultRenderThreads`.
constexpr int32_t maxRenderThreads = 64;
constexpr int32_t defaultRenderThreads = 8;
int32_t renderThreadsFor(int32_t setting);

// The threads this machine runs at once (1 where the build has no
// threads).
int32_t machineThreads();

// The setting given by the environment variable GLIMMERDOT_THREADS (a
// whole number; 0, or anything else, for the default).
int32_t threadSettingFromEnvironment();

}  // namespace glimmerdot
