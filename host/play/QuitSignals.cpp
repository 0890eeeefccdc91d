// The signal is noted with an async-signal-safe store, then handed to the
// handler that was there before (SDL's, which asks its loop to quit), or
// ends the process as the default action would when there was none.
#include "host/play/QuitSignals.h"

#include <csignal>

namespace glimmerdot::host {

namespace {

volatile std::sig_atomic_t noted = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};

extern "C" void onQuitSignal(int number) {
    if (noted == 0) {
        noted = number;
    }
    const struct sigaction& previous = number == SIGINT ? previousInt : previousTerm;
    if (previous.sa_handler == SIG_IGN) {
        return;
    }
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == nullptr) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    previous.sa_handler(number);
}

}  // namespace

void resetQuitSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void watchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

int quitStatus() { return noted == 0 ? 0 : 128 + int(noted); }

}  // namespace glimmerdot::host
