// Ctrl-C, SIGTERM and SIGHUP: the handler only raises a flag; the render
// loop and the encoder's writes watch it, clean up and end with 128 + the
// signal. A thread that may block in a write (into a stalled pipe, say)
// registers itself so that the signal also breaks that write off. A
// second signal ends the process at once, removing the temporary output
// registered here first.
#pragma once

#include <atomic>
#include <string>

namespace glimmerdot::host {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (SIGHUP only when
// it is not ignored already, so that nohup keeps working), and ignores
// SIGPIPE so that a closed pipe shows as a write error.
void installInterruptHandlers();

const std::atomic<bool>& interruptRequested();
// The signal that raised the flag, 0 while none did.
int interruptSignal();

// While one lives, a signal that raises the flag also interrupts the
// blocking system call the constructing thread is in (its write returns
// EINTR), so that the thread sees the flag. Lives on that thread's stack.
class InterruptibleThread {
public:
    InterruptibleThread();
    ~InterruptibleThread();
    InterruptibleThread(const InterruptibleThread&) = delete;
    InterruptibleThread& operator=(const InterruptibleThread&) = delete;

private:
    int slot_;
};

// The temporary file or directory (holding only files) that a second
// signal removes before the process ends; one at a time. Cleared by
// clearInterruptLeftover, and by a path that does not fit.
void setInterruptLeftover(const std::string& path, bool directory);
void clearInterruptLeftover();

}  // namespace glimmerdot::host
