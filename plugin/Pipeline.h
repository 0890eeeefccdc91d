// The frame pipeline: the body of the render entry point.
#pragma once

#include <cstdint>

#include "core/Module.h"
#include "plugin/PluginState.h"

namespace glimmerdot {

// Runs one frame: timing, audio analysis, the director, fade, effect and
// zoom, the scene elements, the closing colour, the panel and the copy to
// the host. A frame with no pixels (width or height 0 or below, or too
// large to hold) still counts, times, analyses the audio and runs the
// director, but touches no pixel and leaves a pending click pending.
void renderFrame(PluginState& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const AudioFrame* audio);

}  // namespace glimmerdot
