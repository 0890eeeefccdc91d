// The thread pool of the Windows DLLs: the n - 1 workers are the threads of
// a private Windows thread pool (kernel32's CreateThreadpool), so nothing
// beyond Windows' own DLLs is needed and MinGW's Win32 thread model, which
// has no std::thread, is enough.
//
// A pass submits one work callback per worker that is to help; each
// callback, like the caller, takes the next task index until none is left.
// The caller then cancels the callbacks that have not started (it may have
// done every task itself) and waits for the ones that have.
//
// Why the system's pool and not threads of our own: a DLL may be freed
// without a call that says so first (glimmerdot.dll's host has none), and
// then the state and this pool go while Windows holds the loader lock.
// There no thread can be waited for, since a thread needs that lock to
// end, and a thread of our own that is not waited for may still be running
// this DLL's code when it is unmapped. The pool's idle threads wait in
// Windows' code, not in ours, and no callback is running between passes,
// so closing the pool there waits for nothing and leaves nothing of ours to
// run: its threads end on their own once the lock is free. Where the host
// does say it stops (the visualization interface's Quit), the pool goes at
// once (see RenderThreads.h). Holding a reference on the module from each
// thread instead would keep the DLL, and with it the plug-in's state,
// loaded after the host has freed it, until the next quit call or for
// ever.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "core/BandPool.h"

namespace glimmerdot {

struct BandPool::Shared {
    PTP_POOL pool = nullptr;
    TP_CALLBACK_ENVIRON environment{};
    PTP_WORK work = nullptr;
    int32_t workers = 0;
    // The current pass, written before its callbacks are submitted.
    void (*task)(void*, int32_t) = nullptr;
    void* context = nullptr;
    int32_t count = 0;
    std::atomic<int32_t> next{0};
};

namespace {

void takeTasks(BandPool::Shared& s) {
    for (;;) {
        const int32_t index = s.next.fetch_add(1);
        if (index >= s.count) {
            return;
        }
        s.task(s.context, index);
    }
}

VOID CALLBACK helpWithPass(PTP_CALLBACK_INSTANCE, PVOID shared, PTP_WORK) {
    takeTasks(*static_cast<BandPool::Shared*>(shared));
}

void close(BandPool::Shared& s) {
    if (s.work != nullptr) {
        CloseThreadpoolWork(s.work);
        s.work = nullptr;
    }
    if (s.pool != nullptr) {
        DestroyThreadpoolEnvironment(&s.environment);
        CloseThreadpool(s.pool);
        s.pool = nullptr;
    }
    s.workers = 0;
}

}  // namespace

BandPool::BandPool(int32_t threads) : threads_(std::max(threads, 1)), shared_(std::make_unique<Shared>()) {
    if (threads_ <= 1) {
        return;
    }
    Shared& s = *shared_;
    s.pool = CreateThreadpool(nullptr);
    if (s.pool == nullptr) {
        return;  // no workers; the caller does every task
    }
    InitializeThreadpoolEnvironment(&s.environment);
    SetThreadpoolCallbackPool(&s.environment, s.pool);
    // As many threads as workers, started now and kept, so that a pass
    // never waits for one to be made.
    const DWORD wanted = DWORD(threads_ - 1);
    SetThreadpoolThreadMaximum(s.pool, wanted);
    s.work = CreateThreadpoolWork(helpWithPass, &s, &s.environment);
    if (s.work == nullptr || !SetThreadpoolThreadMinimum(s.pool, wanted)) {
        close(s);
        return;
    }
    s.workers = threads_ - 1;
}

// Waits for nothing: between passes no callback runs (run() has waited for
// them), so this is safe while Windows unloads the DLL.
BandPool::~BandPool() { close(*shared_); }

int32_t BandPool::workers() const { return shared_->workers; }

bool BandPool::forked() const { return false; }

int32_t machineThreads() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return std::max<int32_t>(int32_t(info.dwNumberOfProcessors), 1);
}

void BandPool::run(int32_t count, void (*task)(void*, int32_t), void* context) {
    Shared& s = *shared_;
    if (s.workers == 0 || count <= 1) {
        for (int32_t i = 0; i < count; ++i) {
            task(context, i);
        }
        return;
    }
    s.task = task;
    s.context = context;
    s.count = count;
    s.next.store(0);
    const int32_t helpers = std::min(s.workers, count - 1);
    for (int32_t i = 0; i < helpers; ++i) {
        SubmitThreadpoolWork(s.work);
    }
    takeTasks(s);
    // Every index is taken; callbacks that start now would find none.
    WaitForThreadpoolWorkCallbacks(s.work, TRUE);
    s.task = nullptr;
    s.context = nullptr;
}

}  // namespace glimmerdot
