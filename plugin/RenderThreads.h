// The thread setting of the module a host links in: how many threads draw
// each frame. Without a call the environment variable GLIMMERDOT_THREADS,
// read when the library loads, decides, and a call with 0 gives it back;
// 0 (or no value) is the default, the machine's cores up to a limit past
// which frames get no faster; 1 draws on the host's thread alone. Takes effect at the next frame; like every
// entry point, call it from the thread that renders. The pictures are the
// same for every setting.
#pragma once

#include <cstdint>

namespace glimmerdot {

void setRenderThreads(int32_t threads);

// The threads the setting asks for at the next frame (a build without
// threads, the browser's, draws on one regardless).
int32_t renderThreads();

// Stops the threads that draw the frames now, for a host that is done
// with the plug-in but may keep the library loaded (a player's quit call);
// the next frame starts them again. Like every entry point, call it from
// the thread that renders.
void stopRenderThreads();

}  // namespace glimmerdot
