// The entry points as plugin/Entry.cpp gives them to a host, over a
// PluginState of the caller's own, for tests and tools that drive the frame
// script without loading the module.
#pragma once

#include "plugin/Pipeline.h"
#include "plugin/PluginState.h"
#include "tests/support/FrameScript.h"

namespace glimmerdot {

inline PluginCalls callsFromState(PluginState& state) {
    PluginCalls calls;
    calls.initialise = [&state] { initialise(state); };
    calls.render = [&state](uint32_t* pixels, int32_t w, int32_t h, int32_t pitch, const AudioFrame* audio) {
        renderFrame(state, pixels, w, h, pitch, audio);
    };
    calls.clicked = [&state](int32_t x, int32_t y) {
        state.clickX = x;
        state.clickY = y;
    };
    calls.receiveQuery = [&state](HostQuery* query) { state.hostQuery = query; };
    return calls;
}

}  // namespace glimmerdot
