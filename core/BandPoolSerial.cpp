// The pool of a build without threads (the browser, whose module runs on
// the page's worker without shared memory): no workers, every task runs on
// the caller, in order.
#include "core/BandPool.h"

namespace glimmerdot {

struct BandPool::Shared {};

BandPool::BandPool(int32_t threads) : threads_(std::max(threads, 1)), shared_(std::make_unique<Shared>()) {}

BandPool::~BandPool() = default;

int32_t BandPool::workers() const { return 0; }

bool BandPool::forked() const { return false; }

int32_t machineThreads() { return 1; }

void BandPool::run(int32_t count, void (*task)(void*, int32_t), void* context) {
    for (int32_t i = 0; i < count; ++i) {
        task(context, i);
    }
}

}  // namespace glimmerdot
