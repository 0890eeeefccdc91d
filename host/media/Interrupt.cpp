// Signal handling: only async-signal-safe stores in the handler.
#include "host/media/Interrupt.h"

#include <csignal>

namespace glimmerdot::host {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
std::atomic<bool> requested{false};
volatile std::sig_atomic_t signalNumber = 0;

extern "C" void onSignal(int number) {
    signalNumber = number;
    requested.store(true);
}

}  // namespace

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit (ulimit -f) a write should fail with EFBIG
    // like any full disk, so that the output is removed and the reason
    // given, rather than the process being killed mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
}

const std::atomic<bool>& interruptRequested() { return requested; }

int interruptSignal() { return int(signalNumber); }

}  // namespace glimmerdot::host
