// Building the state at load, and initialise.
#include "plugin/PluginState.h"

namespace glimmerdot {

PluginState::PluginState() = default;

PluginState::~PluginState() = default;

void initialise(PluginState& state) {
    state.panelShade = Rgb{51, 51, 0};
    state.fadeStep = Rgb{10, 10, 10};
    state.highlightColour = Rgb{255, 255, 255};
    if (state.options.infoBlock) {
        state.options.infoBlock->open();  // the result is ignored: Track Info stays On
    }
    state.frameCounter = 0;
    state.scoreThreshold = 100;
    state.scoreAccum = 0;
    state.sceneKind = 8;
    state.effectKind = 0;
    state.lastTimeStamp = 100000;
    state.spectrumPeaks.lastSpectrumHitTime = 0.0;
    for (TextOscillator& o : state.textOscillators) {
        o.step = scaledUnit(randomU32(state.random), 0.004, 0.002);
    }
    // Each corner starts in its own quarter: x of corners 1, 2 and y of
    // corners 2, 3 in the upper half of the range, the rest in the lower.
    struct Start {
        double value, min, max;
    };
    constexpr Start starts[8] = {{0.0, 0.0, 0.5}, {0.0, 0.0, 0.5}, {1.0, 0.5, 1.0}, {0.0, 0.0, 0.5},
                                 {1.0, 0.5, 1.0}, {1.0, 0.5, 1.0}, {0.0, 0.0, 0.5}, {1.0, 0.5, 1.0}};
    for (size_t i = 0; i < 8; ++i) {
        state.textOscillators[i].value = starts[i].value;
        state.textOscillators[i].min = starts[i].min;
        state.textOscillators[i].max = starts[i].max;
    }
}

}  // namespace glimmerdot
