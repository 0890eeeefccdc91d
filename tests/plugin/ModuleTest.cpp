// The plug-in module as a host sees it: loaded with dlopen, reached only
// through QueryModule and the descriptor.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Module.h"
#include "tests/support/FrameScript.h"

namespace glimmerdot {
namespace {

const ModuleDescriptor* loadModule() {
    // The static handle is opened once per process, so repeated calls query the same loaded
    // module. RTLD_NOW makes an unresolved symbol fail here, where dlerror can report it, instead
    // of at a later call.
    static void* handle = dlopen(GLIMMERDOT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    auto query = reinterpret_cast<QueryModuleEntry>(dlsym(handle, "QueryModule"));
    return query != nullptr ? query() : nullptr;
}

TEST(Module, DescriptorAnswersAsTheHostExpects) {
    const ModuleDescriptor* d = loadModule();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, loadModule());
    EXPECT_EQ(d->version, 3);
    EXPECT_EQ(d->requiredData, 3);
    EXPECT_STREQ(d->name, "Varel: Glimmerdot v2.3 (2001/01/12)");
    EXPECT_NE(d->initialise, nullptr);
    EXPECT_NE(d->render, nullptr);
    EXPECT_NE(d->clicked, nullptr);
    EXPECT_NE(d->receiveQuery, nullptr);
    // One function fills all three idle slots, and it must return 1 whatever arguments the host
    // passes.
    EXPECT_EQ(d->idle6, d->idle7);
    EXPECT_EQ(d->idle7, d->idle8);
    EXPECT_EQ(d->idle6(), 1);
    EXPECT_EQ(d->idle7(1, 2, 3), 1);
    EXPECT_EQ(d->idle8("anything", 4.5), 1);
    EXPECT_EQ(d->clicked(-1, -1, 99), 1);
    EXPECT_EQ(d->receiveQuery(nullptr), 1);
}

TEST(Module, OnlyQueryModuleIsExported) {
    void* handle = dlopen(GLIMMERDOT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "QueryModule"), nullptr);
    // The last name is the mangled form of renderFrame with its full parameter list, so it has to
    // follow any change to that signature.
    for (const char* hidden : {"initialiseEntry", "renderEntry", "_ZN10glimmerdot11renderFrameERNS_11PluginStateEPjiiiPKNS_10AudioFrameE"}) {
        EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
    }
}

TEST(Module, RenderWritesOnlyTheFrameWithZeroTopByte) {
    const ModuleDescriptor* d = loadModule();
    ASSERT_NE(d, nullptr);
    d->initialise();
    // Rows are 72 words apart but only 64 are drawn, leaving 8 guard columns. The 0xFF fill
    // exposes both a write into the guard and a frame pixel left untouched.
    std::vector<uint32_t> host(size_t(72) * 48, 0xFFFFFFFFu);
    AudioFrame audio;
    for (int n = 0; n < 5; ++n) {
        audio.timeStamp = 100000 + 33 * (n + 1);
        EXPECT_EQ(d->render(host.data(), 64, 48, 72, &audio), 1);
    }
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 72; ++x) {
            const uint32_t v = host[size_t(y) * 72 + size_t(x)];
            if (x < 64) {
                ASSERT_EQ(v >> 24, 0u) << x << "," << y;
            } else {
                ASSERT_EQ(v, 0xFFFFFFFFu) << x << "," << y;
            }
        }
    }
}

// Each child process loads the module afresh and renders the same frames.
uint64_t hashOfRunInChild(int32_t frames) {
    // Zero stands for failure in the result.
    int fds[2];
    if (pipe(fds) != 0) {
        return 0;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        void* handle = dlopen(GLIMMERDOT_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        auto query = handle ? reinterpret_cast<QueryModuleEntry>(dlsym(handle, "QueryModule")) : nullptr;
        uint64_t all = 0;
        if (query != nullptr) {
            // Multiplying by 31 makes the total depend on frame order: hashes 2 then 3 give 65, 3
            // then 2 give 95.
            runFrameScript(callsFromDescriptor(*query()), frames,
                           [&](int32_t, uint64_t h, const uint32_t*) { all = all * 31 + h; });
        }
        ssize_t written = write(fds[1], &all, sizeof all);
        // _exit skips the exit handlers and stdio buffers inherited from the test runner.
        _exit(written == sizeof all ? 0 : 1);
    }
    // With the parent's write end closed, read returns end of file if the child dies early;
    // otherwise it would block forever.
    close(fds[1]);
    uint64_t result = 0;
    ssize_t got = read(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == sizeof result && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : 0;
}

TEST(Module, TwoProcessesRenderIdenticalFrames) {
    const uint64_t a = hashOfRunInChild(400);
    const uint64_t b = hashOfRunInChild(400);
    // Two failed runs would both give 0 and compare equal, so this check must accompany the next.
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace glimmerdot
