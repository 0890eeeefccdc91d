// The thread pool of the row bands and the thread setting; the module
// loaded and unloaded leaves no thread behind.
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/BandPool.h"
#include "core/Module.h"
#include "tests/support/TaskHits.h"

namespace glimmerdot {
namespace {

TEST(BandPool, RunsEveryTaskOnceOnEveryThreadCount) {
    for (int32_t threads : {1, 2, 5}) {
        BandPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        EXPECT_EQ(pool.workers(), threads - 1);
        for (int32_t count : {0, 1, 2, 7, 64}) {
            Hits hits(count);
            pool.run(count, hit, &hits);
            EXPECT_EQ(hits.total, count) << threads << " threads, " << count << " tasks";
            for (int32_t i = 0; i < count; ++i) {
                EXPECT_EQ(hits.count[size_t(i)], 1) << threads << " threads, task " << i << " of " << count;
            }
        }
    }
}

TEST(BandPool, ManyPassesInARowLoseNoTask) {
    // Workers that wake late must neither miss a pass nor take a task of
    // one that has returned (whose context is gone).
    BandPool pool(4);
    for (int32_t pass = 0; pass < 3000; ++pass) {
        auto hits = std::make_unique<Hits>(1 + pass % 9);
        pool.run(1 + pass % 9, hit, hits.get());
        ASSERT_EQ(hits->total, 1 + pass % 9) << "pass " << pass;
    }
}

TEST(BandPool, SettingGivesTheThreadCount) {
    const int32_t machine = std::clamp(machineThreads(), 1, defaultRenderThreads);
    struct Case {
        int32_t setting, threads;
    };
    const Case cases[] = {{1, 1}, {3, 3}, {64, 64}, {1000, maxRenderThreads}, {0, machine}, {-4, machine}};
    for (const Case& c : cases) {
        EXPECT_EQ(renderThreadsFor(c.setting), c.threads) << "setting " << c.setting;
    }
}

TEST(BandPool, EnvironmentVariableIsAWholeNumberOrTheDefault) {
    struct Case {
        const char* text;
        int32_t setting;
    };
    const Case cases[] = {{"1", 1}, {"6", 6}, {"100", maxRenderThreads}, {"0", 0},
                          {"-3", 0}, {"", 0},  {"4x", 0},                 {"many", 0}};
    for (const Case& c : cases) {
        setenv("GLIMMERDOT_THREADS", c.text, 1);
        EXPECT_EQ(threadSettingFromEnvironment(), c.setting) << '"' << c.text << '"';
    }
    unsetenv("GLIMMERDOT_THREADS");
    EXPECT_EQ(threadSettingFromEnvironment(), 0);
}

TEST(BandPool, AForkedProcessRunsEveryTaskOnTheCaller) {
    auto pool = std::make_unique<BandPool>(4);
    Hits before(8);
    pool->run(8, hit, &before);
    ASSERT_EQ(before.total, 8);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The parent's workers are not here: the pool says so, runs every
        // task itself, and goes without waiting for them. A pool made
        // here starts no threads (locks of the parent's threads may be
        // held for ever in a fork) and runs every task on the caller.
        bool ok = pool->forked() && pool->workers() == 0;
        Hits hits(8);
        pool->run(8, hit, &hits);
        ok = ok && hits.total == 8;
        {
            BandPool own(3);
            Hits more(9);
            own.run(9, hit, &more);
            ok = ok && !own.forked() && own.workers() == 0 && more.total == 9;
        }
        pool.reset();
        _exit(ok ? 0 : 1);
    }
    // A hung child is ended after a generous wait, and the test fails.
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the forked process did not finish within 60 s";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(pool->forked());
    Hits after(5);
    pool->run(5, hit, &after);
    EXPECT_EQ(after.total, 5);
}

int32_t threadsOfThisProcess() {
    int32_t n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(dir)) {
            n += e->d_name[0] != '.' ? 1 : 0;
        }
        closedir(dir);
    }
    return n;
}

// A joined thread may still be listed for a moment after it has ended.
bool waitForThreads(int32_t expected) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (threadsOfThisProcess() != expected) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(BandPool, LoadingAndUnloadingTheModuleLeavesNoThread) {
    // A copy of the module of its own, so that this process has not loaded
    // it already through another test and each dlclose unloads it.
    char dir[] = "/tmp/glimmerdot-bandpool-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::filesystem::path copy = std::filesystem::path(dir) / "libglimmerdot.so";
    std::filesystem::copy_file(GLIMMERDOT_MODULE_PATH, copy);
    setenv("GLIMMERDOT_THREADS", "4", 1);  // read at each load
    const int32_t before = threadsOfThisProcess();
    std::vector<uint32_t> pixels(size_t(64) * 48);
    for (int32_t load = 0; load < 100; ++load) {
        void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto query = reinterpret_cast<QueryModuleEntry>(dlsym(handle, "QueryModule"));
        ASSERT_NE(query, nullptr);
        const ModuleDescriptor* d = query();
        d->initialise();
        AudioFrame audio;
        for (int32_t n = 0; n < 3; ++n) {
            audio.timeStamp = 100000 + 33 * (n + 1);
            d->render(pixels.data(), 64, 48, 64, &audio);
        }
        ASSERT_EQ(threadsOfThisProcess(), before + 3) << "load " << load << ": the pool's workers did not start";
        ASSERT_EQ(dlclose(handle), 0);
        ASSERT_TRUE(waitForThreads(before)) << "load " << load << ": " << threadsOfThisProcess() - before
                                            << " threads left after unloading";
    }
    unsetenv("GLIMMERDOT_THREADS");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace glimmerdot
