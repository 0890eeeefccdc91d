// Signals during a render: the flag, a write broken off on another
// thread, and a second signal that ends the process at once. Each case
// runs in a child process of its own, as the handlers are process-wide.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/media/Interrupt.h"
#include "tests/support/ScratchDirectory.h"

namespace glimmerdot::host {
namespace {

using Scratch = ScratchDirectory;

void touch(const std::string& path) { close(open(path.c_str(), O_CREAT | O_WRONLY, 0644)); }

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A thread blocked writing into a full pipe, with the signals blocked on
// it so that they land on another thread, is woken by the first signal
// and sees the flag. Runs in the child; its exit code tells.
[[noreturn]] void writeIntoAStalledPipe() {
    alarm(10);  // a write that stays blocked fails the test
    installInterruptHandlers();
    int ends[2];
    if (pipe(ends) != 0) {
        std::_Exit(3);
    }
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    static char chunk[4096];
    while (write(ends[1], chunk, sizeof chunk) > 0) {
    }
    fcntl(ends[1], F_SETFL, 0);
    std::atomic<bool> registered{false};
    int result = 0;
    int error = 0;
    std::thread writer([&] {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        const InterruptibleThread wake;
        registered.store(true);
        result = int(write(ends[1], chunk, sizeof chunk));
        error = errno;
    });
    while (!registered.load()) {
        std::this_thread::yield();
    }
    usleep(100000);  // into the write
    kill(getpid(), SIGINT);
    writer.join();
    const bool woken = result == -1 && error == EINTR;
    std::_Exit(woken && interruptRequested().load() && interruptSignal() == SIGINT ? 0 : 4);
}

TEST(InterruptDeathTest, TheFirstSignalBreaksOffABlockedWriteOnAnotherThread) {
    EXPECT_EXIT(writeIntoAStalledPipe(), testing::ExitedWithCode(0), "");
}

// Two signals; the second must end the process before the end here.
[[noreturn]] void signalTwice(int first, int second, const std::string& leftover, bool directory, bool cleared) {
    installInterruptHandlers();
    setInterruptLeftover(leftover, directory);
    if (cleared) {
        clearInterruptLeftover();
    }
    raise(first);
    if (!interruptRequested().load()) {
        std::_Exit(3);
    }
    raise(second);
    std::_Exit(4);
}

[[noreturn]] void hangUp(bool ignored) {
    if (ignored) {
        std::signal(SIGHUP, SIG_IGN);
    }
    installInterruptHandlers();
    raise(SIGHUP);
    const bool seen = interruptRequested().load() && interruptSignal() == SIGHUP;
    std::_Exit(seen != ignored ? 0 : 3);
}

TEST(InterruptDeathTest, ASecondSignalEndsAtOnceAndRemovesTheTemporaryOutput) {
    Scratch dir;
    const std::string file = dir.path + "/.out.mp4.abc123";
    const std::string folder = dir.path + "/.glimmerdot-abc123";
    struct Case {
        int first, second;
        bool directory;
    };
    for (const Case c : {Case{SIGINT, SIGINT, false}, Case{SIGTERM, SIGHUP, true}}) {
        touch(file);
        mkdir(folder.c_str(), 0755);
        for (int i = 1; i <= 300; ++i) {
            touch(folder + "/" + std::to_string(i) + ".png");
        }
        EXPECT_EXIT(signalTwice(c.first, c.second, c.directory ? folder : file, c.directory, false),
                    testing::ExitedWithCode(128 + c.second), "glimmerdot: stopped at once by a second signal");
        EXPECT_NE(exists(file), !c.directory);
        EXPECT_NE(exists(folder), c.directory);
    }
    // A cleared leftover is kept: a render that was kept must stay.
    touch(file);
    EXPECT_EXIT(signalTwice(SIGINT, SIGINT, file, false, true), testing::ExitedWithCode(130), "");
    EXPECT_TRUE(exists(file));
}

// nohup's ignored SIGHUP stays ignored; otherwise SIGHUP interrupts.
TEST(InterruptDeathTest, HangUpInterruptsUnlessIgnored) {
    EXPECT_EXIT(hangUp(false), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(hangUp(true), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace glimmerdot::host
