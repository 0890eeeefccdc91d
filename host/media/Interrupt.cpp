// Signal handling: only async-signal-safe calls in the handlers.
#include "host/media/Interrupt.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace glimmerdot::host {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
static_assert(std::atomic<pid_t>::is_always_lock_free, "the threads are read from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the leftover is read from a signal handler");

std::atomic<bool> requested{false};
std::atomic<int> signalsSeen{0};
volatile std::sig_atomic_t signalNumber = 0;

// The registered threads by kernel thread id, 0 for a free slot.
std::array<std::atomic<pid_t>, 16> wakeThreads{};
// The signal that breaks a registered thread's system call off; its
// handler does nothing.
int wakeSignal = 0;

// The leftover: its path, written only while leftoverKind is 0.
enum : int { noLeftover = 0, leftoverFile = 1, leftoverDirectory = 2 };
std::atomic<int> leftoverKind{noLeftover};
char leftoverPath[4096];

bool messagesToTerminal = false;

void writeText(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) {
            return;
        }
        text += n;
        left -= size_t(n);
    }
}

// Empties and removes the leftover directory: a few rounds, as the
// encoder may still be adding files while this runs.
void removeDirectory(const char* path) {
    const int directory = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return;
    }
    alignas(8) char entries[8192];
    for (int round = 0; round < 4; ++round) {
        ::lseek(directory, 0, SEEK_SET);
        bool removedAny = false;
        for (;;) {
            const long got = ::syscall(SYS_getdents64, directory, entries, sizeof entries);
            if (got <= 0) {
                break;
            }
            for (long at = 0; at < got;) {
                // struct linux_dirent64: inode, offset, record length, type, name.
                unsigned short length = 0;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                    removedAny = ::unlinkat(directory, name, 0) == 0 || removedAny;
                }
                at += length;
            }
        }
        if (!removedAny) {
            break;
        }
    }
    ::close(directory);
    ::rmdir(path);
}

[[noreturn]] void stopAtOnce(int number) {
    switch (leftoverKind.exchange(noLeftover)) {
    case leftoverFile: ::unlink(leftoverPath); break;
    case leftoverDirectory: removeDirectory(leftoverPath); break;
    default: break;
    }
    // On a terminal the progress bar's line may still be open.
    writeText(messagesToTerminal ? "\nglimmerdot: stopped at once by a second signal\n"
                                 : "glimmerdot: stopped at once by a second signal\n");
    ::_exit(128 + number);
}

extern "C" void onSignal(int number) {
    const int savedErrno = errno;
    if (signalsSeen.fetch_add(1) > 0) {
        stopAtOnce(number);
    }
    signalNumber = number;
    requested.store(true);
    const pid_t process = ::getpid();
    for (const std::atomic<pid_t>& thread : wakeThreads) {
        const pid_t id = thread.load();
        if (id != 0) {
            ::syscall(SYS_tgkill, process, id, wakeSignal);
        }
    }
    errno = savedErrno;
}

extern "C" void onWake(int) {}

}  // namespace

void installInterruptHandlers() {
    messagesToTerminal = ::isatty(STDERR_FILENO) != 0;
    wakeSignal = SIGRTMIN;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR
    action.sa_handler = onWake;
    sigaction(wakeSignal, &action, nullptr);

    action.sa_handler = onSignal;
    // One handler at a time, whichever signal comes.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit (ulimit -f) a write should fail with EFBIG
    // like any full disk, so that the output is removed and the reason
    // given, rather than the process being killed mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
}

const std::atomic<bool>& interruptRequested() { return requested; }

int interruptSignal() { return int(signalNumber); }

InterruptibleThread::InterruptibleThread() : slot_(-1) {
    const pid_t self = pid_t(::syscall(SYS_gettid));
    for (size_t i = 0; i < wakeThreads.size(); ++i) {
        pid_t free = 0;
        if (wakeThreads[i].compare_exchange_strong(free, self)) {
            slot_ = int(i);
            return;
        }
    }
}

InterruptibleThread::~InterruptibleThread() {
    if (slot_ >= 0) {
        wakeThreads[size_t(slot_)].store(0);
    }
}

void setInterruptLeftover(const std::string& path, bool directory) {
    leftoverKind.store(noLeftover);
    if (path.size() >= sizeof leftoverPath) {
        return;
    }
    std::memcpy(leftoverPath, path.c_str(), path.size() + 1);
    leftoverKind.store(directory ? leftoverDirectory : leftoverFile);
}

void clearInterruptLeftover() { leftoverKind.store(noLeftover); }

}  // namespace glimmerdot::host
