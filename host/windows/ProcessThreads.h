// The threads of this process, for the Windows test programs' checks that
// a pool or a DLL leaves none behind.
#pragma once

#include <cstdint>

namespace glimmerdot {

// How many threads this process has now; -1 when the system will not say.
int32_t threadsOfThisProcess();

// Waits until this process has at most `most` threads, asking every 10 ms
// for up to a minute (threads of a closed pool end in their own time);
// returns the last count.
int32_t threadsDownTo(int32_t most);

}  // namespace glimmerdot
