// glimmerdot-poolcheck: the band pool of the Windows DLLs
// (core/BandPoolWin32.cpp) checked where it runs, under Wine or Windows:
//   - for 1, 2, 5 and 15 threads, every task of a pass runs exactly once,
//     for 0, 1, 2, 7 and 64 tasks, and the pool has its workers;
//   - a pass of two tasks that each wait for the other finishes, so a
//     worker does run beside the caller (waited for up to a minute);
//   - 3000 passes in a row lose no task and run none twice, each pass's
//     context freed as soon as it returns (a late callback would touch
//     freed memory or count twice);
//   - 100 pools made and destroyed leave no thread behind (their threads
//     end in their own time: waited for, up to a minute).
// Prints what failed on standard error; exit status 0 when all passed.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "host/windows/ProcessThreads.h"
#include "core/BandPool.h"
#include "tests/support/TaskHits.h"

using namespace glimmerdot;

namespace {

int failures = 0;

void check(bool ok, const char* what, long a = 0, long b = 0) {
    if (!ok) {
        std::fprintf(stderr, "glimmerdot-poolcheck: FAIL: ");
        std::fprintf(stderr, what, a, b);
        std::fprintf(stderr, "\n");
        ++failures;
    }
}

// Each task waits until both have started: only two threads at once can
// finish the pass before the limit.
struct Meeting {
    std::atomic<int32_t> arrived{0};
    std::atomic<bool> met{true};
};

void meet(void* context, int32_t) {
    auto& m = *static_cast<Meeting*>(context);
    ++m.arrived;
    const ULONGLONG limit = GetTickCount64() + 60000;
    while (m.arrived.load() < 2) {
        if (GetTickCount64() > limit) {
            m.met = false;
            return;
        }
        Sleep(1);
    }
}

}  // namespace

int main() {
    const int32_t threadsBefore = threadsOfThisProcess();
    check(threadsBefore > 0, "the threads of this process could not be listed");

    for (const int32_t threads : {1, 2, 5, 15}) {
        BandPool pool(threads);
        check(pool.threads() == threads && pool.workers() == threads - 1, "%ld threads: %ld workers", threads,
              pool.workers());
        for (const int32_t count : {0, 1, 2, 7, 64}) {
            Hits hits(count);
            pool.run(count, hit, &hits);
            check(hits.total == count, "%ld threads: %ld tasks, not all run once", threads, count);
            for (int32_t i = 0; i < count; ++i) {
                check(hits.count[size_t(i)] == 1, "%ld threads: task %ld not run exactly once", threads, i);
            }
        }
        if (threads > 1) {
            Meeting meeting;
            pool.run(2, meet, &meeting);
            check(meeting.met, "%ld threads: no worker ran beside the caller within a minute", threads);
        }
    }

    {
        BandPool pool(4);
        for (int32_t pass = 0; pass < 3000; ++pass) {
            const int32_t count = 1 + pass % 9;
            auto hits = std::make_unique<Hits>(count);
            pool.run(count, hit, hits.get());
            int32_t once = 0;
            for (int32_t i = 0; i < count; ++i) {
                once += hits->count[size_t(i)] == 1 ? 1 : 0;
            }
            if (hits->total != count || once != count) {
                check(false, "pass %ld of 3000: %ld tasks not each run once", pass, count);
                break;
            }
        }
    }

    for (int32_t i = 0; i < 100; ++i) {
        BandPool pool(4);
        Hits hits(8);
        pool.run(8, hit, &hits);
        if (hits.total != 8) {
            check(false, "pool %ld of 100 lost a task", i);
            break;
        }
    }
    const int32_t threadsAfter = threadsDownTo(threadsBefore);
    check(threadsAfter <= threadsBefore, "%ld threads before the pools, still %ld a minute after", threadsBefore,
          threadsAfter);

    if (failures == 0) {
        std::printf("glimmerdot-poolcheck: passed (%ld threads before the pools and after)\n", long(threadsAfter));
    }
    return failures == 0 ? 0 : 1;
}
