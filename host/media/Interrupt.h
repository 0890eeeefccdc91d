// Ctrl-C and SIGTERM: the handler only raises a flag; the render loop and
// the encoder's writes watch it, clean up and end with 128 + the signal.
#pragma once

#include <atomic>

namespace glimmerdot::host {

// Installs the handlers for SIGINT and SIGTERM, and ignores SIGPIPE so
// that a closed pipe shows as a write error.
void installInterruptHandlers();

const std::atomic<bool>& interruptRequested();
// The signal that raised the flag, 0 while none did.
int interruptSignal();

}  // namespace glimmerdot::host
