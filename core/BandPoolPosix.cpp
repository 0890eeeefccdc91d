// The thread pool on systems with std::thread.
//
// Every hand-out and every finish is counted under one mutex: a worker
// takes task `next` of the current pass only while next < count, and the
// pass is over only when `pending`, the tasks handed out or waiting, is
// zero. So a worker that wakes late can never take a task of a pass that
// has already returned.
//
// A process forked from one with a pool has the pool's memory but none of
// its threads, and its mutex and condition variables may be in the middle
// of a change: there the pool touches neither, runs every task on the
// caller and, when destroyed, leaves them as they are (see
// BandPool::forked). Nor does such a process start threads of its own:
// after a fork of a process with threads, the C library and the
// sanitizers' runtimes may hold locks that no thread of the child will
// ever release, so a pool made there has no workers either.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/BandPool.h"

namespace glimmerdot {

struct BandPool::Shared {
    std::mutex mutex;
    std::condition_variable wake;      // a pass has tasks left, or stop
    std::condition_variable finished;  // the last task of a pass is done
    std::vector<std::thread> workers;
    void (*task)(void*, int32_t) = nullptr;
    void* context = nullptr;
    int32_t count = 0;
    int32_t next = 0;
    int32_t pending = 0;
    bool stopping = false;
    pid_t owner = getpid();
};

namespace {

// The process whose pools started workers; a fork of it starts none.
std::atomic<pid_t> workersStartedIn{0};

void workerLoop(BandPool::Shared& s) {
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&s] { return s.stopping || s.next < s.count; });
        if (s.stopping) {
            return;
        }
        const int32_t index = s.next++;
        auto* const task = s.task;
        void* const context = s.context;
        lock.unlock();
        task(context, index);
        lock.lock();
        if (--s.pending == 0) {
            s.finished.notify_one();
        }
    }
}

}  // namespace

BandPool::BandPool(int32_t threads) : threads_(std::max(threads, 1)), shared_(std::make_unique<Shared>()) {
    const pid_t started = workersStartedIn.load();
    if (threads_ > 1 && started != 0 && started != shared_->owner) {
        return;  // a fork of a process with workers: the caller does every task
    }
    if (threads_ > 1) {
        workersStartedIn.store(shared_->owner);
    }
    for (int32_t i = 1; i < threads_; ++i) {
        try {
            shared_->workers.emplace_back(workerLoop, std::ref(*shared_));
        } catch (const std::system_error&) {
            break;  // fewer workers; the caller still does every task
        }
    }
}

BandPool::~BandPool() {
    if (forked()) {
        // The condition variables still count the parent's workers as
        // waiting, so destroying them would wait for ever; the shared part
        // and its thread handles are left as they are.
        static_cast<void>(shared_.release());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    for (std::thread& t : shared_->workers) {
        t.join();
    }
}

int32_t BandPool::workers() const { return forked() ? 0 : int32_t(shared_->workers.size()); }

bool BandPool::forked() const { return getpid() != shared_->owner; }

int32_t machineThreads() { return int32_t(std::max(std::thread::hardware_concurrency(), 1u)); }

void BandPool::run(int32_t count, void (*task)(void*, int32_t), void* context) {
    Shared& s = *shared_;
    if (s.workers.empty() || count <= 1 || forked()) {
        for (int32_t i = 0; i < count; ++i) {
            task(context, i);
        }
        return;
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    s.task = task;
    s.context = context;
    s.count = count;
    s.next = 0;
    s.pending = count;
    s.wake.notify_all();
    while (s.next < s.count) {
        const int32_t index = s.next++;
        lock.unlock();
        task(context, index);
        lock.lock();
        --s.pending;
    }
    s.finished.wait(lock, [&s] { return s.pending == 0; });
    s.task = nullptr;
    s.context = nullptr;
}

}  // namespace glimmerdot
